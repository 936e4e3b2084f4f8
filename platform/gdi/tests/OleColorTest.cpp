// OLE colours into COLORREF values: plain, system, palette-relative, and refused kinds.

#include "platform/gdi/OleColor.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(OleTranslateColor, KindsOfColour) {
    struct Case {
        OLE_COLOR colour;
        HRESULT result;
        COLORREF translated;
    };
    // The top byte selects the kind: 0x80 takes a system colour index, accepted at 0x1E (30) and
    // refused at 0x1F, while 0x02 is dropped and leaves the plain colour. Refused colours expect
    // the starting value, proving that the output was not written.
    const Case cases[] = {
        {0x00C0FFFFU, S_OK, 0x00C0FFFFU},         {0x80000005U, S_OK, GetSysColor(5)},
        {0x8000001EU, S_OK, GetSysColor(30)},     {0x8000001FU, E_INVALIDARG, 0x12345678U},
        {0x02102030U, S_OK, 0x00102030U},         {0x01000003U, E_INVALIDARG, 0x12345678U},
        {0x03000000U, E_INVALIDARG, 0x12345678U},
    };
    for (const Case& c : cases) {
        COLORREF translated = 0x12345678U;
        EXPECT_EQ(OleTranslateColor(c.colour, nullptr, &translated), c.result) << c.colour;
        EXPECT_EQ(translated, c.translated) << c.colour;
    }
    // The output pointer is optional; a call without it still reports whether the colour is valid.
    EXPECT_EQ(OleTranslateColor(0x00FFFFFFU, nullptr, nullptr), S_OK);
}

} // namespace
