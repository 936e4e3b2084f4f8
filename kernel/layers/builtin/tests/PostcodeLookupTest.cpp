/*
 * Checks how postcodes are normalised and how town records are looked up by postcode in index
 * files. The fixture writes small index trees into a scratch folder and hands back their paths in
 * UTF-16, the form in which the lookup takes its file list. A lookup replaces whatever the result
 * vector held, so the tests pass the same vector to several calls. Street and house number are
 * optional and may narrow the records found for the postcode.
 */
#include "kernel/layers/builtin/PostcodeLookup.h"

#include "platform/base/Utf.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/PostcodeTreeWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using builtinlayers::ExtendedPostcodeLookup;
using builtinlayers::NormalisePostcode;
using builtinlayers::TownRecord;

TEST(PostcodeLookup, Normalisation) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Length and blank position, counted from 0, decide together. The six characters of "AB 1CD"
    // grow to "AB  1CD", which is itself a case that stays unchanged, so normalising that result
    // again does no harm.
    const Case cases[] = {
        {u"AB1  2CD", u"AB1 2CD"}, // two blanks in a row lose one
        {u"AB  1CD", u"AB  1CD"},  // 7 characters, blanks at 2 and 3: kept
        {u"1234 567", u"1234567"}, // 8 characters, blank at 4: removed
        {u"AB 1CD", u"AB  1CD"},   // 6 characters, blank at 2: doubled
        {u"1234 56", u"123456"},   // 7 characters, blank at 4: removed
        {u"80331", u"80331"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalisePostcode(c.in), c.out) << platform::base::Utf16ToUtf8(c.in);
    }
}

class PostcodeLookupFiles : public ::testing::Test {
protected:
    // All records go into a single node in the order given. A failed write is reported here, but
    // the path is still returned and the test goes on.
    std::u16string Write(const std::string& name,
                         std::vector<fixtures::PostcodeTreeRecord> records) {
        fixtures::PostcodeTreeSketch sketch;
        sketch.nodes.push_back({-1, std::move(records)});
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(fixtures::WritePostcodeTree(path, sketch));
        return platform::base::Utf8ToUtf16(path);
    }
    ScratchFolder m_folder{"pclookup"};
};

// Copies the numbers into strings of their own, so the list can be compared as a whole and
// outlives the next lookup into the same records.
std::vector<std::u16string> HouseNumbers(const std::vector<TownRecord>& records) {
    std::vector<std::u16string> out;
    for (const TownRecord& r : records) {
        out.emplace_back(r.m_houseNumber.View());
    }
    return out;
}

TEST_F(PostcodeLookupFiles, EmptyPostcodeOrFileListAnswersFalse) {
    const std::u16string file = Write("a.idx", {{"10115", "Berlin", "", "Main 2-20", 1, 2}});
    // Starts with two blank records, so that the emptiness check below shows that a lookup clears
    // old results even when it answers false.
    std::vector<TownRecord> results(2);
    EXPECT_FALSE(ExtendedPostcodeLookup(results, {}, u"10115", u"", u""));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(ExtendedPostcodeLookup(results, {file}, u"", u"", u""));
    // The file is readable but holds no such postcode, which gives the same answer as an empty
    // argument.
    EXPECT_FALSE(ExtendedPostcodeLookup(results, {file}, u"99999", u"", u""));
    // A file that cannot be opened is skipped.
    EXPECT_FALSE(ExtendedPostcodeLookup(results, {u"/nonexistent/x.idx"}, u"10115", u"", u""));
    // The unreadable file comes first, so this succeeds only if the search goes on to the next
    // one.
    EXPECT_TRUE(ExtendedPostcodeLookup(results, {u"/nonexistent/x.idx", file}, u"10115", u"", u""));
}

TEST_F(PostcodeLookupFiles, FillsTownRecordsFromTheIndex) {
    const std::u16string file =
        Write("a.idx", {{"10115", "M\xC3\xBCnster", "Nord", "Main 2-20", 100, 200, 49},
                        {"10117", "Other", "", "", 0, 0, 49}});
    std::vector<TownRecord> results;
    ASSERT_TRUE(ExtendedPostcodeLookup(results, {file}, u"10115", u"", u""));
    // The record of 10117 in the same node must not be delivered.
    ASSERT_EQ(results.size(), 1U);
    const TownRecord& r = results[0];
    // The index holds the name in UTF-8; the bytes C3 BC come back as the one UTF-16 unit 00FC.
    EXPECT_EQ(r.m_town.View(), u"M\u00fcnster");
    EXPECT_EQ(r.m_district.View(), u"Nord");
    EXPECT_EQ(r.m_postcode.View(), u"10115");
    EXPECT_EQ(r.m_postcodeCopy.View(), u"10115");
    // The index keeps street and house numbers in one text, "Main 2-20", which the lookup splits
    // into two fields.
    EXPECT_EQ(r.m_street.View(), u"Main");
    EXPECT_EQ(r.m_houseNumber.View(), u"2-20");
    EXPECT_EQ(r.m_x, 100);
    EXPECT_EQ(r.m_countryCode, 49);
    // Object type, category, flags and handle have no counterpart in the written record; the
    // lookup sets them itself.
    EXPECT_EQ(r.m_objectType, 20);
    EXPECT_EQ(r.m_category, 1);
    // 0x8000 is 32768 as an int, while the 16-bit signed field reads back as -32768; without the
    // cast the two would never be equal.
    EXPECT_EQ(r.m_flags, static_cast<int16_t>(0x8000));
    EXPECT_EQ(r.m_handle, 0);
}

TEST_F(PostcodeLookupFiles, HouseNumberKeepsTheOneRangeOfItsParity) {
    const std::u16string file = Write(
        "a.idx", {{"10115", "Berlin", "", "Main 2-20"}, {"10115", "Berlin", "", "Main 1-21"}});
    std::vector<TownRecord> results;
    ASSERT_TRUE(ExtendedPostcodeLookup(results, {file}, u"10115", u"Main", u"12"));
    // 12 lies between the ends of both ranges, 2-20 and 1-21, so only its being even picks the
    // first.
    EXPECT_EQ(HouseNumbers(results), std::vector<std::u16string>{u"2-20"});
    // The number at the end of the street text narrows the same way.
    ASSERT_TRUE(ExtendedPostcodeLookup(results, {file}, u"10115", u"Main 13", u""));
    // 13 is odd and selects the other range, although the house number argument is empty.
    EXPECT_EQ(HouseNumbers(results), std::vector<std::u16string>{u"1-21"});
    // Two candidates: nothing is narrowed.
    const std::u16string even = Write(
        "b.idx", {{"10115", "Berlin", "", "Main 2-20"}, {"10115", "Berlin", "", "Main 4-40"}});
    ASSERT_TRUE(ExtendedPostcodeLookup(results, {even}, u"10115", u"", u"12"));
    // 2-20 and 4-40 are both even and both contain 12, so the parity leaves no single range and
    // both records stay.
    EXPECT_EQ(results.size(), 2U);
}

TEST_F(PostcodeLookupFiles, FilesAddTheirRecordsInOrderWithoutDuplicates) {
    const std::u16string first =
        Write("a.idx", {{"10115", "Berlin", "", "Main 2-20"}, {"10115", "Berlin", "Mitte", ""}});
    const std::u16string second =
        Write("b.idx", {{"10115", "Berlin", "Mitte", ""}, {"10115", "Berlin", "Wedding", ""}});
    std::vector<TownRecord> results;
    ASSERT_TRUE(ExtendedPostcodeLookup(results, {first, second}, u"10115", u"", u""));
    std::vector<std::u16string> districts;
    for (const TownRecord& r : results) {
        districts.emplace_back(r.m_district.View());
    }
    // Four records are written and three come back: "Mitte" is in both files and keeps its place
    // from the first, and "Wedding" follows as the only new one of the second. The leading empty
    // district belongs to the "Main 2-20" record.
    EXPECT_EQ(districts, (std::vector<std::u16string>{u"", u"Mitte", u"Wedding"}));
}

} // namespace
