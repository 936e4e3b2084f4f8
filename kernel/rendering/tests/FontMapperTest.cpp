/*
 * Checks that CFontMapper returns the index of an equal font instead of storing it twice, sorts
 * fonts into groups by style, and makes its GDI fonts anew when the scale changes. Each test
 * starts from a new mapper, so the expected indices count up from 0 within a group. Records are
 * reached through GetFont, which returns whether style and index were met exactly and sets the
 * record pointer even when it returns false.
 */
#include "kernel/rendering/engines/FontMapper.h"

#include <gtest/gtest.h>

namespace {

FontFields Arial(const char* face = "Arial", int8_t size = -12, int32_t weight = 700) {
    FontFields f;
    f.faceName = face;
    f.size = size;
    f.weight = weight;
    return f;
}

TEST(FontMapper, ReusesAFontWhateverTheLetterCase) {
    CFontMapper mapper;
    const int32_t first = mapper.AddFont(Arial(), true, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(mapper.AddFont(Arial(), true, 0), first);
    EXPECT_EQ(mapper.AddFont(Arial("ARIAL"), true, 0), first);
    EXPECT_EQ(mapper.AddFont(Arial("arial"), false, 0), 1); // no reuse: a new entry
    FontFields italic = Arial();
    italic.italic = 1;
    EXPECT_EQ(mapper.AddFont(italic, true, 0), 2);
    FontFields attribute = Arial();
    attribute.attribute = 8; // not compared
    EXPECT_EQ(mapper.AddFont(attribute, true, 0), first);
    // A font without a face name is stored with an empty one and found again as such.
    const int32_t unnamed = mapper.AddFont(Arial(nullptr), false, 0);
    EXPECT_STREQ(mapper.Group(0).At(unnamed).faceName.data(), "");
    EXPECT_EQ(mapper.AddFont(Arial(nullptr), true, 0), unnamed);
}

TEST(FontMapper, The33rdFontGrowsTheGroupAndKeepsTheFirst32) {
    CFontMapper mapper;
    for (int8_t i = 0; i < 32; ++i) {
        // The sizes run from -8 to -39 without repeating; a repeated one would be reused and the
        // group would not fill up to 32.
        ASSERT_EQ(mapper.AddFont(Arial("Arial", static_cast<int8_t>(-8 - i)), true, 0), i);
    }
    EXPECT_EQ(mapper.Group(0).Capacity(), 32);
    EXPECT_EQ(mapper.AddFont(Arial("Arial", 20), true, 0), 32);
    EXPECT_EQ(mapper.Group(0).Capacity(), 64);
    for (int32_t i = 0; i < 32; ++i) {
        FontRecord* record = nullptr;
        ASSERT_TRUE(mapper.GetFont(i, 0, &record));
        EXPECT_EQ(record->size, -8 - i);
        EXPECT_NE(record->font, nullptr);
    }
}

TEST(FontMapper, GetFontFallsBackAndSaysSo) {
    CFontMapper mapper;
    // The mapping comes before the fonts, because AddFont picks the group from the style: Verdana
    // would otherwise not go to group 1.
    mapper.MapStyle(1, 7);
    mapper.AddFont(Arial("Arial", -10), true, 0);   // group 0, font 0
    mapper.AddFont(Arial("Arial", -11), true, 0);   // group 0, font 1
    mapper.AddFont(Arial("Verdana", -14), true, 7); // group 1, font 0
    FontRecord* record = nullptr;
    EXPECT_TRUE(mapper.GetFont(0, 7, &record));
    EXPECT_STREQ(record->faceName.data(), "Verdana");
    // Index 1 is kept when only the style is out of range, hence size -11; the bad index below
    // gives font 0 and size -10.
    EXPECT_FALSE(mapper.GetFont(1, 1000, &record)); // style outside: style 0's group, false
    EXPECT_EQ(record->size, -11);
    EXPECT_FALSE(mapper.GetFont(5, 7, &record)); // index outside: font 0 of group 0
    EXPECT_EQ(record->size, -10);
    EXPECT_EQ(mapper.GetGroup(7), 1);
    EXPECT_EQ(mapper.GetGroup(5000), 0);
    EXPECT_EQ(mapper.FindStyle(1), 7);
}

TEST(FontMapper, ScaleAndPrintCorrectionRecreateTheFonts) {
    struct Case {
        double scale;
        uint8_t print;
        double correction;
        LONG height;
    };
    // -13 * 2 = -26; with printing and 0.7: truncate(0.7 * -26) = -18.
    const Case cases[] = {{2, 0, 0.7, -26}, {2, 1, 0.7, -18}, {1, 1, 0.7, -13}, {1.5, 1, 1, -19}};
    // In the last two cases, the correction is not applied at scale 1, where 0.7 * -13 would give
    // -9, and -13 * 1.5 = -19.5 is cut toward zero to -19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CFontMapper mapper;
        mapper.AddFont(Arial("Arial", -13), true, 0);
        mapper.SetPrintFlag(c.print);
        mapper.SetPrintCorrection(c.correction);
        FontRecord* record = nullptr;
        mapper.GetFont(0, 0, &record);
        // Read after the print settings, so it is the handle that SetScale itself has to replace.
        const HFONT before = record->font;
        mapper.SetScale(c.scale);
        mapper.GetFont(0, 0, &record);
        EXPECT_EQ(record->logFont->lfHeight, c.height);
        ASSERT_NE(record->font, nullptr);
        EXPECT_EQ(GetObjectType(before), 0u); // the old font was deleted
        LOGFONTW described{};
        ASSERT_NE(GetObjectW(record->font, sizeof(described), &described), 0);
        EXPECT_EQ(described.lfHeight, c.height);
    }
}

TEST(FontMapper, HeightsBeyondTheFontRangeAreHeldAtItsEnd) {
    // A configured print correction or an output scale far out of range gives the largest
    // height a font can take, not an undefined conversion.
    CFontMapper mapper;
    mapper.AddFont(Arial("Arial", -13), true, 0);
    mapper.SetPrintFlag(1);
    mapper.SetPrintCorrection(1e12);
    mapper.SetScale(2);
    FontRecord* record = nullptr;
    ASSERT_TRUE(mapper.GetFont(0, 0, &record));
    // The height is negative, so the end of the range is the minimum: -26 * 1e12 is far below what
    // 32 bits hold.
    EXPECT_EQ(record->logFont->lfHeight, INT32_MIN);
    mapper.SetPrintFlag(0);
    mapper.SetScale(1e300);
    // The record is not fetched again: SetScale changes it in place, so the pointer from GetFont
    // still shows current values.
    EXPECT_EQ(record->logFont->lfHeight, INT32_MIN);
}

TEST(FontMapper, MapStyleGrowsTheGroupListInStepsOfTwo) {
    CFontMapper mapper;
    mapper.AddFont(Arial(), true, 0);
    EXPECT_EQ(mapper.GroupCount(), 2);
    mapper.MapStyle(10, 5);
    // Group 10 needs at least 11 groups, and steps of two from 2 reach 12.
    EXPECT_EQ(mapper.GroupCount(), 12);
    EXPECT_EQ(mapper.GetGroup(5), 10);
    // The font added above went when the list grew, so a mapping that enlarges the list has to
    // precede AddFont.
    EXPECT_EQ(mapper.Group(0).Count(), 0); // every group starts empty
    mapper.MapStyle(3, 2000);              // a style outside the map is style 0
    EXPECT_EQ(mapper.GetGroup(0), 3);
    mapper.ResetFonts();
    EXPECT_EQ(mapper.GetGroup(5), 0);
}

TEST(FontMapper, NoGdiFontsHaveNoHandle) {
    CFontMapper mapper;
    FontFields fields = Arial();
    fields.noGdi = 1;
    fields.antiAliased = 1;
    mapper.AddFont(fields, true, 0);
    FontRecord* record = nullptr;
    ASSERT_TRUE(mapper.GetFont(0, 0, &record));
    EXPECT_EQ(record->font, nullptr);
    // Only the handle is left out; the log font is still filled in.
    EXPECT_EQ(record->logFont->lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(record->logFont->lfFaceName[0], u'A');
}

} // namespace
