/*
 * Runs one lambda on two threads, each with its own file name in a shared scratch folder. A round
 * fills a generator with 2000 segment properties, flushes it to a file, then opens and merges that
 * file in a second generator and reads the values back. Each thread writes only its own result and
 * counter, and the test reads them after both joins, so no lock is needed.
 */
#include "roadeditor/layers/LayerGenerator.h"

#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

// Generators share nothing: the net-state update on a drawing or routing thread and a host
// thread exporting layers build and merge at the same time, and each gets exactly its own layer.
TEST(LayerGeneratorThreads, TwoThreadsBuildAndMergeLayersAtOnce) {
    ScratchFolder folder("relayers-threads");
    const std::string path = folder.Path() + "/";
    constexpr uint16_t kSegments = 2000;
    const auto build = [&](int which, int32_t& result, int32_t& checked) {
        const std::string name = "t" + std::to_string(which) + ".bin";
        const auto value = static_cast<uint16_t>(100 + which);
        for (int round = 0; round < 5 && result == 0; ++round) {
            CLayerGenerator g;
            g.SetLayerPath(path.c_str());
            g.Create(name.c_str(), "", 0);
            for (uint16_t i = 0; i < kSegments; ++i) {
                // The second part of the id runs from 1 to 4: i from 0 to 499 gives 1, and i from
                // 1500 to 1999 gives 4.
                g.SetSegmentProperty({276, 1U + i / 500U, i}, 21, value, 0, 0);
            }
            result = g.Flush();
            CLayerGenerator merged;
            merged.SetLayerPath(path.c_str());
            if (result == 0) {
                result = merged.Open(name.c_str(), "");
            }
            if (result == 0) {
                result = merged.Merge(name.c_str(), 2);
            }
            for (uint16_t i = 0; i < kSegments && result == 0; ++i) {
                int16_t codes[2] = {}, v1[2] = {}, v2[2] = {};
                result = merged.GetSegmentProperties({276, 1U + i / 500U, i}, 2, codes, v1, v2);
                // A value from the other thread (101 where 100 is due) is not counted and leaves
                // the total below 10000.
                checked += result == 0 && v1[0] == value ? 1 : 0;
            }
        }
    };
    int32_t results[2] = {0, 0};
    int32_t checked[2] = {0, 0};
    std::thread first(build, 0, std::ref(results[0]), std::ref(checked[0]));
    std::thread second(build, 1, std::ref(results[1]), std::ref(checked[1]));
    first.join();
    second.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(checked[i], 5 * kSegments);
    }
}
