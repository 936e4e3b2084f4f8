// The layer model's lock against a second thread: a quit message that arrives while a thread
// waits for the lock does not let it change the view list before the lock is its own, and the
// quit is still there for the thread's own loop afterwards.

#include "kernel/layers/tests/LayerTestSupport.h"

#include "platform/sync/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using layertest::FakeLayerView;
using layertest::TestModel;

std::promise<void>* g_linking = nullptr; // set when the first view is inside put_LayerModel
std::shared_future<void>* g_goOn = nullptr;

TEST(LayerModelThreads, QuitWhileWaitingForTheLockWaitsOnAndIsPostedAgain) {
    layertest::EnumUnknownRegistration registration;
    auto model = MakeComObject<TestModel>();
    auto first = MakeComObject<FakeLayerView>();
    auto second = MakeComObject<FakeLayerView>();

    std::promise<void> linking;
    std::promise<void> goOn;
    std::shared_future<void> goOnFuture = goOn.get_future().share();
    g_linking = &linking;
    g_goOn = &goOnFuture;
    first->onLink = [](FakeLayerView&) {
        g_linking->set_value();
        g_goOn->wait();
    };

    std::atomic<HRESULT> firstResult{E_UNEXPECTED};
    std::thread holder([&] { firstResult = model->InsertLayerView(first.Get()); });
    linking.get_future().wait(); // the holder thread has the lock now

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        goOn.set_value();
    });
    PostQuitMessage(7);
    EXPECT_EQ(model->InsertLayerView(second.Get()), S_OK);
    holder.join();
    releaser.join();
    EXPECT_EQ(firstResult.load(), S_OK);

    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(model->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
    const auto listed = layertest::Drain(views.Get());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], static_cast<IUnknown*>(static_cast<ILayerView*>(first.Get())));

    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);

    views = nullptr;
    first->onLink = nullptr;
    EXPECT_EQ(model->RemoveLayerView(first.Get()), S_OK);
    EXPECT_EQ(model->RemoveLayerView(second.Get()), S_OK);
    g_linking = nullptr;
    g_goOn = nullptr;
}

} // namespace
