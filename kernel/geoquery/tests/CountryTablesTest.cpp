/*
 * Checks the country and region tables, first their size and cell contents, then the lookups from
 * text to code, from number to text, and from a combined code to its country and region. Lookups
 * that find nothing are expected to give 0 or an empty text.
 */
#include "kernel/geoquery/CountryTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace geoquery {
namespace {

TEST(CountryTables, HoldEveryRow) {
    EXPECT_EQ(CountryRows().size(), 359U);
    EXPECT_EQ(RegionRows().size(), 73U);
    // Cells carry no padding blanks.
    for (const CountryRow& row : CountryRows()) {
        for (const char16_t* text : row.texts) {
            const std::u16string cell(text);
            EXPECT_TRUE(cell.empty() || (cell.front() != u' ' && cell.back() != u' '))
                << row.number;
        }
    }
}

TEST(CountryTables, CodeOfTextTakesTheLaterRowAndFallsBackToSubdivisions) {
    struct Case {
        const char16_t* text;
        int32_t column;
        uint16_t code;
    } const cases[] = {
        {u"DE", 1, 49},  {u"DE", 0, 110}, {u"de", 1, 0},   {u"CA", 1, 200},
        {u"CA", 3, 106}, {u"XX", 1, 0},   {u"GB", 0, 44},  {u"Kanada", 4, 200},
        {u"", 3, 0},     {u"TD", 1, 235}, {u"CA", 9, 106},
    };
    // The column decides the meaning: DE is 49 in column 1 but 110 in column 0. Case counts here,
    // as "de" finds nothing, whereas the region lookup below accepts "nsw".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(CountryCodeOfText(c.text, c.column), c.code);
    }
}

TEST(CountryTables, TextOfNumberTakesTheLastRow) {
    struct Case {
        int32_t number;
        int32_t column;
        const char16_t* text;
    } const cases[] = {
        {101, 1, u"AL"}, {81, 0, u"SRB"}, {81, 4, u"Serbien"},  {11, 0, u"EST"},
        {49, 5, u""},    {999, 0, u""},   {13, 4, u"Lettland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CountryText(c.number, c.column), c.text);
    }
}

// A region number means something only together with its country: 4 is Victoria in 761, and "nsw"
// is unknown in 100. The sum 761 + 65536 has the same low 16 bits as 761, so a number cut to 16
// bits before the range check would wrongly find Victoria.
TEST(CountryTables, Regions) {
    EXPECT_EQ(CountryOfCode(106), 100);
    EXPECT_EQ(CountryOfCode(1), 1);
    EXPECT_EQ(CountryOfCode(701), 200);
    EXPECT_EQ(RegionOfCode(744), 4);
    EXPECT_EQ(RegionOfCode(49), 0);
    EXPECT_EQ(RegionText(761, 4, 0), u"Victoria");
    EXPECT_EQ(RegionText(761, 4, 1), u"VIC");
    EXPECT_EQ(RegionText(200, 0, 0), u"");
    EXPECT_EQ(RegionText(761, 4, 2), u"");
    // Only 16-bit country numbers have rows.
    EXPECT_EQ(RegionText(761 + 65536, 4, 0), u"");
    EXPECT_EQ(RegionText(INT32_MAX, 4, 0), u"");
    EXPECT_EQ(RegionText(-1, 4, 0), u"");
    EXPECT_EQ(RegionNumberOfText(u"nsw", 761, 1), 3);
    EXPECT_EQ(RegionNumberOfText(u"new south wales", 761, 0), 3);
    EXPECT_EQ(RegionNumberOfText(u"nsw", 100, 1), 0);
}

} // namespace
} // namespace geoquery
