// The clip object on its own region and with the renderer's pixel cover grid attached.

#include "kernel/tools/Clip.h"

#include "kernel/rendering/labels/CoverGrid.h"
#include "platform/com/ComPtr.h"
#include "testing/PlainRenderConfiguration.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using kernel::CClip;

constexpr auto kCheck = clpCHECK;
constexpr auto kInsert = clpINSERT;

EClipFlags Flags(int32_t f) {
    return static_cast<EClipFlags>(f);
}

class ClipTest : public ::testing::Test {
protected:
    HRESULT Check(RECT r) { return clip->Rectangle(&r, kCheck); }
    HRESULT Insert(RECT r) { return clip->Rectangle(&r, kInsert); }
    ComPtr<CClip> clip = MakeComObject<CClip>();
};

} // namespace

TEST_F(ClipTest, ClearFreesEverything) {
    ASSERT_EQ(Insert({0, 0, 100, 100}), S_OK);
    EXPECT_EQ(Check({10, 10, 20, 20}), S_FALSE);
    EXPECT_EQ(clip->Clear(), S_OK);
    for (const RECT r : {RECT{10, 10, 20, 20}, RECT{-5, -5, 500, 500}, RECT{0, 0, 1, 1}}) {
        EXPECT_EQ(Check(r), S_OK);
    }
}

TEST_F(ClipTest, AdditionalSpaceGrowsInsertedShapes) {
    ASSERT_EQ(clip->put_AdditionalSpace(2), S_OK);
    ASSERT_EQ(Insert({0, 0, 10, 10}), S_OK);
    EXPECT_EQ(Check({11, 0, 20, 10}), S_FALSE);
    clip->Clear();
    clip->put_AdditionalSpace(0);
    ASSERT_EQ(Insert({0, 0, 10, 10}), S_OK);
    EXPECT_EQ(Check({11, 0, 20, 10}), S_OK);
    EXPECT_EQ(Check({10, 0, 20, 10}), S_OK); // the right edge is not part of the shape
    clip->put_CheckSpace(2);
    EXPECT_EQ(Check({11, 0, 20, 10}), S_FALSE);
    LONG value = 0;
    EXPECT_EQ(clip->get_CheckSpace(&value), S_OK);
    EXPECT_EQ(value, 2);
}

TEST_F(ClipTest, InsertWinsOverRemove) {
    RECT r{0, 0, 10, 10};
    ASSERT_EQ(clip->Rectangle(&r, Flags(clpINSERT | clpREMOVE)), S_OK);
    EXPECT_EQ(Check({5, 5, 6, 6}), S_FALSE);
    ASSERT_EQ(clip->Rectangle(&r, clpREMOVE), S_OK);
    EXPECT_EQ(Check({5, 5, 6, 6}), S_OK);
}

TEST_F(ClipTest, CheckInsideAsksForFullCover) {
    ASSERT_EQ(Insert({0, 0, 10, 10}), S_OK);
    RECT inside{2, 2, 8, 8};
    RECT partly{5, 5, 15, 15};
    EXPECT_EQ(clip->Rectangle(&inside, Flags(clpCHECK | clpCHECKINSIDE)), S_OK);
    EXPECT_EQ(clip->Rectangle(&partly, Flags(clpCHECK | clpCHECKINSIDE)), S_FALSE);
}

TEST_F(ClipTest, EllipseAndPolygonWorkOnTheRegion) {
    RECT box{0, 0, 20, 20};
    ASSERT_EQ(clip->Ellipse(&box, kInsert), S_OK);
    EXPECT_EQ(Check({9, 9, 11, 11}), S_FALSE);
    EXPECT_EQ(Check({0, 0, 2, 2}), S_OK); // outside the inscribed ellipse
    const POINT triangle[] = {{30, 0}, {40, 0}, {30, 10}};
    ASSERT_EQ(clip->Polygon(triangle, 3, kInsert), S_OK);
    EXPECT_EQ(Check({31, 1, 32, 2}), S_FALSE);
    EXPECT_EQ(Check({38, 8, 39, 9}), S_OK);
    EXPECT_EQ(clip->Polygon(triangle, 3, kCheck), S_FALSE);
    EXPECT_EQ(clip->Polygon(nullptr, 3, kCheck), E_POINTER);
}

TEST_F(ClipTest, ArrangeTakesTheFirstFreeCandidate) {
    const RECT symbol{100, 100, 110, 110};
    // Take candidates 1 to 3 (right, upper right, lower right) and leave candidate 4 (above,
    // x 90 ... 120) free.
    ASSERT_EQ(Insert({120, 91, 160, 130}), S_OK);
    RECT text{0, 0, 30, 10};
    ASSERT_EQ(clip->text(&symbol, Flags(clpARRANGE | clpINSERT), &text), S_OK);
    EXPECT_EQ(text.left, 90); // above, centred: {cx - 15, b - 10, cx + 15, b}
    EXPECT_EQ(text.top, 90);
    EXPECT_EQ(text.right, 120);
    EXPECT_EQ(text.bottom, 100);
    EXPECT_EQ(Check({100, 95, 101, 96}), S_FALSE); // inserted

    // With everything taken: S_FALSE, the text rectangle as passed, nothing inserted.
    ASSERT_EQ(Insert({0, 0, 300, 300}), S_OK);
    RECT unchanged{1, 2, 31, 12};
    RECT before = unchanged;
    RECT farSymbol{0, 400, 10, 410};
    clip->Clear();
    ASSERT_EQ(Insert({-100, 300, 200, 500}), S_OK);
    EXPECT_EQ(clip->text(&farSymbol, Flags(clpARRANGE | clpINSERT), &unchanged), S_FALSE);
    EXPECT_EQ(unchanged.left, before.left);
    EXPECT_EQ(unchanged.bottom, before.bottom);
    EXPECT_EQ(Check({1, 2, 31, 12}), S_OK);
}

TEST_F(ClipTest, TextCheckAndInsertWithoutArranging) {
    RECT symbol{0, 0, 1, 1};
    RECT text{10, 10, 20, 20};
    EXPECT_EQ(clip->text(&symbol, Flags(clpCHECK | clpINSERT), &text), S_OK);
    EXPECT_EQ(clip->text(&symbol, kCheck, &text), S_FALSE);
}

TEST_F(ClipTest, ShapesAndMarginsAtTheEndsOfTheRangeStayThere) {
    // Margins and shapes as a caller may give them: the sums stay at the ends of the range.
    ASSERT_EQ(clip->put_CheckSpace(INT32_MAX), S_OK);
    ASSERT_EQ(clip->put_AdditionalSpace(INT32_MAX), S_OK);
    EXPECT_EQ(Check({0, 0, 10, 10}), S_OK);
    ASSERT_EQ(Insert({0, 0, 10, 10}), S_OK);
    clip->put_CheckSpace(0);
    EXPECT_EQ(Check({1000000, 1000000, 1000010, 1000010}), S_FALSE); // the grown shape covers it
    clip->Clear();
    clip->put_AdditionalSpace(0);
    const RECT symbol{INT32_MAX - 5, INT32_MIN, INT32_MAX, INT32_MAX};
    RECT text{INT32_MIN, 0, INT32_MAX, 10};
    EXPECT_EQ(clip->text(&symbol, Flags(clpARRANGE | clpINSERT), &text), S_OK);
    EXPECT_EQ(text.right, INT32_MAX / 2); // held far outside every view
}

TEST_F(ClipTest, CoverageArguments) {
    ComPtr<_IClipCvn5> link;
    ASSERT_EQ(clip->QueryInterface(IID__IClipCvn5, reinterpret_cast<void**>(&link)), S_OK);
    EXPECT_EQ(link->SetCoverage(nullptr), E_INVALIDARG);
    CCoverGridInPixel unowned; // nobody holds it: the clip cannot keep it alive
    EXPECT_EQ(link->SetCoverage(&unowned), E_INVALIDARG);
}

TEST_F(ClipTest, CoverGridSharesTheCoverage) {
    auto config = MakePlainConfiguration(1.0, 400, 300);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInPixel>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    ASSERT_EQ(clip->SetCoverage(grid.get()), S_OK);
    ASSERT_EQ(clip->SetArea({0, 0, 800, 600}), S_OK);
    CCoverGridInPixel* raw = grid.get();
    grid.reset(); // the renderer lets go: the clip still holds the grid

    // Device rectangle {80, 400, 96, 416} lies at grid y 184 ... 200 (600 - y).
    ASSERT_EQ(Insert({80, 400, 96, 416}), S_OK);
    EXPECT_EQ(raw->Counter(10, 23), 1);
    EXPECT_EQ(raw->Counter(10, 50), 0);
    // The renderer's labels now avoid it.
    EXPECT_FALSE(raw->OccupyRect({82, 198, 90, 190}, 0, 0, false, false));
    EXPECT_EQ(Check({80, 400, 96, 416}), S_FALSE);
    EXPECT_EQ(Check({400, 100, 420, 120}), S_OK);
}

TEST_F(ClipTest, MapUnitGridLeavesTheClipOnItsRegion) {
    auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInMap>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    ASSERT_EQ(clip->SetCoverage(grid.get()), S_OK);
    ASSERT_EQ(Insert({0, 0, 10, 10}), S_OK);
    EXPECT_EQ(Check({5, 5, 6, 6}), S_FALSE);
    EXPECT_EQ(Check({50, 50, 60, 60}), S_OK);
}

// With the cover grid attached, texts are checked, arranged and inserted on the grid: an
// arranged text avoids a rectangle in the grid and is then taken there itself.
TEST_F(ClipTest, TextsArrangeAndInsertOnTheCoverGrid) {
    auto config = MakePlainConfiguration(1.0, 400, 300);
    ASSERT_NE(config, nullptr);
    auto grid = std::make_shared<CCoverGridInPixel>();
    ASSERT_TRUE(grid->Attach({0, 0, 800, 600}, *config));
    ASSERT_EQ(clip->SetCoverage(grid.get()), S_OK);
    ASSERT_EQ(clip->SetArea({0, 0, 800, 600}), S_OK);

    const RECT symbol{400, 300, 416, 316};
    // Candidate 1 (right, centred) of a 64 x 16 text is {418, 300, 482, 316}: take it.
    ASSERT_EQ(Insert({418, 300, 482, 316}), S_OK);
    RECT text{0, 0, 64, 16};
    ASSERT_EQ(clip->text(&symbol, Flags(clpARRANGE | clpINSERT), &text), S_OK);
    EXPECT_NE(text.left, 418);       // moved on from the taken candidate
    EXPECT_EQ(Check(text), S_FALSE); // and inserted on the grid

    // Without arranging, a text whose place is taken is refused and left as it is.
    RECT taken{420, 302, 440, 312};
    const RECT before = taken;
    EXPECT_EQ(clip->text(&symbol, Flags(clpCHECK | clpINSERT), &taken), S_FALSE);
    EXPECT_EQ(taken.left, before.left);
    RECT free{40, 40, 60, 50};
    EXPECT_EQ(clip->text(&symbol, Flags(clpCHECK | clpINSERT), &free), S_OK);
    EXPECT_EQ(Check(free), S_FALSE);
}
