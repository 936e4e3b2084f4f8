/*
 * Creates page contexts of different depths and checks what they report and store. A one-bit
 * printer page must turn greys into pure black or white, a metafile page made without a depth is
 * 32-bit, and other depths are refused for a printer.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(MonochromePage, ReportsOneBitAndHoldsBlackAndWhiteOnly) {
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 8, 2, 600, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDeviceCaps(page, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(page, NUMCOLORS), 2);
    EXPECT_EQ(GetDeviceCaps(page, TECHNOLOGY), DT_RASPRINTER);
    HBRUSH dark = CreateSolidBrush(RGB(40, 40, 40));
    HBRUSH light = CreateSolidBrush(RGB(200, 200, 200));
    // Right and bottom edges are exclusive, so the two rectangles cover columns 0 to 3 and 4 to 7,
    // the whole page.
    const RECT left{0, 0, 4, 2};
    const RECT right{4, 0, 8, 2};
    FillRect(page, &left, dark);
    FillRect(page, &right, light);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::gdi::ReadSurface(page, width, height, pixels));
    EXPECT_EQ(pixels[0], 0x000000u);
    EXPECT_EQ(pixels[7], 0xFFFFFFu);
    // Exactly two values in all 16 pixels rules out leftover greys.
    EXPECT_EQ(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 2u);
    DeleteObject(dark);
    DeleteObject(light);
    DeleteDC(page);

    HDC colour = platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 8, 2, 96);
    EXPECT_EQ(GetDeviceCaps(colour, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(colour, NUMCOLORS), -1);
    DeleteDC(colour);
    for (int bits : {0, 4, 8, 24}) {
        EXPECT_EQ(platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 8, 2, 600, bits),
                  nullptr)
            << bits;
    }
}
