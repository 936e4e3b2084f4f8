/*
 * Pins down how map objects become pixel outlines, how anchors are aligned and how text is
 * wrapped. The outline tests share a transform that takes map (x, y) to pixel (x, 1000 - y), so
 * expected numbers can be worked out by hand, and several repeat a call with a null transform to
 * show what remains then. The wrapping tests use a memory device context with a real font and take
 * their expected sizes from that same context.
 */
#include "mapeditor/view/Outline.h"

#include "common/bstr/ExtBSTR.h"
#include "platform/com/ComPtr.h"
#include "platform/com/TextConvert.h"
#include "platform/gdi/Gdi.h"
#include "testing/doubles/LinearTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace meview;
using testing_fakes::LinearTransform;

bool Same(POINT a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

// One map unit per pixel, map (0, 1000) at the window's upper left corner.
ComPtr<LinearTransform> Transform() {
    auto transform = MakeComObject<LinearTransform>();
    transform->originY = 1000;
    return transform;
}

// Point i lies at i + 1 degrees, so index 89 is 90 degrees. Index 360 is 361 degrees, the same
// place as index 0, which closes the outline.
TEST(RotatedEllipse, FullCircleIsOneDegreeApartAndClosed) {
    RECT rect{-100, 50, 100, -50};
    std::vector<POINT> points(kEllipsePoints);
    RotatedEllipse(0, rect, false, kEllipsePoints, points.data());
    const double radians = 1.0 / 180.0 * 3.14159265358979;
    // At 1 degree this rounds to (100, 1), from 99.98 and 0.87.
    EXPECT_TRUE(Same(points[0], POINT{static_cast<LONG>(std::lround(std::cos(radians) * 100)),
                                      static_cast<LONG>(std::lround(std::sin(radians) * 50))}));
    EXPECT_TRUE(Same(points[359], POINT{100, 0})); // 360 degrees: the rightmost point
    EXPECT_TRUE(Same(points[89], POINT{0, 50}));
    EXPECT_TRUE(Same(points[360], points[0]));
    EXPECT_EQ(rect.left, -100);
    EXPECT_EQ(rect.right, 100);
    EXPECT_EQ(rect.top, 50); // map orientation: top above bottom
    EXPECT_EQ(rect.bottom, -50);
}

// Five points make the step 90 degrees, from 90 to 450: (20, 10 + 10) first, then left, (20, 10 -
// 10), right, and the first tip again. The true flag turns the rectangle top-down.
TEST(RotatedEllipse, FivePointsAreTheDiamondTips) {
    RECT rect{0, 20, 40, 0}; // centre (20, 10)
    std::vector<POINT> points(5);
    RotatedEllipse(0, rect, true, 5, points.data());
    const std::vector<POINT> tips{{20, 20}, {0, 10}, {20, 0}, {40, 10}, {20, 20}};
    for (size_t i = 0; i < tips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(points[i], tips[i]));
    }
    EXPECT_EQ(rect.top, 0); // top-down: the smaller y on top
    EXPECT_EQ(rect.bottom, 20);
}

TEST(RotatedEllipse, WithoutPointsARightAngleOnlyTurnsTheRectangle) {
    RECT rect{0, 20, 40, 0};
    RotatedEllipse(90, rect, false, kEllipsePoints, nullptr);
    // Corners turn about the centre (20, 10) by (dx, dy) to (-dy, dx). The corner (0, 20) is (-20,
    // 10) away and goes to (-10, -20), which gives left 10 and top -10.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, -10);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 30);
    RECT rotated{0, 20, 40, 0};
    RotatedEllipse(90, rotated, false, 0, nullptr);
    EXPECT_EQ(rotated.left, 10);
}

// At 0, 90 and 180 degrees the axes stay parallel to the screen, so two opposite corners describe
// the ellipse. Otherwise the full 361 points are needed.
TEST(EllipseOutline, UprightEllipsesGiveTwoCornersOthersAPolygon) {
    struct Case {
        int32_t angle;
        bool alwaysPolygon;
        size_t count;
    };
    const Case cases[] = {
        {0, false, 2}, {180, false, 2}, {90, false, 2}, {45, false, 361}, {0, true, 361}};
    auto transform = Transform();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        RECT rect{100, 900, 300, 800}; // map units: pixels {100, 100, 300, 200}
        std::vector<POINT> points;
        EllipseOutline(transform.Get(), true, 0, 0, 0, 0, c.angle, c.alwaysPolygon, rect, points);
        ASSERT_EQ(points.size(), c.count);
        if (c.count == 2 && c.angle != 90) {
            EXPECT_TRUE(Same(points[0], POINT{100, 100}));
            EXPECT_TRUE(Same(points[1], POINT{300, 200}));
        }
        if (c.angle == 90) {
            // The corners are turned but not sorted: (100, 100) is (-100, -50) from the centre and
            // goes to (50, -100), so the upper right corner comes first, then the lower left.
            EXPECT_TRUE(Same(points[0], POINT{250, 50})); // turned about the centre (200, 150)
            EXPECT_TRUE(Same(points[1], POINT{150, 250}));
        }
    }
}

TEST(EllipseOutline, WithoutTransform) {
    RECT rect{0, 20, 40, 0};
    std::vector<POINT> points;
    EllipseOutline(nullptr, false, 0, 0, 0, 0, 0, false, rect, points);
    ASSERT_EQ(points.size(), 1U);
    EXPECT_TRUE(Same(points[0], POINT{20, 10}));
    // The vector still holds the one point from above, so 361 instead of 362 shows that old points
    // are replaced.
    EllipseOutline(nullptr, true, 0, 0, 0, 0, 0, false, rect, points);
    EXPECT_EQ(points.size(), 361U);
}

TEST(RectangleOutline, CornersOrABoxAroundTheAnchor) {
    auto transform = Transform();
    RECT given{10, 990, 30, 960};
    RectangleOutline(transform.Get(), true, 0, 0, 0, 0, given);
    EXPECT_EQ(given.left, 10);
    EXPECT_EQ(given.top, 10);
    EXPECT_EQ(given.right, 30);
    EXPECT_EQ(given.bottom, 40);
    RECT around{};
    // The false flag builds a box around the anchor, pixel (50, 50). 21 / 2 gives 10 on both
    // sides, so the box is 20 wide, not 21.
    RectangleOutline(transform.Get(), false, 50, 950, 21, 10, around);
    EXPECT_EQ(around.left, 40); // halves truncate
    EXPECT_EQ(around.top, 45);
    EXPECT_EQ(around.right, 60);
    EXPECT_EQ(around.bottom, 55);
    RECT untouched{1, 2, 3, 4};
    RectangleOutline(nullptr, false, 50, 950, 20, 10, untouched);
    EXPECT_EQ(untouched.right, 3);
}

TEST(SymbolOutline, TriangleInPixelsAndOnTheMap) {
    auto transform = Transform();
    const RECT box{90, 910, 110, 890}; // centre (100, 900): pixel (100, 100)
    std::vector<POINT> points;
    // The false flag makes 20 and 10 pixel sizes. The centre is converted first and half the
    // height taken off, as pixel y grows downwards: 100 - 5 = 95.
    SymbolOutline(1, transform.Get(), box, 1.0, false, 20, 10, points);
    ASSERT_EQ(points.size(), 3U);
    EXPECT_TRUE(Same(points[0], POINT{100, 95})); // apex 5 above the centre
    EXPECT_TRUE(Same(points[1], POINT{110, 105}));
    EXPECT_TRUE(Same(points[2], POINT{90, 105}));

    SymbolOutline(1, nullptr, box, 1.0, true, 20, 10, points);
    ASSERT_EQ(points.size(), 3U);
    EXPECT_TRUE(Same(points[0], POINT{100, 905})); // points up on the map
    EXPECT_TRUE(Same(points[1], POINT{110, 895}));

    SymbolOutline(1, transform.Get(), box, 1.0, true, 20, 10, points);
    EXPECT_TRUE(Same(points[0], POINT{100, 95})); // and the same way up in pixels
}

TEST(SymbolOutline, PointCountsPerShape) {
    const RECT box{0, 10, 10, 0};
    // Indexed by shape, so the loop must not go past 6. Shapes 0 and 6, on either side of 1 to 5,
    // give no points.
    const size_t counts[] = {0, 3, 4, 5, 6, 10, 0};
    for (int32_t shape = 0; shape <= 6; ++shape) {
        SCOPED_TRACE(shape);
        std::vector<POINT> points;
        SymbolOutline(shape, nullptr, box, 1.0, true, 10, 10, points);
        EXPECT_EQ(points.size(), counts[shape]);
    }
    std::vector<POINT> points;
    SymbolOutline(2, nullptr, box, 1.0, true, 0, 0, points); // no size: all at the centre
    ASSERT_EQ(points.size(), 4U);
    EXPECT_TRUE(Same(points[1], POINT{5, 5}));
}

// The scale limit is inclusive: 0.5 still clips, 0.6 does not. In map units a proper clip has left
// below right and top above bottom; the inverted and empty cases each break one of these.
TEST(FigureOutline, ClipsOnlyAtSmallScalesWithAProperClipRectangle) {
    struct Case {
        const char* name;
        double scale;
        RECT clip;
        bool useClip;
    };
    const Case cases[] = {
        {"above 0.5", 0.6, {0, 1000, 100, 900}, false},
        {"inverted", 0.5, {0, 900, 100, 1000}, false},
        {"empty", 0.5, {100, 1000, 0, 900}, false},
        {"proper", 0.5, {0, 1000, 100, 900}, true},
    };
    auto transform = Transform();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT> points{{0, 1000}, {50, 950}};
        RECT clip = c.clip;
        // Both flags start true, so a false result must come from the call.
        bool useClip = true;
        bool clipInside = true;
        FigureOutline(transform.Get(), true, 0, 0, c.scale, RECT{0, 1000, 50, 950}, clip, points,
                      useClip, clipInside);
        EXPECT_EQ(useClip, c.useClip);
        EXPECT_FALSE(clipInside);
        EXPECT_TRUE(Same(points[1], POINT{50, 50}));
        if (c.useClip) {
            EXPECT_EQ(clip.left, -10); // pixel clip grown by 10
            EXPECT_EQ(clip.top, -10);
            EXPECT_EQ(clip.right, 110);
            EXPECT_EQ(clip.bottom, 110);
        }
    }
}

TEST(FigureOutline, ALargePolygonAroundTheClipHoldsIt) {
    auto transform = Transform();
    std::vector<POINT> points{{0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}};
    // In pixels this is (400, 400) to (500, 500), so even grown by 10 it stays clear of the
    // polygon's edges at 0 and 1000.
    RECT clip{400, 600, 500, 500};
    bool useClip = false;
    bool clipInside = false;
    FigureOutline(transform.Get(), true, 0, 0, 0.25, RECT{0, 1000, 1000, 0}, clip, points, useClip,
                  clipInside);
    EXPECT_TRUE(useClip);
    EXPECT_TRUE(clipInside);

    std::vector<POINT> offsets{{1, 2}, {3, 4}};
    // The anchor (10, 990) is pixel (10, 10), and the offsets are added without flipping y: 10 + 2
    // = 12. Here clip and both flags still carry values from the call above.
    FigureOutline(transform.Get(), false, 10, 990, 1.0, RECT{}, clip, offsets, useClip, clipInside);
    EXPECT_TRUE(Same(offsets[0], POINT{11, 12})); // pixel offsets from the anchor
    std::vector<POINT> none{{1, 2}, {3, 4}};
    FigureOutline(nullptr, false, 0, 0, 1.0, RECT{0, 10, 20, 0}, clip, none, useClip, clipInside);
    ASSERT_EQ(none.size(), 1U);
    EXPECT_TRUE(Same(none[0], POINT{10, 5}));
}

TEST(TextBoxOutline, OffsetsScaledOrAnAlignedBox) {
    auto transform = Transform();
    RECT offsets{-10, -5, 11, 5};
    // Offsets are scaled by 1.5 around pixel (100, 100) and rounded last: 100 + 16.5 = 116.5
    // becomes 117.
    TextBoxOutline(transform.Get(), 0, 100, 900, 0, 0, 1.5, 2, offsets);
    EXPECT_EQ(offsets.left, 85);
    EXPECT_EQ(offsets.top, 93); // 100 - 7.5 = 92.5, half away from zero
    EXPECT_EQ(offsets.right, 117);
    EXPECT_EQ(offsets.bottom, 108);
    RECT aligned{};
    TextBoxOutline(transform.Get(), 40, 100, 900, 20, oaHCENTER | oaVBOTTOM, 1.0, 1, aligned);
    EXPECT_EQ(aligned.left, 80);
    EXPECT_EQ(aligned.top, 80);
    EXPECT_EQ(aligned.right, 120);
    EXPECT_EQ(aligned.bottom, 100);
    RECT bare{};
    // Without a transform the anchor stays in map units and the width and height have no effect.
    TextBoxOutline(nullptr, 40, 7, 9, 20, 0, 1.0, 1, bare);
    EXPECT_TRUE(bare.left == 7 && bare.top == 9 && bare.right == 7 && bare.bottom == 9);
}

// Centre moves the point back by half the size, right and bottom by all of it: 100 - 10 / 2 = 95,
// 100 - 10 = 90, 100 - 6 / 2 = 97. Left and top leave it in place.
TEST(AlignAnchor, CentreWinsOverTheFarSide) {
    struct Case {
        int32_t flags;
        POINT expected;
    };
    const Case cases[] = {{oaHLEFT | oaVTOP, {100, 100}},
                          {oaHCENTER, {95, 100}},
                          {oaHRIGHT, {90, 100}},
                          {oaHCENTER | oaHRIGHT, {95, 100}},
                          {oaVCENTER | oaVBOTTOM, {100, 97}},
                          {oaVBOTTOM, {100, 94}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        POINT p{100, 100};
        AlignAnchor(c.flags, 10, 6, p);
        EXPECT_TRUE(Same(p, c.expected));
    }
}

TEST(PolygonContainsPoint, OfAPointList) {
    const std::vector<POINT> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PolygonContainsPoint(square, POINT{5, 5}));
    EXPECT_FALSE(PolygonContainsPoint(square, POINT{15, 5}));
    EXPECT_FALSE(PolygonContainsPoint(std::vector<POINT>{}, POINT{0, 0}));
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        m_dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(m_dc, nullptr);
        m_font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
        m_old = SelectObject(m_dc, m_font);
    }
    void TearDown() override {
        // The old font goes back first, because a font should not be deleted while a context has
        // it selected.
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
        DeleteDC(m_dc);
    }
    SIZE Measure(const char* text) const {
        SIZE size{};
        GetTextExtentPoint32A(m_dc, text, static_cast<int>(std::string(text).size()), &size);
        return size;
    }
    static std::string Show(const ExtBSTR& text) {
        return com::ToUtf8(std::u16string_view(text.Get(), static_cast<size_t>(text.Length())));
    }

    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(TextLayout, WordExtentsAreTheWidestAndTallestWord) {
    const SIZE widest = Measure("Hauptstrasse");
    ASSERT_GT(widest.cx, 0);
    const SIZE extents = WordExtents(m_dc, u"  a   Hauptstrasse b ");
    EXPECT_EQ(extents.cx, widest.cx);
    EXPECT_EQ(extents.cy, widest.cy);
    const SIZE none = WordExtents(m_dc, u"   ");
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 0);
}

TEST_F(TextLayout, AnOverWideWordIsOneLineOfItsWidth) {
    std::vector<ExtBSTR> lines;
    SIZE size{};
    // The limit of 3 pixels is narrower than the word. The word is not broken, so the reported
    // width exceeds the limit.
    WrapText(u"Hauptstrasse", lines, 3, m_dc, size);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(Show(lines[0]), "Hauptstrasse");
    EXPECT_EQ(size.cx, Measure("Hauptstrasse").cx);
    EXPECT_EQ(size.cy, Measure("Hauptstrasse").cy);
}

TEST_F(TextLayout, WordsFillLinesAndTheHeightCountsEarlierLines) {
    std::vector<ExtBSTR> lines{ExtBSTR("already there")};
    SIZE size{};
    // The limit is exactly the width of the first pair, so a line that just fits is accepted and
    // the third word starts the next line.
    const int32_t width = Measure("aaaa bbbb").cx;
    WrapText(u"aaaa bbbb cccc dddd eeee", lines, width, m_dc, size);
    // New lines are appended behind the existing one, and the height below covers all four
    // entries, not just the three added.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(Show(lines[1]), "aaaa bbbb");
    EXPECT_EQ(Show(lines[2]), "cccc dddd");
    EXPECT_EQ(Show(lines[3]), "eeee");
    EXPECT_LE(size.cx, width);
    EXPECT_EQ(size.cy, Measure("aaaa").cy * 4);
}

} // namespace
