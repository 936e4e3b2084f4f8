/*
 * Checks GDI text output by measuring it and by looking at the pixels it leaves. A test typically
 * creates a canvas, selects a font made by the small helper into its device context, asks GDI for
 * the text's size and metrics, then draws and compares the bounding box of the ink with those
 * numbers. Expected positions are therefore mostly derived from measured values, while the tables
 * of fixed numbers pin the measurements themselves. Order matters within a test: the font must be
 * selected before measuring, and mode, colour and alignment set before drawing. Ink accumulates on
 * a canvas, so checks that need a clean one create their own.
 */
#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

using gdi_test::Canvas;
using gdi_test::Selection;

namespace {

// The width of 0 leaves the character width to the font mapper. The escapement, in tenths of a
// degree, is passed as the orientation too, so the letters turn together with their baseline.
HFONT Font(const char16_t* face, int height, int weight = FW_NORMAL, int escapement = 0,
           BYTE quality = ANTIALIASED_QUALITY) {
    return CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH | FF_SWISS,
                       face);
}

// The size starts at -1 so that a call which writes nothing can't pass for the valid width 0 of an
// empty text. A failure is only recorded, because gtest's ASSERT macros can't be used in a
// function that returns a value.
SIZE Extent(HDC dc, std::u16string_view text) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size));
    return size;
}

// A failed ASSERT leaves only this function; the calling test goes on to its own checks. The
// length is passed explicitly, since a string_view need not end in a zero.
void Draw(HDC dc, int x, int y, std::u16string_view text) {
    ASSERT_TRUE(TextOutW(dc, x, y, text.data(), static_cast<int>(text.size())));
}

// Extents measured with the fonts-liberation2 faces on this FreeType version; a change of
// either shows here first.
TEST(GdiText, FontsFoundByFaceNameMeasureStableExtents) {
    struct Case {
        const char16_t* face;
        int height;
        int weight;
        const char16_t* text;
        LONG cx;
        LONG cy;
    };
    // Face names match regardless of case, and Arial measures the same as Liberation Sans. Bold is
    // wider, 88 against 84, at the same height. Empty text has no width but keeps the full line
    // height of 14.
    const Case cases[] = {
        {u"Arial", -12, FW_NORMAL, u"Hauptstraße 12", 84, 14},
        {u"arial", -12, FW_NORMAL, u"Hauptstraße 12", 84, 14},
        {u"Liberation Sans", -12, FW_NORMAL, u"Hauptstraße 12", 84, 14},
        {u"Arial", -12, FW_BOLD, u"Hauptstraße 12", 88, 14},
        {u"Arial", 20, FW_NORMAL, u"Berlin", 46, 20},
        {u"Times New Roman", -16, FW_NORMAL, u"Berlin", 39, 17},
        {u"Arial", -12, FW_NORMAL, u"", 0, 14},
    };
    Canvas canvas(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.weight);
        Selection font(canvas.Dc(), Font(c.face, c.height, c.weight));
        const SIZE size = Extent(canvas.Dc(), c.text);
        EXPECT_EQ(size.cx, c.cx);
        EXPECT_EQ(size.cy, c.cy);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
        // Ascent and descent together make up the cell, and the text's height is that cell
        // whatever letters it holds. At height -12 the cell is 14, so the internal leading must be
        // 2.
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_EQ(tm.tmHeight, size.cy);
        if (c.height < 0) {
            // A negative height is the character height: the cell less its internal leading.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height);
        } else {
            // A positive height asks for the whole cell, so 20 gives exactly 20 with the leading
            // included.
            EXPECT_EQ(tm.tmHeight, c.height);
        }
    }
    Selection font(canvas.Dc(), Font(u"Arial", -12));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    char16_t face[LF_FACESIZE] = {};
    // The count is the five letters without the closing zero, and the name reported is the one
    // asked for.
    EXPECT_EQ(GetTextFaceW(canvas.Dc(), LF_FACESIZE, face), 5);
    EXPECT_EQ(std::u16string(face), u"Arial");
}

// "Terminal" is a raster face, drawn with the bitmap strikes of fonts-terminus-otb: an SFNT file
// that holds no outlines, so only the outline faces report TrueType.
TEST(GdiText, OnlyOutlineFacesReportTrueTypeAndRasterFacesTakeTheNearestStrike) {
    Canvas canvas(80, 40);
    {
        Selection font(canvas.Dc(), Font(u"Arial", -12));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
        // TMPF_FIXED_PITCH works against its name: GDI sets it for variable-pitch fonts. A
        // proportional outline face therefore has all three bits set, and a fixed-pitch raster
        // face has none.
        EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
                  TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    }
    struct Case {
        const char16_t* face;
        int height;
        LONG cellHeight; // of the strike taken
        LONG advance;
    };
    // The sign of the height makes no difference here: 16 and -16 take the same strike. Height 0
    // asks for the default size, which is the 16 pixel strike.
    const Case cases[] = {
        {u"Terminal", 16, 16, 8},   {u"terminal", -16, 16, 8},
        {u"Terminal", 15, 14, 8},   // equally near 14 and 16: the smaller
        {u"Terminal", 200, 32, 16}, // beyond the largest strike
        {u"Terminal", 0, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height);
        Selection font(canvas.Dc(), Font(c.face, c.height));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
        EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH), 0);
        EXPECT_EQ(tm.tmHeight, c.cellHeight);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, c.cellHeight);
        EXPECT_EQ(tm.tmAveCharWidth, c.advance);
        const SIZE size = Extent(canvas.Dc(), u"Berlin");
        // With a fixed pitch the width is simply the letters times the advance: 6 * 8 = 48, or 6 *
        // 16 = 96 for the largest strike.
        EXPECT_EQ(size.cx, 6 * c.advance);
        EXPECT_EQ(size.cy, c.cellHeight);
    }
    // The strike's glyphs are drawn inside the measured box.
    Selection font(canvas.Dc(), Font(u"Terminal", 16));
    SetBkMode(canvas.Dc(), TRANSPARENT);
    Draw(canvas.Dc(), 10, 10, u"Berlin");
    const RECT ink = canvas.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + 48);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + 16);
    // Five cells of 8 are 40 pixels, so the ink must be wider than five letters' cells to pass.
    EXPECT_GT(ink.right - ink.left, 40);
}

TEST(GdiText, SingleByteTextIsUtf8OrCodePage1252) {
    Canvas canvas(4, 4);
    Selection font(canvas.Dc(), Font(u"Arial", -12));
    const SIZE wide = Extent(canvas.Dc(), u"Straße");
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one. The ß is two bytes in the first text and one in the second, yet
    // both must be as wide as the UTF-16 text.
    for (const char* text : {"Stra\xC3\x9F"
                             "e",
                             "Stra\xDF"
                             "e"}) {
        SIZE size{};
        ASSERT_TRUE(
            GetTextExtentPoint32A(canvas.Dc(), text, static_cast<int>(strlen(text)), &size));
        EXPECT_EQ(size.cx, wide.cx);
    }
    SIZE size{};
    // A count of -1 is refused here with an error, whereas DrawTextW takes it to mean text that
    // ends in a zero.
    EXPECT_FALSE(GetTextExtentPoint32W(canvas.Dc(), u"x", -1, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GdiText, TextIsPlacedByItsAlignment) {
    struct Case {
        const char* name;
        UINT align;
        int horizontal; // 0 left, 1 right, 2 centre: the reference point's place on the text
        int vertical;   // 0 top, 1 bottom, 2 baseline
    };
    const Case cases[] = {
        {"left top", TA_LEFT | TA_TOP, 0, 0},
        {"right top", TA_RIGHT | TA_TOP, 1, 0},
        {"centre top", TA_CENTER | TA_TOP, 2, 0},
        {"left bottom", TA_LEFT | TA_BOTTOM, 0, 1},
        {"centre bottom", TA_CENTER | TA_BOTTOM, 2, 1},
        {"right baseline", TA_RIGHT | TA_BASELINE, 1, 2},
        {"centre baseline", TA_CENTER | TA_BASELINE, 2, 2},
    };
    const std::u16string_view text = u"Hxg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each case means SetTextAlign must report the default, left and top, as
        // the previous alignment.
        Canvas canvas(200, 80);
        Selection font(canvas.Dc(), Font(u"Arial", -20));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
        const SIZE size = Extent(canvas.Dc(), text);
        SetBkMode(canvas.Dc(), TRANSPARENT);
        EXPECT_EQ(SetTextAlign(canvas.Dc(), c.align), TA_LEFT | TA_TOP);
        Draw(canvas.Dc(), 100, 40, text);
        const RECT ink = canvas.Ink();
        // The text's cell: where the alignment puts it.
        const int left = 100 - (c.horizontal == 0 ? 0 : c.horizontal == 1 ? size.cx : size.cx / 2);
        // The reference point is (100, 40). For "right baseline" the cell starts at 100 less the
        // text's width, and its top lies one ascent above 40.
        const int top = 40 - (c.vertical == 0 ? 0 : c.vertical == 1 ? size.cy : tm.tmAscent);
        EXPECT_GE(ink.left, left);
        // The cell includes the blank space beside the letters, so the ink may start or end up to
        // 3 pixels inside it. One pixel of overhang is allowed on the right.
        EXPECT_LE(ink.left, left + 3);
        EXPECT_LE(ink.right, left + size.cx + 1);
        EXPECT_GE(ink.right, left + size.cx - 3);
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + size.cy);
        // "g" reaches below the baseline, "H" up to the capitals' height.
        EXPECT_GT(ink.bottom, top + tm.tmAscent);
        EXPECT_LE(ink.top, top + tm.tmInternalLeading + 3);
    }
}

// An escapement of 900 is 90 degrees. Baseline alignment makes (40, 150) the point the text turns
// about, so width is taken off y, the ascent reaches left of x = 40 and the descent right of it.
TEST(GdiText, EscapementTurnsTextCounterClockwise) {
    Canvas canvas(80, 200);
    Selection font(canvas.Dc(), Font(u"Arial", -20, FW_NORMAL, 900));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
    const SIZE size = Extent(canvas.Dc(), u"Hxg"); // measured along the baseline, unturned
    SetTextAlign(canvas.Dc(), TA_LEFT | TA_BASELINE);
    Draw(canvas.Dc(), 40, 150, u"Hxg");
    const RECT ink = canvas.Ink();
    // The baseline runs upwards from (40, 150); the letters' tops point left.
    EXPECT_LE(ink.bottom, 151);
    EXPECT_GE(ink.bottom, 147);
    EXPECT_GE(ink.top, 150 - size.cx - 1);
    EXPECT_LE(ink.top, 150 - size.cx + 3);
    EXPECT_GE(ink.left, 40 - tm.tmAscent - 1);
    EXPECT_LT(ink.left, 40 - tm.tmAscent / 2);
    // Ink to the right of the baseline can only be the tail of the "g", which shows that the
    // letters are turned and not just stacked.
    EXPECT_GT(ink.right, 41);
    EXPECT_LE(ink.right, 40 + tm.tmDescent + 1);
}

TEST(GdiText, BackgroundColourAndClipping) {
    const std::u16string_view text = u"HHH";
    {
        SCOPED_TRACE("an opaque background fills the text's cell");
        Canvas canvas(100, 40);
        Selection font(canvas.Dc(), Font(u"Arial", -16, FW_BOLD));
        const SIZE size = Extent(canvas.Dc(), text);
        // The background mode is left alone, as a new canvas starts out opaque. The fill counts as
        // ink, so the box must equal the measured cell exactly, with right and bottom exclusive.
        SetBkColor(canvas.Dc(), RGB(0, 255, 0));
        SetTextColor(canvas.Dc(), RGB(0, 0, 255));
        Draw(canvas.Dc(), 5, 5, text);
        const RECT ink = canvas.Ink();
        EXPECT_EQ(ink.left, 5);
        EXPECT_EQ(ink.top, 5);
        EXPECT_EQ(ink.right, 5 + size.cx);
        EXPECT_EQ(ink.bottom, 5 + size.cy);
        int blue = 0;
        for (int x = ink.left; x < ink.right; ++x) {
            for (int y = ink.top; y < ink.bottom; ++y) {
                blue += GetPixel(canvas.Dc(), x, y) == RGB(0, 0, 255);
            }
        }
        EXPECT_GT(blue, 20); // the stems are covered fully: the pure text colour
    }
    {
        SCOPED_TRACE("without anti-aliasing every pixel is the text colour or untouched");
        Canvas canvas(100, 40);
        Selection font(canvas.Dc(), Font(u"Arial", -16, FW_NORMAL, 0, NONANTIALIASED_QUALITY));
        SetBkMode(canvas.Dc(), TRANSPARENT);
        SetTextColor(canvas.Dc(), RGB(255, 0, 0));
        Draw(canvas.Dc(), 5, 5, u"Ösel");
        for (const std::string& row : canvas.Sketch()) {
            EXPECT_EQ(row.find_first_not_of(".r"), std::string::npos) << row;
        }
        // A blank canvas would also pass the loop above, so this makes sure that something was
        // drawn.
        EXPECT_NE(canvas.Ink().right, 0);
    }
    {
        SCOPED_TRACE("text is clipped like everything else");
        Canvas canvas(100, 40);
        Selection font(canvas.Dc(), Font(u"Arial", -16));
        SetBkMode(canvas.Dc(), TRANSPARENT);
        IntersectClipRect(canvas.Dc(), 0, 0, 50, 40);
        SetTextAlign(canvas.Dc(), TA_CENTER | TA_TOP);
        // Centred on x = 50, the text would reach half its width past the clip edge, so its ink
        // must stop exactly there.
        Draw(canvas.Dc(), 50, 5, text);
        EXPECT_EQ(canvas.Ink().right, 50);
        // The coordinates lie close to the limits of a 32-bit int. Drawing must still succeed, and
        // adding the text's offsets must not wrap round and leave ink on the canvas.
        Draw(canvas.Dc(), 2000000000, -2000000000, text);
        EXPECT_EQ(canvas.Ink().right, 50);
    }
}

} // namespace

namespace {

TEST(GdiText, DrawTextPlacesLinesInARectangle) {
    Canvas canvas(120, 60);
    Selection font(canvas.Dc(), Font(u"Arial", -12));
    SetBkMode(canvas.Dc(), TRANSPARENT);
    const SIZE ampersand = Extent(canvas.Dc(), u"A&B");
    // DT_CALCRECT keeps the left and top corner and moves only right and bottom. "&&" stands for
    // one visible ampersand, so the size must match that of "A&B".
    RECT size{5, 5, 5, 5};
    EXPECT_EQ(DrawTextW(canvas.Dc(), u"A&&B", -1, &size, DT_CALCRECT | DT_SINGLELINE),
              ampersand.cy);
    EXPECT_EQ(size.right, 5 + ampersand.cx);
    EXPECT_EQ(size.bottom, 5 + ampersand.cy);
    RECT lines{0, 0, 0, 0};
    // A single "&" marks the letter after it and takes no width. Without DT_SINGLELINE the newline
    // starts a second line: the height doubles to 28 and the wider line sets the right edge.
    EXPECT_EQ(DrawTextW(canvas.Dc(), u"&Datei\ni", -1, &lines, DT_CALCRECT), 2 * ampersand.cy);
    EXPECT_EQ(lines.right, Extent(canvas.Dc(), u"Datei").cx);
    EXPECT_EQ(canvas.Ink().right, 0); // measuring draws nothing

    RECT box{10, 10, 110, 50};
    EXPECT_EQ(DrawTextW(canvas.Dc(), u"A&&B", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE),
              ampersand.cy);
    const RECT ink = canvas.Ink();
    // The middle of the box is (60, 30), so the text's cell lies half its size to either side. The
    // extra pixel on the right and bottom allows for rounding of odd sizes.
    EXPECT_GE(ink.left, 60 - ampersand.cx / 2);
    EXPECT_LE(ink.right, 60 + ampersand.cx / 2 + 1);
    EXPECT_GE(ink.top, 30 - ampersand.cy / 2);
    EXPECT_LE(ink.bottom, 30 + ampersand.cy / 2 + 1);

    // Clipped to the rectangle, and the context's clipping is back afterwards.
    Canvas narrow(120, 30);
    Selection narrowFont(narrow.Dc(), Font(u"Arial", -12));
    RECT cell{0, 0, 30, 30};
    DrawTextW(narrow.Dc(), u"Hauptstraße", -1, &cell, DT_LEFT | DT_SINGLELINE);
    EXPECT_EQ(narrow.Ink().right, 30);
    // If the clipping to the cell were still in force, this letter would leave no ink and the
    // right edge would stay at 30.
    TextOutW(narrow.Dc(), 60, 0, u"H", 1);
    EXPECT_GT(narrow.Ink().right, 60);
}

// Text drawn again with a font made anew draws the same pixels, whether its face and glyphs
// are still at hand from before or had to be opened again after many other fonts came between;
// turned text in between, with the same face, is drawn turned.
TEST(GdiText, TextDrawsAlikeFromFreshAndFromKeptFaces) {
    struct Picture {
        std::vector<uint32_t> pixels;
        RECT ink;
    };
    // Each picture comes from its own canvas and font, so two pictures can differ only through
    // what is kept between calls.
    const auto draw = [](int escapement, BYTE quality) {
        Canvas canvas(120, 120);
        Selection font(canvas.Dc(), Font(u"Arial", -17, FW_BOLD, escapement, quality));
        SetBkMode(canvas.Dc(), TRANSPARENT);
        SetTextColor(canvas.Dc(), RGB(0, 0, 160));
        SetTextAlign(canvas.Dc(), TA_LEFT | TA_BASELINE);
        Draw(canvas.Dc(), 20, 100, u"Ring 7a");
        return Picture{canvas.Pixels(), canvas.Ink()};
    };
    for (const BYTE quality : {ANTIALIASED_QUALITY, NONANTIALIASED_QUALITY}) {
        SCOPED_TRACE(static_cast<int>(quality));
        const Picture first = draw(0, quality);
        // Turned text is drawn between two upright pictures so that a rotation left behind on a
        // shared face would show in the second one.
        const Picture turned = draw(900, quality);
        const Picture kept = draw(0, quality);
        // Other faces and sizes, enough to close the first one.
        Canvas scratch(40, 40);
        // Heights -6 to -59 make 54 different fonts, and drawing a letter with each makes its
        // glyph really be loaded.
        for (int height = -6; height > -60; --height) {
            Selection other(scratch.Dc(), Font(u"Arial", height, FW_NORMAL, 0, quality));
            Draw(scratch.Dc(), 0, 0, u"x");
        }
        const Picture fresh = draw(0, quality);
        EXPECT_EQ(kept.pixels, first.pixels);
        EXPECT_EQ(fresh.pixels, first.pixels);
        // Upright it is wider than high; turned a quarter, higher than wide.
        EXPECT_GT(first.ink.right - first.ink.left, first.ink.bottom - first.ink.top);
        EXPECT_GT(turned.ink.bottom - turned.ink.top, turned.ink.right - turned.ink.left);
        const Picture turnedAgain = draw(900, quality);
        EXPECT_EQ(turnedAgain.pixels, turned.pixels);
    }
}

} // namespace
