/*
 * Pins down how WideString, AnsiString and Utf8String own, share, convert and format their text.
 * Copies share a counted record until one of them changes, and many checks compare CStr()
 * addresses to tell sharing, writing in place and copying apart. The encoding rules differ by
 * entry point: a plain C string may be read as Latin-1 or taken as UTF-8 depending on the
 * constructor, operator or method used. Input that cannot be converted or formatted mostly gives
 * an empty text instead of a partial one, and the edge cases record where that differs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace {

// Copies into a std::u16string so that EXPECT_EQ compares the text; two char16_t pointers would be
// compared by address.
std::u16string Wide(const WideString& s) {
    return s.CStr();
}

TEST(StringClasses, EmptyFormsReadAlike) {
    WideString w1, w2(static_cast<const char16_t*>(nullptr)), w3(u"");
    AnsiString a1, a2, a3("");
    a2.Assign(static_cast<const char*>(nullptr));
    Utf8String u1, u2, u3("");
    u2.Attach(nullptr, false);
    for (const WideString* w : {&w1, &w2, &w3}) {
        EXPECT_TRUE(w->IsEmpty());
        EXPECT_EQ(w->Length(), 0);
        // An ASSERT and not an EXPECT, since the next line reads through the pointer.
        ASSERT_NE(w->CStr(), nullptr);
        EXPECT_EQ(w->CStr()[0], 0);
    }
    for (const AnsiString* a : {&a1, &a2, &a3}) {
        EXPECT_TRUE(a->IsEmpty());
        EXPECT_EQ(a->Length(), 0);
        EXPECT_STREQ(a->CStr(), "");
    }
    for (const Utf8String* u : {&u1, &u2, &u3}) {
        EXPECT_TRUE(u->IsEmpty());
        EXPECT_EQ(u->Length(), 0);
        EXPECT_STREQ(u->CStr(), "");
    }
}

// The outside logging library follows these words of a Utf8String it receives by pointer.
TEST(StringClasses, Utf8StringLayoutIsVtableRecordIndexPosition) {
    Utf8String s = Utf8String::FromUtf8("ab\xC3\xA9z");
    ASSERT_EQ(s.CharAt(2), 0xE9u); // fills the cache with index 2
    // A snapshot of the object's four words. Word 1 points to the record itself, so the count read
    // through it below is the live one and not a copy.
    void* words[4];
    static_assert(sizeof(words) == sizeof(Utf8String));
    std::memcpy(words, static_cast<const void*>(&s), sizeof(words));

    const char* data = nullptr;
    std::memcpy(&data, words[1], sizeof(data)); // record: {data, count}
    EXPECT_EQ(data, s.CStr());
    int32_t count = 0;
    // The count comes straight after the data pointer, hence the offset of one pointer.
    std::memcpy(&count, static_cast<char*>(words[1]) + sizeof(void*), sizeof(count));
    EXPECT_EQ(count, 1);
    // Copying adds an owner to the same record, so the count goes from 1 to 2.
    Utf8String copy(s);
    std::memcpy(&count, static_cast<char*>(words[1]) + sizeof(void*), sizeof(count));
    EXPECT_EQ(count, 2);

    uint32_t index = 0;
    // Just the four bytes of the index are taken; the rest of a wider word is padding and may hold
    // anything.
    std::memcpy(&index, &words[2], sizeof(index));
    EXPECT_EQ(index, 2u);
    // The position is a byte address. It equals the index here because the two characters before
    // it take one byte each.
    EXPECT_EQ(static_cast<const char*>(words[3]), s.CStr() + 2);
}

TEST(StringClasses, ChangingACopyLeavesTheOriginal) {
    WideString w(u"abc");
    WideString wc(w);
    // The change must first give wc a record of its own. The write through the pointer from
    // operator[] then lands there too, which makes "xBC".
    wc.MakeUpper();
    *wc[0] = u'x';
    EXPECT_EQ(Wide(w), u"abc");
    EXPECT_EQ(Wide(wc), u"xBC");

    AnsiString a("abc");
    AnsiString ac = a;
    ac.Replace('b', 'q');
    EXPECT_STREQ(a.CStr(), "abc");
    EXPECT_STREQ(ac.CStr(), "aqc");

    Utf8String u("abc");
    Utf8String uc(u);
    uc.MakeUpper();
    EXPECT_STREQ(u.CStr(), "abc");
    EXPECT_STREQ(uc.CStr(), "ABC");
}

TEST(StringClasses, UnsharedChangesHappenInPlace) {
    AnsiString a("abc");
    const char* before = a.CStr();
    a.MakeUpper();
    EXPECT_EQ(a.CStr(), before);
    EXPECT_STREQ(a.CStr(), "ABC");

    // Once the only copy is gone the record is written in place again.
    Utf8String u("abc");
    { Utf8String copy(u); }
    before = u.CStr();
    u.MakeUpper();
    EXPECT_EQ(u.CStr(), before);
}

TEST(StringClasses, SelfAssignmentAndOwnTextAreSafe) {
    AnsiString a("abc");
    const char* record = a.CStr();
    AnsiString& alias = a;
    a = alias;
    a.Assign(alias);
    // The unchanged address shows that assigning a string to itself neither frees nor rebuilds the
    // record.
    EXPECT_EQ(a.CStr(), record);
    EXPECT_STREQ(a.CStr(), "abc");

    // The source lies in the array that is about to be replaced, so it has to be copied before
    // that array goes.
    a.Assign(a.CStr() + 1); // a text inside the string's own array
    EXPECT_STREQ(a.CStr(), "bc");

    WideString w(u"abc");
    // The range is half open: from 1 up to but not including 3 gives "bc".
    w.Assign(w.CStr() + 1, w.CStr() + 3);
    EXPECT_EQ(Wide(w), u"bc");
    w.Assign(w.CStr() + 1, w.CStr()); // last before first
    EXPECT_TRUE(w.IsEmpty());
}

TEST(StringClasses, AppendingOwnTextDoublesIt) {
    AnsiString a("ab");
    // The source is the string's own array. Its length must be fixed before writing, since the
    // first character appended overwrites the terminator that marks its end, and the source must
    // outlive any new allocation.
    a.Append(a.CStr());
    EXPECT_STREQ(a.CStr(), "abab");
    a.Append(a);
    EXPECT_STREQ(a.CStr(), "abababab");

    WideString w(u"xy");
    w.Append(w.CStr());
    EXPECT_EQ(Wide(w), u"xyxy");

    Utf8String u = Utf8String::FromUtf8("\xC3\xA9");
    u.Append(u);
    EXPECT_STREQ(u.CStr(), "\xC3\xA9\xC3\xA9");
    // Length counts characters: two here, in four bytes.
    EXPECT_EQ(u.Length(), 2);
}

TEST(StringClasses, AppendingToAndFromEmpty) {
    Utf8String a("a");
    a.Append(Utf8String());
    EXPECT_STREQ(a.CStr(), "a");

    Utf8String empty;
    empty.Append(a);
    EXPECT_EQ(empty.CStr(), a.CStr()); // shares the record, no copy

    AnsiString n("x");
    n.Append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(n.CStr(), "x");

    EXPECT_STREQ(("ab" + AnsiString("cd")).CStr(), "abcd");
    EXPECT_STREQ((AnsiString("ab") + "cd").CStr(), "abcd");
    // On the left of a Utf8String a C string is UTF-8 as it stands; the constructor reads
    // Latin-1.
    EXPECT_STREQ(("\xC3\xA9" + Utf8String("\xE9")).CStr(), "\xC3\xA9\xC3\xA9");
}

TEST(StringClasses, Utf8StringReadsLatin1OrUtf8AsAsked) {
    Utf8String latin1("H\xE9l");
    EXPECT_STREQ(latin1.CStr(), "H\xC3\xA9l");
    EXPECT_EQ(latin1.Length(), 3);
    EXPECT_STREQ(latin1.Mid(1, 1).CStr(), "\xC3\xA9");

    EXPECT_EQ(Utf8String::FromUtf8("H\xC3\xA9l"), latin1);
    // FromUtf8 keeps bytes that are not valid UTF-8. The lone 0xE9 stays as it is and counts as
    // one character, so the length is still 3.
    Utf8String raw = Utf8String::FromUtf8("H\xE9l");
    EXPECT_STREQ(raw.CStr(), "H\xE9l");
    EXPECT_EQ(raw.Length(), 3);

    Utf8String assigned;
    // The assignment operator reads a C string as Latin-1 and encodes it, while Assign below takes
    // the bytes as they stand.
    assigned = "\xE9";
    EXPECT_STREQ(assigned.CStr(), "\xC3\xA9");
    assigned.Assign("\xE9");
    EXPECT_STREQ(assigned.CStr(), "\xE9");
}

TEST(StringClasses, ConversionsBetweenClasses) {
    EXPECT_EQ(Wide(WideString::FromUtf8("a\xE2\x82\xAC")), u"a\u20AC");
    // One bad sequence empties the whole result; the good "a" before it is not kept.
    EXPECT_TRUE(WideString::FromUtf8("a\xC0\x80").IsEmpty()); // overlong
    EXPECT_TRUE(WideString::FromUtf8("a\xE2\x82").IsEmpty()); // cut short
    EXPECT_TRUE(WideString::FromUtf8(Utf8String::FromUtf8("\xFF")).IsEmpty());
    EXPECT_EQ(Wide(WideString("\xE9")), u"\u00E9");
    // Byte 0x80 widens to U+0080, yet the euro sign narrows to 0x80 further down. A euro sign sent
    // through an AnsiString and back therefore does not return as itself.
    EXPECT_EQ(Wide(WideString(AnsiString("\x80"))), u"\u0080");

    EXPECT_STREQ(Utf8String(WideString(u"\u20AC")).CStr(), "\xE2\x82\xAC");
    EXPECT_STREQ(Utf8String(u"abc", 2).CStr(), "ab");
    EXPECT_TRUE(Utf8String(u"a\xD83D").IsEmpty()); // unpaired high surrogate at the end
    EXPECT_STREQ(Utf8String(AnsiString("\xFC")).CStr(), "\xC3\xBC");

    // A character without a place in the single-byte set, such as the Cyrillic letter here,
    // becomes a question mark.
    EXPECT_STREQ(AnsiString(WideString(u"\u20AC\u0416")).CStr(), "\x80?");
    EXPECT_STREQ(AnsiString(Utf8String::FromUtf8("\xC3\xBC\xE2\x82\xAC")).CStr(), "\xFC\x80");
    EXPECT_STREQ(AnsiString::FromUtf8("x\xA9y").CStr(), "x?");

    // A character beyond U+FFFF becomes a surrogate pair, so one character fills two units plus
    // the terminator.
    std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8("\xF0\x9F\x98\x80").ToWide();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"\U0001F600");
    // Empty text gives a null pointer and not an array holding just a terminator, so callers have
    // to check.
    EXPECT_EQ(Utf8String().ToWide(), nullptr);
}

// One start and count is applied to two texts of different length: "abc" with three characters and
// a UTF-8 text with five characters in eight bytes. {3, 1} is thus already the end of the first
// but the euro sign in the second.
struct MidCase {
    // Counts characters, not bytes; a negative start gives an empty text and is not moved up to 0.
    int32_t start;
    // -1 takes everything up to the end, and a count that is too large stops there.
    int32_t count;
    const char16_t* wide; // of u"abc"
    const char* utf8;     // of "aäb€c"
};

TEST(StringClasses, SubstringsStopAtTheEnds) {
    const Utf8String utf8 = Utf8String::FromUtf8("a\xC3\xA4"
                                                 "b\xE2\x82\xAC"
                                                 "c");
    const MidCase cases[] = {
        {0, 2, u"ab", "a\xC3\xA4"},
        {1, -1, u"bc",
         "\xC3\xA4"
         "b\xE2\x82\xAC"
         "c"},
        {1, 2, u"bc",
         "\xC3\xA4"
         "b"},
        {2, 100, u"c",
         "b\xE2\x82\xAC"
         "c"},
        {3, 1, u"", "\xE2\x82\xAC"},
        {5, 1, u"", ""},
        {0, 0, u"", ""},
        {-1, 2, u"", ""},
    };
    const WideString wide(u"abc");
    for (const MidCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Mid(" << c.start << ", " << c.count << ")");
        EXPECT_EQ(Wide(wide.Mid(c.start, c.count)), c.wide);
        EXPECT_STREQ(utf8.Mid(c.start, c.count).CStr(), c.utf8);
    }
    EXPECT_EQ(Wide(wide.Right(2)), u"bc");
    // Right and Left differ on purpose-sized counts: Right(5) of three characters is empty, while
    // Left(5) below gives the whole text.
    EXPECT_TRUE(wide.Right(5).IsEmpty());
    // INT32_MIN has no positive counterpart, so a length worked out by negating it would overflow.
    EXPECT_TRUE(wide.Right(INT32_MIN).IsEmpty());
    EXPECT_TRUE(utf8.Right(INT32_MIN).IsEmpty());
    EXPECT_EQ(Wide(wide.Left(5)), u"abc");
    EXPECT_STREQ(AnsiString("abc").Right(2).CStr(), "bc");
    EXPECT_TRUE(AnsiString("abc").Right(4).IsEmpty());
    EXPECT_STREQ(utf8.Right(2).CStr(), "\xE2\x82\xAC"
                                       "c");
    EXPECT_TRUE(utf8.Right(6).IsEmpty());
    EXPECT_STREQ(utf8.Left(2).CStr(), "a\xC3\xA4");
}

TEST(StringClasses, DetachAndAttachMoveArraysWithoutCopy) {
    WideString w(u"abc");
    const char16_t* own = w.CStr();
    std::unique_ptr<char16_t[]> taken = w.DetachBuffer();
    // A sole owner hands over its array itself, and the string is left empty.
    EXPECT_EQ(taken.get(), own);
    EXPECT_TRUE(w.IsEmpty());

    WideString shared(u"xyz");
    WideString other(shared);
    std::unique_ptr<char16_t[]> copy = shared.DetachBuffer();
    // The record is still in use by other, so the caller gets a copy and other keeps its text.
    EXPECT_NE(copy.get(), other.CStr());
    EXPECT_EQ(std::u16string(copy.get()), u"xyz");
    EXPECT_EQ(Wide(other), u"xyz");
    EXPECT_TRUE(shared.IsEmpty());
    EXPECT_EQ(WideString().DetachBuffer(), nullptr);

    AnsiString a;
    // Allocated as an array because the string takes it over with copy set to false and has to
    // release it later.
    auto owned = std::make_unique<char[]>(3);
    std::memcpy(owned.get(), "hi", 3);
    char* array = owned.release();
    a.Attach(array, false);
    EXPECT_EQ(a.CStr(), array);
    char kept[] = "ok";
    // With true the text is copied, which a local array needs: the string could neither free it
    // nor rely on its lifetime.
    a.Attach(kept, true);
    EXPECT_NE(a.CStr(), kept);
    EXPECT_STREQ(a.CStr(), "ok");
}

TEST(StringClasses, FillAndCharacterConstructors) {
    EXPECT_EQ(Wide(WideString(u'x', 3)), u"xxx");
    EXPECT_TRUE(WideString(u'x', 0).IsEmpty());
    EXPECT_STREQ(Utf8String(U'\u00E9', 3).CStr(), "\xC3\xA9\xC3\xA9\xC3\xA9");
    // Surrogates and values above 0x10FFFF are not characters, so the result is empty whatever the
    // count.
    EXPECT_TRUE(Utf8String(char32_t(0xD800), 2).IsEmpty());
    EXPECT_TRUE(Utf8String(char32_t(0x110000), 2).IsEmpty());
    Utf8String u("abc");
    u.Fill(0x20AC, 0);
    EXPECT_TRUE(u.IsEmpty());
}

TEST(StringClasses, NumberConstructors) {
    EXPECT_STREQ(Utf8String(uint32_t{4000000000u}).CStr(), "4000000000");
    EXPECT_STREQ(Utf8String(int32_t{-5}).CStr(), "-5");
    EXPECT_STREQ(Utf8String(uint64_t{1} << 40).CStr(), "1099511627776");
    EXPECT_STREQ(Utf8String(1.5).CStr(), "1.500000");
    EXPECT_STREQ(AnsiString(int32_t{-7}).CStr(), "-7");
    EXPECT_STREQ(AnsiString(0.125).CStr(), "0.125000");
    // The integers' texts are those of their printf conversions, to both ends of each type.
    char expected[32];
    // The minimum is written as a subtraction because 2147483648 does not fit an int. It is also
    // the value whose sign cannot simply be flipped while making digits.
    for (const int32_t value : {0, 7, -1, 10, -10, 2147483647, -2147483647 - 1}) {
        std::snprintf(expected, sizeof expected, "%d", value);
        EXPECT_STREQ(Utf8String(value).CStr(), expected) << value;
    }
    for (const uint32_t value : {0u, 9u, 4294967295u}) {
        std::snprintf(expected, sizeof expected, "%u", value);
        EXPECT_STREQ(Utf8String(value).CStr(), expected) << value;
    }
    for (const uint64_t value : {uint64_t{0}, uint64_t{18446744073709551615u}}) {
        std::snprintf(expected, sizeof expected, "%llu", static_cast<unsigned long long>(value));
        EXPECT_STREQ(Utf8String(value).CStr(), expected) << value;
    }
}

TEST(StringClasses, FormatCutsAt4095BytesAndFormatNewDoesNot) {
    const std::string long5000(5000, 'x');
    Utf8String cut;
    cut.Format("%s", long5000.c_str());
    EXPECT_EQ(std::string(cut.CStr()), long5000.substr(0, 4095));
    // FormatNew returns a new string of whatever length is needed, without the limit that Format
    // has.
    EXPECT_EQ(std::string(Utf8String::FormatNew("%s", long5000.c_str()).CStr()), long5000);
    EXPECT_EQ(std::string(Utf8String::FormatNewUtf8("%s", long5000.c_str()).CStr()), long5000);

    AnsiString ansiCut;
    ansiCut.Format("%s", long5000.c_str());
    EXPECT_EQ(std::strlen(ansiCut.CStr()), 4095u);
    EXPECT_EQ(std::strlen(AnsiString::FormatNew("%s", long5000.c_str()).CStr()), 5000u);

    // The cut counts bytes: a two-byte character at bytes 4094 and 4095 loses its second byte.
    const std::string latin1 = std::string(4094, 'a') + "\xE9";
    cut.Format("%s", latin1.c_str());
    ASSERT_EQ(std::strlen(cut.CStr()), 4095u);
    // Bytes 0 to 4093 are "a", so index 4094 is the last byte kept and holds the first half of the
    // character.
    EXPECT_EQ(static_cast<unsigned char>(cut.CStr()[4094]), 0xC3);
}

TEST(StringClasses, FormatEncodesByTargetClass) {
    Utf8String u;
    // Each conversion names the encoding of its argument: %s is Latin-1, %hhs is UTF-8 and %ls is
    // UTF-16. The format text itself is read as Latin-1 here, so its 0xE9 also becomes two bytes.
    u.Format("\xE9 %s %hhs %ls %d", "\xE9", "\xC3\xA9", u"\u20AC", 7);
    EXPECT_STREQ(u.CStr(), "\xC3\xA9 \xC3\xA9 \xC3\xA9 \xE2\x82\xAC 7");
    // FormatNewUtf8 takes the format text as UTF-8, but a %s argument is still Latin-1.
    EXPECT_STREQ(Utf8String::FormatNewUtf8("\xC3\xA9%s", "\xE9").CStr(), "\xC3\xA9\xC3\xA9");

    AnsiString a;
    a.Format("%s %hhs %ls", "\xE9", "\xC3\xA9", u"\u20AC");
    EXPECT_STREQ(a.CStr(), "\xE9 \xE9 \x80");
}

TEST(StringClasses, InvalidFormatGivesEmptyText) {
    // Starts with text so that the check shows a failed Format clearing the old content and not
    // leaving it.
    Utf8String u("old");
    u.Format("%y", 1);
    EXPECT_TRUE(u.IsEmpty());
    // Numbered arguments are refused even where the numbers match the arguments, and so is %n,
    // which would write through a pointer.
    EXPECT_TRUE(Utf8String::FormatNew("%1$d %1$d", 1).IsEmpty());
    AnsiString a("old");
    a.Format("%n", nullptr);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(AnsiString::FormatNew("%2$d", 1, 2).IsEmpty());
}

} // namespace
