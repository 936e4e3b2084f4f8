/*
 * Checks GDI drawing pixel by pixel, along with the regions, bitmaps, contexts and handles it
 * rests on. A typical test draws on a small Canvas and compares its Sketch, one letter for a pixel
 * (k black, r red, g green, b blue, y yellow, m magenta, . white), with the rows it expects. A
 * Selection puts a pen or brush into the canvas's context and is declared after the canvas, so it
 * is destroyed first. For raster operations the expected colours are computed from the operation's
 * truth table, independently of the drawing calls.
 */
#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using gdi_test::Canvas;
using gdi_test::Selection;
using Rows = std::vector<std::string>;

namespace {

TEST(GdiShapes, RectanglesLinesAndPolygonsExcludeRightAndBottomEdges) {
    {
        SCOPED_TRACE("a rectangle with the default pen: frame inside the rectangle");
        Canvas canvas(8, 5);
        Selection brush(canvas.Dc(), CreateSolidBrush(RGB(255, 0, 0)));
        ASSERT_TRUE(Rectangle(canvas.Dc(), 0, 0, 8, 5));
        // The frame takes columns 0 and 7 and rows 0 and 4, since the edges at 8 and 5 are left
        // out. Rows{...} stands in parentheses because the macro would otherwise split its
        // arguments at the commas.
        EXPECT_EQ(canvas.Sketch(),
                  (Rows{"kkkkkkkk", "krrrrrrk", "krrrrrrk", "krrrrrrk", "kkkkkkkk"}));
    }
    {
        SCOPED_TRACE("without a pen the fill is one pixel smaller");
        Canvas canvas(8, 5);
        Selection brush(canvas.Dc(), CreateSolidBrush(RGB(255, 0, 0)));
        // Stock objects are selected with a third argument of false in this file, freshly created
        // ones with the default. Without a pen, columns 0 to 6 and rows 0 to 3 are filled.
        Selection pen(canvas.Dc(), GetStockObject(NULL_PEN), false);
        ASSERT_TRUE(Rectangle(canvas.Dc(), 0, 0, 8, 5));
        EXPECT_EQ(canvas.Sketch(),
                  (Rows{"rrrrrrr.", "rrrrrrr.", "rrrrrrr.", "rrrrrrr.", "........"}));
    }
    {
        SCOPED_TRACE("the null brush leaves the inside alone");
        Canvas canvas(5, 4);
        // Painted green first, so that an inside filled with white by mistake would show.
        canvas.Paint({"ggggg", "ggggg", "ggggg", "ggggg"});
        Selection brush(canvas.Dc(), GetStockObject(NULL_BRUSH), false);
        ASSERT_TRUE(Rectangle(canvas.Dc(), 0, 0, 5, 4));
        EXPECT_EQ(canvas.Sketch(), (Rows{"kkkkk", "kgggk", "kgggk", "kkkkk"}));
    }
    {
        SCOPED_TRACE("a line leaves out its last point; a polyline draws each joint once");
        Canvas canvas(7, 4);
        POINT previous{};
        MoveToEx(canvas.Dc(), 1, 1, &previous);
        LineTo(canvas.Dc(), 5, 1);
        // The first segment draws x = 0 to 2 and leaves out (3, 3); the second starts there and
        // draws it, then leaves out (3, 2). So row 3 has four black pixels and row 2 none.
        const POINT path[] = {{0, 3}, {3, 3}, {3, 2}};
        Polyline(canvas.Dc(), path, 3);
        EXPECT_EQ(canvas.Sketch(), (Rows{".......", ".kkkk..", ".......", "kkkk..."}));
    }
    {
        SCOPED_TRACE("a polygon fills the pixels whose centres lie inside");
        Canvas canvas(6, 6);
        Selection brush(canvas.Dc(), GetStockObject(BLACK_BRUSH), false);
        Selection pen(canvas.Dc(), GetStockObject(NULL_PEN), false);
        // The slanted edge is x + y = 6 and the centre of pixel (x, y) is half a pixel further on
        // both axes, so a pixel is inside when x + y + 1 < 6. Row 0 gets x = 0 to 4; centres
        // exactly on the edge are left out.
        const POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
        ASSERT_TRUE(Polygon(canvas.Dc(), triangle, 3));
        EXPECT_EQ(canvas.Sketch(),
                  (Rows{"kkkkk.", "kkkk..", "kkk...", "kk....", "k.....", "......"}));
    }
}

TEST(GdiShapes, WidePensHaveRoundEndsAndCoverTheirWidth) {
    Canvas canvas(13, 9);
    // Half the width, 2, reaches out from the line on all sides: rows 3 to 6 and columns 0 to 11.
    // The round ends cost the corners: the centre of pixel (0, 3) is about 2.12 from the end point
    // (2, 5) and stays white, that of (0, 4) is about 1.58 away and is drawn.
    Selection pen(canvas.Dc(), CreatePen(PS_SOLID, 4, RGB(0, 0, 0)));
    MoveToEx(canvas.Dc(), 2, 5, nullptr);
    LineTo(canvas.Dc(), 10, 5);
    EXPECT_EQ(canvas.Sketch(), (Rows{".............", ".............", ".............",
                                     ".kkkkkkkkkk..", "kkkkkkkkkkkk.", "kkkkkkkkkkkk.",
                                     ".kkkkkkkkkk..", ".............", "............."}));
}

// Coordinates far outside the surface are cut before drawing: the calls return at once and
// draw what lies on the surface.
TEST(GdiShapes, FarAwayCoordinatesAreCutToTheSurface) {
    // The value itself fits a 32-bit int, but the distance from -kFar to kFar, 4000000000, does
    // not, so widths and slopes need wider arithmetic.
    constexpr int kFar = 2000000000;
    // Both widths are tried because a one-pixel line and a wide pen with round ends need not take
    // the same path through the drawing code.
    for (int width : {1, 3}) {
        SCOPED_TRACE(width);
        Canvas canvas(6, 6);
        Selection pen(canvas.Dc(), CreatePen(PS_SOLID, width, RGB(0, 0, 0)));
        MoveToEx(canvas.Dc(), -kFar, -kFar, nullptr);
        LineTo(canvas.Dc(), kFar, kFar);
        // The line is the diagonal x = y, so cutting it must not shift it: (3, 3) stays on it and
        // (0, 5) is well off it even at width 3.
        EXPECT_EQ(GetPixel(canvas.Dc(), 3, 3), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(canvas.Dc(), 0, 5), RGB(255, 255, 255));
        Selection brush(canvas.Dc(), CreateSolidBrush(RGB(255, 0, 0)));
        Rectangle(canvas.Dc(), -kFar, 4, kFar, kFar);
        Ellipse(canvas.Dc(), -kFar, -kFar, kFar, kFar);
        const POINT far[] = {{-kFar, -kFar}, {kFar, -kFar}, {kFar, kFar}};
        Polygon(canvas.Dc(), far, 3);
        // Both blits have a destination wholly outside the surface, the second ending at 0 where
        // the canvas begins. Drawing nothing still counts as success.
        EXPECT_TRUE(BitBlt(canvas.Dc(), kFar, kFar, kFar, kFar, canvas.Dc(), 0, 0, SRCCOPY));
        EXPECT_TRUE(
            StretchBlt(canvas.Dc(), -kFar, -kFar, kFar, kFar, canvas.Dc(), 0, 0, 6, 6, SRCCOPY));
    }
}

TEST(GdiShapes, EllipsesStayInsideTheirBoxAndAreSymmetric) {
    Canvas canvas(12, 10);
    Selection brush(canvas.Dc(), CreateSolidBrush(RGB(0, 0, 255)));
    ASSERT_TRUE(Ellipse(canvas.Dc(), 1, 1, 11, 9));
    const RECT ink = canvas.Ink();
    EXPECT_EQ(ink.left, 1);
    EXPECT_EQ(ink.top, 1);
    EXPECT_EQ(ink.right, 11);
    EXPECT_EQ(ink.bottom, 9);
    const Rows sketch = canvas.Sketch();
    for (size_t y = 0; y < sketch.size(); ++y) {
        const std::string row = sketch[y];
        // Columns 1 to 10 are the width of the box. rbegin() + 1 starts at column 10 of the 12 and
        // runs down to column 1, so the two strings are the same columns read in opposite
        // directions.
        EXPECT_EQ(std::string(row.begin() + 1, row.begin() + 11),
                  std::string(row.rbegin() + 1, row.rbegin() + 11))
            << "row " << y << " is not mirrored";
    }
    EXPECT_EQ(sketch[4][6], 'b'); // filled inside
    EXPECT_EQ(sketch[1][1], '.'); // corner of the box outside the ellipse
}

TEST(GdiRasterOps, XorPenDrawnTwiceRestoresThePixels) {
    struct Case {
        const char* name;
        int style;
        int width;
        int shape; // 0 polyline, 1 rectangle with a hatch brush, 2 ellipse with a solid brush
    };
    const Case cases[] = {
        {"thin polyline", PS_SOLID, 1, 0},  {"wide polyline", PS_SOLID, 5, 0},
        {"dashed polyline", PS_DASH, 1, 0}, {"rectangle", PS_SOLID, 3, 1},
        {"ellipse", PS_DOT, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 30);
        // A green band across the middle makes the shapes cross two background colours.
        RECT band{0, 10, 40, 20};
        HBRUSH green = CreateSolidBrush(RGB(20, 200, 40));
        FillRect(canvas.Dc(), &band, green);
        DeleteObject(green);
        const std::vector<uint32_t> before = canvas.Pixels();
        // XOR undoes itself: D ^ P ^ P is D again, even where a path crosses itself. A pixel that
        // is copied instead of combined, such as a gap in a dashed line or a hatch, would not come
        // back on the second drawing.
        SetROP2(canvas.Dc(), R2_XORPEN);
        Selection pen(canvas.Dc(), CreatePen(c.style, c.width, RGB(200, 30, 90)));
        Selection brush(canvas.Dc(),
                        c.shape == 1
                            ? static_cast<HGDIOBJ>(CreateHatchBrush(HS_DIAGCROSS, RGB(9, 9, 9)))
                            : CreateSolidBrush(RGB(50, 60, 70)));
        auto draw = [&] {
            const POINT path[] = {{2, 2}, {35, 25}, {35, 3}, {3, 26}, {2, 2}};
            switch (c.shape) {
            case 0:
                Polyline(canvas.Dc(), path, 5);
                break;
            case 1:
                Rectangle(canvas.Dc(), 4, 3, 33, 27);
                break;
            default:
                Ellipse(canvas.Dc(), 4, 3, 33, 27);
                break;
            }
        };
        draw();
        // Without this check a call that draws nothing would pass the test.
        EXPECT_NE(canvas.Pixels(), before);
        draw();
        EXPECT_EQ(canvas.Pixels(), before);
    }
}

// The operations' results for pattern P, source S and destination D, typed from their
// definitions channel by channel.
TEST(GdiRasterOps, TernaryAndBinaryOperationsCombinePatternSourceAndDestination) {
    // The red bytes 0xF0, 0xCC and 0xAA run through all eight combinations of pattern, source and
    // destination bits, so the red byte of a result equals the operation's own code: SRCAND gives
    // 0x88, SRCPAINT 0xEE, PATINVERT 0x5A.
    const COLORREF p = RGB(0xF0, 0x0F, 0x33);
    const COLORREF s = RGB(0xCC, 0x55, 0x0F);
    const COLORREF d = RGB(0xAA, 0x33, 0x55);
    struct Blit {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    const Blit blits[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCAND", SRCAND, RGB(0x88, 0x11, 0x05)},
        {"SRCPAINT", SRCPAINT, RGB(0xEE, 0x77, 0x5F)},
        {"SRCINVERT", SRCINVERT, RGB(0x66, 0x66, 0x5A)},
        {"SRCERASE", SRCERASE, RGB(0x44, 0x44, 0x0A)},
        {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x33, 0xAA, 0xF0)},
        {"DSTINVERT", DSTINVERT, RGB(0x55, 0xCC, 0xAA)},
        {"PATCOPY", PATCOPY, p},
        {"PATINVERT", PATINVERT, RGB(0x5A, 0x3C, 0x66)},
        {"MERGECOPY", MERGECOPY, RGB(0xC0, 0x05, 0x03)},
        {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
        {"WHITENESS", WHITENESS, RGB(0xFF, 0xFF, 0xFF)},
    };
    Canvas source(1, 1);
    SetPixel(source.Dc(), 0, 0, s);
    for (const Blit& b : blits) {
        SCOPED_TRACE(b.name);
        // Made anew for each operation, because the destination is an input and the blit
        // overwrites it.
        Canvas dest(1, 1);
        SetPixel(dest.Dc(), 0, 0, d);
        Selection brush(dest.Dc(), CreateSolidBrush(p));
        ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, b.rop));
        EXPECT_EQ(GetPixel(dest.Dc(), 0, 0), b.expected);
    }
    struct Pen {
        const char* name;
        int rop2;
        COLORREF expected;
    };
    const Pen pens[] = {
        {"R2_COPYPEN", R2_COPYPEN, p},
        {"R2_XORPEN", R2_XORPEN, RGB(0x5A, 0x3C, 0x66)},
        {"R2_MASKPEN", R2_MASKPEN, RGB(0xA0, 0x03, 0x11)},
        {"R2_MERGEPEN", R2_MERGEPEN, RGB(0xFA, 0x3F, 0x77)},
        {"R2_MASKPENNOT", R2_MASKPENNOT, RGB(0x50, 0x0C, 0x22)},
        {"R2_NOTCOPYPEN", R2_NOTCOPYPEN, RGB(0x0F, 0xF0, 0xCC)},
        {"R2_NOT", R2_NOT, RGB(0x55, 0xCC, 0xAA)},
        {"R2_NOP", R2_NOP, d},
        {"R2_WHITE", R2_WHITE, RGB(0xFF, 0xFF, 0xFF)},
    };
    for (const Pen& pen : pens) {
        SCOPED_TRACE(pen.name);
        Canvas dest(2, 1);
        SetPixel(dest.Dc(), 0, 0, d);
        Selection selected(dest.Dc(), CreatePen(PS_SOLID, 1, p));
        // SetROP2 returns the mode it replaces, and a new context starts with R2_COPYPEN.
        EXPECT_EQ(SetROP2(dest.Dc(), pen.rop2), R2_COPYPEN);
        MoveToEx(dest.Dc(), 0, 0, nullptr);
        // The end point is left out, so only pixel (0, 0) is drawn, once.
        LineTo(dest.Dc(), 1, 0);
        EXPECT_EQ(GetPixel(dest.Dc(), 0, 0), pen.expected);
    }
}

// The bits of a ternary operation's code for pattern P, source S and destination D, taken
// bit by bit from its definition: bit (P << 2 | S << 1 | D) of the code is the result.
COLORREF TernaryResult(uint8_t code, COLORREF p, COLORREF s, COLORREF d) {
    COLORREF out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // For SRCAND the code is 0x88, with bits 3 and 7 set. Index 3 is S and D without P, index
        // 7 is all three, so the result bit is set exactly where S and D are both set.
        const unsigned index =
            (((p >> bit) & 1u) << 2) | (((s >> bit) & 1u) << 1) | ((d >> bit) & 1u);
        out |= static_cast<COLORREF>((code >> index) & 1u) << bit;
    }
    return out;
}

// Tells whether the result can depend on the source. The table entries with S = 0 are bits 0, 1, 4
// and 5, mask 0x33, and shifting by two lays the matching S = 1 entries over them; a difference
// means the source matters. PATCOPY, 0xF0, gives (0x3C ^ 0xF0) & 0x33 = 0, and SRCCOPY, 0xCC,
// gives 0x33.
bool ReadsSource(uint8_t code) {
    return (((code >> 2) ^ code) & 0x33) != 0;
}

// Every one of the 256 operations, blitted at the same size between two surfaces and within
// one surface in both directions, changes each pixel as its definition says; destination
// pixels without a source pixel stay as they were when the operation reads the source.
TEST(GdiRasterOps, EveryTernaryOperationGivesItsDefinitionOnWholeRows) {
    constexpr int kW = 6;
    constexpr int kH = 4;
    const COLORREF pattern = RGB(0xF0, 0x0F, 0x33);
    // The colours depend on the position, so that a pixel taken from the wrong row or column shows
    // up as a wrong result.
    const auto sourceColour = [](int x, int y) {
        return RGB((x * 0x2B + y * 0x51) & 0xFF, (0xC3 ^ (x * 29)) & 0xFF, (0x5A + 37 * y) & 0xFF);
    };
    const auto destColour = [](int x, int y) {
        return RGB((0x96 ^ (y * 0x3D)) & 0xFF, (x * 0x47 + 0x11) & 0xFF, (x * y * 0x1F) & 0xFF);
    };
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto op = static_cast<uint8_t>(code);
        // The code sits in bits 16 to 23 and the low word stays zero, unlike in named constants
        // such as SRCCOPY. The operation therefore has to be taken from that byte and not by
        // comparing whole values.
        const DWORD rop = static_cast<DWORD>(code) << 16;
        {
            // Between two surfaces; the source is one column short on the right.
            Canvas source(kW - 1, kH);
            Canvas dest(kW, kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    SetPixel(dest.Dc(), x, y, destColour(x, y));
                    if (x < kW - 1) {
                        SetPixel(source.Dc(), x, y, sourceColour(x, y));
                    }
                }
            }
            Selection brush(dest.Dc(), CreateSolidBrush(pattern));
            ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, kW, kH, source.Dc(), 0, 0, rop));
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const COLORREF d = destColour(x, y);
                    // Column 5 has no source pixel. It keeps its colour when the operation reads
                    // the source; otherwise the operation still applies, and the 0 passed as
                    // source has no influence on the result.
                    const COLORREF want =
                        x == kW - 1 && ReadsSource(op)
                            ? d
                            : TernaryResult(op, pattern, x < kW - 1 ? sourceColour(x, y) : 0, d);
                    ASSERT_EQ(GetPixel(dest.Dc(), x, y), want) << x << ", " << y;
                }
            }
        }
        // Within one surface, the source overlapping the destination above and below it.
        for (const int shift : {1, -1}) {
            // A shift of 1 copies from (0, 0) to (1, 1), a shift of -1 the other way. Source and
            // destination overlap, so rows or pixels handled in the wrong order would read values
            // already overwritten.
            SCOPED_TRACE(shift);
            Canvas canvas(kW, kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    SetPixel(canvas.Dc(), x, y, sourceColour(x, y) ^ destColour(x, y));
                }
            }
            // The expected colours come from this copy taken before the blit, since the canvas
            // itself changes under it.
            const std::vector<uint32_t> before = canvas.Pixels();
            const auto old = [&](int x, int y) {
                const uint32_t v = before[static_cast<size_t>(y) * kW + x];
                // Pixels() has red in bits 16 to 23, a COLORREF in the low byte, so the channels
                // are put together again in the other order.
                return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            };
            Selection brush(canvas.Dc(), CreateSolidBrush(pattern));
            const int to = shift > 0 ? 1 : 0;
            const int from = shift > 0 ? 0 : 1;
            ASSERT_TRUE(BitBlt(canvas.Dc(), to, to, kW - 1, kH - 1, canvas.Dc(), from, from, rop));
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    // The blit is 5 x 3 pixels and starts at to on both axes; the row and the
                    // column left over must keep their old colours.
                    const bool inside = x >= to && x < to + kW - 1 && y >= to && y < to + kH - 1;
                    const COLORREF want =
                        inside ? TernaryResult(op, pattern, old(x - to + from, y - to + from),
                                               old(x, y))
                               : old(x, y);
                    ASSERT_EQ(GetPixel(canvas.Dc(), x, y), want) << x << ", " << y;
                }
            }
        }
    }
}

// A solid brush fills its rows in every binary raster operation as pixel by pixel.
TEST(GdiBrushes, SolidFillsCombineWithTheDestinationByTheBinaryOperation) {
    const COLORREF p = RGB(0xF0, 0x0F, 0x33);
    const COLORREF d = RGB(0xAA, 0x33, 0x55);
    // The modes run from 1 to 16 without a gap, so mode - 1 is a four-bit truth table. R2_COPYPEN
    // is 13: 12 is 1100 in binary, bits 2 and 3, which are the two entries with P set.
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        SCOPED_TRACE(mode);
        Canvas canvas(6, 3);
        Selection brush(canvas.Dc(), CreateSolidBrush(p));
        Selection pen(canvas.Dc(), GetStockObject(NULL_PEN), false);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 6; ++x) {
                SetPixel(canvas.Dc(), x, y, d);
            }
        }
        SetROP2(canvas.Dc(), mode);
        // Without a pen the rectangle is a pixel smaller on the right and at the bottom.
        ASSERT_TRUE(Rectangle(canvas.Dc(), 1, 0, 6, 3));
        // The binary operations' table: bit (P << 1 | D) of mode - 1.
        COLORREF want = 0;
        for (int bit = 0; bit < 24; ++bit) {
            const unsigned index = (((p >> bit) & 1u) << 1) | ((d >> bit) & 1u);
            want |= static_cast<COLORREF>(((mode - 1) >> index) & 1) << bit;
        }
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 6; ++x) {
                // The call asks for columns 1 to 5 and rows 0 to 2; without a pen that leaves
                // columns 1 to 4 and rows 0 and 1.
                const bool inside = x >= 1 && x < 5 && y < 2;
                ASSERT_EQ(GetPixel(canvas.Dc(), x, y), inside ? want : d) << x << ", " << y;
            }
        }
        // FillRect copies the brush whatever the operation.
        const RECT all{0, 0, 6, 3};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(canvas.Dc(), &all, blue);
        DeleteObject(blue);
        EXPECT_EQ(canvas.Sketch(), (Rows(3, "bbbbbb")));
    }
}

TEST(GdiBrushes, HatchesAndPatternsAreAlignedToTheDeviceOrigin) {
    struct Case {
        int hatch;
        Rows pattern; // 8 x 8, from the device origin
    };
    const Case cases[] = {
        {HS_HORIZONTAL,
         {"kkkkkkkk", "........", "........", "........", "........", "........", "........",
          "........"}},
        {HS_VERTICAL,
         {"k.......", "k.......", "k.......", "k.......", "k.......", "k.......", "k.......",
          "k......."}},
        {HS_FDIAGONAL,
         {"k.......", ".k......", "..k.....", "...k....", "....k...", ".....k..", "......k.",
          ".......k"}},
        {HS_BDIAGONAL,
         {".......k", "......k.", ".....k..", "....k...", "...k....", "..k.....", ".k......",
          "k......."}},
        {HS_CROSS,
         {"kkkkkkkk", "k.......", "k.......", "k.......", "k.......", "k.......", "k.......",
          "k......."}},
        {HS_DIAGCROSS,
         {"k......k", ".k....k.", "..k..k..", "...kk...", "...kk...", "..k..k..", ".k....k.",
          "k......k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hatch);
        // Two placements: the pattern does not move with the shape.
        for (const POINT corner : {POINT{3, 5}, POINT{10, 1}}) {
            Canvas canvas(32, 32);
            Selection brush(canvas.Dc(), CreateHatchBrush(c.hatch, RGB(0, 0, 0)));
            Selection pen(canvas.Dc(), GetStockObject(NULL_PEN), false);
            // Without a pen a call of 17 x 19 fills 16 x 18 pixels, enough to show the eight-pixel
            // pattern at least twice each way.
            Rectangle(canvas.Dc(), corner.x, corner.y, corner.x + 17, corner.y + 19);
            const Rows sketch = canvas.Sketch();
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const bool inside =
                        x >= corner.x && x < corner.x + 16 && y >= corner.y && y < corner.y + 18;
                    // The pattern is indexed by the position on the canvas and not within the
                    // shape. With HS_VERTICAL and a left edge at 3, the first black column is 8,
                    // not 3.
                    const char expected = inside ? c.pattern[y % 8][x % 8] : '.';
                    ASSERT_EQ(sketch[y][x], expected) << "at " << x << "," << y;
                }
            }
        }
    }
    {
        SCOPED_TRACE("transparent background keeps the gaps; the brush origin moves the hatch");
        Canvas canvas(8, 2);
        canvas.Paint({"rrrrrrrr", "rrrrrrrr"});
        SetBkMode(canvas.Dc(), TRANSPARENT);
        // The vertical hatch has its line in column 0 of the pattern, so an origin of 2 puts it at
        // x = 2; the next would be at 10, off the canvas. Transparent mode leaves the red between
        // the lines, where the default opaque mode would paint the background colour.
        SetBrushOrgEx(canvas.Dc(), 2, 0, nullptr);
        Selection brush(canvas.Dc(), CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 255)));
        Selection pen(canvas.Dc(), GetStockObject(NULL_PEN), false);
        Rectangle(canvas.Dc(), 0, 0, 9, 3);
        EXPECT_EQ(canvas.Sketch(), (Rows{"rrbrrrrr", "rrbrrrrr"}));
    }
    {
        SCOPED_TRACE("a pattern brush repeats its bitmap from the origin");
        Canvas tile(2, 2);
        // The tile starts at (0, 0) although the filled area starts at (1, 1), so the first pixel
        // drawn is the tile's lower-right k and row 1 reads kgkg.
        tile.Paint({"rb", "gk"});
        Canvas canvas(5, 4);
        Selection brush(canvas.Dc(), CreatePatternBrush(tile.Bitmap()));
        RECT area{1, 1, 5, 4};
        FillRect(canvas.Dc(), &area, static_cast<HBRUSH>(GetCurrentObject(canvas.Dc(), OBJ_BRUSH)));
        EXPECT_EQ(canvas.Sketch(), (Rows{".....", ".kgkg", ".brbr", ".kgkg"}));
    }
}

// The colour-keyed copy the device-context engine makes of symbols: a monochrome mask from
// the key colour, then the image and the saved destination combined through it.
void DrawKeyed(HDC dest, int x, int y, int dw, int dh, HDC source, int sw, int sh, COLORREF key) {
    // One memory context for each working bitmap: the saved destination, the mask, the image and
    // the mask in colour. With a key of magenta over a yellow destination, a key pixel ends as
    // black in the image and yellow in the saved copy, and the two ORed give yellow.
    HDC saveDc = CreateCompatibleDC(dest);
    HDC maskDc = CreateCompatibleDC(dest);
    HDC imageDc = CreateCompatibleDC(dest);
    HDC maskColourDc = CreateCompatibleDC(dest);
    HBITMAP save = CreateCompatibleBitmap(dest, dw, dh);
    HBITMAP image = CreateCompatibleBitmap(dest, dw, dh);
    HBITMAP maskColour = CreateCompatibleBitmap(dest, dw, dh);
    // One plane with one bit makes this the only monochrome bitmap of the four, and that is what
    // turns the first StretchBlt into a comparison with the key colour.
    HBITMAP mask = CreateBitmap(dw, dh, 1, 1, nullptr);
    // The bitmaps selected before are kept, since the working bitmaps have to be taken out of
    // their contexts before they can be deleted.
    HGDIOBJ old[4] = {SelectObject(saveDc, save), SelectObject(maskDc, mask),
                      SelectObject(imageDc, image), SelectObject(maskColourDc, maskColour)};
    BitBlt(saveDc, 0, 0, dw, dh, dest, x, y, SRCCOPY);
    // Converting colour to monochrome makes pixels of the source's background colour white and all
    // others black. The old background colour is put back afterwards, as the source belongs to the
    // caller.
    const COLORREF bk = SetBkColor(source, key);
    StretchBlt(maskDc, 0, 0, dw, dh, source, 0, 0, sw, sh, SRCCOPY);
    // After the inversion white marks the pixels to draw and black the key colour.
    PatBlt(maskDc, 0, 0, dw, dh, DSTINVERT);
    SetBkColor(source, bk);
    StretchBlt(imageDc, 0, 0, dw, dh, source, 0, 0, sw, sh, SRCCOPY);
    // The mask is expanded to colour so that it can be combined with colour pixels: with a new
    // context's black text and white background, 0 becomes black and 1 white.
    BitBlt(maskColourDc, 0, 0, dw, dh, maskDc, 0, 0, SRCCOPY);
    // The image keeps its symbol pixels and turns black where the key colour was.
    BitBlt(imageDc, 0, 0, dw, dh, maskColourDc, 0, 0, SRCAND);
    BitBlt(maskColourDc, 0, 0, dw, dh, maskDc, 0, 0, NOTSRCCOPY);
    // The opposite mask blackens the saved destination where the symbol goes. In each pixel one
    // side is now black, so the SRCPAINT that follows joins the two without mixing colours.
    BitBlt(saveDc, 0, 0, dw, dh, maskColourDc, 0, 0, SRCAND);
    BitBlt(saveDc, 0, 0, dw, dh, imageDc, 0, 0, SRCPAINT);
    // The destination is written once, with the finished picture.
    BitBlt(dest, x, y, dw, dh, saveDc, 0, 0, SRCCOPY);
    // This has to come before the deletions, because DeleteObject refuses a bitmap that is still
    // selected.
    SelectObject(saveDc, old[0]);
    SelectObject(maskDc, old[1]);
    SelectObject(imageDc, old[2]);
    SelectObject(maskColourDc, old[3]);
    for (HBITMAP b : {save, image, maskColour, mask}) {
        EXPECT_TRUE(DeleteObject(b));
    }
    for (HDC dc : {saveDc, maskDc, imageDc, maskColourDc}) {
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(GdiBlits, MaskBlitLeavesTheKeyColourPixelsUntouched) {
    Canvas dest(8, 6);
    const Rows background(6, "ybybybyb");
    dest.Paint(background);
    Canvas symbol(3, 2);
    symbol.Paint({"mrm", "kmg"});
    // The 3 x 2 symbol is stretched to 6 x 4, so each of its pixels covers 2 x 2. The row mrm
    // leaves columns 1 and 2 alone, paints 3 and 4 red and leaves 5 and 6 alone.
    DrawKeyed(dest.Dc(), 1, 1, 6, 4, symbol.Dc(), 3, 2, RGB(255, 0, 255));
    EXPECT_EQ(dest.Sketch(),
              (Rows{"ybybybyb", "ybyrrbyb", "ybyrrbyb", "ykkbyggb", "ykkbyggb", "ybybybyb"}));
}

TEST(GdiBlits, MonochromeConversionsUseTheContextColours) {
    Canvas colour(3, 1);
    colour.Paint({"rk."});
    // Colour to monochrome uses the background colour of the source context; the way back, further
    // down, uses the colours of the destination context. Red therefore becomes white here and
    // green there.
    SetBkColor(colour.Dc(), RGB(255, 0, 0));
    HDC monoDc = CreateCompatibleDC(colour.Dc());
    HBITMAP mono = CreateCompatibleBitmap(monoDc, 3, 1); // a fresh memory context: 1 bit
    BITMAP description{};
    ASSERT_EQ(GetObjectW(mono, sizeof description, &description), (int)sizeof description);
    EXPECT_EQ(description.bmBitsPixel, 1);
    HGDIOBJ old = SelectObject(monoDc, mono);
    // Colour to monochrome: the source's background colour becomes white, the rest black.
    BitBlt(monoDc, 0, 0, 3, 1, colour.Dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(monoDc, 2, 0), RGB(0, 0, 0));
    // Monochrome to colour: black takes the text colour, white the background colour.
    Canvas out(3, 1);
    SetTextColor(out.Dc(), RGB(0, 0, 255));
    SetBkColor(out.Dc(), RGB(0, 255, 0));
    BitBlt(out.Dc(), 0, 0, 3, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(out.Sketch(), (Rows{"gbb"}));
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

TEST(GdiBlits, StretchBltTakesTheNearestSourcePixel) {
    struct Case {
        const char* name;
        Rows source;
        int x, width, height; // destination at (x, 0)
        Rows expected;
    };
    // A destination pixel takes the source pixel under its centre. At half the size, pixel 0 has
    // its centre at 0.5 * 2 = 1 and pixel 1 at 1.5 * 2 = 3, so rgbk becomes gk.
    const Case cases[] = {
        {"twice the size", {"rgb", "kmy"}, 0, 6, 4, {"rrggbb", "rrggbb", "kkmmyy", "kkmmyy"}},
        {"mirrored", {"rgb", "kmy"}, 6, -6, 4, {"bbggrr", "bbggrr", "yymmkk", "yymmkk"}},
        {"half the size", {"rgbk"}, 0, 2, 1, {"gk"}},
        {"same size", {"rg", "bk"}, 0, 2, 2, {"rg", "bk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas source(static_cast<int>(c.source[0].size()), static_cast<int>(c.source.size()));
        source.Paint(c.source);
        const int w = static_cast<int>(c.expected[0].size());
        const int h = static_cast<int>(c.expected.size());
        Canvas dest(w, h);
        ASSERT_TRUE(StretchBlt(dest.Dc(), c.x, 0, c.width, c.height, source.Dc(), 0, 0,
                               source.Width(), source.Height(), SRCCOPY));
        EXPECT_EQ(dest.Sketch(), c.expected);
    }
}

TEST(GdiRegions, ClippingKeepsDrawingInsideAndExcludesRightAndBottomEdges) {
    Canvas canvas(8, 6);
    HRGN box = CreateRectRgn(2, 1, 5, 4);
    HRGN corner = CreateRectRgn(5, 3, 7, 5);
    // The region holds columns 2 to 4 and rows 1 to 3, so the points at x = 5 and y = 4 are
    // outside.
    EXPECT_TRUE(PtInRegion(box, 2, 1));
    EXPECT_TRUE(PtInRegion(box, 4, 3));
    EXPECT_FALSE(PtInRegion(box, 5, 1));
    EXPECT_FALSE(PtInRegion(box, 4, 4));
    RECT all{0, 0, 8, 6};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    EXPECT_EQ(SelectClipRgn(canvas.Dc(), box), SIMPLEREGION);
    FillRect(canvas.Dc(), &all, black);
    EXPECT_EQ(canvas.Sketch(),
              (Rows{"........", "..kkk...", "..kkk...", "..kkk...", "........", "........"}));

    // CombineRgn writes into a region that must exist already, so an empty one is made to receive
    // the result.
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(both, box, corner, RGN_OR), COMPLEXREGION);
    SelectClipRgn(canvas.Dc(), both);
    Canvas red(8, 6);
    red.Paint(Rows(6, "rrrrrrrr"));
    BitBlt(canvas.Dc(), 0, 0, 8, 6, red.Dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(canvas.Sketch(),
              (Rows{"........", "..rrr...", "..rrr...", "..rrrrr.", ".....rr.", "........"}));
    RECT clipBox{};
    EXPECT_EQ(GetClipBox(canvas.Dc(), &clipBox), COMPLEXREGION);
    EXPECT_EQ(clipBox.left, 2);
    EXPECT_EQ(clipBox.top, 1);
    EXPECT_EQ(clipBox.right, 7);
    EXPECT_EQ(clipBox.bottom, 5);

    // The region serves as input and as result. The corner begins at x = 5, where the box ends, so
    // they share no pixel and taking the corner away gives back exactly the box.
    EXPECT_EQ(CombineRgn(both, both, corner, RGN_DIFF), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(both, box));
    // The context copied the region: changing it later does not move the clip.
    OffsetRgn(both, 1, 1);
    // By now the region is the box moved by (1, 1), yet the blackness still fills the box and the
    // corner as they were when the clip was selected.
    PatBlt(canvas.Dc(), 0, 0, 8, 6, BLACKNESS);
    EXPECT_EQ(canvas.Sketch(),
              (Rows{"........", "..kkk...", "..kkk...", "..kkkkk.", ".....kk.", "........"}));

    SelectClipRgn(canvas.Dc(), nullptr);
    // After the null region has removed the clip, the intersection is the rectangle (3, 0)-(8, 2)
    // alone. White then reaches row 1 from column 3 on, and one black pixel is left there at
    // column 2.
    IntersectClipRect(canvas.Dc(), 3, 0, 8, 2);
    FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(canvas.Sketch(0, 0, 8, 3), (Rows{"........", "..k.....", "..kkk..."}));
    for (HRGN r : {box, corner, both}) {
        EXPECT_TRUE(DeleteObject(r));
    }
}

TEST(GdiBitmaps, DibSectionAndItsMemoryContextSharePixels) {
    Canvas canvas(4, 3, /*bottomUp=*/true);
    BITMAP description{};
    ASSERT_EQ(GetObjectW(canvas.Bitmap(), sizeof description, &description), (int)sizeof(BITMAP));
    EXPECT_EQ(description.bmWidth, 4);
    EXPECT_EQ(description.bmHeight, 3);
    EXPECT_EQ(description.bmWidthBytes, 16);
    EXPECT_EQ(description.bmBitsPixel, 32);
    // The same address means that the bitmap's memory is used directly, so writes on either side
    // are seen by the other without a transfer call.
    EXPECT_EQ(description.bmBits, canvas.Bits());
    // A bottom-up DIB: the first row in memory is the bottom line.
    SetPixel(canvas.Dc(), 0, 0, RGB(255, 0, 0));
    // With three rows of four pixels, the top line is the last in memory and begins at index 2 * 4
    // = 8. The value has red in bits 16 to 23, unlike the COLORREF passed in.
    EXPECT_EQ(canvas.Bits()[2 * 4 + 0], 0x00FF0000u);
    canvas.Bits()[3] = 0x000000FF; // blue, last pixel of the bottom line
    EXPECT_EQ(GetPixel(canvas.Dc(), 3, 2), RGB(0, 0, 255));
}

TEST(GdiBitmaps, DibTransfersWriteAndReadRowsBottomUp) {
    Canvas canvas(3, 2);
    canvas.Paint({"rgb", "k.m"});
    HDC screen = GetDC(nullptr);
    // A BITMAPINFO declares just one colour, so the block makes room for the 256 that the 8-bit
    // transfer writes behind the header.
    alignas(4) uint8_t block[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
    auto* info = reinterpret_cast<BITMAPINFO*>(block);
    info->bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 2953, 2953, 0, 0};
    // Asked without rows, the header gets its image size.
    ASSERT_NE(GetDIBits(screen, canvas.Bitmap(), 0, 2, nullptr, info, DIB_RGB_COLORS), 0);
    // Three pixels of three bytes are 9, padded to 12 because DIB rows end on four-byte borders;
    // two rows make 24.
    EXPECT_EQ(info->bmiHeader.biSizeImage, 24u);
    uint8_t rows[24];
    ASSERT_EQ(GetDIBits(screen, canvas.Bitmap(), 0, 2, rows, info, DIB_RGB_COLORS), 2);
    // The bottom line comes first and a pixel is stored as blue, green, red, so red appears as
    // 0x00, 0x00, 0xFF.
    const uint8_t expected[24] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, // k . m
                                  0xFF, 0,    0,    0,                            // padding
                                  0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, // r g b
                                  0x00, 0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 24), std::vector<uint8_t>(expected, expected + 24));

    // 8 bits against the default palette: black is index 0, white 255.
    info->bmiHeader.biBitCount = 8;
    // Three one-byte pixels are padded to four, times two rows. Indices 0 and 1 belong to the
    // bottom line, k and white.
    uint8_t indices[8] = {};
    ASSERT_EQ(GetDIBits(screen, canvas.Bitmap(), 0, 2, indices, info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 255);
    EXPECT_EQ(info->bmiColors[255].rgbRed, 255);
    EXPECT_EQ(info->bmiColors[255].rgbBlue, 255);

    // With palette indices the table holds 256 two-byte entries: no more than the caller made
    // room for.
    std::vector<uint8_t> indexed(sizeof(BITMAPINFOHEADER) + 256 * sizeof(WORD));
    std::memcpy(indexed.data(), &info->bmiHeader, sizeof(BITMAPINFOHEADER));
    ASSERT_EQ(GetDIBits(screen, canvas.Bitmap(), 0, 2, indices,
                        reinterpret_cast<BITMAPINFO*>(indexed.data()), DIB_PAL_COLORS),
              2);
    WORD last = 0;
    std::memcpy(&last, indexed.data() + indexed.size() - sizeof(WORD), sizeof last);
    EXPECT_EQ(last, 255);

    // Back through StretchDIBits, whose source origin is the DIB's lower-left corner.
    info->bmiHeader.biBitCount = 24;
    Canvas copy(3, 1);
    // One line from source y = 0 is the bottom line k.m; counted from the top it would have been
    // rgb.
    EXPECT_EQ(StretchDIBits(copy.Dc(), 0, 0, 3, 1, 0, 0, 3, 1, rows, info, DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(copy.Sketch(), (Rows{"k.m"}));
    info->bmiHeader.biCompression = BI_RLE8;
    EXPECT_EQ(StretchDIBits(copy.Dc(), 0, 0, 3, 1, 0, 0, 3, 1, rows, info, DIB_RGB_COLORS, SRCCOPY),
              GDI_ERROR);
    info->bmiHeader.biCompression = BI_RGB;

    // A device bitmap initialised from the DIB.
    HBITMAP device = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, rows, info, DIB_RGB_COLORS);
    ASSERT_NE(device, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, device);
    // The DIB is stored bottom-up but the device bitmap is addressed from the top, so (0, 0) is
    // the r of the first painted row and (2, 1) the m of the second.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(device);
    ReleaseDC(nullptr, screen);
}

TEST(GdiContexts, KindsAnswerTheirTypeTechnologyAndResolution) {
    struct Case {
        const char* name;
        HDC dc;
        DWORD type;
        int technology;
        int pixelsPerInch;
    };
    ::unsetenv("CARTAVION_SCREEN_DPI");
    HDC screen = GetDC(nullptr);
    const Case cases[] = {
        {"screen", screen, OBJ_DC, DT_RASDISPLAY, 96},
        {"memory", CreateCompatibleDC(screen), OBJ_MEMDC, DT_RASDISPLAY, 96},
        {"printer", platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 200, 300, 600),
         OBJ_DC, DT_RASPRINTER, 600},
        {"metafile", platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 50, 50, 96),
         OBJ_ENHMETADC, DT_RASDISPLAY, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.dc, nullptr);
        EXPECT_EQ(GetObjectType(c.dc), c.type);
        EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), c.technology);
        EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), c.pixelsPerInch);
        EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
        // The contexts are deleted in table order, so the memory context is questioned after the
        // screen context it was made from is gone, and must still answer by itself.
        EXPECT_TRUE(DeleteDC(c.dc));
        EXPECT_EQ(GetObjectType(c.dc), 0u);
    }
    // A page without width is refused with an error instead of giving a context that has no
    // pixels.
    EXPECT_EQ(platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 0, 10, 600), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The display's resolution is the setting the modules read as the screen's.
    for (const auto& [text, expected] : {std::pair{"120", 120}, {"0", 96}, {"96dpi", 96}}) {
        ::setenv("CARTAVION_SCREEN_DPI", text, 1);
        // The context is fetched anew after each change of the variable, and the memory context
        // has to take over its resolution. The setting 0 gives the default of 96.
        HDC display = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(display);
        EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), expected) << text;
        EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), expected) << text;
        DeleteDC(memory);
        ReleaseDC(nullptr, display);
    }
    ::unsetenv("CARTAVION_SCREEN_DPI");
}

TEST(GdiHandles, HandlesPassThrough32BitValuesAndStaleOnesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW font{};
    font.lfHeight = -12;
    const LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
    // The context comes last because the bitmap is made through it, and it stays in use after the
    // other objects have been deleted.
    const std::pair<HGDIOBJ, DWORD> objects[] = {
        {CreatePen(PS_SOLID, 1, 0), OBJ_PEN},
        {CreateSolidBrush(0), OBJ_BRUSH},
        {CreateCompatibleBitmap(dc, 2, 2), OBJ_BITMAP},
        {CreateFontIndirectW(&font), OBJ_FONT},
        {CreateRectRgn(0, 0, 1, 1), OBJ_REGION},
        {CreatePalette(&palette), OBJ_PAL},
        {dc, OBJ_MEMDC},
    };
    for (const auto& [object, type] : objects) {
        SCOPED_TRACE(type);
        const auto value = reinterpret_cast<uintptr_t>(object);
        ASSERT_NE(value, 0u);
        // Handles have to survive being stored in 32 bits, even where a pointer has 64. The value
        // is narrowed and widened again below, and must still name an object of the same type.
        ASSERT_LE(value, 0xFFFFFFFFu);
        const uint32_t narrow = static_cast<uint32_t>(value);
        HGDIOBJ back = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(narrow));
        EXPECT_EQ(GetObjectType(back), type);
    }
    for (const auto& [object, type] : objects) {
        // The context is left out here, as the selection checks below still need it.
        if (type != OBJ_MEMDC) {
            EXPECT_TRUE(DeleteObject(object));
            EXPECT_EQ(GetObjectType(object), 0u);
            // The first call ended the handle, so the second has to recognise the old value and
            // report it.
            EXPECT_FALSE(DeleteObject(object));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
    }
    // A selected bitmap is not deleted under its context; a stock object never is.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    // The refusal lasts as long as the selection: the bitmap keeps its type meanwhile, and the
    // same DeleteObject succeeds once the old bitmap is back in the context.
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    // Deleting a stock object reports success but has no effect, so code that deletes whatever
    // brush or pen it was given need not tell them apart.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
    // Drawing through a deleted context fails cleanly.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(Rectangle(dc, 0, 0, 1, 1));
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

} // namespace

TEST(GdiRegions, EllipseAndPolygonRegionsHoldThePixelsWhoseCentresAreInside) {
    HRGN ellipse = CreateEllipticRgn(0, 0, 10, 6);
    ASSERT_NE(ellipse, nullptr);
    RECT box{};
    EXPECT_EQ(GetRgnBox(ellipse, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 6);
    EXPECT_TRUE(PtInRegion(ellipse, 5, 3));
    // The centre of the corner pixel is (0.5, 0.5). In an ellipse with half axes 5 and 3 around
    // (5, 3) that gives 0.81 + 0.69 = 1.5, more than 1 and so outside, although the bounding box
    // still reaches the corner.
    EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
    EXPECT_FALSE(PtInRegion(ellipse, 9, 5));

    // A star drawn in one stroke: its centre is covered twice, so the even-odd rule leaves it
    // out and the winding rule keeps it.
    const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    ASSERT_NE(alternate, nullptr);
    ASSERT_NE(winding, nullptr);
    EXPECT_FALSE(PtInRegion(alternate, 10, 11));
    EXPECT_TRUE(PtInRegion(winding, 10, 11));
    // The top point of the star is covered only once and belongs to it; (1, 19) lies outside the
    // outline.
    EXPECT_TRUE(PtInRegion(winding, 10, 3));
    EXPECT_FALSE(PtInRegion(winding, 1, 19));

    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    HRGN polygon = CreatePolygonRgn(square, 4, WINDING);
    EXPECT_TRUE(PtInRegion(polygon, 3, 3));
    EXPECT_FALSE(PtInRegion(polygon, 4, 3)); // right and bottom edges excluded
    EXPECT_FALSE(PtInRegion(polygon, 3, 4));
    // Null points and a fill mode other than ALTERNATE or WINDING give no region.
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, WINDING), nullptr);
    EXPECT_EQ(CreatePolygonRgn(square, 4, 7), nullptr);
    for (HRGN r : {ellipse, alternate, winding, polygon}) {
        DeleteObject(r);
    }
}
