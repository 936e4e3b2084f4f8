/*
 * Checks partial words at two levels: the functions that fold a text and cut it into words, and
 * the tables _TEILWORTE and _TEILWORTINDEX that link numbered words to record keys. The fixture
 * writes an SQLite file, opens it through GeoIndexDBJet and reads the tables back with its own
 * queries, so a result does not rest on the provider's reading. Stored texts and search texts are
 * folded alike, which lets "mul" find "Müller".
 */
#include "addressmonitor/geoindex/PartialWords.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace addressmonitor {
namespace {

using Words = std::vector<std::string>;

TEST(PartialWords, FoldingAndCutting) {
    struct Case {
        const char16_t* text;
        Words words;
    };
    // Accents go first, then the pairs AE, OE and UE lose their E, and SS becomes one S: "Aé"
    // turns into AE and then A. Other doubled letters stay, as in MULLER. A word that occurs again
    // in the same text is listed once, so "AE Aé aE" gives one A.
    const Case cases[] = {
        {u"Ae oe ue", {"A", "O", "U"}},
        {u"Strasse", {"STRASE"}},
        {u"Straße", {"STRASE"}},
        {u"--- / ---", {}},
        {u"Müller", {"MULLER"}},
        {u"Müller & Söhne, Straße 5", {"MULLER", "SOHNE", "STRASE", "5"}},
        {u"Meyer-Lüdenscheidt", {"MEYER", "LUDENSCHEIDT"}},
        {u"AE Aé aE", {"A"}},
        {u"ßs Œuvre €", {"S", "OUVRE", "E"}},
        {u"   ", {}},
        {u"", {}},
        {u"дом 7 \U0001F600x", {"7", "X"}}, // characters the code page lacks give blanks
        {u"100% o'Neil_x", {"100", "O", "NEIL", "X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.text));
        EXPECT_EQ(PartialWordsOf(c.text), c.words);
    }
    // Normalizing does not squeeze blanks: the "&" becomes a blank between the two already there,
    // which makes three.
    EXPECT_EQ(NormalizeWordText(u"Müller & Söhne"), "MULLER   SOHNE");
    // A lone surrogate is one unconvertible character.
    EXPECT_EQ(NormalizeWordText(std::u16string(u"a") + char16_t(0xD800) + u"b"), "A B");
}

// A geo index with partial-word tables in an SQLite file, opened through the file provider.
class PartialWordIndex : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the test's own copy, so setting the flag leaves the shared description as it
        // was.
        auto description = fixtures::SharedGeoIndex();
        description.partialWordTables = true;
        m_path = m_folder / "Shops.adr/Shops.MDB";
        std::filesystem::create_directories(m_folder / "Shops.adr");
        fixtures::WriteGeoIndexSqlite(m_path, description);
        const auto text = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(m_path);
        ASSERT_TRUE(m_db.OpenDatabase(text, u"", u"")) << com::ToUtf8(m_db.GetLastErrorText());
        ASSERT_TRUE(m_db.CheckTeilwortTabs(true));
    }
    // The schema cache outlives the fixture object, so columns read for this file must not be left
    // for the next test.
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }
    std::vector<std::vector<std::string>> Rows(const std::string& query) const {
        return fixtures::ReadSqliteRows(m_path, query);
    }
    std::string Count(const std::string& table) const {
        return Rows("SELECT COUNT(*) FROM " + table)[0][0];
    }
    // The keys the address search finds for a search text, in key order.
    Words Found(const std::u16string& search) {
        // The condition is joined straight to WHERE, so it has to bring its own leading separator.
        // The search needs at least one word, because an empty condition would leave a bare WHERE.
        // Grouping returns a key once even if several of its words match.
        const auto condition = m_db.PartialWordCondition(search);
        return Column(Rows("SELECT AUTOINC FROM _TEILWORTINDEX WHERE" + com::ToUtf8(condition) +
                           " GROUP BY AUTOINC ORDER BY AUTOINC"));
    }
    static Words Column(const std::vector<std::vector<std::string>>& rows) {
        Words column;
        for (const auto& row : rows) {
            column.push_back(row.at(0));
        }
        return column;
    }

    // Members are destroyed in reverse order, so m_db goes before the folder that holds its file.
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    GeoIndexDBJet m_db;
};

TEST_F(PartialWordIndex, WordsAreStoredOnceAndNumberedFromOne) {
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(1, u"Ae oe ue"));
    EXPECT_EQ(Rows("SELECT ID, TEILWORT FROM _TEILWORTE ORDER BY ID"),
              (std::vector<Words>{{"1", "A"}, {"2", "O"}, {"3", "U"}}));
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(2, u"Strasse"));
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(3, u"Straße"));
    // Storing the same text for key 3 again succeeds but adds no second pair (4, 3).
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(3, u"Straße"));
    EXPECT_EQ(Column(Rows("SELECT ID FROM _TEILWORTE WHERE TEILWORT = 'STRASE'")), Words{"4"});
    EXPECT_EQ(Column(Rows("SELECT AUTOINC FROM _TEILWORTINDEX WHERE ID = 4 ORDER BY AUTOINC")),
              (Words{"2", "3"}));
    const auto words = Count("_TEILWORTE");
    const auto pairs = Count("_TEILWORTINDEX");
    // A text without words counts as success and touches neither table.
    EXPECT_TRUE(m_db.InsertIntoTeilwortTabs(4, u"--- / ---"));
    EXPECT_EQ(Count("_TEILWORTE"), words);
    EXPECT_EQ(Count("_TEILWORTINDEX"), pairs);
}

// A table whose largest word number is the largest 32-bit one has no number for a new word.
TEST_F(PartialWordIndex, NoWordNumberPastTheLargestIsMadeUp) {
    fixtures::AddToSqliteDatabase(
        m_path, {"INSERT INTO _TEILWORTE (ID, TEILWORT) VALUES (2147483647, 'LETZTES')"});
    // LETZTES already has a number, so only a pair is added. "Neues" would need 2147483648, so its
    // insert fails and leaves no row in either table.
    EXPECT_TRUE(m_db.InsertIntoTeilwortTabs(1, u"Letztes"));
    EXPECT_FALSE(m_db.InsertIntoTeilwortTabs(2, u"Neues"));
    EXPECT_EQ(Rows("SELECT ID, TEILWORT FROM _TEILWORTE ORDER BY ID"),
              (std::vector<Words>{{"2147483647", "LETZTES"}}));
    EXPECT_EQ(Rows("SELECT ID, AUTOINC FROM _TEILWORTINDEX"),
              (std::vector<Words>{{"2147483647", "1"}}));
}

TEST_F(PartialWordIndex, DeletingKeepsSharedWordsAndDropsTheLastUse) {
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(1, u"Bäckerei Müller"));
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(2, u"Müller Söhne"));
    // A key without pairs gives false. The two texts hold three different words but four pairs, as
    // MULLER is used by both keys.
    EXPECT_FALSE(m_db.DeleteFromTeilwortTabs(9));
    EXPECT_EQ(Count("_TEILWORTE"), "3");
    EXPECT_EQ(Count("_TEILWORTINDEX"), "4");

    ASSERT_TRUE(m_db.DeleteFromTeilwortTabs(1));
    EXPECT_EQ(Column(Rows("SELECT TEILWORT FROM _TEILWORTE ORDER BY TEILWORT")),
              (Words{"MULLER", "SOHNE"}));
    EXPECT_EQ(Column(Rows("SELECT DISTINCT AUTOINC FROM _TEILWORTINDEX")), Words{"2"});
    ASSERT_TRUE(m_db.DeleteFromTeilwortTabs(2));
    EXPECT_EQ(Count("_TEILWORTE"), "0");
    EXPECT_EQ(Count("_TEILWORTINDEX"), "0");
}

TEST_F(PartialWordIndex, SearchMatchesWordPrefixesOfEveryWord) {
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(1, u"Bäckerei Müller"));
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(2, u"Müller Straßenbau"));
    ASSERT_TRUE(m_db.InsertIntoTeilwortTabs(3, u"Strand Kiosk"));
    EXPECT_EQ(Found(u"mul"), (Words{"1", "2"}));
    // Each search word must match the start of some word of the same record. Key 3 has STRAND for
    // "str" but nothing for "mul", so only key 2 is left.
    EXPECT_EQ(Found(u"mul str"), Words{"2"});
    EXPECT_EQ(Found(u"mül bäck"), Words{"1"});
    EXPECT_EQ(m_db.PartialWordCondition(u"--"), u"");
}

} // namespace
} // namespace addressmonitor
