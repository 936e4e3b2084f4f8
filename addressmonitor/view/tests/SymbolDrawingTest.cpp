// The symbols, count boxes and labels of the address monitor view, drawn into a recording
// surface with a recording clip.

#include "addressmonitor/view/SymbolDrawing.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/view/tests/RecordingSurface.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using addressmonitor::SymbolStyle;

using viewtest::RecordingClip;
using viewtest::RecordingSurface;

// Every shape at (100, 100) with size 12, at factors 1 and 1.5 (s 12 and 18).
TEST(SymbolDrawing, ShapesAndTheirReservations) {
    // One row pairs a symbol shape and a scale factor with the text both recorders must hold: the
    // draw call on the surface and the area reported to the clip. An empty `drawn` means that no
    // call is made at all, not even the pen and brush set-up.
    struct Case {
        int32_t shape;
        double factor;
        std::string drawn;
        std::string reserved; // empty: nothing
    };
    // The sizes follow from s = 12 x factor. A circle at factor 1.5 has s = 18, so it reaches 9 to
    // each side, from 91 to 109. A pentagon at s = 12 has 0.55 x 12 = 6.6, rounded to 7, hence 93
    // and 107. Ellipse and square are drawn but reserve nothing, while the polygons reserve their
    // own outline, recorded as point count and first point.
    const std::vector<Case> cases = {
        {addressmonitor::fsCircle, 1.0, "ellipse 94,94,106,106", "rect 94,94,106,106"},
        {addressmonitor::fsCircle, 1.5, "ellipse 91,91,109,109", "rect 91,91,109,109"},
        {addressmonitor::fsEllipse, 1.0, "ellipse 93,95,107,105", ""},
        {addressmonitor::fsEllipse, 1.5, "ellipse 90,92,110,108", ""},
        {addressmonitor::fsTriangle, 1.0, "polygon 100,94 106,106 94,106", "polygon 3 from 100,94"},
        {addressmonitor::fsTriangle, 1.5, "polygon 100,91 109,109 91,109", "polygon 3 from 100,91"},
        {addressmonitor::fsSquare, 1.0, "rectangle 94,94,106,106", ""},
        {addressmonitor::fsSquare, 1.5, "rectangle 91,91,109,109", ""},
        {addressmonitor::fsDiamond, 1.0, "polygon 100,94 106,100 100,106 94,100",
         "polygon 4 from 100,94"},
        {addressmonitor::fsDiamond, 1.5, "polygon 100,91 109,100 100,109 91,100",
         "polygon 4 from 100,91"},
        {addressmonitor::fsPentagon, 1.0, "polygon 100,93 107,99 104,106 96,106 93,99",
         "polygon 5 from 100,93"},
        // 0.55 x 18 = 9.9 and -0.05 x 18 = -0.9 round away from zero.
        {addressmonitor::fsPentagon, 1.5, "polygon 100,90 110,99 106,109 94,109 90,99",
         "polygon 5 from 100,90"},
        {addressmonitor::fsHexagon, 1.0, "polygon 97,94 103,94 107,100 103,106 97,106 93,100",
         "polygon 6 from 97,94"},
        {addressmonitor::fsHexagon, 1.5, "polygon 95,91 105,91 110,100 105,109 95,109 90,100",
         "polygon 6 from 95,91"},
        {addressmonitor::fsStar, 1.0,
         "polygon 100,92 102,98 107,98 103,101 104,106 100,103 96,106 97,101 93,98 98,98",
         "polygon 10 from 100,92"},
        {addressmonitor::fsStar, 1.5,
         "polygon 100,89 102,97 110,97 104,101 106,109 100,104 94,109 96,101 90,97 98,97",
         "polygon 10 from 100,89"},
        {addressmonitor::fsNone, 1.0, "", ""},
        {addressmonitor::fsNone, 1.5, "", ""},
        {addressmonitor::fsPicture, 1.0, "", ""},
        {addressmonitor::fsPicture, 1.5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + " at " + std::to_string(c.factor));
        RecordingSurface surface(c.factor);
        // A fresh clip for each case keeps the reservations of the previous shape from showing up
        // in this one.
        ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
        SymbolStyle style;
        style.shape = c.shape;
        style.size = 12;
        style.fill = 0x00FF00;
        style.pen = 0x000000;
        addressmonitor::DrawSymbol(surface, clip.Get(), 100, 100, style, u"", LOGFONTW{});
        if (c.drawn.empty()) {
            EXPECT_TRUE(surface.calls.empty());
        } else {
            // The size is asserted before indexing, so a missing call ends the test instead of
            // reading past the end of the vector.
            ASSERT_EQ(surface.calls.size(), 2u);
            // The recorder prints colours in decimal: 65280 is the fill 0x00FF00. The pen and
            // brush come before the outline because they apply to what is drawn after them.
            EXPECT_EQ(surface.calls[0], "pen 1 0 brush 65280");
            EXPECT_EQ(surface.calls[1], c.drawn);
        }
        // An empty list reads as an empty string, which is how the table marks shapes that reserve
        // nothing.
        EXPECT_EQ(clip->reserved.empty() ? "" : clip->reserved.front(), c.reserved);
        // Without a clip (coarse scales) nothing is reserved and the drawing is the same.
        RecordingSurface plain(c.factor);
        addressmonitor::DrawSymbol(plain, nullptr, 100, 100, style, u"", LOGFONTW{});
        EXPECT_EQ(plain.calls, surface.calls);
    }
}

TEST(SymbolDrawing, CountBoxReservesExactlyItsBox) {
    RecordingSurface surface(1.0);
    ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
    LOGFONTW font;
    font.lfHeight = -12;
    SymbolStyle style;
    style.shape = addressmonitor::fsNumber;
    // The text is centred on (50, 40): 50 - 14 / 2 = 43 and 40 - 10 / 2 = 35. The box adds 3 units
    // left and right and 1 above and below, giving 40 to 60 and 34 to 46. The box precedes the
    // text in the calls, otherwise its white brush would cover the number.
    addressmonitor::DrawSymbol(surface, clip.Get(), 50, 40, style, u"23", font);
    // Text 14 x 10: origin (43, 35).
    const std::vector<std::string> expected = {"font -12", "pen 1 0 brush 16777215",
                                               "roundrect 40,34,60,46 5,5", "text 43,35 23"};
    EXPECT_EQ(surface.calls, expected);
    ASSERT_EQ(clip->reserved.size(), 1u);
    EXPECT_EQ(clip->reserved[0], "rect 40,34,60,46");
}

TEST(SymbolDrawing, LabelLinesFollowTheScale) {
    struct Case {
        double scale;
        int lines;
    };
    // Both limits are inclusive on the detailed side: exactly 20000 already gives two lines and
    // exactly 5000 gives three. Scales beyond the limits keep one line (30000) or three (100).
    for (const Case& c :
         {Case{30000, 1}, Case{20000, 2}, Case{10000, 2}, Case{5000, 3}, Case{100, 3}}) {
        EXPECT_EQ(addressmonitor::LabelLineCount(c.scale, 20000, 5000), c.lines) << c.scale;
    }
}

TEST(SymbolDrawing, LabelsSkipEmptyLinesAndOverlaps) {
    RecordingSurface surface(1.0);
    ComPtr<RecordingClip> clip = MakeComObject<RecordingClip>();
    addressmonitor::LabelStyle style;
    style.font.lfHeight = -9;
    style.background = 0xEEEEEE;
    // The widest line, "Berlin", sets one width for both boxes: 6 characters at 7 units make 42.
    // "Kiosk" is shorter but gets the same box from 76 to 124.
    const std::array<std::u16string, 3> lines = {u"Kiosk", u"", u"Berlin"};
    ASSERT_TRUE(addressmonitor::DrawLabel(surface, *clip, 100, 100, 12, lines, 3, style));
    // W = 42 + 6 = 48, H = 30, top 100 + 6 + 3 = 109, left 100 - 24 = 76; the empty second
    // line takes no room, so the third sits right below the first.
    const std::vector<std::string> expected = {"font -9",
                                               "pen 1 0 brush 15658734",
                                               "roundrect 76,109,124,120 5,5",
                                               "text 100,109 Kiosk",
                                               "pen 1 0 brush 15658734",
                                               "roundrect 76,119,124,130 5,5",
                                               "text 100,119 Berlin"};
    EXPECT_EQ(surface.calls, expected);
    ASSERT_EQ(clip->reserved.size(), 1u);
    // The reservation covers the height for three lines, 109 + 30 = 139, although the two drawn
    // boxes end at 130. The skipped line therefore moves the text up but does not shrink the
    // reserved area.
    EXPECT_EQ(clip->reserved[0], "rect 76,109,124,139");

    // A second label over the first is not drawn.
    RecordingSurface second(1.0);
    EXPECT_FALSE(addressmonitor::DrawLabel(second, *clip, 110, 105, 12, lines, 1, style));
    // The font is selected before the overlap is found, so that one call remains even for a
    // refused label. No pen, box or text may follow it.
    EXPECT_EQ(second.calls, std::vector<std::string>{"font -9"});
}

} // namespace

namespace {

// Halo 22 (radius 11) about a symbol at (100, 100).
TEST(SpiderLines, EndOnTheHaloTowardsTheCentre) {
    struct Case {
        POINT centre;
        LONG x;
        LONG y;
    };
    for (const Case& c : {Case{{100, 40}, 100, 90},    // centre above: the top edge
                          Case{{100, 160}, 100, 110},  // centre below: the bottom edge
                          Case{{40, 100}, 90, 100},    // centre left
                          Case{{160, 100}, 110, 100},  // centre right
                          Case{{160, 160}, 107, 107}}) // diagonal: 100 + 11 / sqrt 2 = 107.8
    {
        // The expected ends on the axes lie 10 units from the symbol, one less than half the halo
        // of 22: 100 - 10 = 90 and 100 + 10 = 110. The diagonal end is 7 units off in both
        // directions, about 9.9 in a straight line.
        const POINT end = addressmonitor::SpiderLineEnd(POINT{100, 100}, c.centre, 22);
        EXPECT_EQ(end.x, c.x) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(end.y, c.y) << c.centre.x << "," << c.centre.y;
    }
}

} // namespace
