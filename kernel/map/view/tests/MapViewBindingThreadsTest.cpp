// The layer view list while two of the host's threads change it: one moves a view by position
// while the other inserts and removes another view.

#include "testing/doubles/MapViewDoubles.h"

#include <atomic>
#include <thread>

namespace {

using namespace mapviewtest;

class MapViewBindingThreadsTest : public MapViewFixture {};

// A move reads the view's place and the list's length and moves the view under one hold of
// the list: a removal in between cannot leave the view's new place past the list's end.
TEST_F(MapViewBindingThreadsTest, AMoveWhileAnotherViewIsRemovedKeepsTheListWhole) {
    auto moving = MakeComObject<PriorityLayerView>(0x1000, u"Moving");
    auto staying = MakeComObject<PriorityLayerView>(0x2000, u"Staying");
    auto coming = MakeComObject<PriorityLayerView>(0x3000, u"Coming");
    ASSERT_EQ(m_view->InsertLayerView(moving.Get()), S_OK);
    ASSERT_EQ(m_view->InsertLayerView(staying.Get()), S_OK);

    constexpr int kRounds = 4000;
    std::atomic<bool> done{false};
    std::thread changer([&] {
        while (!done) {
            m_view->InsertLayerView(coming.Get());
            m_view->RemoveLayerView(coming.Get());
        }
    });
    HRESULT lost = S_OK;
    for (int round = 0; round < kRounds && lost == S_OK; ++round) {
        // To the end, then to the front: each call moves the view.
        for (const LONG place : {-2, -1}) {
            const HRESULT hr = m_view->put_PriorityPos(moving.Get(), static_cast<ULONG>(place));
            if (hr == E_INVALIDARG || hr == E_FAIL) {
                lost = hr;
            }
        }
    }
    done = true;
    changer.join();
    EXPECT_EQ(lost, S_OK) << "the moved view left the list";

    // The list holds the two views, each once, and nothing else.
    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(m_view->EnumLayerViews(views.ReleaseAndGetAddressOf()), S_OK);
    std::vector<ComPtr<IUnknown>> listed;
    IUnknown* next = nullptr;
    while (views->Next(1, &next, nullptr) == S_OK) {
        listed.emplace_back(next);
        next->Release();
    }
    ASSERT_EQ(listed.size(), 2U);
    for (const auto& view : listed) {
        EXPECT_NE(view.Get(), nullptr);
    }
    for (const auto& view : {moving, staying}) {
        ULONG position = 0;
        EXPECT_EQ(m_view->get_PriorityPos(view.Get(), &position), S_OK);
        EXPECT_EQ(m_view->RemoveLayerView(view.Get()), S_OK);
    }
}

} // namespace
