/*
 * Checks the cursors over the global tables of an opened source, all the way from the file to the
 * accessor. The fixture writes a small ".gcd" with chosen global areas, opens it through
 * GeoAccessSource and binds the cursors with SetSource. The abbreviation cursor walks pairs of
 * affix ids in groups and places affix cursors on either side of a pair. Further tests cover
 * language codes, data set information and cursors that were never bound.
 */
#include "kernel/geoaccess/cursors/GcdTableCursors.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/GcdSectionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A ".gcd" whose global information holds the given areas.
void WriteGcdWithAreas(FileCache& cache, const WideString& path,
                       const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& areas,
                       int32_t useCaseVersion = 0x10000) {
    SGcdCreateParams create;
    create.path = path;
    create.params.nTiles = 8;
    create.params.nTileDataBytes = 512;
    create.params.nPool0Bytes = 256;
    create.params.bReserveEmpty = 1;
    create.params.nGlobalDataBytes = 512;
    create.params.nGlobalAreas = 6;
    // Exactly the 16 characters of the literal are copied, without its NUL; the versions start
    // right behind them.
    std::memcpy(create.metaBlock, "gcd identifier..", 16);
    const int32_t versions[4] = {0x10000, 0x10000, 0x0203, useCaseVersion};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b) {
            // Each version is stored as four little-endian bytes, so version i begins at byte 16 +
            // 4 * i and the use-case version fills the bytes 28 to 31.
            create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
        }
    }
    CGcdDataAccess access(&cache, false);
    // A failing ASSERT leaves just this helper, not the test that called it.
    ASSERT_EQ(access.Create(create), 0);
    ASSERT_EQ(access.Access(), 0);
    for (const auto& [id, bytes] : areas) {
        // Areas are added between Access and Unaccess; Commit and Close then finish the file, so
        // that the source can open it afterwards.
        ASSERT_EQ(access.GetGlobalInfo().AddArea(id, bytes.data(), bytes.data() + bytes.size()), 0);
    }
    ASSERT_EQ(access.Unaccess(), 0);
    ASSERT_EQ(access.Commit(), 0);
    ASSERT_EQ(access.Close(), 0);
}

class GcdTableCursorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        FileCache& cache = *m_manager->GetFileCache();
        managertest::WriteLv1(cache, Wide(m_tree / "de.lv1"));
        // All sixteen fields have to be there for the positions to be right; only the map name (7)
        // and the currency (14) matter to the tests.
        std::vector<std::string> fields(16, "0");
        fields[7] = "Testkarte";
        fields[14] = "978";
        // Area 1 holds the affixes, area 2 the pairs of full term and abbreviation ids, area 4 the
        // map information. Id 1 occurs twice among the affixes, and the pairs form two groups: id
        // 1 with 10 and 11, and id 2 with 12.
        WriteGcdWithAreas(cache, Wide(m_tree / "de.gcd"),
                          {{1, fixtures::AffixTable({{1, "strasse", 3, 4, 5, -2},
                                                     {10, "str", 0, 0, 0, 0},
                                                     {1, "zweite", 0, 0, 0, 0},
                                                     {11, "st", 0, 0, 0, 0},
                                                     {2, "weg", 0, 0, 0, 0},
                                                     {12, "w", 0, 0, 0, 0}})},
                           {2, fixtures::AbbreviationTable({{1, 10}, {1, 11}, {2, 12}})},
                           {4, fixtures::MapInformationText(fields)}});
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        ASSERT_EQ(m_source->Open(Wide(m_tree / "de")),
                  geoerr::CannotOpenGcx); // no ".gcx": still open
        ASSERT_TRUE(m_source->IsOpen());
    }
    void TearDown() override {
        // The source was given a raw pointer to the manager, so it has to go first.
        m_source.reset();
        m_manager.reset();
    }

    // Declared first and so destroyed last: the directory outlives the objects that have files
    // open in it.
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<GeoAccessSource> m_source;
};

} // namespace

TEST_F(GcdTableCursorsTest, AbbreviationGroupsAndTheirAffixes) {
    AbbreviationCursor1 cursor;
    cursor.SetSource(m_source.get());
    ASSERT_EQ(cursor.MoveFirst(), 0);
    AffixCursor1 fullTerm;
    AffixCursor1 abbreviation;
    // The affix cursors were given no source of their own; being placed by the abbreviation cursor
    // binds them as well.
    ASSERT_EQ(cursor.PositionOnFullTerm(fullTerm), 0);
    std::string text;
    ASSERT_EQ(fullTerm.GetText(text), 0);
    EXPECT_EQ(text, "strasse"); // the first row of id 1
    ASSERT_EQ(cursor.PositionOnAbbreviation(abbreviation), 0);
    abbreviation.GetText(text);
    EXPECT_EQ(text, "str");
    // A group is a run of pairs with the same full term, so this goes from {1, 10} to {1, 11}.
    EXPECT_EQ(cursor.MoveNextInGroup(), 0);
    cursor.PositionOnAbbreviation(abbreviation);
    abbreviation.GetText(text);
    EXPECT_EQ(text, "st");
    // The end of a group is not the end of the table: NextGroup still goes on to {2, 12}.
    EXPECT_EQ(cursor.MoveNextInGroup(), geoerr::EndOfData);
    ASSERT_EQ(cursor.NextGroup(), 0);
    uint32_t full = 0;
    uint32_t abbr = 0;
    ASSERT_EQ(cursor.GetPair(full, abbr), 0);
    EXPECT_EQ(full, 2u);
    EXPECT_EQ(abbr, 12u);
    EXPECT_EQ(cursor.NextGroup(), geoerr::EndOfData);

    // The affix values of a row.
    ASSERT_EQ(fullTerm.MoveToId(1), 0);
    int16_t w = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t x = 0;
    fullTerm.GetValue(w);
    fullTerm.GetHighNibble(y);
    fullTerm.GetLowNibble(z);
    fullTerm.GetTextByte(x);
    EXPECT_EQ(w, -2);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(z, 5);
    EXPECT_EQ(x, 3);
    // An unknown id is reported as not found, in contrast to the end of data that an empty table
    // gives.
    EXPECT_EQ(fullTerm.MoveToId(99), geoerr::NotFound);
    // The second tables are empty.
    AffixCursor2 second;
    second.SetSource(m_source.get());
    EXPECT_EQ(second.MoveFirst(), geoerr::EndOfData);
    AbbreviationCursor2 secondAbbreviations;
    secondAbbreviations.SetSource(m_source.get());
    EXPECT_EQ(secondAbbreviations.MoveFirst(), geoerr::EndOfData);
}

TEST_F(GcdTableCursorsTest, LanguagesAndDataSetInformation) {
    LanguageCursor languages;
    languages.SetSource(m_source.get());
    int16_t id = 0;
    // The lookup only searches and adds nothing. When it fails it still writes a language id, 57,
    // so the result code has to be checked.
    EXPECT_EQ(languages.LookupLanguageId("x", id), geoerr::NoLanguageInfo);
    EXPECT_EQ(id, 57);
    ASSERT_EQ(languages.MoveToCode("qqz"), 0); // added to the table
    ASSERT_EQ(languages.GetLanguageId(id), 0);
    int16_t again = 0;
    // Upper and lower case make no difference: the entry added as "qqz" is found, with the same
    // id.
    EXPECT_EQ(languages.LookupLanguageId("QQZ", again), 0);
    EXPECT_EQ(again, id);
    // Not every unknown code is added; this one is refused.
    EXPECT_EQ(languages.MoveToCode("x1"), geoerr::Unknown);

    DataSetInfoCursor info;
    info.SetSource(m_source.get());
    std::string text;
    ASSERT_EQ(info.GetMapName(text), 0);
    EXPECT_EQ(text, "Testkarte");
    int16_t currency = 0;
    info.GetCurrencyCode(currency);
    EXPECT_EQ(currency, 978);
    ASSERT_EQ(info.GetId(text), 0);
    EXPECT_EQ(text, "0");
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    // The file was written with 0x0203 as its third version, which splits into 0, 2 and 3.
    ASSERT_EQ(info.GetGeoDbVersion(major, minor, build), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(build, 3);
}

// Meta information records up to version 5 carry no TAGF version: it reads 0.0.0.
TEST(GcdTableCursorsMetaTest, TagfVersionOfAVersionFiveRecordIsZero) {
    TempTree tree;
    auto manager = std::make_unique<CDataAccessManager_Impl>(Wide(tree / "none.ini"));
    FileCache& cache = *manager->GetFileCache();
    managertest::WriteLv1(cache, Wide(tree / "de.lv1"));
    WriteGcdWithAreas(cache, Wide(tree / "de.gcd"), {}, 1); // use-case 1: meta version 5
    GeoAccessSource source(manager.get());
    source.Open(Wide(tree / "de"));
    // The result of Open is not checked, so this makes sure that the ".gcd" was really opened.
    ASSERT_NE(source.GetGcdDataAccess(), nullptr);
    // Confirms the premise of the test: the record is one of the old kind.
    ASSERT_EQ(source.GetGcdDataAccess()->GetMetaInfo().GetVersion(), 5);
    DataSetInfoCursor info;
    info.SetSource(&source);
    // Starting at 9 shows that the zeros are written and not left over.
    int32_t major = 9;
    int32_t minor = 9;
    int32_t build = 9;
    ASSERT_EQ(info.GetTagfVersion(major, minor, build), 0);
    EXPECT_EQ(std::vector<int32_t>({major, minor, build}), std::vector<int32_t>({0, 0, 0}));
}

// No cursor here is given a source. They count as being at their end, but calls answer
// geoerr::NotOpen, which differs from the geoerr::EndOfData of a bound, empty table.
TEST(GcdTableCursorsUnboundTest, NoGeocodingAccessAnswersNotOpen) {
    AffixCursor1 affixes;
    EXPECT_TRUE(affixes.IsAtEnd());
    EXPECT_EQ(affixes.MoveFirst(), geoerr::NotOpen);
    uint32_t id = 0;
    EXPECT_EQ(affixes.GetId(id), geoerr::NotOpen);
    AbbreviationCursor1 abbreviations;
    EXPECT_TRUE(abbreviations.IsAtEnd());
    EXPECT_EQ(abbreviations.MoveFirst(), geoerr::NotOpen);
    LanguageCursor languages;
    EXPECT_TRUE(languages.IsAtEnd());
    int16_t language = 0;
    EXPECT_EQ(languages.GetLanguageId(language), geoerr::NotOpen);
    DataSetInfoCursor info;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    EXPECT_EQ(info.GetTagfVersion(major, minor, build), geoerr::NotOpen);
}
