// The circles of a leg's preload area by leg length, memory and levelling scopes, and the
// countries whose pages a preload registers.

#include "routing/engine/search/TilePreload.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace rtg;

constexpr uint32_t kSmallMemory = 200U << 20; // 200 MB
constexpr uint32_t kLargeMemory = 1U << 30;   // 1 GB
// With -1, levels 4 to 7 each get circles of the default radius 33 at both ends of the leg.
constexpr std::array<int16_t, 8> kNoLevelling{-1, -1, -1, -1, -1, -1, -1, -1};
// With 0 a level gets no circles, which leaves the corridor circles of level 0 alone in the set.
constexpr std::array<int16_t, 8> kNoScopeCircles{0, 0, 0, 0, 0, 0, 0, 0};

struct Circle {
    uint8_t level;
    uint16_t x;
    uint16_t y;
    uint16_t radius;
    bool operator==(const Circle&) const = default;
    // The level is widened to int because a stream prints a uint8_t as a character.
    friend std::ostream& operator<<(std::ostream& out, const Circle& c) {
        return out << "(" << int{c.level} << " " << c.x << " " << c.y << " " << c.radius << ")";
    }
};

// Keeps the order in which the set holds its circles, so the expected lists below check the order
// as well as the values.
std::vector<Circle> Circles(const PreloadCircleSet& set) {
    std::vector<Circle> out;
    for (int32_t i = 0; i < set.Count(); ++i) {
        const SPreloadEntry& c = set.Circle(i);
        out.push_back({c.level, c.x, c.y, c.radius});
    }
    return out;
}

// Level 0 marks the corridor circles; the circles of the road classes have other levels and are
// left out.
std::vector<uint16_t> CorridorRadii(const PreloadCircleSet& set) {
    std::vector<uint16_t> radii;
    for (const Circle& c : Circles(set)) {
        if (c.level == 0) {
            radii.push_back(c.radius);
        }
    }
    return radii;
}

// A point in the middle of tile (x, y).
LinkPoint TilePoint(int32_t x, int32_t y) {
    // A tile is 254 units wide here: tile 100 gives 25500, and 25500 / 254 is 100 again once the
    // fraction is dropped.
    return {x * 254.0 + 100.0, y * 254.0 + 100.0};
}

TEST(TilePreload, StartAndDestinationInOneTile) {
    const PreloadCircleSet set =
        PreloadCircles(TilePoint(100, 200), TilePoint(100, 200), kNoLevelling, kSmallMemory);
    // A leg of no length still gets its full set: the circles of start and destination coincide
    // and are both kept, and the corridor radii stay at a minimum instead of shrinking to 0.
    const std::vector<Circle> expected{{4, 100, 200, 33}, {4, 100, 200, 33},  {5, 100, 200, 33},
                                       {5, 100, 200, 33}, {6, 100, 200, 33},  {6, 100, 200, 33},
                                       {7, 100, 200, 33}, {7, 100, 200, 33},  {0, 100, 200, 65},
                                       {0, 100, 200, 65}, {0, 100, 200, 120}, {0, 100, 200, 70},
                                       {0, 100, 200, 70}, {0, 100, 200, 90},  {0, 100, 200, 90}};
    EXPECT_EQ(Circles(set), expected);
    // The largest circle, radius 120, sets the bounds: 100 - 120 = -20 and 200 + 120 = 320. The
    // lower bound is signed and is not cut off at 0.
    EXPECT_EQ(set.MinX(), -20);
    EXPECT_EQ(set.MaxX(), 220);
    EXPECT_EQ(set.MinY(), 80);
    EXPECT_EQ(set.MaxY(), 320);
}

TEST(TilePreload, RadiiFollowLegLengthAndMemory) {
    // u is half the leg's length in tiles: a leg along x of 2u tiles.
    struct Case {
        int32_t u;
        uint32_t memory;
        std::vector<uint16_t> radii;
    };
    // The numbers fit a base radius of 0.4 u that stops at 500: u 900 gives 360, while u 2000
    // gives 500 and not 800. With large memory the base is multiplied by 1.3, 2.4, 2.2 and 1.8,
    // hence 650, 1200, 1100 and 900. Fractions are cut off, as in 0.4 x 969 = 387.6, which gives
    // 387.
    const std::vector<Case> cases{
        {2000, kSmallMemory, {500, 500}},
        {2000, kLargeMemory, {650, 650, 1200, 1100, 1100, 900, 900}},
        {970, kSmallMemory, {388, 388}}, // the 30/80 pair's factor falls to 0.1
        {969, kSmallMemory, {387, 387, 39, 39}},
        {900, kSmallMemory, {360, 360, 120, 120}},
        // Medium memory keeps the middle circle below u 1000 and the pair at factor 1.4.
        {900, 300U << 20, {468, 468, 864, 503, 503, 648, 648}}, // 1.4 x 360 truncates to 503
    };
    for (const Case& c : cases) {
        const PreloadCircleSet set = PreloadCircles(TilePoint(10, 10), TilePoint(10 + 2 * c.u, 10),
                                                    kNoScopeCircles, c.memory);
        EXPECT_EQ(CorridorRadii(set), c.radii) << c.u << " " << c.memory;
    }
}

TEST(TilePreload, CirclesLieAlongTheLegWithAShiftedYBase) {
    // A leg of (4000, 100) tiles on a large machine: u 2000, f 0.02 in single precision (just
    // below, so the first corridor circle truncates to 89 and 51), y base sy + 200.
    const PreloadCircleSet set =
        PreloadCircles(TilePoint(10, 50), TilePoint(4010, 150), kNoScopeCircles, kLargeMemory);
    // After the pair near the ends, x follows the leg from 10 over 4000 tiles: 0.5 gives 2010, 0.3
    // gives 1210, 0.8 gives 3210 and 0.2 gives 810. Their y starts from 250, so the middle circle
    // lies at 250 + 0.5 x 100 = 300.
    const std::vector<Circle> expected{
        {0, 89, 51, 650},     {0, 3930, 148, 650}, {0, 2010, 300, 1200}, {0, 1210, 280, 1100},
        {0, 3210, 330, 1100}, {0, 810, 280, 900},  {0, 3210, 320, 900}};
    EXPECT_EQ(Circles(set), expected);
}

TEST(TilePreload, ScopesGiveTheClassCircles) {
    // The index is the level. The 9s at levels 0 to 3 add no class circles, and neither does the 0
    // at level 4.
    const std::array<int16_t, 8> scopes{9, 9, 9, 9, 0, 7, -1, 20};
    const PreloadCircleSet set =
        PreloadCircles(TilePoint(5, 5), TilePoint(9, 5), scopes, kLargeMemory);
    std::vector<Circle> levels;
    for (const Circle& c : Circles(set)) {
        if (c.level != 0) {
            levels.push_back(c);
        }
    }
    // Scope 7 gives level 5 the smaller radius 20; -1 at level 6 and 20 at level 7 both end at 33.
    const std::vector<Circle> expected{{5, 5, 5, 20}, {5, 9, 5, 20}, {6, 5, 5, 33},
                                       {6, 9, 5, 33}, {7, 5, 5, 33}, {7, 9, 5, 33}};
    EXPECT_EQ(levels, expected);
}

TEST(TilePreload, TheSetKeepsTwentyCircles) {
    PreloadCircleSet set;
    for (uint16_t i = 0; i < 25; ++i) {
        set.Push(0, i, 0, 1);
    }
    EXPECT_EQ(set.Count(), 20);
    // The last circle kept is the twentieth, x 19 with radius 1. A refused circle must not widen
    // the bounds either, or this would be 25.
    EXPECT_EQ(set.MaxX(), 20);
}

TEST(TilePreload, MemoryFigureIsTheMachines) {
    EXPECT_GT(TotalPhysicalMemory(), 0U);
}

class TilePreloadMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The current map is set through a static call and so outlasts a single test; it is
        // cleared before and after each one.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    TempTree m_tree;
    // Declared after the tree, so the manager is destroyed before the directory its files lie in.
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
};

TEST_F(TilePreloadMap, OnlyCountriesMeetingTheAreaRegisterPages) {
    // Country 10 at tiles 1..3, country 20 far beyond the area at tiles 2000..2002.
    std::vector<WideString> names;
    for (const auto& [code, left] : {std::pair<uint16_t, uint16_t>{10, 1}, {20, 2000}}) {
        nettest::Country country{.code = code,
                                 .left = left,
                                 .top = 3,
                                 .right = static_cast<uint16_t>(left + 2),
                                 .bottom = 1};
        fixtures::NetworkRecord network;
        // One node here and one in the description below keep the two records of the tile in
        // agreement.
        network.nodes = {{}};
        // The column is in the upper 16 bits and the row in the lower: column 1, row 1 is
        // 0x00010001, the lower left corner of country 10.
        country.tiles = {{.tile = (static_cast<uint32_t>(left) << 16) | 1U,
                          .network = network,
                          .description = {.nodes = {{1, 2, 0}}}}};
        const std::string base = "c" + std::to_string(code);
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / (base + ".rtg")), country);
        // Countries are opened by their name without the extension the file was written with.
        names.push_back(Wide(m_tree / base));
    }
    RtgMapData map(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(map.OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);

    PreloadTrace trace;
    EXPECT_EQ(PreloadTilesAroundRoute(map, TilePoint(2, 2), TilePoint(3, 2), kNoLevelling, &trace,
                                      kSmallMemory),
              0);
    // The trace lists places in the order of opening, not country codes: 0 is country 10.
    EXPECT_EQ(trace.registeredCountries, (std::vector<uint16_t>{0}));
    EXPECT_TRUE(trace.jobRan);

    // A leg ending beside the second country takes in both.
    trace = {};
    // The leg ends at column 1990. The class circles of radius 33 there reach column 2023, across
    // the second country's 2000 to 2002.
    PreloadTilesAroundRoute(map, TilePoint(2, 2), TilePoint(1990, 2), kNoLevelling, &trace,
                            kSmallMemory);
    EXPECT_EQ(trace.registeredCountries, (std::vector<uint16_t>{0, 1}));
}

TEST_F(TilePreloadMap, NoCountriesNoJob) {
    RtgMapData map(RtgMapData::modeRoutingOnly);
    PreloadTrace trace;
    // A map with no opened countries is no error: the call returns 0 and just starts no job.
    EXPECT_EQ(PreloadTilesAroundRoute(map, TilePoint(2, 2), TilePoint(3, 2), kNoLevelling, &trace,
                                      kSmallMemory),
              0);
    EXPECT_FALSE(trace.jobRan);
    EXPECT_TRUE(trace.registeredCountries.empty());
}

} // namespace
