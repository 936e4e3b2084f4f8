/*
 * Runs conversions for different zones on parallel threads and compares each answer with one
 * computed beforehand on a single thread. A further thread keeps writing the coordinate type until
 * the workers are done. Workers only count mismatches; the verdict comes after every thread has
 * been joined.
 */
#include "coordtrans/Gridmar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct Job {
    int16_t forward;
    int16_t inverse;
    double lon; // degrees × 10000, each thread in its own zone
    double lat;
};

struct Answer {
    double x;
    double y;
    int16_t zone;
    double lon;
    double lat;
};

Answer RunJob(const Job& job) {
    Answer a{};
    a.zone = 32767;
    ExtKoorTrans(job.forward, job.lon, job.lat, &a.x, &a.y, &a.zone);
    // Left automatic, so the inverse has to find the zone from the easting alone.
    int16_t backZone = 32767;
    ExtKoorTrans(job.inverse, a.x, a.y, &a.lon, &a.lat, &backZone);
    return a;
}

} // namespace

// Threads converting in different zones at once get exactly the answers a single thread
// gets, while another thread keeps setting the coordinate type.
TEST(GridmarThreads, ConversionsInDifferentZonesDoNotMeet) {
    ASSERT_EQ(SetCoorType(2), 0);
    const Job jobs[] = {
        {1, 3, 65000, 495000},    {1, 3, 95000, 505000},    {1, 3, 125000, 515000},
        {2, 4, 20000, 480000},    {2, 4, 140000, 450000},   {15, 16, 152000, 550000},
        {15, 16, 275000, 600000}, {38, 37, 115000, 520000},
    };
    constexpr int kJobs = sizeof(jobs) / sizeof(jobs[0]);
    Answer expected[kJobs];
    for (int i = 0; i < kJobs; ++i) {
        expected[i] = RunJob(jobs[i]);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::thread setter([&] {
        while (!stop.load()) {
            // Stores the type already in force: the writes overlap the conversions without
            // changing any expected answer.
            SetCoorType(2);
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kJobs; ++t) {
        // The index is copied because the loop goes on changing it; the arrays are shared by
        // reference and outlive the joined threads.
        workers.emplace_back([&, t] {
            for (int n = 0; n < 2000; ++n) {
                const Answer a = RunJob(jobs[t]);
                const Answer& e = expected[t];
                // Compared without tolerance: the same input must give identical results, and a
                // tolerance could hide a small disturbance from another thread.
                if (a.x != e.x || a.y != e.y || a.zone != e.zone || a.lon != e.lon ||
                    a.lat != e.lat) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    // Stopped only after the workers have finished, so type writes continue throughout their work.
    stop.store(true);
    setter.join();
    EXPECT_EQ(mismatches.load(), 0);
}
