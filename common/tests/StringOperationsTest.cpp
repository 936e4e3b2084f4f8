/*
 * Pins down what the string classes do with their text: parsing numbers and truth words,
 * comparing, searching, changing case, trimming, replacing and splitting. Tables of cases are run
 * through several classes, or through a member and its static counterpart, so that these stay in
 * agreement. Fallback values are chosen to differ from real results, which separates a failed
 * parse from a parsed zero. The UTF-8 tests also keep character positions apart from byte
 * positions and check that no operation stops inside a sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/text/AnsiString.h"
#include "common/text/StringSplitter.h"
#include "common/text/Utf8String.h"
#include "common/text/Utf8Tokenizer.h"
#include "common/text/WideString.h"

namespace {

struct ParseCase {
    const char* text;
    bool exponentAllowed;
    bool ok;
    // Not compared when ok is false, so the zeros in those rows mean nothing.
    double value;
};

TEST(StringOperations, ParseDouble) {
    // Comma and point both separate decimals, D works like E, and blanks may stand at the ends,
    // after the sign and around the exponent letter, but not between digits. An exponent needs a
    // digit, so "1E" fails. Its own fraction is dropped: "1E2.7" is 1 * 10^2 = 100. A lone "." is
    // accepted as 0, while a lone "+" is not a number.
    const ParseCase cases[] = {
        {" -1,5 ", true, true, -1.5}, {"1.5E3", true, true, 1500.0},  {"1,5e-2", true, true, 0.015},
        {"2D2", true, true, 200.0},   {"1E2.7", true, true, 100.0},   {"- 3", true, true, -3.0},
        {"+4", true, true, 4.0},      {"1.5.2", true, false, 0},      {"1E", true, false, 0},
        {"E5", true, false, 0},       {"12 34", true, false, 0},      {"0x10", true, false, 0},
        {"1E5", false, false, 0},     {"+", true, false, 0},          {"", true, false, 0},
        {"1e+2", true, true, 100.0},  {"1,5 e 2", true, true, 150.0}, {".", true, true, 0.0},
        {"1 x", true, false, 0},      {"1\t2", true, false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99.0;
        EXPECT_EQ(AnsiString(c.text).ParseDouble(value, c.exponentAllowed), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        // DoubleOf is called without the exponent switch and accepts exponents, so the row that
        // forbids them is left out here.
        if (c.exponentAllowed) {
            EXPECT_DOUBLE_EQ(AnsiString::DoubleOf(c.text, -99.0), c.ok ? c.value : -99.0);
        }
    }
    // Digits beyond the range of a double read as that double would: a number too large is
    // infinite (never 0), one too small is 0.
    const std::string huge = "1" + std::string(400, '0');
    double value = 0.0;
    EXPECT_TRUE(AnsiString(huge.c_str()).ParseDouble(value, true));
    EXPECT_EQ(value, HUGE_VAL);
    EXPECT_EQ(AnsiString::DoubleOf(("-" + huge + ",5").c_str(), 0.0), -HUGE_VAL);
    // The fallback is -1, so a result of 0 must come from the parse itself.
    EXPECT_EQ(AnsiString::DoubleOf(("0." + std::string(400, '0') + "1").c_str(), -1.0), 0.0);
    EXPECT_DOUBLE_EQ(AnsiString::DoubleOf(nullptr, -1.0), -1.0);
    EXPECT_DOUBLE_EQ(Utf8String("2,5").ToDouble(-1.0), 2.5);
    EXPECT_DOUBLE_EQ(Utf8String("x").ToDouble(-1.0), -1.0);
}

TEST(StringOperations, ToInt) {
    // Hexadecimal takes up to eight digits as a 32-bit pattern, so eight F give -1, and a ninth
    // digit gives the default of -7. Decimal text is parsed as a number and cut towards zero. Too
    // large a number does not give the default: 4294967297 is 2^32 + 1 and leaves 1.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"0x1F", 31},  {" 0X1f ", 31}, {"0XFFFFFFFF", -1}, {"0X123456789", -7},
        {"0X", -7},    {"0XG1", -7},   {"42.9", 42},       {"-42.9", -42},
        {"1E3", 1000}, {"abc", -7},    {"4294967297", 1},  {"1E30", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AnsiString(c.text).ToInt(-7), c.expected);
        EXPECT_EQ(Utf8String(c.text).ToInt(-7), c.expected);
        EXPECT_EQ(AnsiString::IntOf(c.text, -7), c.expected);
    }
    EXPECT_EQ(AnsiString::IntOf(nullptr, -7), -7);
    EXPECT_EQ(WideString(u"0x10").ToInt(-7), 16);
}

TEST(StringOperations, ToBool) {
    const struct {
        const char* text;
        int expected; // 1 true, 0 false, -1 the default
    } cases[] = {
        {"TRUE", 1}, {"Wahr", 1},   {"An", 1}, {"on", 1},     {"1", 1},    {"Aus", 0}, {"false", 0},
        {"OFF", 0},  {"falsch", 0}, {"0", 0},  {" true", -1}, {"yes", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Running both defaults tells "not recognised" from a fixed answer: for "yes" the result
        // has to change with the default.
        for (bool defaultValue : {false, true}) {
            // Letter case is ignored, but blanks are not trimmed, so " true" falls back to the
            // default.
            bool expected = c.expected < 0 ? defaultValue : c.expected == 1;
            EXPECT_EQ(AnsiString(c.text).ToBool(defaultValue), expected);
            EXPECT_EQ(Utf8String(c.text).ToBool(defaultValue), expected);
            EXPECT_EQ(AnsiString::BoolOf(c.text, defaultValue), expected);
        }
    }
    EXPECT_TRUE(AnsiString::BoolOf(nullptr, true));
}

TEST(StringOperations, CompareOrdersEmptyFirstAndBytesUnsigned) {
    EXPECT_EQ(AnsiString().Compare(""), 0);
    // A null C string compares like an empty one.
    EXPECT_EQ(AnsiString().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(AnsiString().Compare("a"), -1);
    EXPECT_EQ(AnsiString("a").Compare(AnsiString()), 1);
    // Byte order puts "a" (0x61) after "B" (0x42); ignoring case in the next check turns that
    // round.
    EXPECT_EQ(AnsiString("a").Compare("B"), 1);
    EXPECT_LT(AnsiString("a").CompareNoCase("B"), 0);
    EXPECT_EQ(AnsiString("abc").CompareNoCase("ABC"), 0);
    EXPECT_EQ(AnsiString("\xE9").Compare("z"), 1); // unsigned bytes
    EXPECT_EQ(Utf8String("\xE9").Compare("z"), 1);
    // As a signed 16-bit value 0xFF21 would be negative and sort before "a".
    EXPECT_EQ(WideString(u"\uFF21").Compare(u"a"), 1); // unsigned units
    EXPECT_EQ(WideString(u"ab").Compare(u"abc"), -1);
    EXPECT_TRUE(Utf8String("a") < Utf8String("b"));
    EXPECT_TRUE(AnsiString("x") == AnsiString("x"));
    EXPECT_TRUE(WideString(u"x") != WideString(u"y"));
}

TEST(StringOperations, ComparePrefix) {
    // Starts at a value that none of the checks expect, so the first one shows that it is written.
    int order = 7;
    // The return value compares the common length only, and 0 means that one text begins with the
    // other. The order then tells the lengths apart: 5 characters against 8 gives -1.
    EXPECT_EQ(Utf8String("Haupt").ComparePrefix(Utf8String("Hauptstr"), &order), 0);
    EXPECT_EQ(order, -1);
    EXPECT_EQ(Utf8String("Hb").ComparePrefix(Utf8String("Ha"), &order), 1);
    EXPECT_EQ(order, 0);
    // An empty text against a non-empty one is already unequal in the return value; it is not
    // treated as a matching prefix.
    EXPECT_EQ(Utf8String().ComparePrefix(Utf8String("a"), &order), -1);
    EXPECT_EQ(order, -1);
    // The order may be left out by passing null.
    EXPECT_EQ(Utf8String().ComparePrefix(Utf8String(), nullptr), 0);
}

TEST(StringOperations, SearchInCodeUnits) {
    int32_t position = 0;
    AnsiString a("abcabc");
    // The start is included in the search, and the result counts from the beginning of the text:
    // from 3 the "c" at 2 is passed over and the one at 5 is found.
    EXPECT_TRUE(a.Find('c', 3, position));
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(a.Find("ca", 0, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(a.Find("", 4, position)); // an empty C string is found at start
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(a.Find(AnsiString(), 0, position)); // an empty string pattern is not
    // A miss overwrites the position with -1, so an earlier hit does not survive it.
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(a.Find('a', 7, position));
    EXPECT_FALSE(a.Find(static_cast<const char*>(nullptr), 0, position));
    EXPECT_FALSE(AnsiString().Find('a', 0, position));

    WideString path(u"a/b/c");
    // -1 starts at the last character. Any other start is the index from which the search runs
    // backwards, so from 2 the slash at 3 is not seen.
    EXPECT_TRUE(path.ReverseFind(u'/', -1, position));
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(path.ReverseFind(u'/', 2, position));
    EXPECT_EQ(position, 1);
    // The length itself is already outside the text, and the terminator cannot be searched for
    // either.
    EXPECT_FALSE(path.ReverseFind(u'/', 5, position));
    EXPECT_FALSE(path.ReverseFind(u'\0', -1, position));
}

TEST(StringOperations, Utf8SearchCountsCharactersOrBytes) {
    // Three characters in four bytes, so the "c" is character 2 but byte 3. The second argument of
    // Find chooses which of the two is reported.
    Utf8String s = Utf8String::FromUtf8("\xC3\xA4"
                                        "bc");
    int32_t position = 0;
    EXPECT_TRUE(s.Find("c", false, 0, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(s.Find("c", true, 0, position));
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(s.Find(Utf8String("c"), false, 2, position));
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(s.Find("b", false, 2, position));
    EXPECT_EQ(position, -1);
    EXPECT_FALSE(s.Find("\xA4", false, 0, position)); // a hit inside a character
    EXPECT_TRUE(s.Find("\xA4", true, 0, position));
    EXPECT_EQ(position, 1);
    // Unlike AnsiString, an empty C string is not found here.
    EXPECT_FALSE(s.Find("", false, 0, position));
    EXPECT_FALSE(s.Find("c", false, 3, position));

    EXPECT_TRUE(s.FindOneOf(Utf8String("cb"), 0, position));
    EXPECT_EQ(position, 1);
    // The set is a Latin-1 literal that the constructor encodes, so it holds the one character the
    // text begins with and the search stops at 1.
    EXPECT_TRUE(s.FindNotOneOf(Utf8String("\xE4"), 0, position));
    EXPECT_EQ(position, 1);
    // A search that runs to the end without a hit leaves the length, 3, in the position. A start
    // already at the end gives -1 instead, so the return value is what tells a hit.
    EXPECT_FALSE(s.FindOneOf(Utf8String("x"), 1, position));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(s.FindOneOf(Utf8String("b"), 3, position));
    EXPECT_EQ(position, -1);
}

TEST(StringOperations, CharacterAccess) {
    Utf8String s = Utf8String::FromUtf8("\xC3\xA4"
                                        "b\xF0\x9F\x98\x80"
                                        "c");
    // The last entry is the index just past the text, which reads as 0 and not as an error.
    const uint32_t expected[] = {0xE4, 'b', 0x1F600, 'c', 0};
    // Forward, then backward (past the cached index), then forward again.
    for (int32_t i : {0, 1, 2, 3, 4, 2, 0, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.CharAt(i), expected[i]);
    }
    EXPECT_EQ(s.CharAt(-1), 0u);
    EXPECT_EQ(Utf8String::FromUtf8("a\xE2\x82").CharAt(1), 0u); // cut short
    EXPECT_EQ(Utf8String::FromUtf8("a\xA9").CharAt(1), 0u);     // stray continuation byte

    Utf8String t("abc");
    EXPECT_EQ(t.CharAt(2), uint32_t{'c'});
    // The new character takes two bytes where "b" took one, so "c" moves from byte 2 to byte 3. A
    // byte position cached before the change would now point into the middle of the new character.
    EXPECT_TRUE(t.SetCharAt(1, 0xFC));
    EXPECT_STREQ(t.CStr(), "a\xC3\xBC"
                           "c");
    EXPECT_EQ(t.CharAt(2), uint32_t{'c'}); // the cache does not survive the change
    EXPECT_FALSE(t.SetCharAt(3, 'x'));
    // A surrogate is not a character, so the call is refused and the text stays as it was.
    EXPECT_FALSE(t.SetCharAt(0, 0xD800));
    EXPECT_STREQ(t.CStr(), "a\xC3\xBC"
                           "c");
}

TEST(StringOperations, ReversedKeepsSequences) {
    EXPECT_STREQ(Utf8String::FromUtf8("\xC3\xA4"
                                      "bc")
                     .Reversed()
                     .CStr(),
                 "cb\xC3\xA4");
    // An incomplete sequence moves as one piece, its bytes in their old order.
    EXPECT_STREQ(Utf8String::FromUtf8("a\xE2\x82").Reversed().CStr(), "\xE2\x82"
                                                                      "a");
    EXPECT_TRUE(Utf8String().Reversed().IsEmpty());
}

TEST(StringOperations, CaseChanges) {
    Utf8String u = Utf8String::FromUtf8("\xC3\x84"
                                        "Bc");
    u.MakeLower(); // ASCII only: the sequence of Ä stays intact
    EXPECT_STREQ(u.CStr(), "\xC3\x84"
                           "bc");
    u.MakeLowerUnicode();
    EXPECT_STREQ(u.CStr(), "\xC3\xA4"
                           "bc");
    Utf8String invalid = Utf8String::FromUtf8("A\xFF");
    // Text that is not valid UTF-8 is left alone as a whole: even the plain "A" stays a capital.
    invalid.MakeLowerUnicode();
    EXPECT_STREQ(invalid.CStr(), "A\xFF");

    WideString w(u"\u00C4Bc");
    w.MakeUpper();
    EXPECT_EQ(std::u16string(w.CStr()), u"\u00C4BC");
}

TEST(StringOperations, Trimming) {
    AnsiString a(" \t x y\r\n");
    a.Trim();
    EXPECT_STREQ(a.CStr(), "x y");
    const char* record = a.CStr();
    a.Trim();
    EXPECT_EQ(a.CStr(), record); // nothing to trim keeps the record
    AnsiString blanks(" \n ");
    blanks.TrimLeft();
    EXPECT_TRUE(blanks.IsEmpty());
    WideString w(u"  ab  ");
    w.TrimRight();
    EXPECT_EQ(std::u16string(w.CStr()), u"  ab");
}

TEST(StringOperations, ReplaceAllDoesNotRescan) {
    // The search goes on behind each replacement: in "aaa" the first two letters become "b" and
    // the last one stays, giving "ba". Searching the inserted text again would never finish for
    // "a" replaced by "aa". An empty pattern changes nothing.
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"}, {"aaa", "a", "aa", "aaaaaa"}, {"abc", "", "x", "abc"},
        {"abc", "d", "x", "abc"}, {"a.b.c", ".", "", "abc"},    {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(Utf8String(c.text).ReplaceAll(c.pattern, c.replacement).CStr(), c.expected);
        WideString w =
            WideString(c.text).ReplaceAll(WideString(c.pattern), WideString(c.replacement));
        EXPECT_EQ(AnsiString(w), AnsiString(c.expected));
    }
    AnsiString a("a/b");
    a.Replace('/', '\\');
    EXPECT_STREQ(a.CStr(), "a\\b");
}

TEST(StringOperations, TokenFields) {
    // Fields count from 0, and neighbouring separators enclose an empty one. An index past the
    // last field is empty too, so the result alone does not tell a missing field from an empty
    // one.
    const struct {
        const char* text;
        int32_t index;
        const char* expected;
    } cases[] = {
        {"a;b;;c", 0, "a"}, {"a;b;;c", 1, "b"}, {"a;b;;c", 2, ""}, {"a;b;;c", 3, "c"},
        {"a;b;;c", 4, ""},  {"a", 1, ""},       {"a", 0, "a"},     {";a", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.index);
        EXPECT_STREQ(AnsiString(c.text).Token(c.index, AnsiString(";")).CStr(), c.expected);
        EXPECT_STREQ(Utf8String(c.text).Token(c.index, Utf8String(";")).CStr(), c.expected);
        EXPECT_EQ(AnsiString(WideString(c.text).Token(c.index, WideString(u";"))),
                  AnsiString(c.expected));
    }
    // After a hit the search goes on one whole character later, never inside a sequence.
    const Utf8String twoSigns("\xA7\xA7y");
    EXPECT_TRUE(twoSigns.Token(1, Utf8String("\xA7")).IsEmpty());
    EXPECT_STREQ(twoSigns.Token(2, Utf8String("\xA7")).CStr(), "y");
}

TEST(StringOperations, Splitting) {
    StringSplitter splitter;
    // Empty parts count, including the one after the last separator, which makes four.
    ASSERT_EQ(splitter.Split("a,,b,", ','), 4);
    const char* parts[] = {"a", "", "b", ""};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(splitter.GetPart(i).CStr(), parts[i]);
    }
    EXPECT_EQ(splitter.Split("", ','), 0);
    EXPECT_EQ(splitter.GetCount(), 4); // an empty text keeps the parts
    EXPECT_EQ(StringSplitter::CountParts("a,b", ','), 2);

    // Given null, the tokenizer splits at the semicolon, as the next line shows.
    Utf8Tokenizer tokenizer(nullptr);
    ASSERT_EQ(tokenizer.Split(Utf8String("x;\xE9;")), 3);
    EXPECT_STREQ(tokenizer.GetToken(1).CStr(), "\xC3\xA9");
    EXPECT_TRUE(tokenizer.GetToken(2).IsEmpty());
    Utf8Tokenizer arrows("->");
    // The separator is matched as a whole. Taken as two single separators it would yield five
    // tokens and not three.
    EXPECT_EQ(arrows.CountTokens(Utf8String("a->b->c")), 3);
    EXPECT_EQ(arrows.Split(Utf8String()), 0);
}

} // namespace
