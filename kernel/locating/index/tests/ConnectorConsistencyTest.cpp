/*
 * Checks a comparison of two indexes over the same towns: a list file whose entries give a
 * language to a range of word records, and a word index whose records lead to the towns. Each test
 * writes both into a temporary folder, gives the towns their languages through a fake connection
 * and runs the check. A town reached from an entry should have that entry's language; the verdict
 * is read from the return code and the captured log.
 */
#include "kernel/locating/index/ConnectorConsistency.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/locating/index/MultiWordIndex.h"
#include "testing/IndexTestSupport.h"
#include "testing/LocatingTestSupport.h"

using addressindex::IndexDatabaseLayout;
using addressindex::MultiWordLayout;

namespace {

constexpr const char* kRelation = "Region.Town.MN";

// ".lst" entry 1 (language 7) covers word records 1 and 2 (postings of towns 1-3 and 4-5),
// entry 2 (language 8) word record 3 (towns 6-8): eight postings. Town h has language
// languages[h - 1].
struct Connector {
    // Members are destroyed in reverse order, so the index and the list file go before the folder
    // that holds their files.
    TempTree tree;
    ListFile lists{".lst"};
    std::unique_ptr<MultiWordIndex> index;

    // extraWords follow the three word records (record numbers 4 on).
    Connector(const std::vector<IndexDatabaseLayout::List>& entries,
              const std::vector<uint16_t>& languages,
              const std::vector<MultiWordLayout::Word>& extraWords = {}) {
        // Both indexes are written under the same relation name, so the list files get a folder of
        // their own.
        std::filesystem::create_directory(tree / "lists");
        IndexDatabaseLayout listLayout;
        listLayout.lists = entries;
        addressindex::WriteIndexDatabase(tree / "lists", kRelation, listLayout);
        EXPECT_EQ(lists.Open(tree / "lists/" + kRelation, true), 0);

        MultiWordLayout words;
        words.AddWord(1, {1, 2, 3});
        words.AddWord(2, {4, 5});
        words.AddWord(3, {6, 7, 8});
        // Only word records are appended here, no postings, so an extra word states its own
        // posting range, as {0, 1, 5, 4} does.
        words.words.insert(words.words.end(), extraWords.begin(), extraWords.end());
        addressindex::WriteMultiWordIndex(tree.Root(), kRelation, words);
        auto connection = std::make_unique<FakeConnection>(64);
        for (size_t h = 0; h < languages.size(); ++h) {
            // Handles count from 1 while languages counts from 0; the names town1, town2 and so on
            // come back in the logged lines.
            connection->keys[static_cast<uint32_t>(h + 1)] = {"town" + std::to_string(h + 1),
                                                              languages[h]};
        }
        index = std::make_unique<MultiWordIndex>(64, false);
        index->SetLocation(tree.Root() + "/", kRelation);
        index->Attach(0, std::move(connection));
        EXPECT_EQ(index->Open(), 0);
    }
    int32_t Check() { return CheckMultiWordConsistency(kRelation, lists, *index); }
};

const std::vector<IndexDatabaseLayout::List> kTwoEntries = {{7, 1, 2}, {8, 3, 3}};

} // namespace

TEST(ConnectorConsistency, SoundConnectorsReturnZeroAndLogNothing) {
    struct Case {
        const char* name;
        std::vector<IndexDatabaseLayout::List> entries;
        // These languages agree with kTwoEntries: towns 1 to 5 lie under entry 1 and towns 6 to 8
        // under entry 2.
        std::vector<uint16_t> languages = {7, 7, 7, 7, 7, 8, 8, 8};
        std::vector<MultiWordLayout::Word> extraWords = {};
    } const cases[] = {
        {"empty list file", {}},
        {"every posting in its entry's language", kTwoEntries},
        // Word record 4 claims postings 5 to 4: its cursor would start on town 5 (language 9),
        // but a run that ends before it begins holds no posting.
        {"a word record whose last posting lies before its first",
         {{7, 4, 4}},
         {7, 7, 7, 7, 9, 8, 8, 8},
         {{0, 1, 5, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Connector connector(c.entries, c.languages, c.extraWords);
        EXPECT_EQ(connector.Check(), 0);
        if (log.Active()) {
            EXPECT_FALSE(log.Contains("Inkonsistent"));
            EXPECT_FALSE(log.Contains("Errors"));
        }
    }
}

TEST(ConnectorConsistency, ViolationsAreLoggedUnderOneHeadingWithTheirRate) {
    LogCapture log;
    // Town 2 (word record 1 of entry 1) and town 7 (word record 3 of entry 2) are misfiled.
    Connector connector(kTwoEntries, {7, 9, 7, 7, 7, 8, 7, 8});
    EXPECT_EQ(connector.Check(), locerr::IncompatibleFormat);
    ASSERT_TRUE(log.Active());
    const std::string text = log.Text();
    const std::string heading = "Connector Region.Town.MN Inkonsistent:";
    ASSERT_NE(text.find(heading), std::string::npos);
    // A second search that starts just past the first hit finds nothing, so both violations share
    // one heading.
    EXPECT_EQ(text.find(heading, text.find(heading) + 1), std::string::npos);
    for (const char* line :
         {"  Index 1 in *.LST -> Language 7. Datensatz 1 in *.IDX verweist mit LanguageOffset 0 "
          "auf HandleID 2. Dieser Datensatz hat Language 9 (Name town2)",
          "  Index 2 in *.LST -> Language 8. Datensatz 3 in *.IDX verweist mit LanguageOffset 0 "
          "auf HandleID 7. Dieser Datensatz hat Language 7 (Name town7)",
          "2 Errors (of 8, 25.0000%) in Index Region.Town.MN."}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Town 1 shares word record 1 with the misfiled town 2 but has language 7, so it gets no line.
    EXPECT_EQ(text.find("HandleID 1."), std::string::npos);
}
