// The layer management's lock as the kernel's street drawing takes it through the net state:
// never waiting for the routing module's holder, and held until the unlock.

#include "platform/sync/SyncObjects.h"
#include "roadeditor/netstate/NetState.h"
#include "routing/engine/layers/LayerManagement.h"
#include "testing/doubles/LayerManagementMocks.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Whether another thread could take the layer management's lock now (it releases it again).
bool FreeForOthers(rtg::CLayerManagement& management) {
    return std::async(std::launch::async,
                      [&] {
                          if (management.m_Mutex.Wait(0) != WAIT_OBJECT_0) {
                              return false;
                          }
                          management.m_Mutex.Release();
                          return true;
                      })
        .get();
}

TEST(NetStateLockThreads, HeldElsewhereGivesFalseOtherwiseHeldUntilUnlock) {
    rtg::testing::TempFolder dir;
    rtg::testing::PinnedRuntimeFolder runtime(dir.Path());
    rtg::testing::MockFactory factory;
    rtg::CLayerManagement management(&factory);
    ComPtr<CoNetState> state = MakeComObject<CoNetState>();
    state->SetLayerManagement(&management);

    std::promise<void> held;
    std::promise<void> done;
    std::thread holder([&] {
        management.m_Mutex.Wait(INFINITE);
        held.set_value();
        done.get_future().wait();
        management.m_Mutex.Release();
    });
    held.get_future().wait();
    EXPECT_EQ(state->LayerManagementLock(), S_FALSE);
    EXPECT_FALSE(management.m_REEnabled);
    done.set_value();
    holder.join();

    ASSERT_EQ(state->LayerManagementLock(), S_OK);
    EXPECT_TRUE(management.m_REEnabled);
    // The layer management's update ran: its layer control is up.
    EXPECT_NE(management.m_pLayerControl, nullptr);
    EXPECT_FALSE(FreeForOthers(management));
    ASSERT_EQ(state->LayerManagementUnlock(), S_OK);
    EXPECT_TRUE(FreeForOthers(management));
}

// A holder that ended without unlocking leaves the lock abandoned: the next try takes it, so
// the street drawing holds it until its unlock and no other thread waits for it for ever.
TEST(NetStateLockThreads, AnAbandonedLockIsTakenAndGivenBackAtTheUnlock) {
    rtg::testing::TempFolder dir;
    rtg::testing::PinnedRuntimeFolder runtime(dir.Path());
    rtg::testing::MockFactory factory;
    rtg::CLayerManagement management(&factory);
    ComPtr<CoNetState> state = MakeComObject<CoNetState>();
    state->SetLayerManagement(&management);

    std::thread([&] { management.m_Mutex.Wait(INFINITE); }).join();
    ASSERT_EQ(state->LayerManagementLock(), S_OK);
    EXPECT_TRUE(management.m_REEnabled);
    EXPECT_FALSE(FreeForOthers(management));
    ASSERT_EQ(state->LayerManagementUnlock(), S_OK);
    EXPECT_TRUE(FreeForOthers(management));
}

// The update takes the layer management's lock before the state lock, as the lock of the
// street drawing does; the time setter takes the state lock alone. Run crosswise, they finish.
TEST(NetStateLockThreads, UpdateAndTheLayerManagementLockNeverDeadlock) {
    rtg::testing::TempFolder dir;
    rtg::testing::PinnedRuntimeFolder runtime(dir.Path());
    rtg::testing::MockFactory factory;
    rtg::CLayerManagement management(&factory);
    ComPtr<CoNetState> state = MakeComObject<CoNetState>();
    state->SetLayerManagement(&management);
    constexpr int kRounds = 200;

    auto updates = std::async(std::launch::async, [&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(state->Update(), S_OK);
        }
    });
    auto locks = std::async(std::launch::async, [&] {
        for (int i = 0; i < kRounds; ++i) {
            if (state->LayerManagementLock() == S_OK) {
                EXPECT_EQ(state->put_Time(41197.5 + i), S_OK);
                EXPECT_EQ(state->LayerManagementUnlock(), S_OK);
            }
        }
    });
    auto times = std::async(std::launch::async, [&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(state->put_Time(41197.5 - i), S_OK);
        }
    });
    for (auto* done : {&updates, &locks, &times}) {
        if (done->wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the threads deadlocked";
            std::abort();
        }
    }
    EXPECT_TRUE(FreeForOthers(management));
}

} // namespace
