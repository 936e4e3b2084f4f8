/*
 * Exercises the raster view's helpers without a window: the tile image cache, the text form of the
 * category flags, the search for a scale's range, and the painting of tiles. The painting tests
 * write records to a real table in a scratch folder and replace the view's transform with a linear
 * double. PaintTiles hands each tile it selects to a callback that records the path and pixel
 * rectangle, so the expected numbers follow from plain arithmetic on the map rectangles.
 */
#include "rasterviewer/view/RasterViewCore.h"

#include "testing/ScratchFolder.h"
#include "testing/doubles/LinearTransform.h"

#include <gtest/gtest.h>

#include <climits>

namespace rasterviewer {
namespace {

TEST(TileImageCache, TheFirstInsertedGoesWhenThe51stArrives) {
    TileImageCache<int> cache;
    for (int i = 0; i < 50; ++i) {
        cache.Insert("t" + std::to_string(i), std::make_unique<int>(i));
    }
    // Looking up t0 just before the overflow tells insertion order from least recent use: if a
    // lookup counted as use, t1 would be dropped below instead of t0.
    ASSERT_NE(cache.Find("t0"), nullptr) << "a lookup does not make an entry younger";
    cache.Insert("t50", std::make_unique<int>(50));
    EXPECT_EQ(cache.Size(), 50U);
    EXPECT_EQ(cache.Find("t0"), nullptr);
    EXPECT_EQ(*cache.Find("t1"), 1);
    EXPECT_EQ(*cache.Find("t50"), 50);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0U);
    EXPECT_EQ(cache.Find("t1"), nullptr);
}

TEST(CategoryVisibility, StoredTextGivesOneFlagPerRange) {
    struct Case {
        const char16_t* text;
        int32_t count;
        std::vector<bool> flags;
    };
    // Flags the text leaves out or does not give as 0 or 1 come back as shown: "1,0" for four
    // ranges fills the last two with true, and in "0,x,2,1" only the 0 hides. Entries beyond the
    // count are dropped, so a count of 0 gives no flags.
    for (const Case& c : {Case{u"1,0", 4, {true, false, true, true}}, Case{u"", 2, {true, true}},
                          Case{u"0,x,2,1", 4, {false, true, false, true}}, Case{u"1,1,1", 0, {}}}) {
        EXPECT_EQ(ParseCategoryVisibility(ExtBSTR(c.text), c.count), c.flags);
    }
    ExtBSTR text = FormatCategoryVisibility({true, false, true});
    EXPECT_EQ(std::string(text.ToNarrow()), "1,0,1");
}

TEST(CategoryVisibility, CategoriesOutsideTheFlagsCountAsShown) {
    // Category numbers start at 1, so flags[13] belongs to category 14. Categories 0 and 15 fall
    // just outside the 14 flags on either side.
    std::vector<bool> flags(14, true);
    flags[13] = false;
    EXPECT_FALSE(CategoryShown(flags, 14));
    EXPECT_TRUE(CategoryShown(flags, 13));
    EXPECT_TRUE(CategoryShown(flags, 0));
    EXPECT_TRUE(CategoryShown(flags, 15));
}

TEST(ScaleRanges, TheRangeOfAScaleIsTheFirstBoundaryAtOrBelowIt) {
    const std::vector<double> ranges(std::begin(kDefaultRanges), std::end(kDefaultRanges));
    double maximum = -1;
    double minimum = -1;
    // 20 lies between 18.75 and 37.5: the minimum is the boundary found, the maximum the next
    // larger one.
    ASSERT_TRUE(RangeOfScale(ranges, 20, maximum, minimum));
    EXPECT_EQ(maximum, 37.5);
    EXPECT_EQ(minimum, 18.75);
    // Above the largest boundary, 300, there is no larger one to report, and a maximum of 0 stands
    // for that.
    ASSERT_TRUE(RangeOfScale(ranges, 500, maximum, minimum));
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(minimum, 300);
    // The -1 marks show that a failed search leaves the maximum alone; scale 1 is below both 5 and
    // 2.
    maximum = minimum = -1;
    EXPECT_FALSE(RangeOfScale({5, 2}, 1, maximum, minimum));
    EXPECT_EQ(maximum, -1);
}

// Tiles of two categories on a 1:1 transform with its origin at (0, 1000).
class PaintTilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_table.Create(m_folder.File("p.rvDB"), {0, 1000, 1000, 0}, 4096, {}));
        Add(5, {100, 900, 200, 800}, "a.png");
        Add(5, {600, 400, 700, 300}, "b.png");
        Add(6, {100, 900, 200, 800}, "c.png");
        // With y growing upwards on the map and downwards in pixels, a.png's top edge at 900 lands
        // on pixel row 1000 - 900 = 100.
        m_transform->originY = 1000;
    }
    void TearDown() override { m_table.Close(); }
    void Add(int32_t category, const GeoRect& rect, const char* name) {
        RasterRecord record;
        record.SetCategory(category);
        record.SetRect(rect);
        record.SetName(name);
        ASSERT_GE(m_table.Insert(record), 0);
    }
    struct Drawn {
        std::string path;
        int x, y, width, height;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> Paint(int32_t category, const RECT& update, double angle = 0) {
        std::vector<Drawn> drawn;
        EXPECT_EQ(PaintTiles(m_table, category, update, *m_transform, angle, ExtBSTR(u"C:\\tiles"),
                             [&](const std::string& path, int x, int y, int w, int h) {
                                 drawn.push_back({path, x, y, w, h});
                                 // Reports a.png as not drawn. PaintTiles must still return S_OK
                                 // and go on to b.png.
                                 return path != "C:\\tiles\\a.png";
                             }),
                  S_OK);
        return drawn;
    }

    // Declared before the table so that it is destroyed after it; the table's file lies in this
    // folder.
    ScratchFolder m_folder{"rvpaint"};
    GeoTable m_table;
    ComPtr<testing_fakes::LinearTransform> m_transform =
        MakeComObject<testing_fakes::LinearTransform>();
};

TEST_F(PaintTilesTest, OnlyTilesOfTheCategoryMeetingTheUpdateRectangleAreDrawn) {
    EXPECT_EQ(Paint(5, {0, 1000, 1000, 0}),
              (std::vector<Drawn>{{"C:\\tiles\\a.png", 100, 100, 100, 100},
                                  {"C:\\tiles\\b.png", 600, 600, 100, 100}}));
    // The update rectangle is in map units, top before bottom: y 500 down to 0 takes in b.png (400
    // to 300) and leaves out a.png (900 to 800).
    EXPECT_EQ(Paint(5, {500, 500, 1000, 0}),
              (std::vector<Drawn>{{"C:\\tiles\\b.png", 600, 600, 100, 100}}));
    EXPECT_EQ(Paint(6, {0, 1000, 1000, 0}),
              (std::vector<Drawn>{{"C:\\tiles\\c.png", 100, 100, 100, 100}}));
    EXPECT_TRUE(Paint(7, {0, 1000, 1000, 0}).empty());
}

TEST_F(PaintTilesTest, TurnedViewsPlaceEachTileByItsCentre) {
    // The angle goes to PaintTiles alone and the transform stays as SetUp left it, so the corner
    // is 650 - 50 = 600, as in the unturned view.
    const std::vector<Drawn> drawn = Paint(5, {500, 500, 1000, 0}, 0.5);
    ASSERT_EQ(drawn.size(), 1U);
    // Centre (650, 350) is pixel (650, 650); the tile is 100 x 100 pixels.
    EXPECT_EQ(drawn[0], (Drawn{"C:\\tiles\\b.png", 600, 600, 100, 100}));
}

// A tile over the whole coordinate range, drawn 1:1: its pixel size no longer fits an int and
// is kept to the int range, turned or not.
TEST(PaintTilesRange, ATileOverTheWholeRangeIsDrawnWithinTheIntRange) {
    ScratchFolder folder{"rvwide"};
    GeoTable table;
    // INT_MIN + 1 equals -INT_MAX, which makes the rectangle symmetric about 0. Each side is
    // 4294967294 units long, twice INT_MAX.
    const GeoRect all{INT_MIN + 1, INT_MAX, INT_MAX, INT_MIN + 1};
    ASSERT_TRUE(table.Create(folder.File("w.rvDB"), all, 4096, {}));
    RasterRecord record;
    record.SetCategory(1);
    record.SetRect(all);
    record.SetName("world.png");
    ASSERT_GE(table.Insert(record), 0);
    auto transform = MakeComObject<testing_fakes::LinearTransform>();
    for (const double angle : {0.0, 0.5}) {
        SCOPED_TRACE(angle);
        std::vector<std::array<int, 4>> drawn;
        EXPECT_EQ(PaintTiles(table, 1, {-10, 10, 10, -10}, *transform, angle, ExtBSTR(u"C:\\t"),
                             [&](const std::string&, int x, int y, int w, int h) {
                                 drawn.push_back({x, y, w, h});
                                 return true;
                             }),
                  S_OK);
        ASSERT_EQ(drawn.size(), 1U);
        EXPECT_EQ(drawn[0][2], INT_MAX);
        EXPECT_EQ(drawn[0][3], INT_MAX);
    }
    table.Close();
}

} // namespace
} // namespace rasterviewer
