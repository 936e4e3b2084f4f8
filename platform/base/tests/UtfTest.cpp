/*
 * Checks the UTF-16 and UTF-8 conversions in both directions, the two strict readers, code point
 * iteration and cutting at a limit. Two tables of Pair rows drive the conversions: one whose rows
 * must survive both ways, and one of malformed input that is only read.
 */
#include "platform/base/Utf.h"

#include <gtest/gtest.h>

namespace {

using platform::base::IsValidUtf8;
using platform::base::NextCodePoint;
using platform::base::TryUtf8ToUtf16;
using platform::base::Utf16CutLength;
using platform::base::Utf16ToUtf8;
using platform::base::Utf8ToUtf16;

struct Pair {
    std::u16string utf16;
    std::string utf8;
    const char* what;
};

// Text that converts both ways, unchanged.
TEST(Utf, ConvertsBothWaysUnchanged) {
    const Pair cases[] = {
        {u"", "", "empty"},
        {u"Weg", "Weg", "ASCII"},
        {u"Stra\u00DFe",
         "Stra\xC3\x9F"
         "e",
         "two bytes"},
        {u"\u20AC", "\xE2\x82\xAC", "three bytes"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "a surrogate pair is four bytes"},
        {std::u16string(1, u'\xD800'), "\xED\xA0\x80", "lone high surrogate keeps its three bytes"},
        {std::u16string(1, u'\xDFFF'), "\xED\xBF\xBF", "lone low surrogate keeps its three bytes"},
        {std::u16string{u'a', u'\xDC00', u'\xD800'}, "a\xED\xB0\x80\xED\xA0\x80",
         "low before high is two lone units"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        std::u16string strict;
        EXPECT_TRUE(TryUtf8ToUtf16(c.utf8, strict));
        EXPECT_EQ(strict, c.utf16);
    }
}

// Malformed UTF-8: one U+FFFD per bad byte, and refused by the strict reader.
TEST(Utf, MalformedBytesBecomeReplacementCharacters) {
    // After a refused lead byte, reading resumes at the very next byte. So F4 90 80 80 gives four
    // replacements: one for F4 and one for each continuation byte left without a lead.
    const Pair cases[] = {
        {u"\uFFFD", "\x80", "stray continuation byte"},
        {u"\uFFFDa",
         "\xC3"
         "a",
         "lead byte without its continuation"},
        {u"\uFFFD", "\xC3", "truncated at the end"},
        {u"\uFFFD\uFFFD", "\xC0\xAF", "overlong form"},
        {u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80", "above U+10FFFF"},
        {u"\uFFFD", "\xFF", "byte that never starts a sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        std::u16string strict;
        EXPECT_FALSE(TryUtf8ToUtf16(c.utf8, strict));
        EXPECT_FALSE(IsValidUtf8(c.utf8));
    }
}

TEST(Utf, ValidUtf8ExcludesEncodedSurrogates) {
    EXPECT_TRUE(IsValidUtf8("Stra\xC3\x9F"
                            "e \xF0\x9F\x98\x80"));
    // TryUtf8ToUtf16 accepts these same bytes as a lone surrogate, so the two strict checks are
    // not interchangeable.
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
}

TEST(Utf, CodePointsJoinPairsOnly) {
    const std::u16string text{u'a', u'\xD83D', u'\xDE00', u'\xD800', u'b', u'\xDC00'};
    std::u32string points;
    // The loop has no step of its own, because NextCodePoint advances i by one unit or by two for
    // a pair. Six units give five points here: D83D DE00 joins to 1F600, while D800 before b and
    // the final DC00 stay single.
    for (size_t i = 0; i < text.size();) {
        points.push_back(NextCodePoint(text, i));
    }
    EXPECT_EQ(points, (std::u32string{U'a', U'\U0001F600', 0xD800, U'b', 0xDC00}));
}

TEST(Utf, CutNeverKeepsHalfAPair) {
    const std::u16string face{u'\xD83D', u'\xDE00'};
    struct Case {
        std::u16string text;
        size_t limit;
        size_t kept;
    };
    // In the first row the limit 3 would part D83D at index 2 from DE00 at index 3, so 2 units are
    // kept. With the pair alone and a limit of 1, nothing is left.
    const Case cases[] = {
        {u"ab" + face, 3, 2},        // the limit falls inside the pair: the pair goes
        {u"ab" + face, 4, 4},        // fits
        {u"ab" + face + u"c", 4, 4}, // the limit falls after the pair
        {face, 1, 0},
        {u"abc", 0, 0},
        {u"abc", 2, 2},
        {std::u16string{u'a', u'\xDC00', u'b'}, 2, 2}, // a lone low half is a unit of its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16CutLength(c.text, c.limit), c.kept) << c.limit;
    }
}

} // namespace
