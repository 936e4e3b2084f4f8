/*
 * Checks the conversions between code page 1252, code page 850 and UTF-16 on single characters.
 * Each one is taken there and back through the narrow and the wide calls, then the replacement
 * sign and null pointers are tried.
 */
#include "platform/fs/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OemCodePage, AnsiAndOemBytesBothWays) {
    struct Case {
        unsigned char ansi, oem;
    };
    // Ä, ö, ü, ß, é, £, NBSP; plain ASCII stays.
    const Case cases[] = {{0xC4, 0x8E}, {0xF6, 0x94}, {0xFC, 0x81}, {0xDF, 0xE1},
                          {0xE9, 0x82}, {0xA3, 0x9C}, {0xA0, 0xFF}, {'A', 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ansi));
        const char ansi[2] = {static_cast<char>(c.ansi), '\0'};
        char oem[2] = {};
        ASSERT_TRUE(CharToOemA(ansi, oem));
        // Plain char may be signed, where 0x8E would compare as -114; the casts compare the byte
        // values.
        EXPECT_EQ(static_cast<unsigned char>(oem[0]), c.oem);
        char back[2] = {};
        ASSERT_TRUE(OemToCharA(oem, back));
        EXPECT_EQ(static_cast<unsigned char>(back[0]), c.ansi);
        // Widening the byte is enough because code page 1252 agrees with Unicode for the bytes
        // chosen here; 0x80, the euro sign, would need U+20AC.
        const char16_t wide[2] = {static_cast<char16_t>(c.ansi), 0};
        ASSERT_TRUE(CharToOemW(wide, oem));
        EXPECT_EQ(static_cast<unsigned char>(oem[0]), c.oem);
        char16_t wideBack[2] = {};
        ASSERT_TRUE(OemToCharW(oem, wideBack));
        EXPECT_EQ(wideBack[0], static_cast<char16_t>(c.ansi));
    }
}

TEST(OemCodePage, MissingCharactersAndArguments) {
    // The euro sign (0x80 in 1252) has no place in 850; a box corner (0xDA in 850) none in
    // 1252. Converting in place works.
    std::string text = "\x80x";
    ASSERT_TRUE(CharToOemA(text.data(), text.data()));
    EXPECT_EQ(text, "?x");
    char out[2] = {};
    ASSERT_TRUE(OemToCharA("\xDA", out));
    EXPECT_EQ(out[0], '?');
    char16_t wide[2] = {};
    // The same byte converts well to UTF-16, so the "?" above comes from the narrow target and not
    // from an unknown OEM byte.
    ASSERT_TRUE(OemToCharW("\xDA", wide));
    EXPECT_EQ(wide[0], u'\u250C');
    EXPECT_FALSE(CharToOemA(nullptr, out));
    EXPECT_FALSE(OemToCharW("a", nullptr));
}

} // namespace
