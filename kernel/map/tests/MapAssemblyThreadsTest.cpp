// The map assembly under several threads: listeners that change the connections or raise
// events from inside an event, and layer models and map views inserted at the same time.

#include "kernel/map/Locator.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

using mapfakes::CallLog;
using mapfakes::RecordingListener;
using namespace std::chrono_literals;

TEST(MapEventsThreads, ListenersChangeConnectionsAndRaiseEventsFromInsideAnEvent) {
    mapfakes::StandardClasses classes;
    auto presenter = MakeComObject<maps::CExtMapPresenter>();
    auto& events = presenter->MapEvents();
    auto listener = MakeComObject<RecordingListener>(nullptr);
    auto late = MakeComObject<RecordingListener>(nullptr);
    DWORD cookie = 0;
    ASSERT_EQ(events.Point(1).Advise(listener->GetUnknown(), &cookie), S_OK);

    // The future lives outside the listener because the destructor of a future from std::async
    // waits for its task; as a local of the handler it would turn the 10 s limit below into an
    // endless wait inside the event.
    std::future<HRESULT> otherThread;
    // Both answers start as E_FAIL, so a listener that was not called, or gave up early, fails the
    // checks at the end.
    HRESULT nested = E_FAIL;
    HRESULT sameThread = E_FAIL;
    listener->onEvent = [&](const std::string& method) {
        // The nested QueryInsertSubMap below can come back to this same handler; it leaves here
        // and does not start the steps again.
        if (method != "OnNavigationChanged") {
            return;
        }
        // Another thread asks for the exclusive side while this broadcast runs, and this
        // thread waits for it; then the listener raises another event itself.
        otherThread = std::async(std::launch::async, [&] {
            DWORD lateCookie = 0;
            return events.Point(2).Advise(late->GetUnknown(), &lateCookie);
        });
        // 10 s is less than the 20 s the test waits for the whole broadcast, so a blocked Advise
        // ends the handler first and leaves nested and sameThread at E_FAIL.
        if (otherThread.wait_for(10s) != std::future_status::ready) {
            return;
        }
        nested = events.QueryInsertSubMap(1);
        DWORD again = 0;
        // The point changed here is the one the listener itself is connected to; sameThread ends
        // as S_OK only if both the Advise and the Unadvise succeed.
        sameThread = events.Point(1).Advise(late->GetUnknown(), &again);
        if (SUCCEEDED(sameThread)) {
            sameThread = events.Point(1).Unadvise(again);
        }
    };
    std::future<HRESULT> raise =
        std::async(std::launch::async, [&] { return events.OnNavigationChanged(nullptr); });
    ASSERT_EQ(raise.wait_for(20s), std::future_status::ready) << "a broadcast blocked";
    EXPECT_EQ(raise.get(), S_OK);
    // An invalid future means the listener did not hear OnNavigationChanged; get() must not be
    // called on it.
    ASSERT_TRUE(otherThread.valid());
    EXPECT_EQ(otherThread.get(), S_OK);
    EXPECT_EQ(nested, S_OK);
    EXPECT_EQ(sameThread, S_OK);
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    listener->onEvent = nullptr;
    events.Point(1).Unadvise(cookie);
}

TEST(MapModelThreads, LayerModelsAndMapViewsInsertedAtOnceDoNotDeadlock) {
    mapfakes::StandardClasses classes;
    auto presenter = MakeComObject<maps::CMapPresenter>();
    auto model = MakeComObject<maps::CExtMapModel>();
    ASSERT_EQ(presenter->InsertMapModel(model.Get()), S_OK);
    constexpr int kCount = 40;
    std::vector<ComPtr<mapfakes::SelfViewingModel>> layerModels;
    std::vector<ComPtr<mapfakes::StubMapView>> views;
    for (int i = 0; i < kCount; ++i) {
        // The two letters keep the 40 names distinct: i = 0 gives LAa, i = 26 gives LAb and i = 39
        // gives LNb.
        layerModels.push_back(MakeComObject<mapfakes::SelfViewingModel>(
            u"L" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26)));
        views.push_back(MakeComObject<mapfakes::StubMapView>());
    }
    // One thread inserts models and the other inserts views into the same map model, so either
    // kind of insertion can meet the other halfway.
    auto insertModels = std::async(std::launch::async, [&] {
        for (auto& layerModel : layerModels) {
            model->InsertLayerModel(layerModel.Get());
        }
    });
    auto insertViews = std::async(std::launch::async, [&] {
        for (auto& view : views) {
            model->InsertMapView(view.Get());
        }
    });
    ASSERT_EQ(insertModels.wait_for(30s), std::future_status::ready) << "deadlock";
    ASSERT_EQ(insertViews.wait_for(30s), std::future_status::ready) << "deadlock";
    // Whichever came first, every view ends with every layer model.
    for (auto& view : views) {
        // Fewer than 40 means a view missed a model inserted meanwhile; more means a pair was
        // joined twice.
        EXPECT_EQ(view->layerViews.size(), static_cast<size_t>(kCount));
    }
    presenter->RemoveMapModel(model.Get());
}

TEST(LocatorThreads, LocatorsBuiltAtOnceFillTheClassListOnce) {
    std::vector<std::future<size_t>> builders;
    for (int i = 0; i < 4; ++i) {
        builders.push_back(std::async(std::launch::async, [] {
            auto locator = MakeComObject<maps::CLocator>();
            // The size is read after this thread's own locator is built, so a list still being
            // filled by another thread would show up as a smaller number.
            return maps::PresenterClassList().size();
        }));
    }
    std::vector<size_t> sizes;
    for (auto& builder : builders) {
        ASSERT_EQ(builder.wait_for(30s), std::future_status::ready);
        sizes.push_back(builder.get());
    }
    const auto& list = maps::PresenterClassList();
    EXPECT_GE(list.size(), 13u);
    EXPECT_EQ(sizes, std::vector<size_t>(4, list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        // A second filling would leave entries that occur twice, even where all the sizes agree.
        EXPECT_EQ(std::count(list.begin(), list.end(), list[i]), 1);
    }
}

} // namespace
