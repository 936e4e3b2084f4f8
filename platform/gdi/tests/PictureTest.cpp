/*
 * Draws a small map with most of the GDI shape, pen, brush and text calls, reads the surface back
 * and writes it as a 24-bit BMP. Drawing order matters, as later shapes cover earlier ones. Checks
 * are light: the size, one pixel and the file length.
 */
#include "testing/BuildPaths.h"
#include "testing/GdiTestSupport.h"
#include "testing/writers/BmpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

using gdi_test::Canvas;
using gdi_test::Selection;

namespace {

// A small map drawn through a memory context, kept as a BMP file for a reader to look at:
// a hatched lake, a park, roads with casings, a town symbol and labels.
TEST(GdiPicture, MapDrawnThroughAMemoryContextIsKeptAsBmp) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    Canvas canvas(kWidth, kHeight, /*bottomUp=*/true);
    HDC dc = canvas.Dc();
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH land = CreateSolidBrush(RGB(242, 239, 233));
    FillRect(dc, &all, land);
    // FillRect takes the brush as an argument, so it was never selected and can go at once.
    DeleteObject(land);
    {
        Selection pen(dc, CreatePen(PS_SOLID, 1, RGB(70, 110, 200)));
        Selection brush(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(70, 110, 200)));
        // Fills the gaps between the hatch lines, as the background mode is still opaque here.
        SetBkColor(dc, RGB(170, 200, 240));
        const POINT lake[] = {{20, 30}, {110, 20}, {140, 70}, {90, 110}, {30, 90}};
        Polygon(dc, lake, 5);
    }
    {
        // Stock objects are passed with false, unlike the pens and brushes created in place, whose
        // handles are not kept here.
        Selection pen(dc, GetStockObject(NULL_PEN), false);
        Selection brush(dc, CreateSolidBrush(RGB(200, 230, 190)));
        RoundRect(dc, 200, 140, 300, 220, 30, 30);
    }
    const POINT road[] = {{0, 150}, {120, 140}, {200, 100}, {320, 90}};
    {
        // The wide grey line must come first: the 6-pixel line over the same points then leaves
        // about 1.5 pixels of it on either side.
        Selection casing(dc, CreatePen(PS_SOLID, 9, RGB(120, 120, 120)));
        Polyline(dc, road, 4);
    }
    {
        Selection fill(dc, CreatePen(PS_SOLID, 6, RGB(255, 210, 80)));
        Polyline(dc, road, 4);
    }
    {
        Selection pen(dc, CreatePen(PS_DASH, 1, RGB(60, 60, 60)));
        MoveToEx(dc, 160, 0, nullptr);
        LineTo(dc, 170, 240);
    }
    {
        Selection pen(dc, GetStockObject(BLACK_PEN), false);
        Selection brush(dc, CreateSolidBrush(RGB(220, 40, 40)));
        Ellipse(dc, 194, 94, 207, 107);
    }
    // Must precede the labels, or each would stand in a box of the lake's background colour.
    SetBkMode(dc, TRANSPARENT);
    {
        Selection font(dc, CreateFontW(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                       ANTIALIASED_QUALITY, 0, u"Arial"));
        SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 200, 92, u"Neustadt", 8);
    }
    {
        Selection font(dc, CreateFontW(-12, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0,
                                       ANTIALIASED_QUALITY, 0, u"Times New Roman"));
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        SetTextColor(dc, RGB(30, 60, 160));
        TextOutW(dc, 80, 65, u"Blausee", 7);
    }
    {
        Selection font(dc, CreateFontW(-11, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                       ANTIALIASED_QUALITY, 0, u"Arial"));
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        SetTextColor(dc, RGB(60, 60, 60));
        TextOutW(dc, 160, 200, u"Grenzweg", 8);
    }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::gdi::ReadSurface(dc, width, height, pixels));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    // Pixels are 0x00RRGGBB with the top row first, although the canvas is bottom-up. The symbol
    // spans 194 to 207 and 94 to 107, so (200, 100) lies inside its red fill, clear of the
    // outline.
    EXPECT_EQ(pixels[static_cast<size_t>(100) * kWidth + 200], 0x00DC2828u); // the town symbol
    const std::string folder = fixtures::FromProgramFolder(GDI_ARTEFACT_DIR);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/gdi-map.bmp";
    ASSERT_TRUE(fixtures::WriteBmpFile(path, width, height, pixels, 24));
    // File header, info header and pixels: a row of 320 * 3 = 960 bytes needs no padding, so the
    // file has 54 + 230400 = 230454 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 14u + 40u + kWidth * 3u * kHeight);
}

} // namespace
