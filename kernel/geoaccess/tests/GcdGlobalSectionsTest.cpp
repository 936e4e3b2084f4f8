/*
 * Checks the loaders of three global tables: abbreviation pairs, affix entries and the map
 * information text. Each test has a fixtures writer build the bytes of a section, hands their
 * begin and end to Load, and reads the outcome through the accessors. Load answers 0 or a geoerr
 * code, and a refused binary table has to hold no entries afterwards.
 */
#include "kernel/geoaccess/gcd/GcdGlobalSections.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int32_t LoadAffixes(AffixInformation& table, const Bytes& bytes) {
    return table.Load(bytes.data(), bytes.data() + bytes.size());
}

// The position of a field decides which accessor returns it: index 1 is the map version, index 7
// the map name, index 15 the scale. Numbers are stored as decimal text, with a sign where needed.
const std::vector<std::string> kSixteenFields = {
    "first", "MV 1.0",  "1", "WGS84", "2026-01-02", "DV 7",  "Doc 3", "Karte",
    "5",     "streets", "1", "2",     "3",          "UTF-8", "978",   "-25"};

} // namespace

TEST(AbbreviationInformationTest, CountMustMatchTheWholePairs) {
    struct Case {
        const char* name;
        size_t pairBytes;
        int32_t result;
    };
    for (const Case& c : {Case{"16 bytes", 16, 0}, Case{"24 bytes", 24, geoerr::BadTileData},
                          Case{"8 bytes", 8, geoerr::BadTileData}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        // A pair is two 32-bit words, so 24 bytes make three pairs and 8 bytes make one.
        for (size_t i = 0; i < c.pairBytes / 8; ++i) {
            pairs.emplace_back(10, static_cast<uint32_t>(20 + i));
        }
        // The count stays at 2 whatever the number of pairs, so only the 16-byte case agrees with
        // it.
        const Bytes bytes = fixtures::AbbreviationTable(pairs, 2);
        AbbreviationInformation table;
        EXPECT_EQ(table.Load(bytes.data(), bytes.data() + bytes.size()), c.result);
        EXPECT_EQ(table.Count(), c.result == 0 ? 2 : 0);
        if (c.result == 0) {
            EXPECT_EQ(table.Entry(1).affix, 10u);
            EXPECT_EQ(table.Entry(1).abbreviation, 21u);
        }
    }
    AbbreviationInformation table;
    // Three bytes cannot hold even one 32-bit word.
    const uint8_t three[3] = {};
    EXPECT_EQ(table.Load(three, three + 3), geoerr::BadTileData);
}

TEST(AffixInformationTest, EntriesLoadWithTheirValues) {
    AffixInformation table;
    const Bytes empty = fixtures::AffixTable({});
    ASSERT_EQ(LoadAffixes(table, empty), 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.FindAffix(0), -1);

    // Id 7 occurs in rows 0 and 2; FindAffix has to give the first of them.
    const Bytes two = fixtures::AffixTable(
        {{7, "strasse", 3, 4, 5, -2}, {9, "weg", 1, 0, 15, 300}, {7, "str", 0, 0, 0, 0}});
    ASSERT_EQ(LoadAffixes(table, two), 0);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.FindAffix(7), 0);
    EXPECT_EQ(table.FindAffix(9), 1);
    EXPECT_EQ(table.FindAffix(8), -1);
    const SAffixInfo& first = table.Entry(0);
    EXPECT_STREQ(first.text.data(), "strasse");
    EXPECT_EQ(first.x, 3);
    EXPECT_EQ(first.y, 4);
    EXPECT_EQ(first.z, 5);
    EXPECT_EQ(first.w, -2);
    EXPECT_EQ(table.Entry(1).w, 300);
    EXPECT_EQ(table.Entry(1).z, 15);
}

// Tables whose bytes do not match their count, or whose texts run past their field or the area,
// are refused without reading past the area; the table is then empty.
TEST(AffixInformationTest, MismatchedTablesAreRefused) {
    const std::vector<fixtures::AffixEntry> one = {{1, "am", 0, 0, 0, 0}};
    Bytes cut = fixtures::AffixTable(one);
    cut.pop_back();
    // Built by hand from the empty table: the count becomes 1, then follow the id 1 as four bytes
    // and two letters. The search for the NUL has to stop at the end of the area.
    Bytes unterminated = fixtures::AffixTable({});
    unterminated[0] = 1;
    unterminated.insert(unterminated.end(), {1, 0, 0, 0, 'a', 'b'});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"more entries than counted", fixtures::AffixTable(one, 0)},
        {"fewer entries than counted", fixtures::AffixTable(one, 2)},
        {"a count beyond the area", fixtures::AffixTable(one, 0xFFFFFFFFu)},
        {"a text of 32 characters", fixtures::AffixTable({{1, std::string(32, 'x'), 0, 0, 0, 0}})},
        {"values cut by the end", cut},
        {"a text without its NUL", unterminated},
        {"no count", Bytes{1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffixInformation table;
        // A good table is loaded first, so that a count of 0 after the refusal shows that the old
        // entry was dropped.
        ASSERT_EQ(LoadAffixes(table, fixtures::AffixTable(one)), 0);
        EXPECT_EQ(LoadAffixes(table, c.bytes), geoerr::BadTileData);
        EXPECT_EQ(table.Count(), 0);
    }
    AffixInformation table;
    // The longest text that fits: 31 characters and the NUL. One character more is refused above.
    EXPECT_EQ(LoadAffixes(table, fixtures::AffixTable({{1, std::string(31, 'x'), 0, 0, 0, 0}})), 0);
    EXPECT_EQ(std::string(table.Entry(0).text.data()).size(), 31u);
}

TEST(MapInformationTest, SixteenFieldsLoad) {
    MapInformation info;
    const Bytes text = fixtures::MapInformationText(kSixteenFields);
    ASSERT_EQ(info.Load(text.data(), text.data() + text.size()), 0);
    EXPECT_EQ(info.Field1(), "first");
    EXPECT_EQ(info.MapVersion(), "MV 1.0");
    EXPECT_EQ(info.UnitSystem(), 1);
    EXPECT_EQ(info.CoordinateSystem(), "WGS84");
    EXPECT_EQ(info.VersionDate(), "2026-01-02");
    EXPECT_EQ(info.DataVersion(), "DV 7");
    EXPECT_EQ(info.DocumentVersion(), "Doc 3");
    EXPECT_EQ(info.MapName(), "Karte");
    EXPECT_EQ(info.DecimalPlace(), 5);
    EXPECT_EQ(info.Content(), "streets");
    EXPECT_EQ(info.BaseVersion1(), 1);
    EXPECT_EQ(info.BaseVersion2(), 2);
    EXPECT_EQ(info.BaseVersion3(), 3);
    EXPECT_EQ(info.Charset(), "UTF-8");
    EXPECT_EQ(info.CurrencyCode(), 978);
    EXPECT_EQ(info.Scale(), -25);
    // All sixteen fields go to the other accessors, so the identifier stays at 0.
    EXPECT_EQ(info.Identifier(), 0u);
}

TEST(MapInformationTest, LongFieldsAreCutAndExtraFieldsRefused) {
    std::vector<std::string> fields = kSixteenFields;
    // Too long a field is no error: 45 characters are cut to 40 here, and 100 to 80 in field 9.
    fields[0] = std::string(45, 'a');
    fields[9] = std::string(100, 'c');
    MapInformation info;
    Bytes text = fixtures::MapInformationText(fields);
    ASSERT_EQ(info.Load(text.data(), text.data() + text.size()), 0);
    EXPECT_EQ(info.Field1(), std::string(40, 'a'));
    EXPECT_EQ(info.Content(), std::string(80, 'c'));

    fields.push_back("seventeen");
    text = fixtures::MapInformationText(fields);
    EXPECT_EQ(info.Load(text.data(), text.data() + text.size()), geoerr::Unknown);
    // A plain 0 also converts to a pointer, so the cast is what selects the overload taking
    // characters and a length.
    EXPECT_EQ(info.Load(static_cast<const char*>(nullptr), 0), geoerr::Unknown);

    // A text without its NUL ends with its area.
    text = fixtures::MapInformationText(kSixteenFields);
    // The first removal takes the NUL, the second the separator, so "-25" is ended by the area
    // alone.
    text.pop_back();
    text.pop_back(); // the last ";"
    ASSERT_EQ(info.Load(text.data(), text.data() + text.size()), 0);
    EXPECT_EQ(info.Scale(), -25);
}
