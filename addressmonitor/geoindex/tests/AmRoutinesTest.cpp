/*
 * Checks the free helper functions of AmRoutines one group at a time: SQL quoting, range tests,
 * rounding, resource texts, GUID and error texts, conversions, dates, array sizes and the ADO
 * version. Most tests compare results with fixed values and need no database. Variants are plain
 * structures here, so a test that puts a string or an array into one clears it itself. The last
 * test runs in a child process, because its result depends on being the first read of the version.
 */
#include "addressmonitor/geoindex/AmRoutines.h"

#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <unistd.h>

namespace addressmonitor {
namespace {

// The variant owns its string, so each caller has to release it with VariantClear.
VARIANT TextValue(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// SqlStringLiteral doubles inner apostrophes, while Quote merely puts the text between two and is
// no substitute for text that may contain them.
TEST(AmRoutines, SqlLiteralsDoubleApostrophes) {
    EXPECT_EQ(SqlStringLiteral(u"O'Neil"), u"'O''Neil'");
    EXPECT_EQ(SqlStringLiteral(u""), u"''");
    EXPECT_EQ(Quote(u"a'b"), u"'a'b'");
}

TEST(AmRoutines, TextRangeIsTestedUpperCased) {
    struct Case {
        const char16_t* value;
        const char16_t* low;
        const char16_t* high;
        bool inside;
    };
    // "m" counts as "M", and the lower-case bounds "a" match "A", so value and bounds are both
    // folded. "ZZ" sorts after "Z", and the digit "0" sorts before "A".
    const Case cases[] = {{u"m", u"A", u"Z", true},
                          {u"A", u"a", u"a", true},
                          {u"zz", u"A", u"Z", false},
                          {u"0", u"A", u"Z", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.value));
        VARIANT value = TextValue(c.value);
        VARIANT low = TextValue(c.low);
        VARIANT high = TextValue(c.high);
        EXPECT_EQ(ValueInRange(value, low, high), c.inside);
        VariantClear(&value);
        VariantClear(&low);
        VariantClear(&high);
    }
}

// Prepared as VT_I4, 9 is less than the lower bound 10 and falls outside the range.
TEST(AmRoutines, PreparedBoundsCompareAsNumbers) {
    VARIANT value = TextValue(u"9");
    VARIANT low = TextValue(u"10");
    VARIANT high = TextValue(u"100");
    VARIANT target;
    VariantInit(&target);
    PrepareRangeTest(target, value, low, high, VT_I4, false);
    EXPECT_FALSE(ValueInRange(target, low, high)); // as texts "9" would lie between
    VariantClear(&value);
    VariantClear(&low);
    VariantClear(&high);
    VariantClear(&target);
}

TEST(AmRoutines, HalvesRoundAwayFromZero) {
    // The negative half tells the rules apart: adding 0.5 and rounding down would give -2 for
    // -2.5.
    EXPECT_EQ(NearestInteger(-2.5), -3);
    EXPECT_EQ(NearestInteger(2.5), 3);
    EXPECT_EQ(NearestInteger(2.4), 2);
    EXPECT_EQ(NearestInteger(-0.4), 0);
}

TEST(AmRoutines, ResourceTextsAreCutAndMissingOnesEmpty) {
    EXPECT_EQ(ResourceText(kMsgAdoError), u"ADO error: ");
    EXPECT_EQ(ResourceText(kMsgDeleteAccessFailed), u"delete MS Access database failed");
    // An unknown number gives an empty text, not an error.
    EXPECT_EQ(ResourceText(999), u"");
    for (const int32_t id :
         {101, 109, 301, 309, 310, 311, 313, 315, 318, 319, 321, 325, 331, 333}) {
        EXPECT_LE(ResourceText(id).size(), kMaxResourceText) << id;
        EXPECT_FALSE(ResourceText(id).empty()) << id;
    }
}

TEST(AmRoutines, GuidTextIsBracedUpperCase) {
    VARIANT bytes;
    VariantInit(&bytes);
    SAFEARRAYBOUND bound{16, 0};
    bytes.vt = VT_ARRAY | VT_UI1;
    bytes.parray = SafeArrayCreate(VT_UI1, 1, &bound);
    void* data = nullptr;
    // An assertion that ends the test, since the copy below would otherwise write through a null
    // pointer.
    ASSERT_EQ(SafeArrayAccessData(bytes.parray, &data), S_OK);
    // The first three GUID fields are stored with the low byte first: 78 56 34 12 reads 12345678,
    // CD AB reads ABCD and 01 EF reads EF01. The last eight bytes keep their order.
    const uint8_t raw[16] = {0x78, 0x56, 0x34, 0x12, 0xcd, 0xab, 0x01, 0xef,
                             0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00, 0x11};
    std::copy(std::begin(raw), std::end(raw), static_cast<uint8_t*>(data));
    SafeArrayUnaccessData(bytes.parray);
    EXPECT_EQ(GuidText(bytes), u"{12345678-ABCD-EF01-AABB-CCDDEEFF0011}");
    std::u16string id;
    EXPECT_TRUE(RecordIdText(bytes, 3, id));
    EXPECT_EQ(id, u"{12345678-ABCD-EF01-AABB-CCDDEEFF0011}");
    VariantClear(&bytes);
    VARIANT text = TextValue(u"x");
    // A variant that is not a byte array gives an empty text.
    EXPECT_EQ(GuidText(text), u"");
    EXPECT_TRUE(RecordIdText(text, 1, id));
    EXPECT_EQ(id, u"'x'");
    // An unknown category is refused, while 3 took the bytes and 1 the quoted text above.
    EXPECT_FALSE(RecordIdText(text, 7, id));
    VariantClear(&text);
}

TEST(AmRoutines, ErrorTextNamesFileLineAndMethod) {
    // The path is cut after its last separator, and the second case shows that a backslash counts
    // as one on any platform. An empty message still leaves the prefix complete.
    EXPECT_EQ(ErrorText("/src/addressmonitor/AMModel.cpp", 42, u"Search", u"boom"),
              u"File: AMModel.cpp, Line: 42 [Search]: boom");
    EXPECT_EQ(ErrorText("C:\\src\\Geo.cpp", 7, u"M", u""), u"File: Geo.cpp, Line: 7 [M]: ");
}

TEST(AmRoutines, ConversionsFallBack) {
    VARIANT text = TextValue(u"abc");
    // "abc" is no number, so the given default comes back; as a text it converts, and the default
    // "d" goes unused.
    EXPECT_EQ(ToLong(text, -7), -7);
    EXPECT_EQ(ToDouble(text, 1.5), 1.5);
    EXPECT_EQ(ToText(text, u"d"), u"abc");
    VariantClear(&text);
}

TEST(AmRoutines, SecondsOfTheDayOfDates) {
    struct Case {
        VARTYPE vt;
        double date;
        int32_t seconds;
    };
    // Half a day is 43200 seconds, and 13:05:07 is 46800 + 300 + 7 = 47107. In a negative date the
    // fraction still counts forward, so -1.25 means 06:00, or 21600. A plain VT_R8 and a date far
    // out of range both give the default -1.
    const Case cases[] = {{VT_DATE, 45000.5, 43200},
                          {VT_DATE, 45000.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0, 47107},
                          {VT_DATE, -1.25, 21600},
                          {VT_R8, 45000.5, -1},
                          {VT_DATE, 1e300, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        VARIANT v;
        VariantInit(&v);
        v.vt = c.vt;
        v.date = c.date;
        EXPECT_EQ(SecondsOfDay(v, -1), c.seconds);
    }
}

TEST(AmRoutines, ArraySizesAndStringOut) {
    VARIANT empty;
    VariantInit(&empty);
    int32_t rows = 1;
    int32_t columns = 1;
    EXPECT_FALSE(ArraySize2D(empty, rows, columns));
    VARIANT array;
    VariantInit(&array);
    // Each bound is an element count followed by a lower bound: 4 rows from 0 and 3 columns from
    // 1. The sizes must come from the counts, not from the upper bounds.
    SAFEARRAYBOUND bounds[2] = {{4, 0}, {3, 1}};
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    rows = 4;
    columns = 3;
    EXPECT_TRUE(ArraySize2D(array, rows, columns));
    // The two numbers carry the wanted size in and the actual size out. Five rows are more than
    // the array has, so the call fails but still reports 4 and 3.
    rows = 5;
    columns = 1;
    EXPECT_FALSE(ArraySize2D(array, rows, columns));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 3);
    // A scripting client hands the array by reference.
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
    // This variant merely points at the other one's array, so only that one is cleared at the end.
    byReference.pparray = &array.parray;
    rows = 4;
    columns = 3;
    EXPECT_TRUE(ArraySize2D(byReference, rows, columns));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 3);
    VariantClear(&array);

    EXPECT_EQ(StringOut(u"x", nullptr), E_POINTER);
    BSTR out = nullptr;
    // The string handed out belongs to the caller, who frees it.
    EXPECT_EQ(StringOut(u"Kunden", &out), S_OK);
    EXPECT_EQ(std::u16string(out, SysStringLen(out)), u"Kunden");
    SysFreeString(out);
    EXPECT_FALSE(SystemMessageText(2).empty());
}

// The version is read once per process: the child process reads it first, on a thread whose
// locale writes numbers with a decimal comma, as a host's user settings may.
TEST(AmRoutines, AdoVersionIsReadAsAPointNumberUnderAnyLocale) {
    // Tried here first because the child process could not skip the test if the locale is not
    // installed.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (german == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    freelocale(german);
    // In this style the test program is started anew for the child, so no earlier test in this
    // process can have read the version already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code. If the parsing followed the locale, "2.8" would end
    // at the point and give 2, and the child would leave with 1.
    EXPECT_EXIT(
        {
            const locale_t locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
            (void)uselocale(locale);
            const double version = AdoVersion();
            _exit(version == 2.8 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace addressmonitor
