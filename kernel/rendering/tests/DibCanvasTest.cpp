/*
 * Creates canvases backed by a 32-bit bitmap, reads their pixels back and copies them to a second
 * canvas with Blit. Create fills the rectangle and frames it with the default pen, and it may be
 * called again on the same object, which replaces the earlier bitmap or, on failure, leaves the
 * canvas without one. Blit on a canvas without a bitmap must leave the target untouched.
 */
#include "kernel/rendering/raster/DibCanvas.h"

#include "testing/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The canvas's pixels, top-down, as 0x00RRGGBB.
std::vector<uint32_t> Pixels(const DibCanvas& canvas, int& width, int& height) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(platform::gdi::ReadSurface(canvas.DC(), width, height, pixels));
    return pixels;
}

// The default pen of a DC is black, so this is the colour of the frame that Create draws.
constexpr uint32_t kBlackPixel = 0x000000;

} // namespace

TEST(DibCanvas, ClearsToTheColourInsideAFrameOfTheDefaultPen) {
    DibCanvas canvas;
    ASSERT_TRUE(canvas.Create(nullptr, RECT{0, 0, 300, 200}, RGB(0, 128, 255)));
    ASSERT_NE(canvas.DC(), nullptr);
    EXPECT_EQ(canvas.Description().bmWidth, 300);
    EXPECT_EQ(canvas.Description().bmHeight, 200);
    EXPECT_EQ(canvas.Description().bmBitsPixel, 32);
    EXPECT_NE(canvas.Bits(), nullptr);

    int width = 0;
    int height = 0;
    const std::vector<uint32_t> pixels = Pixels(canvas, width, height);
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 200);
    const uint32_t background = 0x0080FF; // RGB(0, 128, 255) as a pixel
    // Matches are counted and compared once at the end, so a wrong colour gives one message and
    // not one for each of 60000 pixels.
    int frame = 0;
    int inside = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (edge) {
                frame += p == kBlackPixel;
            } else {
                inside += p == background;
            }
        }
    }
    // The side columns count 198 rows and not 200, because the corners already belong to the top
    // and bottom rows: 600 + 396 = 996.
    EXPECT_EQ(frame, 2 * 300 + 2 * 198);
    EXPECT_EQ(inside, 298 * 198);
}

TEST(DibCanvas, NullBrushColourDrawsOnlyTheFrame) {
    DibCanvas canvas;
    // First a filled canvas, then a re-creation with the "no fill" value: the value 5 must
    // not be taken as the colour RGB(5, 0, 0).
    ASSERT_TRUE(canvas.Create(nullptr, RECT{0, 0, 8, 6}, RGB(255, 255, 255)));
    ASSERT_TRUE(canvas.Create(nullptr, RECT{0, 0, 10, 10}, DibCanvas::kNoFill));
    int width = 0;
    int height = 0;
    const std::vector<uint32_t> pixels = Pixels(canvas, width, height);
    ASSERT_EQ(width, 10);
    // Runs from 1 to 8 to leave out the frame. A 0 inside shows both that the white of the first
    // canvas is gone and that the no-fill value was not painted, which would read 0x050000.
    for (int y = 1; y < 9; ++y) {
        for (int x = 1; x < 9; ++x) {
            EXPECT_EQ(pixels[static_cast<size_t>(y) * width + x], 0u) << x << "," << y;
        }
    }
    EXPECT_EQ(GetPixel(canvas.DC(), 0, 0), RGB(0, 0, 0));
}

TEST(DibCanvas, BlitCopiesOutAndDoesNothingWithoutACanvas) {
    gdi_test::Canvas target(6, 4);
    DibCanvas never;
    never.Blit(target.Dc(), 0, 0, 6, 4, 0, 0, SRCCOPY);
    EXPECT_EQ(target.Ink().right, 0) << "a canvas never created left pixels behind";

    DibCanvas canvas;
    ASSERT_TRUE(canvas.Create(nullptr, RECT{0, 0, 4, 4}, RGB(255, 0, 0)));
    // The 4 x 4 canvas lands at column 2, so columns 0 and 1 of the target stay blank. In the
    // sketch k is the black frame and r the red fill.
    canvas.Blit(target.Dc(), 2, 0, 4, 4, 0, 0, SRCCOPY);
    EXPECT_EQ(target.Sketch(), (std::vector<std::string>{"..kkkk", "..krrk", "..krrk", "..kkkk"}));
}

TEST(DibCanvas, RectanglesThatGiveNoBitmapLeaveTheCanvasEmpty) {
    // An empty width, a right edge left of the left edge, a very wide strip, and a width of
    // INT_MAX - INT_MIN = 2^32 - 1, which does not fit a 32-bit int.
    const RECT cases[] = {
        {0, 0, 0, 10}, {10, 0, 0, 10}, {0, 0, 20000, 20}, {INT_MIN, 0, INT_MAX, 1}};
    for (const RECT& rect : cases) {
        SCOPED_TRACE(testing::Message() << rect.left << " " << rect.right);
        DibCanvas canvas;
        // A working canvas comes first, so the null DC and bitmap below show that the failed
        // Create dropped the old ones and did not keep them for a later Blit.
        ASSERT_TRUE(canvas.Create(nullptr, RECT{0, 0, 4, 4}, RGB(255, 0, 0)));
        EXPECT_FALSE(canvas.Create(nullptr, rect, RGB(255, 0, 0)));
        EXPECT_EQ(canvas.DC(), nullptr);
        EXPECT_EQ(canvas.Dib(), nullptr);
        gdi_test::Canvas target(2, 2);
        canvas.Blit(target.Dc(), 0, 0, 2, 2, 0, 0, SRCCOPY);
        EXPECT_EQ(target.Ink().right, 0);
    }
}
