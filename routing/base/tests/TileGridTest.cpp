// The search's grid of tiles: which region and cell a tile lands in, finding and making
// regions through growth and collisions, regions that stay put, and Clear.

#include "routing/base/TileGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace {

struct Cells {
    std::array<uint32_t, 256> cells{};
    uint64_t key = 0;
};
using Grid = rtg::TileGrid<Cells, 4>;

uint32_t Tile(uint32_t column, uint32_t row) {
    return column << 16 | row;
}

TEST(TileGrid, TilesLandInTheirRegionAndCell) {
    struct Case {
        uint16_t country;
        uint32_t column;
        uint32_t row;
        uint64_t region; // country << 32 | column region << 16 | row region
        uint32_t cell;   // column in region << 4 | row in region
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 15, 15, 0, 0xFF},
        {0, 16, 0, uint64_t{1} << 16, 0},
        {0, 0, 16, 1, 0},
        {0, 17, 33, uint64_t{1} << 16 | 2, 0x11},
        {3, 17, 33, uint64_t{3} << 32 | uint64_t{1} << 16 | 2, 0x11},
        {0xFFFE, 0xFFFF, 0xFFFF, uint64_t{0xFFFE} << 32 | 0x0FFF0FFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.country << " " << c.column << " " << c.row);
        EXPECT_EQ(Grid::RegionKey(c.country, Tile(c.column, c.row)), c.region);
        EXPECT_EQ(Grid::CellIndex(Tile(c.column, c.row)), c.cell);
    }
}

// Regions made in a pattern, each marked with its key: every one is found again with its own
// mark through every growth of the table, keys never made are missing, and a region stays
// where it was made.
TEST(TileGrid, FindsEveryRegionMadeThroughGrowthAndCollisions) {
    struct Pattern {
        const char* name;
        size_t firstSlots;
        std::vector<uint64_t> keys;
    };
    std::vector<uint64_t> row;
    std::vector<uint64_t> column;
    std::vector<uint64_t> countries;
    std::vector<uint64_t> scattered;
    for (uint32_t i = 0; i < 700; ++i) {
        row.push_back(Grid::RegionKey(1, Tile(16 * i, 0)));
        column.push_back(Grid::RegionKey(1, Tile(0, 16 * i)));
        // The same tiles in two countries: keys that differ in the country alone.
        countries.push_back(Grid::RegionKey(static_cast<uint16_t>(i % 2), Tile(16 * (i / 2), 16)));
        scattered.push_back(Grid::RegionKey(static_cast<uint16_t>(i % 7),
                                            Tile((i * 7919U) & 0xFFFF, (i * 104729U) & 0xFFFF)));
    }
    const Pattern patterns[] = {
        {"row", 64, row},
        {"column", 2, column},
        {"countries", 1, countries},
        {"scattered", 4, scattered},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        Grid grid(pattern.firstSlots, 16);
        std::map<uint64_t, const Cells*> made;
        for (uint64_t key : pattern.keys) {
            if (made.contains(key)) {
                continue;
            }
            ASSERT_EQ(grid.Find(key), nullptr);
            Cells& region = grid.FindOrMake(key);
            EXPECT_EQ(region.key, 0U) << "a new region is empty";
            region.key = key;
            region.cells[7] = static_cast<uint32_t>(key);
            made.emplace(key, &region);
            // The region asked for last, asked again.
            EXPECT_EQ(&grid.FindOrMake(key), &region);
        }
        EXPECT_EQ(grid.RegionCount(), made.size());
        for (const auto& [key, region] : made) {
            const Cells* found = grid.Find(key);
            ASSERT_EQ(found, region) << "regions stay where they were made";
            EXPECT_EQ(found->key, key);
            EXPECT_EQ(&grid.FindOrMake(key), region) << "no second region for a key";
        }
        EXPECT_EQ(grid.RegionCount(), made.size());
        EXPECT_EQ(grid.Find(Grid::RegionKey(9, Tile(0xFFF0, 0xFFF0))), nullptr);
    }
}

// Three searches on one grid, each making ten regions of its own and clearing them: a table that
// grew (given back at its first size) and one that did not (emptied where it is), remembering
// one region or four. After each Clear no region of any search before is found, and the
// regions made again are empty and found.
template <typename G> void ClearAndMakeAgain(size_t firstSlots) {
    G grid(firstSlots, 3);
    const auto key = [](uint32_t search, uint32_t i) {
        return G::RegionKey(0, search == 1 ? Tile(16 * i, 0) : Tile(16 * search, 16 * i));
    };
    for (uint32_t search = 0; search < 3; ++search) {
        SCOPED_TRACE(testing::Message() << "search " << search);
        for (uint32_t i = 0; i < 10; ++i) {
            Cells& region = grid.FindOrMake(key(search, i));
            EXPECT_EQ(region.key, 0U) << "a region made after Clear is empty";
            region.key = 100 * search + i + 1;
        }
        EXPECT_EQ(grid.RegionCount(), 10U);
        for (uint32_t i = 0; i < 10; ++i) {
            const Cells* found = grid.Find(key(search, i));
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(found->key, 100 * search + i + 1) << i;
        }
        grid.Clear();
        EXPECT_EQ(grid.RegionCount(), 0U);
        for (uint32_t before = 0; before <= search; ++before) {
            for (uint32_t i = 0; i < 10; ++i) {
                EXPECT_EQ(grid.Find(key(before, i)), nullptr) << before << " " << i;
            }
        }
    }
    grid.Release();
    EXPECT_EQ(grid.Find(G::RegionKey(0, Tile(0, 0))), nullptr);
    EXPECT_EQ(grid.FindOrMake(G::RegionKey(0, Tile(0, 0))).key, 0U);
}

TEST(TileGrid, ClearEmptiesEveryRegionAndKeepsTheGridUsable) {
    for (const size_t firstSlots : {2U, 64U}) {
        SCOPED_TRACE(testing::Message() << "first slots " << firstSlots);
        ClearAndMakeAgain<Grid>(firstSlots);
        ClearAndMakeAgain<rtg::TileGrid<Cells, 4, 4>>(firstSlots);
    }
}

} // namespace
