#include "kernel/rendering/renderer/BuildingOutline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Outline = std::vector<BdgPoint>;

TEST(BuildingOutline, CutBuildingLosesOnlyItsCutEdges) {
    constexpr int32_t kFar = kBuildingTileSpan;
    // The western half of a building cut at the tile's east border: its east edge lies on the
    // border. The eastern half in the next tile has its cut on the west border (x = 0).
    const Outline west = {{60000, 100}, {kFar, 100}, {kFar, 900}, {60000, 900}};
    const Outline east = {{0, 100}, {4000, 100}, {4000, 900}, {0, 900}};
    EXPECT_EQ(BuildingOutlineRuns(west, true),
              (std::vector<Outline>{{{60000, 100}, {kFar, 100}},
                                    {{kFar, 900}, {60000, 900}, {60000, 100}}}));
    EXPECT_EQ(BuildingOutlineRuns(east, true),
              (std::vector<Outline>{{{0, 100}, {4000, 100}, {4000, 900}, {0, 900}}}));
    // The border as a signed 16-bit value counts too.
    const Outline signedFar = {{60000, 100}, {-512, 100}, {-512, 900}, {60000, 900}};
    EXPECT_EQ(BuildingOutlineRuns(signedFar, true).size(), 2U);
}

TEST(BuildingOutline, ShortAndOpenOutlines) {
    EXPECT_TRUE(BuildingOutlineRuns({{10, 10}, {20, 20}}, true).empty());
    EXPECT_TRUE(BuildingOutlineRuns({{10, 10}, {20, 20}}, false).empty());
    // First and last differ only in x: closed before drawing.
    const Outline open = {{10, 10}, {10, 50}, {40, 50}, {40, 10}};
    EXPECT_EQ(BuildingOutlineRuns(open, true),
              (std::vector<Outline>{{{10, 10}, {10, 50}, {40, 50}, {40, 10}, {10, 10}}}));
    // Without the cut flag: one open line as stored.
    EXPECT_EQ(BuildingOutlineRuns(open, false), (std::vector<Outline>{open}));
}

} // namespace
