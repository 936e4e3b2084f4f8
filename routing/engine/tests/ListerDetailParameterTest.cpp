// The lister's option block: detail level names both ways and the flag texts of the
// parameter file.

#include "routing/engine/lister/ListerDetailParameter.h"

#include <gtest/gtest.h>

namespace {

using namespace rtg::lister;

TEST(ListerDetailParameter, DetailLevelNamesAndFlags) {
    // Each name must survive the trip to its level and back, which also proves that no two of
    // these names share a level.
    for (const char* name : {"BORDERS", "VERYIMPORTANT", "STANDARD", "LESSIMPORTANT",
                             "OTHEROPPORTUNITIES", "ININTERSECTION", "ORTHOGONAL", "ALL"}) {
        const auto level = DetailLevelOfName(name);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(level.has_value()) << name;
        EXPECT_EQ(DetailLevelName(*level), name);
    }
    EXPECT_EQ(DetailLevelOfName("STANDARD"), 20);
    // Names are matched by case, so the lower-case spelling yields no level.
    EXPECT_FALSE(DetailLevelOfName("standard").has_value());
    EXPECT_EQ(DetailLevelName(21), "");
    EXPECT_TRUE(ListerFlagOfText("TRUE"));
    EXPECT_TRUE(ListerFlagOfText("1"));
    // Text other than the accepted spellings counts as false rather than as an error.
    EXPECT_FALSE(ListerFlagOfText("yes"));
    const ListerDetailParameter defaults;
    EXPECT_EQ(defaults.angles.values[9], 40);
    EXPECT_EQ(defaults.startArea.distance, 1500);
}

} // namespace
