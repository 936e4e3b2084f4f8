/*
 * Checks how a collection of map levels measures the covered part of the view and orders its
 * renderers, then how a single renderer cuts its tile extent to the view. Rectangles hold tile
 * numbers, include all four borders and have the larger y as top. Reset has to come before Mark,
 * because it sets the rectangle that the marks are counted against.
 */
#include "kernel/rendering/renderer/LevelCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(LevelCollection, CoveredFromNinetyPercentOfTheTiles) {
    struct Case {
        RECT tiles;
        int32_t marked;
        bool covered;
    };
    const std::vector<Case> cases = {
        {{0, 9, 9, 0}, 90, true},      {{0, 9, 9, 0}, 89, false},
        {{0, 9, 9, 0}, 100, true},     {{5, 4, 4, 5}, 0, false}, // no cells
        {{0, 99, 99, 0}, 4096, false},                           // beyond the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked);
        CLevelCollection collection;
        collection.Reset(c.tiles, 1);
        // Both borders belong to the rectangle, hence the added 1. The rectangle without cells
        // gives a width of 0, but it also has 0 marks, so the loop never divides by it.
        const int32_t w = c.tiles.right - c.tiles.left + 1;
        for (int32_t i = 0; i < c.marked; ++i) {
            collection.Mark(c.tiles.left + (i % w), c.tiles.bottom + (i / w));
        }
        EXPECT_EQ(collection.IsCovered(90), c.covered);
    }
}

TEST(LevelCollection, ResetShiftsTowardMinusInfinity) {
    CLevelCollection collection;
    // The argument 3 divides by 16 and rounds down: -17 becomes -2 and -1 stays -1, where plain
    // integer division would give -1 and 0.
    collection.Reset(RECT{-17, 33, 31, -1}, 3);
    EXPECT_EQ(collection.TileRect().left, -2);
    EXPECT_EQ(collection.TileRect().top, 2);
    EXPECT_EQ(collection.TileRect().right, 1);
    EXPECT_EQ(collection.TileRect().bottom, -1);
}

std::vector<int32_t> Levels(const CLevelCollection& collection) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < collection.Count(); ++i) {
        out.push_back(collection.Get(i)->Level());
    }
    return out;
}

TEST(LevelCollection, ListGrowsBySixtyFour) {
    // Owns the renderers, since the collection is given raw pointers. When the vector grows it
    // moves the unique_ptrs and not the renderers, so pointers already added stay valid.
    std::vector<std::unique_ptr<CMapBaseRenderer>> renderers;
    CLevelCollection collection;
    for (int32_t i = 0; i < 65; ++i) {
        renderers.push_back(std::make_unique<CMapBaseRenderer>());
        renderers.back()->m_level = i;
        collection.Add(renderers.back().get());
    }
    EXPECT_EQ(collection.ListCapacity(), 128);
    for (int32_t i = 0; i < 65; ++i) {
        EXPECT_EQ(collection.Get(i), renderers[static_cast<size_t>(i)].get());
    }
}

TEST(LevelCollection, SortCoarseFirstOnlyBelowTheReference) {
    struct Case {
        int32_t current;
        int32_t reference;
        std::vector<int32_t> after;
    };
    // At the reference itself the order of insertion stays. The level 1 is below the reference 2,
    // so the second case comes out from the highest level to the lowest.
    for (const Case& c : {Case{2, 2, {1, 3, 2}}, Case{1, 2, {3, 2, 1}}}) {
        std::vector<std::unique_ptr<CMapBaseRenderer>> renderers;
        CLevelCollection collection;
        for (int32_t level : {1, 3, 2}) {
            renderers.push_back(std::make_unique<CMapBaseRenderer>());
            renderers.back()->m_level = level;
            collection.Add(renderers.back().get());
        }
        collection.SortCoarseFirst(c.current, c.reference);
        EXPECT_EQ(Levels(collection), c.after);
    }
}

TEST(MapBaseRenderer, ClipToView) {
    CMapBaseRenderer renderer;
    renderer.m_level = 1;
    renderer.m_tileExtent = RECT{20, 30, 40, 10};
    // Touching along the view's right border: one tile wide.
    const RECT view{0, 25, 20, 0};
    ASSERT_TRUE(renderer.ClipToRects(view, view, view, true, false));
    EXPECT_EQ(renderer.VisibleTiles().left, 20);
    EXPECT_EQ(renderer.VisibleTiles().right, 20);
    EXPECT_EQ(renderer.VisibleTiles().top, 25);
    EXPECT_EQ(renderer.VisibleTiles().bottom, 10);

    EXPECT_FALSE(renderer.ClipToRects(RECT{0, 25, 19, 0}, view, view, true, false));

    // Label mode 1 widens the label rectangle, and the outer one by a further tile on the left
    // where it starts with the visible one.
    ASSERT_TRUE(renderer.ClipToRects(view, view, view, true, true));
    // The single visible column 20 grows by two tiles to the left and one to the right, past the
    // renderer's own left edge at 20.
    EXPECT_EQ(renderer.LabelTiles().left, 18);
    EXPECT_EQ(renderer.LabelTiles().right, 21);
    EXPECT_EQ(renderer.OuterTiles().left, 18);
    EXPECT_EQ(renderer.OuterTiles().top, 26);
    ASSERT_TRUE(renderer.ClipToRects(view, view, view, false, true));
    EXPECT_EQ(renderer.OuterTiles().left, renderer.VisibleTiles().left);
    EXPECT_EQ(renderer.OuterTiles().top, renderer.VisibleTiles().top);
}

} // namespace
