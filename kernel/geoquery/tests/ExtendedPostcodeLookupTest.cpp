// The extended postcode lookup over postcode B+ tree files written by the test writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/geoquery/ExtendedPostcodeLookup.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/PostcodeTreeWriter.h"

using geoquery::CLocatingResultRecord;
using geoquery::ExtendedPostcodeLookup;
using geoquery::NormaliseExtendedPostcode;

namespace {

// Each test writes its own tree files into a scratch folder. The rows are shared by all lookups of
// one test, so a later lookup also shows that earlier rows do not linger.
class ExtendedPostcodeLookupTest : public ::testing::Test {
protected:
    // One leaf of records; the postcode lengths the file declares.
    std::string Write(const std::vector<fixtures::PostcodeTreeRecord>& records,
                      const std::string& lengths = "5") {
        fixtures::PostcodeTreeSketch sketch;
        sketch.nodes = {fixtures::PostcodeTreeNode{-1, records}};
        // The declared lengths matter to the lookup: a postcode of a length not listed here is not
        // found.
        sketch.pcdLengthInfo = lengths;
        // The counter gives each file its own name, so one test can hold several files at once.
        const std::string path = m_scratch.File("ext" + std::to_string(m_files++) + ".ezi");
        // An ASSERT macro cannot be used in a function that returns a value, so a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(fixtures::WritePostcodeTree(path, sketch));
        return path;
    }

    std::vector<CLocatingResultRecord> m_rows;
    ScratchFolder m_scratch{"extpcd"};
    int m_files = 0;
};

// Copies the view into a string, so that it compares with the expected literals as one type.
std::u16string Text(std::u16string_view view) {
    return std::u16string(view);
}

} // namespace

// The lengths and positions noted beside the cases refer to the input, with positions counted from
// 0. Both "AB 1CD" and "AB  1CD" end as the same seven-character key, so either spelling finds the
// same entries.
TEST(ExtendedPostcodeKey, BlanksAreNormalisedByLengthAndPosition) {
    const struct {
        std::u16string in;
        std::u16string key;
    } cases[] = {
        {u"AB 1CD", u"AB  1CD"},   // 6, blank at 2: two blanks there
        {u"ABCD 1EF", u"ABCD1EF"}, // 8, blank at 4: no blank
        {u"AB  1CD", u"AB  1CD"},  // 7, blanks at 2 and 3: unchanged
        {u"ABC  1DE", u"ABC 1DE"}, // a double blank elsewhere becomes one
        {u"ABCD 1E", u"ABCD1E"},   // 7, blank at 4: no blank
        {u"10115", u"10115"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormaliseExtendedPostcode(c.in), c.key) << std::string(c.in.begin(), c.in.end());
    }
}

TEST_F(ExtendedPostcodeLookupTest, ARowPerEntryOfThePostcodeFromTheFileThatHoldsIt) {
    // The list puts a path that cannot be opened and a file without the postcode ahead of the
    // right one; neither may end the search.
    const std::string empty = Write({{"99999", "Elsewhere", "", "Weg 1"}});
    const std::string file = Write({{"10115", "Berlin", "Mitte", "Hauptstraße 12", 700, 800, 49},
                                    {"10115", "Berlin", "Mitte", "Hauptstraße 12", 700, 800, 49},
                                    {"10117", "Berlin", "Mitte", "Friedrichstraße"}});
    const std::vector<std::string> files{"/nonexistent/file.ezi", empty, file};
    ASSERT_TRUE(ExtendedPostcodeLookup(m_rows, &files, u"10115", u"", u""));
    ASSERT_EQ(m_rows.size(), 1u) << "two equal entries give one row";
    const CLocatingResultRecord& row = m_rows[0];
    EXPECT_EQ(row.m_handle, 0);
    EXPECT_EQ(row.m_x, 700);
    EXPECT_EQ(row.m_y, 800);
    EXPECT_EQ(row.m_countryCode, 49);
    EXPECT_EQ(Text(row.m_city.View()), u"Berlin");
    EXPECT_EQ(Text(row.m_city2.View()), u"Mitte");
    EXPECT_EQ(Text(row.m_postalCode.View()), u"10115");
    // The entry holds street and number as one text, "Hauptstraße 12", and the row gets them
    // apart.
    EXPECT_EQ(Text(row.m_street.View()), u"Hauptstraße");
    EXPECT_EQ(Text(row.m_houseNr.View()), u"12");
    // 0x8000 does not fit a positive int16_t. Without the cast the int 32768 would be compared
    // with the field's -32768 and never match.
    EXPECT_EQ(row.m_searchFlags, static_cast<int16_t>(0x8000));
}

TEST_F(ExtendedPostcodeLookupTest, TheNormalisedKeyIsLookedUp) {
    const std::string file = Write({{"AB  1CD", "Town", "", "Lane 3"},
                                    {"AB  1CD", "Town", "", "Lane 5"},
                                    {"ABCD1EF", "Town", "", "Road 4"}},
                                   "7");
    const std::vector<std::string> files{file};
    // The single blank becomes two, which matches both stored entries; they differ in house number
    // and so give two rows.
    ASSERT_TRUE(ExtendedPostcodeLookup(m_rows, &files, u"AB 1CD", u"", u""));
    EXPECT_EQ(m_rows.size(), 2u);
    ASSERT_TRUE(ExtendedPostcodeLookup(m_rows, &files, u"ABCD 1EF", u"", u""));
    ASSERT_EQ(m_rows.size(), 1u);
    EXPECT_EQ(Text(m_rows[0].m_street.View()), u"Road");
    ASSERT_TRUE(ExtendedPostcodeLookup(m_rows, &files, u"AB  1CD", u"", u""));
    EXPECT_EQ(m_rows.size(), 2u);
    // The file declares only length 7, and this postcode has five characters. The two rows of the
    // lookup before must be gone as well.
    EXPECT_FALSE(ExtendedPostcodeLookup(m_rows, &files, u"10115", u"", u""))
        << "a length the file does not hold";
    EXPECT_TRUE(m_rows.empty());
}

// A house number narrows the rows only when exactly one range fits it. With ranges 1-99 and 2-98,
// 7 leaves the odd one and 8 the even one. With 1-99 and 1-101, 8 fits neither and 7 fits both, so
// in each case all rows stay.
TEST_F(ExtendedPostcodeLookupTest, TheHouseNumberPicksTheOneRangeOnItsSide) {
    const std::string sides = Write(
        {{"10115", "Berlin", "", "Hauptstraße 1-99"}, {"10115", "Berlin", "", "Hauptstraße 2-98"}});
    const std::string odd = Write({{"10115", "Berlin", "", "Hauptstraße 1-99"},
                                   {"10115", "Berlin", "", "Hauptstraße 1-101"}});
    const struct {
        const char* name;
        std::string file;
        std::u16string street;
        std::u16string number;
        std::vector<std::u16string> ranges;
    } cases[] = {
        {"7 on the odd side", sides, u"", u"7", {u"1-99"}},
        {"7 split off the street", sides, u"Hauptstraße 7", u"", {u"1-99"}},
        {"8 on the even side", sides, u"", u"8", {u"2-98"}},
        {"8 on no range", odd, u"", u"8", {u"1-99", u"1-101"}},
        {"7 on both ranges", odd, u"", u"7", {u"1-99", u"1-101"}},
        {"no number", sides, u"", u"", {u"1-99", u"2-98"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> files{c.file};
        // In the second case the number argument is empty and the 7 is taken from the end of the
        // street text.
        ASSERT_TRUE(ExtendedPostcodeLookup(m_rows, &files, u"10115", c.street, c.number));
        std::vector<std::u16string> ranges;
        for (const CLocatingResultRecord& row : m_rows) {
            ranges.push_back(Text(row.m_houseNr.View()));
        }
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST_F(ExtendedPostcodeLookupTest, NothingWithoutFilesPostcodeOrAFileThatHoldsIt) {
    const std::string file = Write({{"10115", "Berlin", "", "Hauptstraße 1"}});
    const std::vector<std::string> files{file};
    const std::vector<std::string> none;
    // Filled beforehand so that the check after the first failed lookup proves the rows were
    // cleared, not merely left untouched.
    m_rows.resize(3);
    EXPECT_FALSE(ExtendedPostcodeLookup(m_rows, nullptr, u"10115", u"", u""));
    EXPECT_TRUE(m_rows.empty());
    // An empty file list, an empty postcode and a postcode that the file lacks fail just as the
    // null list does.
    EXPECT_FALSE(ExtendedPostcodeLookup(m_rows, &none, u"10115", u"", u""));
    EXPECT_FALSE(ExtendedPostcodeLookup(m_rows, &files, u"", u"", u""));
    EXPECT_FALSE(ExtendedPostcodeLookup(m_rows, &files, u"10117", u"", u""));
    EXPECT_TRUE(m_rows.empty());
}
