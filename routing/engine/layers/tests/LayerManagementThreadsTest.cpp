// The routing worker brings the layers up to date and activates GL layers while the road
// editor, on another thread, changes its folder, size and count, takes and gives back the
// layer management's mutex and sets attribute states under it; an update with nothing pending
// does not wait for the mutex.

#include "platform/sync/SyncObjects.h"
#include "testing/doubles/LayerManagementMocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace rtg {
namespace {

namespace fs = std::filesystem;

TEST(LayerManagementThreadsTest, WorkerAndRoadEditorShareTheObject) {
    testing::TempFolder dir;
    testing::PinnedRuntimeFolder runtime(dir.Path());
    testing::MockFactory factory;
    const std::string gl = dir.Path() + "/gl";
    fs::create_directories(gl);
    std::ofstream(gl + "/qor_p_x_240101.bin") << "";
    CLayerManagement management(&factory);
    ASSERT_TRUE(management.SetGLLayerPath(gl));

    std::atomic<bool> stop{false};
    std::atomic<int32_t> activations{0};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            management.Update();
            int32_t time = 1'704'103'200 + i;
            try {
                if (management.ActivateGLLayer(&time, (i & 1) != 0, false)) {
                    ++activations;
                }
            } catch (const LayerManagementError&) {
                ADD_FAILURE() << "activation failed";
            }
        }
        stop = true;
    });
    int32_t round = 0;
    while (!stop) {
        ++round;
        management.SetRELayerPath(dir.Path() + ((round & 1) != 0 ? "/a" : "/b"));
        management.SetRELayerSize(1000000 + round);
        management.SetRELayerMaxCount(1 + round % 4);
        if (management.m_Mutex.Wait(0) != WAIT_TIMEOUT) {
            management.SetSegmentAttributeState(round % 255, 5, 5, 2, 2);
            management.ClearTeleporterAttributeState(round % 255);
            management.m_Mutex.Release();
        }
    }
    worker.join();
    EXPECT_GT(activations, 0);
    // Whatever is still pending is applied by one more update.
    management.Update();
    EXPECT_FALSE(management.Update());
}

TEST(LayerManagementThreadsTest, UpdateTakesTheMutexOnlyWhenSomethingIsPending) {
    testing::TempFolder dir;
    testing::PinnedRuntimeFolder runtime(dir.Path());
    testing::MockFactory factory;
    CLayerManagement management(&factory);
    EXPECT_TRUE(management.Update());
    EXPECT_EQ(factory.controls, 1);
    // Nothing pending: the call returns while another thread holds the mutex.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        management.m_Mutex.Wait(INFINITE);
        held = true;
        while (!release) {
            std::this_thread::yield();
        }
        management.m_Mutex.Release();
    });
    while (!held) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(management.Update());
    // The road editor's try without waiting answers "busy" at once.
    EXPECT_EQ(management.m_Mutex.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A release by a thread that does not hold it changes nothing.
    EXPECT_FALSE(management.m_Mutex.Release());
    EXPECT_EQ(management.m_Mutex.Wait(0), static_cast<DWORD>(WAIT_TIMEOUT));
    release = true;
    holder.join();
    EXPECT_EQ(factory.controls, 1);
}

} // namespace
} // namespace rtg
