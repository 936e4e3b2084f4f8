#include "common/bstr/ExtBSTR.h"
#include "common/bstr/LanguageCodes.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/com/Variant.h"
#include "platform/fs/TextCodec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text as UTF-8 for readable failures; the null text shows as "<null>".
std::string Show(const ExtBSTR& text) {
    if (text.Get() == nullptr) {
        return "<null>";
    }
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

ExtBSTR Text(const char* utf8) {
    return utf8 == nullptr ? ExtBSTR() : ExtBSTR(utf8);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fields

TEST(ExtBSTRField, TakesTrimmedFieldOrDefault) {
    const struct {
        const char* text;
        int32_t index;
        const char* expected; // "<default>" for the default
    } cases[] = {
        {"a,,b", 1, "<default>"},  // empty before trimming
        {"a, b ,c", 1, "b"},       // blanks trimmed
        {"a, ,b", 1, ""},          // blanks only: the empty text, not the default
        {"a, ,b", 2, "b"},         //
        {"a, ,b", 3, "<default>"}, // past the last field
        {"a,", 1, "<default>"},    // the separator is the last character
        {"a, ", 1, ""},            //
        {"a,b", 0, "a"},           //
        {",b", 0, "<default>"},    // empty first field
        {"", 0, "<default>"},      //
        {nullptr, 0, "<default>"}, //
        {"a,b", -1, "<default>"},  //
        {"\tx ,y", 0, "\tx"},      // only blanks are trimmed
    };
    const ExtBSTR fallback(u"DEF");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text == nullptr ? "<null>" : c.text) + " #" +
                     std::to_string(c.index));
        const ExtBSTR field = Text(c.text).Field(c.index, u',', fallback);
        const std::string expected = std::strcmp(c.expected, "<default>") == 0 ? "DEF" : c.expected;
        EXPECT_EQ(Show(field), expected);
    }
    EXPECT_EQ(Show(ExtBSTR(u"a,,b").Field(1, u',')), "<null>"); // the default default
}

TEST(ExtBSTRField, AnyOfASetSeparates) {
    const ExtBSTR text(u"12 Main St.;x");
    const ExtBSTR set(u" :;.");
    EXPECT_EQ(text.CountCharsOf(set), 5);
    EXPECT_EQ(Show(text.FieldAny(1, set)), "Main");
    EXPECT_EQ(Show(text.FieldAnyOf(3, set)), "<null>"); // between "." and ";"
    EXPECT_EQ(Show(text.FieldAny(4, set)), "x");
    EXPECT_EQ(ExtBSTR().FieldCount(u','), 1);
    EXPECT_EQ(ExtBSTR(u"a,b,,c").FieldCount(u','), 4);
}

TEST(ExtBSTRField, NumbersAndRectangles) {
    const struct {
        const char16_t* text;
        int32_t index;
        int32_t expected;
    } cases[] = {
        {u" -5,x", 0, -5},
        {u"x5", 0, 7},
        {u"+12", 0, 12},
        {u"1,x", 1, 7},
        {u"1,,3", 1, 7},
        {u"\t 42abc", 0, 42},
        {u"- 5", 0, 7},
        {u"1, 2", 1, 2},
        {u"", 0, 7},
        {u"1", 3, 7},
        {u"99999999999", 0, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(ExtBSTR(c.text)));
        EXPECT_EQ(ExtBSTR(c.text).FieldAsLong(c.index, u',', 7), c.expected);
    }

    const RECT fallback{-1, -2, -3, -4};
    const RECT partial = ExtBSTR(u"1,2").ToRect(u',', fallback);
    EXPECT_EQ(partial.left, 1);
    EXPECT_EQ(partial.top, 2);
    EXPECT_EQ(partial.right, -3);
    EXPECT_EQ(partial.bottom, -4);
    const RECT full = ExtBSTR(u"10, 20 ,x,40").ToRect(u',', fallback);
    EXPECT_EQ(full.left, 10);
    EXPECT_EQ(full.top, 20);
    EXPECT_EQ(full.right, -3);
    EXPECT_EQ(full.bottom, 40);
}

// ---------------------------------------------------------------------------------------------
// Cutting, searching and editing

TEST(ExtBSTRCut, MidClampsOrGivesNull) {
    const struct {
        int32_t start;
        int32_t count;
        const char* expected;
    } cases[] = {
        {3, 5, ""},  {4, 1, "<null>"}, {-1, 1, "<null>"}, {0, -1, "<null>"},
        {1, 1, "b"}, {1, 99, "bc"},    {0, 0, ""},
    };
    const ExtBSTR abc(u"abc");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
        EXPECT_EQ(Show(abc.Mid(c.start, c.count)), c.expected);
    }
    EXPECT_EQ(Show(ExtBSTR().Mid(0, 1)), "");
}

TEST(ExtBSTRCut, KeepAndTrimKeepNullAndTabs) {
    ExtBSTR null;
    null.KeepLeft(0);
    EXPECT_EQ(Show(null), ""); // never null after keeping

    ExtBSTR text(u"abcdef");
    text.KeepRight(4);
    EXPECT_EQ(Show(text), "cdef");
    text.KeepLeft(-3);
    EXPECT_EQ(Show(text), "");

    ExtBSTR untouched;
    untouched.Trim();
    EXPECT_EQ(Show(untouched), "<null>");

    ExtBSTR tabbed(u"\tA ");
    tabbed.Trim();
    EXPECT_EQ(Show(tabbed), "\tA");
    ExtBSTR padded(u"  x  ");
    padded.TrimLeft();
    EXPECT_EQ(Show(padded), "x  ");
    padded.TrimRight();
    EXPECT_EQ(Show(padded), "x");
}

TEST(ExtBSTRSearch, FindsUnitsExactly) {
    const ExtBSTR text(u"abcabc");
    EXPECT_EQ(text.Find(ExtBSTR(u"bc")), 1);
    EXPECT_EQ(text.Find(ExtBSTR(u"bc"), false), 4);
    EXPECT_EQ(text.Find(ExtBSTR(u"")), 0);
    EXPECT_EQ(text.Find(ExtBSTR(), false), 6);
    EXPECT_EQ(text.Find(ExtBSTR(u"abcabcx")), -1);
    EXPECT_EQ(text.Find(ExtBSTR(u"BC")), -1);
    EXPECT_EQ(ExtBSTR(u"ca").FindIn(text), 2);
    EXPECT_EQ(text.FindFrom(2, ExtBSTR(u"abc")), 3);
    EXPECT_EQ(text.FindFrom(5, ExtBSTR(u"abc"), false), 0); // wholly within the first 5
    EXPECT_EQ(text.FindFrom(6, ExtBSTR(u"abc"), false), 3);
    EXPECT_EQ(text.FindChar(u'c'), 2);
    EXPECT_EQ(text.FindChar(u'c', false), 5);
    EXPECT_EQ(text.FindChar(u'\0'), 6);
    EXPECT_EQ(text.FindChar(u'\0', false), -1);
    EXPECT_EQ(ExtBSTR().FindChar(u'\0'), -1);
    EXPECT_EQ(text.CharAt(2), u'c');
    EXPECT_EQ(text.CharAt(6), u'\0');
    EXPECT_EQ(text.CharAtChecked(-1), u'\0');
    EXPECT_EQ(*text.PtrAtChecked(-1), u'\0');
    EXPECT_EQ(*text.PtrAt(99), u'\0');
    EXPECT_EQ(std::u16string(text.PtrAt(4)), u"bc");
}

TEST(ExtBSTREdit, ReplaceNeverRescansInsertedText) {
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        int32_t limit;
        const char* expected;
    } cases[] = {
        {u"aabab", u"ab", u"b", INT32_MAX, "abb"},
        {u"aXa", u"a", u"aa", INT32_MAX, "aaXaa"},
        {u"a/b/c", u"/", u"\\", INT32_MAX, "a\\b\\c"},
        {u"a/b/c", u"/", u"\\", 1, "a\\b/c"},
        {u"aaa", u"aa", u"x", INT32_MAX, "xa"},
        {u"abc", u"", u"x", INT32_MAX, "abc"},
        {u"abc", u"b", u"b", INT32_MAX, "abc"},
        {u"abc", u"b", u"", INT32_MAX, "ac"},
        {u"abc", u"b", u"x", 0, "abc"},
    };
    for (const auto& c : cases) {
        ExtBSTR text(c.text);
        SCOPED_TRACE(Show(text) + " / " + Show(ExtBSTR(c.pattern)));
        text.Replace(ExtBSTR(c.pattern), ExtBSTR(c.replacement), c.limit);
        EXPECT_EQ(Show(text), c.expected);
    }
}

TEST(ExtBSTREdit, PositionsAreClipped) {
    ExtBSTR text(u"abc");
    text.ReplaceAt(3, 1, ExtBSTR(u"X")); // at the length: nothing, never appends
    EXPECT_EQ(Show(text), "abc");
    text.ReplaceAt(1, 99, ExtBSTR(u"XY"));
    EXPECT_EQ(Show(text), "aXY");
    text.Insert(ExtBSTR(u"!"), 3); // at the length: appends
    EXPECT_EQ(Show(text), "aXY!");
    text.Insert(ExtBSTR(u"<"), -5);
    EXPECT_EQ(Show(text), "<aXY!");
    text.Delete(5, 1);
    EXPECT_EQ(Show(text), "<aXY!");
    text.Delete(1, -1);
    EXPECT_EQ(Show(text), "<aXY!");
    text.Delete(3, 99);
    EXPECT_EQ(Show(text), "<aX");

    ExtBSTR twice(u"x-y-x");
    twice.Remove(ExtBSTR(u"x"), false);
    EXPECT_EQ(Show(twice), "x-y-");
    twice.Remove(ExtBSTR(u"z"));
    EXPECT_EQ(Show(twice), "x-y-");

    ExtBSTR path(u"maps");
    path.AppendPath(ExtBSTR(u"a"), u'\\');
    EXPECT_EQ(Show(path), "maps\\a");
    ExtBSTR empty;
    empty.AppendPath(ExtBSTR(u"a"), u'\\');
    EXPECT_EQ(Show(empty), "a");

    ExtBSTR chars;
    EXPECT_EQ(chars.AppendChars(u"xyz", 0), S_OK);
    EXPECT_EQ(Show(chars), ""); // a null text takes even zero characters
    EXPECT_EQ(chars.AppendChars(u"xyz", 2), S_OK);
    EXPECT_EQ(Show(chars), "xy");

    ExtBSTR appended(u"a");
    appended.Append(ExtBSTR());
    appended.Append(ExtBSTR(u"b"));
    EXPECT_EQ(Show(appended), "ab");
    EXPECT_EQ(Show(ExtBSTR(u"") + ExtBSTR()), "<null>");
    EXPECT_EQ(Show(u"x" + ExtBSTR(u"y")), "xy");
}

TEST(ExtBSTREdit, SplitAtFirstOccurrenceAboveZero) {
    ExtBSTR before(u"old");
    ExtBSTR after(u"old");
    ExtBSTR(u" key = a=b ").SplitAt(before, after, u'=');
    EXPECT_EQ(Show(before), "key");
    EXPECT_EQ(Show(after), "a=b");

    ExtBSTR keptBefore(u"old");
    ExtBSTR keptAfter(u"old");
    ExtBSTR(u"=x").SplitAt(keptBefore, keptAfter, u'='); // first character
    ExtBSTR(u"x").SplitAt(keptBefore, keptAfter, u'=');  // absent
    EXPECT_EQ(Show(keptBefore), "old");
    EXPECT_EQ(Show(keptAfter), "old");
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(ExtBSTRConvert, ToGuidAddsBracesOrGivesNull) {
    const GUID expected = MakeGuid("C9AE967D-9378-4437-97F0-FC490312F73F");
    const struct {
        const char16_t* text;
        bool parses;
    } cases[] = {
        {u"{C9AE967D-9378-4437-97F0-FC490312F73F}", true},
        {u"C9AE967D-9378-4437-97F0-FC490312F73F", true},
        {u"  c9ae967d-9378-4437-97f0-fc490312f73f} ", true},
        {u"xyz", false},
        {u"", false},
        {nullptr, false},
        {u"{C9AE967D-9378-4437-97F0-FC490312F73}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(ExtBSTR(c.text)));
        EXPECT_EQ(ExtBSTR(c.text).ToGuid(), c.parses ? expected : GUID_NULL);
    }
    EXPECT_EQ(Show(ExtBSTR(expected)), "{C9AE967D-9378-4437-97F0-FC490312F73F}");
}

TEST(ExtBSTRConvert, NumbersIgnoreTheProcessLocale) {
    // A locale with "," as its decimal separator, where the machine has one.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.utf8");
    struct Restore {
        std::string locale;
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore{saved};

    EXPECT_EQ(Show(ExtBSTR(int32_t{-5})), "-5");
    EXPECT_EQ(Show(ExtBSTR(uint32_t{4294967295u})), "4294967295");
    EXPECT_EQ(Show(ExtBSTR(0.1)), "0.1");
    EXPECT_EQ(Show(ExtBSTR(1.0 / 3.0)), "0.3333333333");
    EXPECT_EQ(Show(ExtBSTR(1e20)), "1e+20");

    const struct {
        const char16_t* text;
        int32_t asLong;
        double asDouble;
    } cases[] = {
        {u" -12abc", -12, -12.0},
        {u"3.5e2x", 3, 350.0},
        {u"", 0, 0.0},
        {nullptr, 0, 0.0},
        {u"abc", 0, 0.0},
        {u"-99999999999", INT32_MIN, -99999999999.0},
        {u"\t+7", 7, 7.0},
        {u".5", 0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(ExtBSTR(c.text)));
        EXPECT_EQ(ExtBSTR(c.text).ToLong(), c.asLong);
        EXPECT_DOUBLE_EQ(ExtBSTR(c.text).ToDouble(), c.asDouble);
        EXPECT_EQ(IsNumber(c.text), c.asLong != 0);
    }
    EXPECT_TRUE(ExtBSTR(u" +0").StartsWithNumber());
    EXPECT_FALSE(ExtBSTR(u"+ 0").StartsWithNumber());
}

TEST(ExtBSTRConvert, VariantGivesStringsOnly) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"abc");
    EXPECT_EQ(Show(ExtBSTR(text)), "abc");

    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BSTR | VT_BYREF;
    byRef.pbstrVal = &text.bstrVal;
    EXPECT_EQ(Show(ExtBSTR(byRef)), "abc");
    VariantClear(&text);

    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    EXPECT_EQ(Show(ExtBSTR(nullText)), "<null>");

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 5;
    EXPECT_EQ(Show(ExtBSTR(number)), ""); // empty, not null
}

TEST(ExtBSTRConvert, NarrowCopyIsWholeUtf8) {
    ExtBSTR text(u"Gr\u00fc\u00dfe \u6771\u4eac");
    EXPECT_STREQ(text.ToNarrow(), "Gr\xc3\xbc\xc3\x9f"
                                  "e \xe6\x9d\xb1\xe4\xba\xac");
    EXPECT_EQ(Show(ExtBSTR("Gr\xc3\xbc\xc3\x9f"
                           "e")),
              "Gr\u00fc\u00dfe");
    EXPECT_STREQ(ExtBSTR().ToNarrow(), "");
    EXPECT_EQ(Show(ExtBSTR(static_cast<const char*>(nullptr))), "<null>");

    const std::u16string longText(3000, u'\u20ac'); // 3 bytes each
    ExtBSTR euros(longText.c_str());
    EXPECT_EQ(std::strlen(euros.ToNarrow()), 9000u);
}

TEST(ExtBSTRConvert, UpperCaseFoldsAsciiLettersOnly) {
    ExtBSTR text(u"stra\u00dfe \u00e9t\u00e9 abc-z");
    EXPECT_EQ(Show(text.ToUpper()), "STRA\u00dfE \u00e9T\u00e9 ABC-Z");
    text.MakeUpper();
    EXPECT_EQ(Show(text), "STRA\u00dfE \u00e9T\u00e9 ABC-Z");
}

TEST(ExtBSTRConvert, EqualityComparesUnits) {
    EXPECT_TRUE(ExtBSTR() == ExtBSTR(u""));
    EXPECT_TRUE(ExtBSTR() == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(ExtBSTR(u"Abc") == u"Abc");
    EXPECT_FALSE(ExtBSTR(u"Abc") == u"abc");
    // Composed and decomposed forms are different units.
    EXPECT_FALSE(ExtBSTR(u"\u00e9") == u"e\u0301");
    EXPECT_TRUE(ExtBSTR(u"x") != ExtBSTR(u"x "));
}

TEST(ExtBSTRFormat, WideConventionsOverTheEngine) {
    EXPECT_EQ(Show(ExtBSTR::Format(u"%s=%d", u"gr\u00fc\u00df", -3)), "gr\u00fc\u00df=-3");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%ls|%S|%hs", u"w", "n\xc3\xbc", "h")), "w|n\u00fc|h");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%c%C", u'\u00e9', 'x')), "\u00e9x");
    EXPECT_EQ(Show(ExtBSTR::Format(u"\"%I64d\"", int64_t{-123456789012})), "\"-123456789012\"");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%ld,%ld", 1, 2)), "1,2");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%.10g %%", 0.25)), "0.25 %");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%Q", 1)), "??Exception??");
    EXPECT_EQ(Show(ExtBSTR::Format(u"%")), "??Exception??");

    const std::u16string many(5000, u'x');
    EXPECT_EQ(ExtBSTR::Format(u"%s", many.c_str()).Length(), 4095);
    std::u16string pairs;
    for (int i = 0; i < 3000; ++i) {
        pairs += u"\U0001F600";
    }
    // 4095 units would end inside a pair: the half is dropped.
    const ExtBSTR cut = ExtBSTR::Format(u"%s", pairs.c_str());
    EXPECT_EQ(cut.Length(), 4094);
    EXPECT_EQ(cut.CharAt(4093), u'\xDE00');
}

// ---------------------------------------------------------------------------------------------
// Stream form

namespace {

ComPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    return stream;
}

std::vector<uint8_t> BytesOf(IStream* stream) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    return bytes;
}

std::vector<uint8_t> Counted(int32_t count, std::vector<uint8_t> payload) {
    const auto n = static_cast<uint32_t>(count);
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                  static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace

TEST(ExtBSTRStream, WritesCountThenUnitsAndTerminator) {
    const struct {
        ExtBSTR text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {ExtBSTR(u"Hi"), {6, 0, 0, 0, 'H', 0, 'i', 0, 0, 0}},
        {ExtBSTR(u""), {2, 0, 0, 0, 0, 0}},
        {ExtBSTR(), {0, 0, 0, 0}},
        {ExtBSTR(u"\u20ac"), {4, 0, 0, 0, 0xAC, 0x20, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.text));
        ComPtr<IStream> stream = StreamOf({});
        ASSERT_EQ(c.text.WriteToStream(stream.Get()), S_OK);
        EXPECT_EQ(BytesOf(stream.Get()), c.bytes);
    }
}

TEST(ExtBSTRStream, ReadsBackUpTo2047Units) {
    for (const size_t units : {size_t{0}, size_t{1}, size_t{2047}}) {
        SCOPED_TRACE(units);
        const std::u16string source(units, u'\u00e4');
        ComPtr<IStream> stream = StreamOf({});
        ASSERT_EQ(ExtBSTR(source.c_str()).WriteToStream(stream.Get()), S_OK);
        stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        ExtBSTR read(u"previous");
        ASSERT_EQ(read.ReadFromStream(stream.Get()), S_OK);
        EXPECT_EQ(std::u16string(read.Get(), read.Length()), source);
    }
}

TEST(ExtBSTRStream, RefusesCountsOutsideEvenTwoTo4096) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"null text", Counted(0, {})},
        {"2048 units", Counted(4098, std::vector<uint8_t>(4098, 'a'))},
        {"odd count", Counted(5, {'a', 0, 'b', 0, 0})},
        {"count 1", Counted(1, {0})},
        {"negative count", Counted(-2, {0, 0})},
        {"stream ends inside the text", Counted(10, {'a', 0, 'b', 0})},
        {"stream ends inside the count", {6, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IStream> stream = StreamOf(c.bytes);
        ExtBSTR read(u"previous");
        EXPECT_EQ(read.ReadFromStream(stream.Get()), E_INVALIDARG);
        EXPECT_EQ(Show(read), "<null>");
    }
}

TEST(ExtBSTRStream, ReadsNoFurtherThanItsCountAndTerminatesTheText) {
    // The first text's last unit is not zero; it must not become part of the text, and the
    // second text must start right after it.
    std::vector<uint8_t> bytes = Counted(6, {'H', 0, 'i', 0, 'X', 0});
    const std::vector<uint8_t> second = Counted(4, {'z', 0, 0, 0});
    bytes.insert(bytes.end(), second.begin(), second.end());
    ComPtr<IStream> stream = StreamOf(bytes);

    ExtBSTR first;
    ASSERT_EQ(first.ReadFromStream(stream.Get()), S_OK);
    EXPECT_EQ(first.Length(), 2);
    EXPECT_EQ(first.Get()[2], u'\0');
    EXPECT_TRUE(first == u"Hi");
    ExtBSTR next;
    ASSERT_EQ(next.ReadFromStream(stream.Get()), S_OK);
    EXPECT_EQ(Show(next), "z");
}

// ---------------------------------------------------------------------------------------------
// Language codes

TEST(ExtBSTRLanguage, PrimaryLanguageWithThreeSublanguageExceptions) {
    const struct {
        uint16_t id;
        const char* code;
    } cases[] = {
        {0x0C01, "EGY"}, {0x0401, "ARA"}, {0x1007, "LTZ"}, {0x1407, "GER"}, {0x0C1A, "SCR"},
        {0x081A, "SCC"}, {0x0418, "RUM"}, {0x0409, "ENG"}, {0x0417, "DFT"}, {0x0465, "DIV"},
        {0x0461, "NEP"}, {0x0000, "DFT"}, {0x0807, "GER"}, {0x0C07, "GER"}, {0x0413, "DUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Show(LanguageIdToCode(c.id)), c.code);
    }
}
