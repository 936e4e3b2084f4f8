// The levelling scope table around one-to-many destinations and the solution records of the
// one-to-many search.

#include "routing/engine/search/LevellingScopeTable.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/SolutionRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace {

using rtg::LevellingScopeTable;

// Packs x into the upper 16 bits and y into the lower 16, so Tile(100, 200) is 100 * 65536 + 200 =
// 6553800. Both pass through uint16_t first; without that, a negative y would sign-extend over the
// x half.
uint32_t Tile(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
}

// A destination with one standard link description per node list given.
CLinkDesc Destination(std::initializer_list<std::initializer_list<uint32_t>> links) {
    // The description owns its link array and each link owns its node array, so the result stays
    // valid after the initializer lists are gone.
    CLinkDesc d;
    d.m_nLinkCount = static_cast<uint32_t>(links.size());
    d.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(links.size());
    size_t i = 0;
    for (const auto& tiles : links) {
        CStandardLinkDesc& link = d.m_pLinkList[i++];
        link.m_nNodeCount = static_cast<int16_t>(tiles.size());
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(tiles.size());
        size_t n = 0;
        for (uint32_t tile : tiles) {
            link.m_pRtgNodeIds[n++] = CUniqueID(1, tile, 0);
        }
    }
    return d;
}

// Indexed by network class: class 0 reaches 10 tiles from a destination, class 1 reaches 5, and -1
// marks a class that is not levelled.
constexpr std::array<int16_t, 8> kTenFive = {10, 5, -1, -1, -1, -1, -1, -1};

TEST(LevellingScopeTable, NoLevelledClassBuildsNothing) {
    std::array<int16_t, 8> none{};
    none.fill(-1);
    CLinkDesc d = Destination({{Tile(5, 5)}});
    LevellingScopeTable table;
    // With nothing levelled the call still succeeds. The first levelled class is then 8, one past
    // the last, and a lookup gives 8 - 1 = 7, so no class is held back.
    EXPECT_EQ(table.initialize(1, &d, none.data()), 0);
    EXPECT_FALSE(table.Built());
    EXPECT_EQ(table.FirstLevelledClass(), 8);
    EXPECT_EQ(table.Lookup(5, 5), 7);
}

TEST(LevellingScopeTable, ClassesByDistanceFromTheDestination) {
    CLinkDesc d = Destination({{Tile(100, 200), Tile(101, 200)}});
    LevellingScopeTable table;
    ASSERT_EQ(table.initialize(1, &d, kTenFive.data()), 0);
    // The bounds are the outermost destination tiles widened by the largest reach, 10: x runs from
    // 100 - 10 to 101 + 10, y from 200 - 10 to 200 + 10.
    EXPECT_EQ(table.MinX(), 90);
    EXPECT_EQ(table.MaxX(), 111);
    EXPECT_EQ(table.MinY(), 190);
    EXPECT_EQ(table.MaxY(), 210);
    struct Case {
        int32_t x, y;
        uint8_t expected;
    };
    // A lookup gives the highest class allowed. (104, 200) is 3 tiles from (101, 200), within 5,
    // so class 1; (108, 200) is 7 away, so only class 0. (300, 300) lies outside the bounds and
    // still answers 0.
    for (const Case& c :
         {Case{100, 200, 1}, Case{101, 200, 1}, Case{104, 200, 1}, Case{101, 197, 1},
          Case{108, 200, 0}, Case{100, 207, 0}, Case{90, 190, 0}, Case{300, 300, 0}}) {
        EXPECT_EQ(table.Lookup(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(LevellingScopeTable, TwoLinkDescriptionsDoNotWidenTheArea) {
    CLinkDesc near[2] = {Destination({{Tile(10, 10)}}),
                         Destination({{Tile(10, 10)}, {Tile(500, 500)}})};
    LevellingScopeTable table;
    ASSERT_EQ(table.initialize(2, near, kTenFive.data()), 0);
    // The bound stays at 10 + 10 = 20 although one destination also lists tile (500, 500).
    EXPECT_EQ(table.MaxX(), 20);
    EXPECT_EQ(table.MaxY(), 20);
    EXPECT_EQ(table.Lookup(500, 500), 0);
}

// Destinations at opposite ends of a wide country: the cells must cover the whole area (a
// size kept in 16 bits would wrap to a short array).
TEST(LevellingScopeTable, FarApartDestinationsCoverTheWholeArea) {
    CLinkDesc far[2] = {Destination({{Tile(0, 0)}}), Destination({{Tile(1000, 900)}})};
    LevellingScopeTable table;
    ASSERT_EQ(table.initialize(2, far, kTenFive.data()), 0);
    // x runs from -10 to 1010 and y from -10 to 910, both ends included, giving 940341 cells; 16
    // bits would keep only 22837.
    EXPECT_EQ(table.Size(), 1021u * 921u);
    EXPECT_EQ(table.Lookup(1000, 900), 1);
    EXPECT_EQ(table.Lookup(1003, 897), 1);
    EXPECT_EQ(table.Lookup(0, 0), 1);
    EXPECT_EQ(table.Lookup(500, 450), 0);
    EXPECT_EQ(table.Lookup(1010, 910), 0);
}

// When every class is levelled the far cells allow class 0 only, not every class.
TEST(LevellingScopeTable, FarCellsKeepClassZeroWhenEveryClassIsLevelled) {
    const std::array<int16_t, 8> all = {20, 10, 10, 5, 5, 2, 1, 0};
    CLinkDesc d[2] = {Destination({{Tile(0, 0)}}), Destination({{Tile(60, 0)}})};
    LevellingScopeTable table;
    ASSERT_EQ(table.initialize(2, d, all.data()), 0);
    EXPECT_EQ(table.FirstLevelledClass(), 0);
    // Tile (30, 0) is 30 from both destinations, beyond even the reach of 20, yet inside the
    // bounds.
    EXPECT_EQ(table.Lookup(30, 0), 0);
    EXPECT_EQ(table.Lookup(0, 0), 7);
    EXPECT_EQ(table.Lookup(0, 1), 6);
    // Classes 1 and 2 both reach 10, and the higher one wins.
    EXPECT_EQ(table.Lookup(0, 10), 2);
    EXPECT_EQ(table.Lookup(0, 12), 0);
}

TEST(LevellingScopeTable, UnreachedCellsAllowTheClassesBelowTheFirstLevelled) {
    const std::array<int16_t, 8> upper = {-1, -1, -1, -1, 20, 10, 10, 10};
    CLinkDesc d = Destination({{Tile(0, 0)}});
    LevellingScopeTable table;
    ASSERT_EQ(table.initialize(1, &d, upper.data()), 0);
    EXPECT_EQ(table.Lookup(0, 0), 7);
    // At 15 tiles only class 4, with its reach of 20, still applies. At 40 none does, and the
    // answer is the first levelled class less one, 4 - 1 = 3.
    EXPECT_EQ(table.Lookup(15, 0), 4);
    EXPECT_EQ(table.Lookup(40, 0), 3);
    EXPECT_EQ(table.BuildCount(), 1u);
}

TEST(ExpansionSolution, InitResetAndRecords) {
    rtg::ExpansionSolution solutions;
    EXPECT_EQ(solutions.init(0), 0);
    // Zero records still leave a non-null pointer, unlike reset(), which nulls it.
    EXPECT_EQ(solutions.m_nCount, 0);
    EXPECT_NE(solutions.m_pSolutions, nullptr);
    ASSERT_EQ(solutions.init(3), 0);
    EXPECT_EQ(solutions.m_nCount, 3);
    const rtg::OneToNSolutionInfo& s = solutions[2];
    EXPECT_EQ(s.found, 0);
    EXPECT_EQ(s.firstNode.countryCode, -1);
    EXPECT_EQ(s.secondNode.countryCode, -1);
    EXPECT_EQ(s.fieldIndex, 0u);
    solutions[1].fieldIndex = 70000; // the whole index of a large search is kept
    EXPECT_EQ(solutions[1].fieldIndex, 70000u);
    // Set beforehand so that the check after reset() shows the embedded record being cleared too.
    solutions.m_Embedded.found = 1;
    EXPECT_EQ(solutions.reset(), 0);
    EXPECT_EQ(solutions.m_nCount, 0);
    EXPECT_EQ(solutions.m_pSolutions, nullptr);
    EXPECT_EQ(solutions.m_Embedded.found, 0);
}

} // namespace
