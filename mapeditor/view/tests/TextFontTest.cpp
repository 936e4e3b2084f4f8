/*
 * Checks how a comma-separated font description is read into a record, field by field from the
 * height to the face name, and how long face names are shortened before they reach a LOGFONTW.
 */
#include "mapeditor/view/TextFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using meview::ParseTextFont;
using meview::TextFontRecord;

TEST(TextFont, Descriptions) {
    // These values differ from the defaults, so the tests show that the fallback counts only for
    // an empty text; a short description gets Arial instead.
    TextFontRecord fallback;
    fallback.height = 20;
    fallback.face = "Courier";

    const auto tahoma = ParseTextFont(u"-13,0,0,0,700,0,0,0,0,0,0,0,0,Tahoma", fallback);
    EXPECT_EQ(tahoma.height, -13);
    EXPECT_EQ(tahoma.weight, 700);
    EXPECT_EQ(tahoma.face, "Tahoma");

    const auto arial = ParseTextFont(u"-13,0,0,0,700", fallback);
    EXPECT_EQ(arial.height, -13);
    EXPECT_EQ(arial.weight, 700);
    EXPECT_EQ(arial.face, "Arial");

    const auto plain = ParseTextFont(u"12", fallback);
    TextFontRecord expected;
    expected.height = 12;
    expected.face = "Arial";
    EXPECT_TRUE(plain.SameAs(expected));

    // Reading stops at an empty field; a field that is no number reads 0.
    const auto stopped = ParseTextFont(u"10,x,3,,5,0,0,0,0,0,0,0,0,Tahoma", fallback);
    EXPECT_EQ(stopped.height, 10);
    EXPECT_EQ(stopped.width, 0);
    EXPECT_EQ(stopped.escapement, 3);
    EXPECT_EQ(stopped.weight, 0);
    EXPECT_EQ(stopped.face, "Arial");

    EXPECT_TRUE(ParseTextFont(u"", fallback).SameAs(fallback));
}

TEST(TextFont, LongFaceNamesAreCutToTheRecord) {
    const std::u16string longName(40, u'W');
    const auto font = ParseTextFont(u"1,0,0,0,0,0,0,0,0,0,0,0,0," + longName, {});
    EXPECT_EQ(font.face, std::string(31, 'W'));
    // A character is never split: the cut falls before a two-byte character.
    const std::u16string accented = std::u16string(30, u'a') + u"\u00e9z";
    // The accented letter would fill bytes 31 and 32, one over the limit of 31.
    EXPECT_EQ(meview::NarrowFaceName(accented), std::string(30, 'a'));
    const auto logFont = font.ToLogFont();
    EXPECT_EQ(logFont.lfHeight, 1);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), std::u16string(31, u'W'));
}

} // namespace
