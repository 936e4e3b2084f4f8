// A log-on that waits for a free row's semaphore while another process fills and logs on to
// that row must not claim it afterwards.

#include "routing/engine/layers/LayerControl.h"
#include "routing/engine/layers/LayerControlInt.h"
#include "testing/LayerBlockFixture.h"

#include "testing/writers/GLLayerWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace rtg {
namespace {

constexpr int32_t kDay = 1'699'920'000; // 2023-11-14 00:00:00 UTC

// A worker whose clock tells when a log-on has chosen its slot: the window of a new GL row is
// computed, from the current day, between the choice and the wait for the row's semaphore.
class SlotChosenWorker : public LayerControlInt {
public:
    mutable std::atomic<bool> chosen{false};

protected:
    int32_t Now() const override {
        chosen = true;
        return kDay + 3600;
    }
};

TEST(LayerControlThreadsTest, RowLoggedOnWhileItsSemaphoreIsAwaitedIsNotClaimed) {
    testing::TempFolder dir;
    fixtures::GLLayer layer;
    layer.start = kDay;
    layer.durationMinutes = 24 * 60;
    layer.generated = kDay;
    const std::vector<uint8_t> file = fixtures::GLLayerFile(layer);
    std::ofstream(dir.Path() + "/qor_p_1.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    LayerControlSettings settings;
    settings.GLEnabled = true;
    settings.ShMemPath = dir.Path();
    settings.CurrGLPath = dir.Path();
    settings.GLLayerSize = 8192;
    settings.GLLayerMaxCount = 2;
    settings.RELayerMaxCount = 0;
    settings.SemaphoreDelay = 1;
    settings.SemaphoreTimeOut = 10000;
    settings.ShMemDelay = 1;
    settings.ShMemTimeOut = 10000;
    auto owned = std::make_unique<SlotChosenWorker>();
    SlotChosenWorker& worker = *owned;
    LayerControl control(std::move(owned));
    int32_t key = 0;
    ASSERT_EQ(control.Init(settings, key), 0);
    // Another process loads a layer into row 0 and holds its semaphore meanwhile.
    uint8_t* row0 = worker.Row(0);
    std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(row0 + shm::kSemaphoreAt)).store(1);
    int16_t first = -1;
    std::thread logOn([&] {
        int16_t second = -1;
        EXPECT_EQ(control.LogOnGLRequest(kDay + 60, false, first, second, "p"), 0);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!worker.chosen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    // The other process finishes: its layer is valid and logged on when the row comes free.
    shm::Write<int16_t>(row0 + shm::kValidAt, 1);
    std::copy_n("q", 2, row0 + shm::kProfileAt);
    shm::Write<int16_t>(row0 + shm::kAccessCountAt, 1);
    std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(row0 + shm::kSemaphoreAt))
        .store(0, std::memory_order_release);
    logOn.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(shm::Read<int16_t>(row0 + shm::kAccessCountAt), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row0 + shm::kProfileAt)), "q");
}

} // namespace
} // namespace rtg
