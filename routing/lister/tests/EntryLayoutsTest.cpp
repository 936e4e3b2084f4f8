// The flags text of a route-list entry: station marks by position, rest and driving-time
// marks, the toll and "sb"/"tb" marks, the border mark and the low-emission zone.

#include "routing/lister/results/EntryLayouts.h"

#include "testing/RouteListEntryTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

TEST(EntryLayouts, FlagsTextNamesTheEntrysMarks) {
    struct Case {
        const char* name;
        EntryRow row;
        uint8_t lez;
        int32_t position;
        int32_t previousCountry;
        const char16_t* start;
        const char16_t* expected;
    };
    // kind x y points country man.id type text rest stay flags distance time
    const Case cases[] = {
        {"start", {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 0, -1, u"", u"sflag"},
        {"station on the way replaces the text",
         {1, 0, 0, 1, 49, 0, 0, u"", 1, 0, u"maut", 0, 0},
         15,
         1,
         49,
         u"old",
         u"zflag,rest,maut"},
        {"destination", {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 2, 49, u"", u"eflag"},
        {"driving-time mark",
         {12, 0, 0, 1, 49, 0, 0, u"", 0x1040, 0, u"", 0, 0},
         15,
         1,
         49,
         u"",
         u"bass"},
        {"two breaks",
         {12, 0, 0, 1, 49, 0, 0, u"", 4, 0, u"", 0, 0},
         15,
         1,
         49,
         u"",
         u"pause,rest"},
        {"sb, tb and toll in order",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"maut,tb,sb", 0, 0},
         15,
         1,
         49,
         u"",
         u"sb,tb,maut"},
        {"border location",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"border", 0, 0},
         15,
         1,
         49,
         u"",
         u"gzg"},
        {"country change", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 1, 43, u"", u"gzg"},
        {"from an unknown country",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         1,
         99,
         u"",
         u""},
        {"previous code 0 reads as 99",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         1,
         0,
         u"",
         u""},
        {"first entry in an unknown country",
         {12, 0, 0, 1, 99, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         0,
         -1,
         u"",
         u"gzg"},
        {"green zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 1, 1, 49, u"", u"lezg"},
        {"yellow zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 2, 1, 49, u"x", u"x,lezy"},
        {"red zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 3, 1, 49, u"", u"lezr"},
        {"unknown zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 7, 1, 49, u"", u"lezunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries({&c.row, 1});
        entries[0].m_LezClass = c.lez;
        ExtBSTR text(c.start);
        rtg::AppendFlagsText(entries[0], c.position, text, c.previousCountry);
        EXPECT_EQ(Text(text), c.expected);
    }
}

TEST(EntryLayouts, TheTableBuilderFillsEntriesFromTheStart) {
    const EntryRow rows[] = {
        {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
        {12, 100, 5, 3, 49, 7, -1, u"Left", 0, 60, u"ferry", 500, 30},
    };
    const std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries(rows);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].m_Polygon.size(), 3u);
    EXPECT_EQ(entries[1].m_Polygon[2].x, 120);
    EXPECT_EQ(entries[1].m_Value1, 500);
    EXPECT_EQ(entries[1].m_Distance, 500);
    EXPECT_EQ(entries[1].m_Time, 30);
    EXPECT_EQ(entries[1].m_IsFerry, 1);
    EXPECT_EQ(entries[1].m_ManeuverType, -1);
}

TEST(EntryLayouts, DirectionTypeFromSideStrengthAndAngleClass) {
    struct Case {
        uint8_t side, strength, angleClass;
        rtg::EDirectionType expected;
    };
    const Case cases[] = {
        {0, 0, 0, rtg::edtStay},      {3, 1, 1, rtg::edtStay},  {1, 1, 0, rtg::edtHalfLeft},
        {1, 0, 0, rtg::edtLeft},      {1, 2, 6, rtg::edtLeft},  {1, 2, 5, rtg::edtBackLeft},
        {2, 1, 9, rtg::edtHalfRight}, {2, 0, 9, rtg::edtRight}, {2, 3, 7, rtg::edtRight},
        {2, 3, 0, rtg::edtBackRight},
    };
    for (const Case& c : cases) {
        rtg::RouteListEntry entry;
        entry.m_Turn = c.side;
        entry.m_Direction = c.strength;
        entry.m_ManeuverKind = c.angleClass;
        EXPECT_EQ(rtg::DirectionTypeOf(entry), c.expected)
            << int(c.side) << "/" << int(c.strength) << "/" << int(c.angleClass);
    }
}

} // namespace
