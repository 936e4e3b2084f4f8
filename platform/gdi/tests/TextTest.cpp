#include "platform/gdi/tests/GdiTestSupport.h"

#include <gtest/gtest.h>

using gdi_test::Canvas;
using gdi_test::Selection;

namespace {

HFONT Font(const char16_t* face, int height, int weight = FW_NORMAL, int escapement = 0) {
    return CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, face);
}

SIZE Extent(HDC dc, std::u16string_view text) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size));
    return size;
}

TEST(GdiText, ExtentsAndMetrics) {
    Canvas canvas(10, 10);
    // Print the measured values of this FreeType version so a change is easy to review.
    struct Case {
        const char16_t* face;
        int height;
        int weight;
        const char16_t* text;
        SIZE expected;
    };
    const Case cases[] = {
        {u"Arial", -12, FW_NORMAL, u"Hauptstraße 12", {0, 0}},
        {u"Arial", -12, FW_BOLD, u"Hauptstraße 12", {0, 0}},
        {u"Arial", 20, FW_NORMAL, u"Berlin", {0, 0}},
        {u"Times New Roman", -16, FW_NORMAL, u"Berlin", {0, 0}},
    };
    for (const Case& c : cases) {
        Selection font(canvas.Dc(), Font(c.face, c.height, c.weight));
        const SIZE size = Extent(canvas.Dc(), c.text);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.Dc(), &tm));
        std::printf("%d %d %d -> %d %d  tm %d %d %d %d %d\n", c.height, c.weight, 0, size.cx,
                    size.cy, tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmInternalLeading,
                    tm.tmAveCharWidth);
    }
}

} // namespace
