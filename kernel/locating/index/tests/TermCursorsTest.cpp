// The dictionaries loaded from a map data set's own term tables: the region tables of its
// geocoding file through the term and relation cursors.
#include "kernel/locating/index/TermCursors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GcdDataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/Dictionaries.h"
#include "testing/ManagerTestSupport.h"
#include "testing/writers/GcdSectionWriter.h"

namespace {

// A ".gcd" whose global information holds the given areas.
void WriteGcdWithAreas(FileCache& cache, const WideString& path,
                       const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& areas) {
    // The steps depend on their order: Create lays out the file, Access opens it for use, the
    // areas go in before Unaccess, and Commit precedes Close. A failed ASSERT returns from this
    // helper alone, so a caller still has to check for itself that the data set opens.
    SGcdCreateParams create;
    create.path = path;
    create.params.nTiles = 8;
    create.params.nTileDataBytes = 512;
    create.params.nPool0Bytes = 256;
    create.params.bReserveEmpty = 1;
    create.params.nGlobalDataBytes = 512;
    create.params.nGlobalAreas = 6;
    // The identifier is exactly 16 characters long, so it is copied without its terminating zero
    // and the version numbers start right behind it at byte 16.
    std::memcpy(create.metaBlock, "gcd identifier..", 16);
    const int32_t versions[4] = {0x10000, 0x10000, 0x0203, 0x10000};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b) {
            // Stores each number lowest byte first whatever the host's byte order: 0x0203 at i = 2
            // becomes 03 02 00 00 in bytes 24 to 27.
            create.metaBlock[16 + 4 * i + b] = static_cast<uint8_t>(versions[i] >> (8 * b));
        }
    }
    CGcdDataAccess access(&cache, false);
    ASSERT_EQ(access.Create(create), 0);
    ASSERT_EQ(access.Access(), 0);
    for (const auto& [id, bytes] : areas) {
        ASSERT_EQ(access.GetGlobalInfo().AddArea(id, bytes.data(), bytes.data() + bytes.size()), 0);
    }
    ASSERT_EQ(access.Unaccess(), 0);
    ASSERT_EQ(access.Commit(), 0);
    ASSERT_EQ(access.Close(), 0);
}

} // namespace

TEST(TermCursors, DictionariesLoadFromTheMapsTermTables) {
    TempTree tree;
    CDataAccessManager_Impl manager(Wide(tree / "none.ini"));
    FileCache& cache = *manager.GetFileCache();
    managertest::WriteLv1(cache, Wide(tree / "de.lv1"));
    std::vector<std::string> fields(16, "0");
    // Stored affix rows {id, text, X = weight, Y = position, Z = separator, W = language}.
    WriteGcdWithAreas(
        cache, Wide(tree / "de.gcd"),
        {{1, fixtures::AffixTable(
                 {{1, "Strasse", 40, 3, 2, 57}, {10, "str", 0, 3, 0, 7}, {2, "Weg", 50, 3, 0, 7}})},
         {2, fixtures::AbbreviationTable({{1, 10}, {9, 10}})},
         {4, fixtures::MapInformationText(fields)}});
    GeoAccessSource source(&manager);
    // Opened by the base name without an extension; de.lv1 and de.gcd share it and were written
    // through the cache of the same manager.
    source.Open(Wide(tree / "de"));
    ASSERT_TRUE(source.IsOpen());

    GcdTermRecordCursor terms(0, &source);
    // The cursor has to be placed on a row before the getters are asked; the first row is the one
    // with id 1.
    ASSERT_EQ(terms.MoveFirst(), 0);
    Utf8String text;
    int32_t code = 0;
    uint16_t language = 0;
    uint8_t position = 0;
    int8_t weight = 0;
    uint8_t separator = 0;
    // The return codes are joined with |, so the sum is 0 only if each getter returned 0.
    EXPECT_EQ(terms.GetText(text) | terms.GetCode(code) | terms.GetLanguage(language) |
                  terms.GetPosition(position) | terms.GetWeight(weight) |
                  terms.GetSeparator(separator),
              0);
    EXPECT_STREQ(text.CStr(), "Strasse");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(language, 57);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(weight, 40);
    EXPECT_EQ(separator, 2);

    GcdTermRelationCursor relation(0, &source);
    GcdTermRecordCursor linkTerms(1, &source); // the link tables are empty here
    GcdTermRelationCursor linkRelation(1, &source);
    DictionaryDb db(&terms, &relation, &linkTerms, &linkRelation, nullptr, nullptr);
    EXPECT_EQ(db.Init(tree.Root()), 0);
    ASSERT_EQ(db.GetRegionAffixDictionary()->Entries().size(), 3U);
    // Of the two stored pairs only {1, 10} gives an entry: no affix row has the id 9, so {9, 10}
    // is dropped.
    ASSERT_EQ(db.GetRegionAbbreviationDictionary()->Entries().size(), 1U);
    const CAbbreviationEntry& entry = db.GetRegionAbbreviationDictionary()->Entries()[0];
    EXPECT_STREQ(entry.Name.CStr(), "strasse");
    EXPECT_STREQ(entry.Abbreviation.CStr(), "str");
    // The language is that of row 10, "str"; row 1, "Strasse", carries 57.
    EXPECT_EQ(entry.Language, 7);
    EXPECT_EQ(entry.Position, 3);
    EXPECT_TRUE(db.GetLinkAffixDictionary()->Entries().empty());

    WordList words;
    words.Split("hauptstrasse");
    // The word merely ends in the entry's name, so the ending is replaced inside the word: haupt +
    // strasse becomes haupt + str. The language passed is the entry's own, 7.
    db.GetRegionAbbreviationDictionary()->ProcessAbbreviations(words, 7);
    EXPECT_STREQ(words.Join().CStr(), "hauptstr");
}
