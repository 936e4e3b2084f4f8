#include "platform/gdi/OleColor.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(GdiOleTranslateColor, TranslatesEachFormOrRefusesIt) {
    const struct {
        const char* name;
        OLE_COLOR color;
        HRESULT result;
        COLORREF expected;
    } cases[] = {
        {"rgb colour", 0x00123456, S_OK, 0x00123456},
        {"system colour: window", 0x80000005, S_OK, 0x00FFFFFF},
        {"system colour: highlight", 0x8000000D, S_OK, 0x006A240A},
        {"system colour past the table", 0x8000001F, E_INVALIDARG, 0},
        {"palette index", 0x01000007, S_OK, 0x01000007},
        {"palette-relative rgb", 0x02FF0000, S_OK, 0x02FF0000},
        {"refused high byte", 0x40000000, E_INVALIDARG, 0},
        {"refused high byte 0xFF", 0xFF000000, E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COLORREF out = 0xDEADBEEF;
        EXPECT_EQ(OleTranslateColor(c.color, nullptr, &out), c.result);
        EXPECT_EQ(out, c.result == S_OK ? c.expected : 0xDEADBEEF);
        EXPECT_EQ(OleTranslateColor(c.color, nullptr, nullptr), c.result);
    }
}

TEST(GdiOleTranslateColor, PaletteIndexIsCheckedAgainstTheGivenPalette) {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } data{};
    data.head.palVersion = 0x300;
    data.head.palNumEntries = 2;
    HPALETTE palette = CreatePalette(&data.head);
    ASSERT_NE(palette, nullptr);
    COLORREF out = 0;
    EXPECT_EQ(OleTranslateColor(0x01000001, palette, &out), S_OK);
    EXPECT_EQ(out, 0x01000001u);
    EXPECT_EQ(OleTranslateColor(0x01000002, palette, &out), E_INVALIDARG);
    DeleteObject(palette);
}

} // namespace
