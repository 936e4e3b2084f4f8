#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text/TextConversion.h"

namespace {

// A heap copy of exactly the text and its terminator, so a read past the end shows under
// AddressSanitizer (string literals sit in read-only data where it would go unnoticed).
std::vector<char> Exact(const std::string& bytes) {
    std::vector<char> v(bytes.begin(), bytes.end());
    v.push_back(0);
    v.shrink_to_fit();
    return v;
}

std::string Str(const std::unique_ptr<char[]>& p) {
    return p ? std::string(p.get()) : "<null>";
}

TEST(TextConversion, Utf8ToLatin1NarrowsEachCharacter) {
    struct Case {
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"A\xC3\xBC", "A\xFC"},     // Latin-1 letter
        {"\xE2\x82\xAC", "\x80"},   // euro sign: code page 1252 byte
        {"\xD0\x96", "?"},          // Cyrillic Zhe has no best fit
        {"\xF0\x9F\x98\x80", "?"},  // above U+FFFF
        {"\xC4\x80", "A"},          // A with macron
        {"\xA9", ""},               // a lone continuation byte counts nothing
        {"x\xA9y", "x?"},           // and uses an output byte
        {"\xE2\x28\xA1z", "?z"},    // invalid: the announced length is skipped
        {"ab\xC3", "ab?"},          // a lead byte cut short by the end
        {"\xE2\x41\x41\xC3", "??"}, // ... after a skip: nothing read past the end
        {"\xE2\x41\x41\xFC", "??"}, // a long skip stops at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const auto text = Exact(c.utf8);
        EXPECT_EQ(Str(Utf8ToLatin1Alloc(text.data())), c.latin1);
    }
    EXPECT_EQ(Utf8ToLatin1Alloc(nullptr), nullptr);
}

TEST(TextConversion, Latin1WidensAndNarrows) {
    EXPECT_EQ(Str(Latin1ToUtf8Alloc("A\xFC")), "A\xC3\xBC");
    EXPECT_EQ(Str(Latin1ToUtf8Alloc("")), "");
    EXPECT_EQ(std::u16string(Latin1ToUtf16Alloc("a\xE9\x80").get()), u"a\u00E9\u0080");
    // A surrogate pair narrows unit by unit.
    EXPECT_EQ(Str(Utf16ToLatin1Alloc(u"\u20AC\U0001F600\u0416x")), "\x80??"
                                                                   "?x");
    EXPECT_EQ(Latin1ToUtf8Alloc(nullptr), nullptr);
    EXPECT_EQ(Latin1ToUtf16Alloc(nullptr), nullptr);
    EXPECT_EQ(Utf16ToLatin1Alloc(nullptr), nullptr);
}

TEST(TextConversion, Utf16ToUtf8) {
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"\U0001F600")), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"a\xD83D")), "<null>");
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"\xD83D"
                                   u"a")),
              "\xED\xA0\xBD"
              "a"); // lenient
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"\xDE00")), "\xED\xB8\x80");
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"\U0001F600"
                                   u"a",
                                   0)),
              "\xF0\x9F\x98\x80"
              "a");
    EXPECT_EQ(Str(Utf16ToUtf8Alloc(u"\u00E9\u20ACxyz", 2)), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8Alloc(nullptr), nullptr);
}

TEST(TextConversion, Utf8ToUtf16AndUtf32RejectInvalidText) {
    auto wide = Utf8ToUtf16Alloc("\xF0\x9F\x98\x80");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"\xD83D\xDE00");
    auto points = Utf8ToUtf32Alloc("a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(std::u32string(points.get()), U"a\u00E9\U0001F600");
    for (const char* bad : {"\xC0\x80", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xA9",
                            "\xF8\x88\x80\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Utf8ToUtf16Alloc(bad), nullptr);
        EXPECT_EQ(Utf8ToUtf32Alloc(bad), nullptr);
    }
    EXPECT_EQ(Str(Utf32ToUtf8Alloc(U"a\u00E9\U0001F600")), "a\xC3\xA9\xF0\x9F\x98\x80");
    const char32_t tooLarge[] = {0x110000, 0};
    EXPECT_EQ(Utf32ToUtf8Alloc(tooLarge), nullptr);
}

TEST(TextConversion, StepsStopAtTheCharacterThatDoesNotFit) {
    // UTF-8 to UTF-16: a pair needs two free units.
    const char utf8[] = "a\xF0\x9F\x98\x80";
    const char* s = utf8;
    char16_t out[2];
    char16_t* t = out;
    EXPECT_EQ(ConvertUtf8ToUtf16(&s, utf8 + 5, &t, out + 2, strictConversion), targetExhausted);
    EXPECT_EQ(s, utf8 + 1);
    EXPECT_EQ(t, out + 1);

    // UTF-16 to UTF-8: the source cursor stays on the character.
    const char16_t wide[] = u"a\u20AC";
    const char16_t* ws = wide;
    char bytes[3];
    char* bt = bytes;
    EXPECT_EQ(ConvertUtf16ToUtf8(&ws, wide + 2, &bt, bytes + 3, strictConversion), targetExhausted);
    EXPECT_EQ(ws, wide + 1);
    EXPECT_EQ(bt, bytes + 1);

    // A high surrogate as the last unit: source exhausted, in either mode.
    const char16_t high[] = u"a\xD83D";
    ws = high;
    char big[16];
    bt = big;
    EXPECT_EQ(ConvertUtf16ToUtf8(&ws, high + 2, &bt, big + 16, lenientConversion), sourceExhausted);
    EXPECT_EQ(ws, high + 1);

    // Lone surrogates stop strict conversion only.
    const char16_t lone[] = u"\xDC00";
    ws = lone;
    bt = big;
    EXPECT_EQ(ConvertUtf16ToUtf8(&ws, lone + 1, &bt, big + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(ws, lone);

    // UTF-32 above U+10FFFF goes on with U+FFFD and reports it.
    const char32_t points[] = {0x110000, 'a'};
    const char32_t* ps = points;
    bt = big;
    EXPECT_EQ(ConvertUtf32ToUtf8(&ps, points + 2, &bt, big + 16, lenientConversion), sourceIllegal);
    EXPECT_EQ(std::string(big, bt), "\xEF\xBF\xBD"
                                    "a");
    const char32_t surrogate[] = {0xD800};
    ps = surrogate;
    bt = big;
    EXPECT_EQ(ConvertUtf32ToUtf8(&ps, surrogate + 1, &bt, big + 16, strictConversion),
              sourceIllegal);

    // UTF-8 to UTF-32: a cut sequence is source exhausted, an invalid one illegal.
    char32_t cps[4];
    char32_t* ct = cps;
    const char cut[] = "\xE2\x82";
    s = cut;
    EXPECT_EQ(ConvertUtf8ToUtf32(&s, cut + 2, &ct, cps + 4, strictConversion), sourceExhausted);
    const char overlong[] = "\xC1\xBF";
    s = overlong;
    EXPECT_EQ(ConvertUtf8ToUtf32(&s, overlong + 2, &ct, cps + 4, lenientConversion), sourceIllegal);
}

TEST(TextConversion, IsLegalUtf8FollowsTheWellFormedSequences) {
    struct Case {
        const char* bytes;
        int length;
        bool legal;
    } cases[] = {
        {"a", 1, true},
        {"\x80", 1, false},
        {"\xC2\x80", 2, true},
        {"\xC1\xBF", 2, false},
        {"\xE0\xA0\x80", 3, true},
        {"\xE0\x9F\xBF", 3, false},
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF0\x8F\xBF\xBF", 4, false},
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false},
        {"\xF5\x80\x80\x80", 4, false},
        {"\xC3\x28", 2, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
        {"a", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsLegalUtf8(c.bytes, c.length), c.legal);
    }
}

TEST(TextConversion, CharacterCountingAndStepping) {
    EXPECT_EQ(Utf16CharCount(u"\U0001F600"
                             u"a"),
              2u);
    EXPECT_EQ(Utf16CharCount(nullptr), 0u);

    const char text[] = "a\xC3\xA9\xE2\x82\xAC"
                        "b";
    EXPECT_EQ(Utf8Advance(0, text), text);
    EXPECT_EQ(Utf8Advance(2, text), text + 3);
    EXPECT_EQ(Utf8Advance(3, text), text + 6);
    EXPECT_EQ(Utf8Advance(4, text), nullptr);
    EXPECT_EQ(Utf8Advance(static_cast<uint32_t>(-1), text), nullptr);
    EXPECT_EQ(Utf8Advance(0, static_cast<const char*>(nullptr)), nullptr);
    // A sequence cut by the terminator ends the text without stepping over it.
    const auto cut = Exact("\xF0\x9F");
    EXPECT_EQ(Utf8Advance(1, cut.data()), nullptr);

    uint32_t count = 99;
    EXPECT_TRUE(Utf8CharCount(count, text, text + 7));
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(Utf8CharCount(count, text, text + 2)); // lands inside a sequence
    EXPECT_FALSE(Utf8CharCount(count, text + 3, text));
    EXPECT_FALSE(Utf8CharCount(count, text, nullptr));
    EXPECT_TRUE(Utf8CharCount(count, text + 1, text + 1));
    EXPECT_EQ(count, 0u);
}

TEST(TextConversion, CodePointToLatin1BestFit) {
    struct Case {
        char16_t unit;
        unsigned char byte;
    } cases[] = {
        {0x00E9, 0xE9}, {0x0100, 'A'},  {0xFF1F, '?'},  {0xFF21, 'A'},  {0x2083, '3'},
        {0x2074, '4'},  {0x3000, ' '},  {0x20AC, 0x80}, {0x2019, 0x92}, {0x0178, 0x9F},
        {0x0416, '?'},  {0x2264, '='},  {0x255A, '+'},  {0x2593, 0xA6}, {0x03B2, 0xDF},
        {0x2229, 'n'},  {0x0152, 0x8C}, {0xD83D, '?'},  {0xFFFF, '?'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(c.unit));
        EXPECT_EQ(static_cast<unsigned char>(CodePointToLatin1(c.unit)), c.byte);
    }
}

TEST(TextConversion, UnicodeToLower) {
    struct Case {
        char32_t from;
        char32_t to;
    } cases[] = {
        {'A', 'a'},         {'z', 'z'},       {0x00C9, 0x00E9}, {0x00D7, 0x00D7}, {0x0130, 0x0069},
        {0x01C5, 0x01C5},   {0x1E9E, 0x1E9E}, {0xFF21, 0xFF41}, {0x0100, 0x0101}, {0x0101, 0x0101},
        {0x0139, 0x013A},   {0x013A, 0x013A}, {0x0410, 0x0430}, {0x0401, 0x0451}, {0x0531, 0x0561},
        {0x1F08, 0x1F00},   {0x1FEC, 0x1FE5}, {0x1FFB, 0x1F7D}, {0x0178, 0x00FF}, {0x24B6, 0x24D0},
        {0x1F600, 0x1F600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.from));
        EXPECT_EQ(static_cast<uint32_t>(UnicodeToLower(c.from)), static_cast<uint32_t>(c.to));
    }
}

} // namespace
