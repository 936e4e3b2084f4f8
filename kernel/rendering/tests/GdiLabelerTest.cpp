/*
 * Checks label placement, measuring and drawing on a GDI canvas. DrawLabel measures a label whose
 * extent is still empty, places the anchor by its alignment code and sends the text through
 * OutputText, once or once per halo pass. RecordingLabeler intercepts that virtual call, so the
 * tests compare exact positions and colours rather than pixels. Tests that draw need a font in the
 * mapper and a context from SetDC beforehand.
 */
#include "kernel/rendering/engines/GdiLabeler.h"

#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct TextCall {
    int32_t x;
    int32_t y;
    std::u16string text;
    COLORREF colour;
};

class RecordingLabeler : public CGDILabeler {
public:
    using CGDILabeler::CGDILabeler;
    std::vector<TextCall> calls;

protected:
    // The colour is read from the context at the moment of the call because it changes between
    // halo and text passes. The text is copied by length, so no terminator is needed, and the base
    // class still draws.
    void OutputText(HDC dc, int32_t x, int32_t y, const char16_t* text, int32_t length) override {
        calls.push_back(
            {x, y, std::u16string(text, static_cast<size_t>(length)), GetTextColor(dc)});
        CGDILabeler::OutputText(dc, x, y, text, length);
    }
};

FontFields Font(uint8_t halo, bool noGdi = false) {
    FontFields f;
    f.faceName = "Liberation Sans";
    f.size = -12;
    f.weight = 400;
    f.halo = halo;
    f.noGdi = noGdi ? 1 : 0;
    return f;
}

TEST(GdiLabeler, AlignmentMovesTheAnchor) {
    CFontMapper mapper;
    CGDILabeler labeler(&mapper, nullptr);
    // The codes act as sums: 1, 2 or 4 moves x by 5, 0 or -4, and 16, 32 or 64 moves y by 8, 4 or
    // 0. So 36, which is 32 + 4, gives (-4, 4), while 99 fits none of these sums and leaves the
    // anchor alone.
    struct Case {
        uint8_t code;
        int32_t dx;
        int32_t dy;
    };
    // Width 10, height 8, no context (half descent 0): c = 5, r = 4, m = 4.
    const Case cases[] = {{65, 5, 0}, {68, -4, 0}, {66, 0, 0}, {17, 5, 8},
                          {34, 0, 4}, {36, -4, 4}, {99, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const POINT p = labeler.Place({100, 50}, 10, 8, c.code);
        EXPECT_EQ(p.x, 100 + c.dx);
        EXPECT_EQ(p.y, 50 + c.dy);
    }
}

TEST(GdiLabeler, EscapementOfAnAngle) {
    struct Case {
        double angle;
        int32_t escapement;
    };
    // Results are tenths of a degree. 45 stays 450, while 100 is turned by half a circle, 1000 +
    // 1800 = 2800; 90 and 270 both give 2698, just short of 2700.
    const Case cases[] = {{90, 2698}, {0, 0},      {-5, -1},    {45, 450},
                          {180, 2},   {270, 2698}, {100, 2800}, {0.05, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(CGDILabeler::Escapement(c.angle), c.escapement);
    }
    // Angles no geometry gives: not a number is horizontal, a huge one still a valid escapement.
    EXPECT_EQ(CGDILabeler::Escapement(std::nan("")), 0);
    // Ten times 1e12 does not fit an int32_t, so the angle must be reduced before it is converted.
    const int32_t huge = CGDILabeler::Escapement(1e12);
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, 3600);
}

TEST(GdiLabeler, BaseLabelerDrawsAndMeasuresNothing) {
    CLabeler base(nullptr, nullptr);
    EXPECT_TRUE(base.Initialize());
    LabelRecord label;
    label.text = u"Nord";
    // A measured size would replace these -1 values, so finding them intact proves that the base
    // class leaves both outputs alone.
    int32_t w = -1;
    int32_t h = -1;
    base.MeasureLabel(&label, &w, &h);
    base.GetTextExtent(u"Nord", 4, &w, &h, &label);
    base.DrawLabel(1, 2, &label);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(label.extent.width, 0);
    gdi_test::Canvas canvas(10, 10);
    base.SetDC(canvas.Dc(), 0, 0, 10, 10);
    EXPECT_EQ(base.GetDC(), canvas.Dc());
    EXPECT_EQ(base.GetCurrentFont(), -1);
}

TEST(GdiLabeler, MeasuresFirstAndDrawsTheHaloInFourPasses) {
    CFontMapper mapper;
    ASSERT_EQ(mapper.AddFont(Font(1), true, 0), 0);
    gdi_test::Canvas canvas(200, 100);
    RecordingLabeler labeler(&mapper, nullptr);
    labeler.SetScale(2);
    labeler.SetDC(canvas.Dc(), 0, 0, 200, 100);
    LabelRecord label;
    label.text = u"Hafen";
    label.alignment = 66;
    label.textColour = RGB(0, 0, 255);
    labeler.DrawLabel(100, 40, &label);
    // Measured first, and the extent kept.
    EXPECT_GT(label.extent.width, 10);
    EXPECT_GT(label.extent.height, 5);
    SIZE size{};
    // Measures through the same context, which works because the label's font is still selected
    // after DrawLabel.
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.Dc(), u"Hafen", 5, &size));
    EXPECT_EQ(label.extent.width, size.cx);
    ASSERT_EQ(labeler.calls.size(), 5u);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.Dc(), &metrics);
    const int32_t halfDescent = (metrics.tmDescent + 1) / 2;
    const int32_t x = 100;
    const int32_t y = 100 - 40 - halfDescent; // rows grow downwards; code 66 lifts by d
    // Four white passes go to the diagonals at the scale's distance of 2, and the text colour
    // comes last so that it lies on top.
    const int32_t expected[5][2] = {
        {x + 2, y - 2}, {x + 2, y + 2}, {x - 2, y + 2}, {x - 2, y - 2}, {x, y}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(labeler.calls[i].x, expected[i][0]) << i;
        EXPECT_EQ(labeler.calls[i].y, expected[i][1]) << i;
        EXPECT_EQ(labeler.calls[i].text, u"Hafen");
        EXPECT_EQ(labeler.calls[i].colour, i < 4 ? RGB(255, 255, 255) : RGB(0, 0, 255));
    }
    // A measured label is not measured again.
    label.extent = {40, 12};
    labeler.calls.clear();
    labeler.DrawLabel(100, 40, &label);
    EXPECT_EQ(label.extent.width, 40);
}

TEST(GdiLabeler, KindsAndOutputFlagsShiftTheAnchor) {
    // Scale 1.6: rounded 2, truncated 1. Clip {0, 10, 200, 110}: 100 rows, or 120 counted from
    // the device origin in direct output. Code 99 leaves the anchor where it is.
    struct Case {
        const char* what;
        int32_t kind;
        uint8_t print;
        uint8_t direct;
        int32_t x;
        int32_t y;
    };
    // Plain y is 100 - 40 = 60, and direct output gives 120 - 40 = 80. Kind 3 takes the truncated
    // 1 from y and, unless direct, adds the rounded 2 to x; kind 4 moves x by -2 when both printed
    // and direct.
    const Case cases[] = {{"plain", 0, 0, 0, 100, 60},
                          {"kind 3", 3, 0, 0, 102, 59},
                          {"kind 4 printed", 4, 1, 0, 100, 60},
                          {"kind 3 direct", 3, 0, 1, 100, 79},
                          {"kind 4 printed direct", 4, 1, 1, 98, 80},
                          {"kind 0 direct", 0, 0, 1, 100, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFontMapper mapper;
        ASSERT_EQ(mapper.AddFont(Font(0), true, 0), 0);
        gdi_test::Canvas canvas(200, 120);
        RecordingLabeler labeler(&mapper, nullptr);
        labeler.SetScale(1.6);
        labeler.SetPrintFlag(c.print);
        labeler.SetDirectDeviceFlag(c.direct);
        labeler.SetDC(canvas.Dc(), 0, 10, 200, 110);
        LabelRecord label;
        label.text = u"Hafen";
        label.alignment = 99;
        label.labelKind = c.kind;
        label.extent = {40, 12};
        labeler.DrawLabel(100, 40, &label);
        ASSERT_EQ(labeler.calls.size(), 1u);
        EXPECT_EQ(labeler.calls[0].x, c.x);
        EXPECT_EQ(labeler.calls[0].y, c.y);
    }
}

TEST(GdiLabeler, FailedMeasurementGivesFiveByThree) {
    CFontMapper mapper;
    CGDILabeler labeler(&mapper, nullptr);
    int32_t w = 0;
    int32_t h = 0;
    labeler.GetTextExtent(u"x", 1, &w, &h, nullptr); // no context
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);

    // A label whose measurement fails keeps the failure extent, not the size of the label
    // measured before it.
    ASSERT_EQ(mapper.AddFont(Font(0), true, 0), 0);
    gdi_test::Canvas canvas(200, 100);
    labeler.SetDC(canvas.Dc(), 0, 0, 200, 100);
    LabelRecord measured;
    measured.text = u"Hafenstrasse";
    labeler.MeasureLabel(&measured, &w, &h);
    ASSERT_GT(measured.extent.width, 5);
    // Taking the context away makes the next measurement fail; the width above 5 asserted before
    // ensures that a leftover result would be noticed.
    labeler.SetDC(nullptr, 0, 0, 0, 0);
    LabelRecord failed;
    failed.text = u"Nord";
    labeler.MeasureLabel(&failed, &w, &h);
    EXPECT_EQ(failed.extent.width, 5);
    EXPECT_EQ(failed.extent.height, 3);
}

} // namespace
