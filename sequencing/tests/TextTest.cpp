/*
 * Checks the three string classes, narrow, wide and BSTR, with their conversions, number parsing
 * and shared buffers. A string can hold nothing (a null pointer), an empty text or a text, and
 * many tests turn on which of the first two comes out. Copies share one counted buffer until one
 * of them is changed. Texts handed in or out by pointer have a definite owner, so the tests pair
 * AllocateText with FreeText, and a detached BSTR with SysFreeString.
 */
#include "sequencing/Text.h"

#include "platform/com/Bstr.h"
#include "platform/window/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tourvy;

namespace {

// Turns a string that holds nothing into "", so a test that cares about the difference has to ask
// IsNull as well.
std::string S(const NarrowText& text) {
    return text.CStrOrEmpty();
}

// A string made from "" holds nothing: its pointer is null, and it equals another such string but
// not the literal "".
TEST(Text, NothingNullAndEmpty) {
    NarrowText nothing("");
    EXPECT_EQ(nothing.CStr(), nullptr);
    EXPECT_NE(nothing.CStrOrEmpty(), nullptr);
    EXPECT_TRUE(nothing.IsEmpty());
    EXPECT_TRUE(nothing.IsNull());
    EXPECT_EQ(nothing.Length(), 0);
    // A text that holds nothing orders before an empty text.
    EXPECT_LT(nothing.Compare(""), 0);
    EXPECT_FALSE(nothing == "");
    EXPECT_TRUE(nothing == NarrowText());
    EXPECT_EQ(nothing.Compare(static_cast<const char*>(nullptr)), 0);
    // A piece of length 0 is a held empty text, so it orders after null, unlike a string made from
    // "".
    EXPECT_GT(NarrowText("x").Substring(0, 0).Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_GT(NarrowText("a").Compare(static_cast<const char*>(nullptr)), 0);
}

// Head cuts a count that is too large down to the text, while Tail gives null for one. Substring
// gives null when it starts at the end, but an empty text for length 0 inside. The flag of HeadTo
// and TailFrom tells whether the unit at the index is included.
TEST(Text, Pieces) {
    const NarrowText abc("abc");
    struct Case {
        const char* name;
        NarrowText got;
        const char* want;
        bool null;
    };
    const Case cases[] = {
        {"Head(10)", abc.Head(10), "abc", false},
        {"Tail(2)", abc.Tail(2), "bc", false},
        {"Tail(4)", abc.Tail(4), "", true},
        {"Substring(3, 1)", abc.Substring(3, 1), "", true},
        {"Substring(1, 0)", abc.Substring(1, 0), "", false},
        {"HeadTo(1, true)", abc.HeadTo(1, true), "ab", false},
        {"HeadTo(1, false)", abc.HeadTo(1, false), "a", false},
        {"TailFrom(1, true)", abc.TailFrom(1, true), "abc", false},
        {"TailFrom(1, false)", abc.TailFrom(1, false), "bc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S(c.got), c.want);
        EXPECT_EQ(c.got.IsNull(), c.null);
    }
    EXPECT_EQ(*abc.AtClamped(1), 'b');
    // An index past either end gives the terminator, so the pointer may be read without a range
    // check.
    EXPECT_EQ(*abc.AtClamped(9), '\0');
    EXPECT_EQ(*abc.AtClamped(-1), '\0');
}

TEST(Text, FindTokenReplace) {
    const NarrowText abcb("abcb");
    EXPECT_EQ(abcb.Find("b"), 1);
    EXPECT_EQ(abcb.FindLast("b"), 3);
    EXPECT_EQ(abcb.FindLast(u"abcb"), 0); // a needle as long as the text, as Find finds it
    EXPECT_EQ(NarrowText("abc").FindLast("abcd"), -1);
    EXPECT_EQ(NarrowText().Find("a"), -1);
    EXPECT_EQ(abcb.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(abcb.Find(WideText(u"cb")), 2);

    const NarrowText abc("a,b,c");
    const struct {
        int32_t index;
        const char* field;
    } tokens[] = {{-1, ""}, {0, "a"}, {1, "b"}, {2, "c"}, {3, ""}};
    // An index outside the fields, on either side, gives an empty field rather than an error.
    for (const auto& t : tokens) {
        SCOPED_TRACE(t.index);
        EXPECT_EQ(S(abc.Token(t.index, ',')), t.field);
    }
    EXPECT_EQ(S(NarrowText("abcab").Replace("ab", "x")), "xcx");
    // Replaced text is not searched again; otherwise "a" to "aa" would find new matches without
    // end. An empty search text changes nothing.
    EXPECT_EQ(S(NarrowText("aba").Replace("a", "aa")), "aabaa");
    EXPECT_EQ(S(NarrowText("aba").Replace("", "x")), "aba");
    EXPECT_EQ(S(NarrowText("aba").Replace("z", "x")), "aba");
}

TEST(Text, TrimFillCase) {
    NarrowText text(" a\t\r\n");
    text.TrimEnd();
    EXPECT_EQ(S(text), " a");
    NarrowText blank(" \t ");
    blank.Trim();
    // Trimming everything away leaves null and not an empty text, and so does filling with a count
    // of 0.
    EXPECT_TRUE(blank.IsNull());
    NarrowText filled;
    filled.Fill('x', 3);
    EXPECT_EQ(S(filled), "xxx");
    filled.Fill('x', 0);
    EXPECT_TRUE(filled.IsNull());

    NarrowText mixed("aZ\xE4\xC4");
    mixed.ToUpper();
    EXPECT_EQ(S(mixed), "AZ\xE4\xC4"); // bytes 128 to 255 stay
    const char* before = mixed.CStr();
    mixed.ToUpper();
    EXPECT_EQ(mixed.CStr(), before); // nothing changed: the text is kept
    mixed.ToLower();
    EXPECT_EQ(S(mixed), "az\xE4\xC4");
}

// The left side is built from "" and holds nothing, while the right "" is an empty text. That pair
// therefore compares below 0, and the operators have to follow.
TEST(Text, RelationalTestsAgreeWithCompare) {
    for (const char* left : {"a", "b", "c", ""}) {
        const NarrowText text(left);
        for (const char* right : {"a", "b", "c", ""}) {
            SCOPED_TRACE(std::string(left) + " vs " + right);
            const int c = text.Compare(right);
            EXPECT_EQ(text == right, c == 0);
            EXPECT_EQ(text != right, c != 0);
            EXPECT_EQ(text < right, c < 0);
            EXPECT_EQ(text > right, c > 0);
            EXPECT_EQ(text <= right, c <= 0);
            EXPECT_EQ(text >= right, c >= 0);
        }
    }
    EXPECT_TRUE(NarrowText("c") >= "b");
    EXPECT_FALSE(NarrowText("a") >= "b");
    // As a signed char, \xE4 would be negative and order before "a".
    EXPECT_LT(NarrowText("a").Compare("\xE4"), 0); // units compare unsigned
    EXPECT_EQ(NarrowText("ABC").CompareNoCase(u"abc"), 0);
}

// Equal pointers prove sharing. Append to `second` has to give it a buffer of its own, or `first`
// would change along with it.
TEST(Text, CopiesShareUntilChanged) {
    NarrowText first("abc");
    NarrowText second = first;
    EXPECT_EQ(second.CStr(), first.CStr());
    NarrowText third;
    third.Assign(first);
    EXPECT_EQ(third.CStr(), first.CStr());
    second.Append("d");
    EXPECT_NE(second.CStr(), first.CStr());
    EXPECT_EQ(S(first), "abc");
    EXPECT_EQ(S(second), "abcd");
    NarrowText empty;
    empty.Append(first);
    // Appending to a string that holds nothing takes over the other's buffer instead of copying
    // the text.
    EXPECT_EQ(empty.CStr(), first.CStr());
    EXPECT_EQ(S(first + "x" + u"y"), "abcxy");
    auto clone = first.Clone();
    EXPECT_EQ(clone->CStr(), first.CStr());
}

TEST(Text, ConversionsBetweenClasses) {
    const WideText wide(u"a\u00E4\u20AC");
    const NarrowText narrow(wide);
    // Units up to U+00FF keep their number as a byte, so U+00E4 becomes \xE4. The "?" is final:
    // converting back does not restore the lost unit.
    EXPECT_EQ(S(narrow), "a\xE4?"); // a unit above U+00FF becomes "?"
    const BstrText bstr = narrow.ToBstr();
    EXPECT_EQ(std::u16string(bstr.CStr()), u"a\u00E4?");
    EXPECT_EQ(S(bstr.ToNarrow()), "a\xE4?");
    EXPECT_EQ(std::u16string(narrow.ToWide().CStr()), u"a\u00E4?");
    BstrText shared = bstr;
    EXPECT_EQ(shared.CStr(), bstr.CStr());
    EXPECT_EQ(bstr.Compare(u"a\u00E4?"), 0);
    EXPECT_EQ(bstr.Find("?"), 2);
}

// Detach hands the caller a text it owns and frees with the class's own allocator; the string
// and the strings sharing its buffer are not disturbed.
TEST(Text, DetachHandsOverAnOwnedCopy) {
    NarrowText narrow("abc");
    const NarrowText narrowShare = narrow;
    char* narrowOut = nullptr;
    narrow.Detach(narrowOut);
    ASSERT_NE(narrowOut, nullptr);
    EXPECT_NE(narrowOut, narrowShare.CStr());
    EXPECT_STREQ(narrowOut, "abc");
    EXPECT_TRUE(narrow.IsNull());
    EXPECT_EQ(S(narrowShare), "abc");
    FreeText(narrowOut);

    WideText wide(u"wx");
    char16_t* wideOut = nullptr;
    wide.Detach(wideOut);
    ASSERT_NE(wideOut, nullptr);
    EXPECT_EQ(std::u16string(wideOut), u"wx");
    EXPECT_TRUE(wide.IsNull());
    FreeText(wideOut);

    BstrText bstr(u"a\u00E4?");
    const BstrText bstrShare = bstr;
    BSTR bstrOut = nullptr;
    bstr.Detach(bstrOut);
    ASSERT_NE(bstrOut, nullptr);
    EXPECT_NE(bstrOut, bstrShare.CStr());
    EXPECT_EQ(SysStringLen(bstrOut), 3U); // a real BSTR, with its length
    EXPECT_EQ(std::u16string(bstrOut), u"a\u00E4?");
    EXPECT_TRUE(bstr.IsNull());
    SysFreeString(bstrOut);

    // A string that holds nothing gives null; an empty text held by a reserved buffer is
    // still a text.
    NarrowText none;
    char* noneOut = narrowOut;
    none.Detach(noneOut);
    EXPECT_EQ(noneOut, nullptr);
    NarrowText reserved;
    reserved.ReserveBuffer(4);
    char* reservedOut = nullptr;
    reserved.Detach(reservedOut);
    ASSERT_NE(reservedOut, nullptr);
    EXPECT_STREQ(reservedOut, "");
    FreeText(reservedOut);
}

// The same letter has the number C4 in the one code page and 8E in the OEM one. The wide form
// changes the number inside a 16-bit unit, so the result is U+008E; the plain "x" stays.
TEST(Text, OemCodePage) {
    NarrowText narrow("\xC4");
    narrow.ToOem();
    EXPECT_EQ(S(narrow), "\x8E");
    narrow.FromOem();
    EXPECT_EQ(S(narrow), "\xC4");
    WideText wide(u"\u00C4x");
    wide.ToOem();
    EXPECT_EQ(std::u16string(wide.CStr()), u"\u008Ex");
    wide.FromOem();
    EXPECT_EQ(std::u16string(wide.CStr()), u"\u00C4x");
}

TEST(Text, NumbersToText) {
    NarrowText text;
    text.AssignNumber(1.5);
    EXPECT_EQ(S(text), "1.500000");
    // The largest unsigned value checks that the unsigned form is used; read as signed, the same
    // bits would print -1.
    text.AssignNumber(uint32_t{4294967295u});
    EXPECT_EQ(S(text), "4294967295");
    text.AssignNumber(int32_t{-1});
    EXPECT_EQ(S(text), "-1");
    WideText wide;
    wide.AssignNumber(int32_t{42});
    EXPECT_EQ(std::u16string(wide.CStr()), u"42");
}

TEST(Text, FormatIsCutAt4095Units) {
    const std::string long5000(5000, 'x');
    NarrowText text;
    text.Format("%s!", long5000.c_str());
    // The formatted text would have 5001 units. The rest is dropped without an error, including
    // the "!".
    EXPECT_EQ(text.Length(), 4095);
    BstrText bstr;
    bstr.Format("%s", long5000.c_str());
    EXPECT_EQ(bstr.Length(), 4095);
    text.Format("%d-%s", 7, "a");
    EXPECT_EQ(S(text), "7-a");
}

TEST(Text, StringResources) {
    static int marker = 0;
    // The address of a static variable stands in for a module handle. It serves only as a key for
    // the registered table, and no module is loaded.
    const auto module = reinterpret_cast<HMODULE>(&marker);
    const platform::window::StringResource table[] = {{1, u"Stop \u00E4"}};
    platform::window::RegisterStringTable(module, table, 1);
    NarrowText text("old");
    text.LoadResource(1, module);
    EXPECT_EQ(S(text), "Stop \xE4");
    text.LoadResource(2, module);
    // An id that is not in the table empties the string; the previous text is not kept.
    EXPECT_TRUE(text.IsNull());
    platform::window::UnregisterStringTable(module);
    // The program has no string table: no format, no text.
    text = "old";
    text.FormatResource(1, 5);
    EXPECT_TRUE(text.IsNull());
}

// Hexadecimal takes up to eight digits after 0X and keeps the bits, so 0XFFFFFFFF is -1, while
// nine digits or a sign before 0X give the default. Decimals are cut toward zero. 1E10 keeps its
// low 32 bits: 10000000000 - 2 * 4294967296 = 1410065408.
TEST(TextNumbers, ToInt) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{" 0x1f ", 31},      {"0XFFFFFFFF", -1}, {"0X", 0},      {"0X123456789", -99},
                 {"0X1G", -99},       {"12.9", 12},       {"-12.9", -12}, {"1,5", 1},
                 {"abc", -99},        {"", -99},          {"-0X10", -99}, {"2E3", 2000},
                 {"1E10", 1410065408}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NarrowText(c.text).ToInt(-99), c.value);
        EXPECT_EQ(NarrowText(c.text).ToLong(-99), c.value);
    }
    EXPECT_EQ(WideText(u"0x10").ToInt(-99), 16);
    EXPECT_EQ(BstrText(u"0x10").ToInt(-99), 16);
}

// One point or comma may serve as the decimal mark, and E or D starts an exponent if the flag
// allows it. Blanks may follow the sign or precede the exponent, but may not split digits. A lone
// "," reads as 0 while a lone "-" fails. An exponent of 400 is refused even with a mantissa of 0.
TEST(TextNumbers, ParseReal) {
    const struct {
        const char* text;
        bool exponent;
        bool ok;
        double value;
    } cases[] = {
        {"  +3.25 ", true, true, 3.25}, {"- 5", true, true, -5},    {"3,25", true, true, 3.25},
        {".5", true, true, 0.5},        {"5.", true, true, 5},      {",", true, true, 0},
        {"1.2.3", true, false, 0},      {"1,2.3", true, false, 0},  {"--5", true, false, 0},
        {"+-5", true, false, 0},        {"12a", true, false, 0},    {"1 2", true, false, 0},
        {"-", true, false, 0},          {"2E3", false, false, 0},   {"2E", true, false, 0},
        {"2E3E4", true, false, 0},      {"2 E3", true, true, 2000}, {"2e3", true, true, 2000},
        {"-1.5D-1", true, true, -0.15}, {"E3", true, false, 0},     {"1E400", true, false, 0},
        {"0E400", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case yields, to show that a failed parse leaves the caller's variable
        // alone.
        double out = 123;
        EXPECT_EQ(NarrowText(c.text).ParseReal(out, c.exponent), c.ok);
        EXPECT_DOUBLE_EQ(out, c.ok ? c.value : 123);
    }
    EXPECT_DOUBLE_EQ(NarrowText("x").ToDouble(7.5), 7.5);
    EXPECT_DOUBLE_EQ(WideText(u"2,5").ToDouble(0), 2.5);
}

// The known words are tried with the opposite default, so the word itself must decide. Case does
// not matter, but a leading blank does. Other words give back the default, which is why they are
// tried with both.
TEST(TextNumbers, ToBool) {
    for (const char* word : {"TRUE", "On", "1", "Wahr", "AN"}) {
        EXPECT_TRUE(NarrowText(word).ToBool(false)) << word;
    }
    for (const char* word : {"false", "OFF", "0", "FALSCH", "aus"}) {
        EXPECT_FALSE(NarrowText(word).ToBool(true)) << word;
    }
    for (const char* word : {" true", "yes", "2", ""}) {
        EXPECT_TRUE(NarrowText(word).ToBool(true)) << word;
        EXPECT_FALSE(NarrowText(word).ToBool(false)) << word;
    }
    EXPECT_TRUE(WideText(u"wahr").ToBool(false));
}

// Reserving drops the old text and leaves an empty one, not null. What is written through the
// pointer is the string's text, so the writer has to place the terminator. Reserving 0 gives the
// buffer up.
TEST(Text, ReserveBuffer) {
    NarrowText text("abc");
    char* buffer = text.ReserveBuffer(8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(text.IsNull());
    EXPECT_TRUE(text.IsEmpty());
    buffer[0] = 'z';
    buffer[1] = '\0';
    EXPECT_EQ(S(text), "z");
    EXPECT_EQ(text.ReserveBuffer(0), nullptr);
    EXPECT_TRUE(text.IsNull());
}

} // namespace

namespace {

// Makes a text with the library's allocator, terminator included, so that a string may take it
// over or FreeText may release it. A literal would not do for that.
char* OwnNarrow(const char* text) {
    const size_t size = std::char_traits<char>::length(text) + 1;
    char* own = AllocateText<char>(size);
    std::copy(text, text + size, own);
    return own;
}

char16_t* OwnWide(const char16_t* text) {
    const size_t size = std::char_traits<char16_t>::length(text) + 1;
    char16_t* own = AllocateText<char16_t>(size);
    std::copy(text, text + size, own);
    return own;
}

// The forms with an ownership flag: a text of the class's own width is taken over or copied;
// one of the other width (and both forms of BstrText) is converted and freed unless the caller
// keeps it. A text the library was to free and did not would show as a leak, one freed twice
// as a double free.
TEST(Text, AssignFormsWithAnOwnershipFlag) {
    NarrowText narrow;
    // Ownership passes on the next line, so the test must not free `taken`; `kept` below stays
    // with the test and is freed there.
    char* taken = OwnNarrow("abc");
    narrow.AssignNarrow(taken, false);
    EXPECT_EQ(narrow.CStr(), taken); // no copy: the string's buffer frees it
    char* kept = OwnNarrow("xyz");
    narrow.AssignNarrow(kept, true);
    EXPECT_NE(narrow.CStr(), kept);
    EXPECT_EQ(S(narrow), "xyz");
    FreeText(kept);
    char16_t* wideKept = OwnWide(u"wide");
    narrow.AssignWide(wideKept, true);
    EXPECT_EQ(S(narrow), "wide");
    EXPECT_EQ(std::u16string(wideKept), u"wide");
    FreeText(wideKept);
    // The pointer is not kept because the string frees the wide text after converting it.
    narrow.AssignWide(OwnWide(u"freed"), false);
    EXPECT_EQ(S(narrow), "freed");
    // An empty text taken over is held as it is; a null text empties the string.
    narrow.AssignNarrow(OwnNarrow(""), false);
    EXPECT_TRUE(narrow.IsEmpty());
    EXPECT_FALSE(narrow.IsNull());
    narrow.AssignNarrow(nullptr, false);
    EXPECT_TRUE(narrow.IsNull());

    WideText wide;
    char16_t* wideTaken = OwnWide(u"eigen");
    wide.AssignWide(wideTaken, false);
    EXPECT_EQ(wide.CStr(), wideTaken);
    wide.AssignNarrow(OwnNarrow("schmal"), false);
    EXPECT_EQ(std::u16string(wide.CStr()), u"schmal");
    char16_t* wideCopied = OwnWide(u"kopiert");
    wide.AssignWide(wideCopied, true);
    EXPECT_NE(wide.CStr(), wideCopied);
    FreeText(wideCopied);

    BstrText system;
    char16_t* source = OwnWide(u"quelle");
    system.AssignWide(source, true);
    EXPECT_NE(system.CStr(), source); // always a BSTR copy
    // SysStringLen reads the length stored with a BSTR, so it may be used on the string's own copy
    // but not on `source`. The cast only suits the parameter type; nothing is written.
    EXPECT_EQ(SysStringLen(const_cast<char16_t*>(system.CStr())), 6u);
    FreeText(source);
    system.AssignWide(OwnWide(u"frei"), false);
    EXPECT_EQ(std::u16string(system.CStr()), u"frei");
    system.AssignNarrow(OwnNarrow("eng"), false);
    EXPECT_EQ(std::u16string(system.CStr()), u"eng");
}

// Buffers that record their end.
template <typename Buffer> class Probe : public Buffer {
public:
    explicit Probe(bool& gone) : m_gone(gone) {}
    ~Probe() override { m_gone = true; }

private:
    bool& m_gone;
};

// The buffers' counts: the narrow and wide buffers answer the count after the change and go
// at 0; the BSTR buffer answers the count before the change and goes when it finds 1.
TEST(TextBuffers, CountAndGoAsTheirClassSays) {
    bool gone = false;
    auto* narrow = new Probe<NarrowTextBuffer>(gone); // NOLINT(cppcoreguidelines-owning-memory)
    // A new buffer starts with one reference, held by its creator, so the first AddRef answers 2
    // here.
    EXPECT_EQ(narrow->AddRef(), 2u);
    EXPECT_EQ(narrow->Release(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(narrow->Release(), 0u);
    EXPECT_TRUE(gone);

    gone = false;
    auto* system = new Probe<BstrTextBuffer>(gone); // NOLINT(cppcoreguidelines-owning-memory)
    // The same steps as above give 1, 2, 1 instead of 2, 1, 0. The last Release of this class
    // answers 1, so a caller must not wait for 0 to learn that the buffer is gone.
    EXPECT_EQ(system->AddRef(), 1u);
    EXPECT_EQ(system->Release(), 2u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(system->Release(), 1u);
    EXPECT_TRUE(gone);

    // SetText on a new buffer: a copy of an empty text is null; TextLength counts units.
    gone = false;
    auto* wide = new Probe<WideTextBuffer>(gone); // NOLINT(cppcoreguidelines-owning-memory)
    char16_t empty[] = u"";
    // The flag asks for a copy, so the array on the stack stays with the test and the buffer does
    // not try to free it.
    wide->SetText(empty, true);
    EXPECT_EQ(wide->Text(), nullptr);
    EXPECT_EQ(wide->TextLength(nullptr), 0);
    EXPECT_EQ(wide->TextLength(u"four"), 4);
    wide->Release();
    EXPECT_TRUE(gone);
}

// A copy shares the buffer of the original, one reference more.
TEST(TextBuffers, CopiesShareOneBuffer) {
    NarrowText first("geteilt");
    const char* text = first.CStr();
    {
        NarrowText second(first);
        NarrowText third;
        // Three strings now hold the buffer. Leaving the block gives back two references, and the
        // text must still be there for `first`.
        third = second;
        EXPECT_EQ(second.CStr(), text);
        EXPECT_EQ(third.CStr(), text);
    }
    EXPECT_EQ(S(first), "geteilt");
}

} // namespace
