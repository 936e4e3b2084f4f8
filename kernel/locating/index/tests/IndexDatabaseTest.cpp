/*
 * Writes small index databases into a temporary folder and checks what searching, counting and
 * listing a parent's children read back from them. A parent number selects a connector record,
 * which names a run of list entries; a list entry gives a language and a run of index entries, and
 * these lead to the handles whose names or ranges the attached fake connection supplies. Tests
 * that search first write the files, then set the location, attach the connection and open. Others
 * cover building, binding and result logging, and the house-number and postcode databases, which
 * match in ways of their own.
 */
#include "kernel/locating/index/IndexDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/IndexTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"

using addressindex::IndexDatabaseLayout;

namespace {

using Handles = std::vector<uint32_t>;

// Keeps the set's iteration order, so a comparison with a literal list checks the order of the
// hits as well as their handles.
Handles HandlesOf(const IndexHitSet& hits) {
    Handles handles;
    for (const IndexHit& hit : hits) {
        handles.push_back(hit.HandleId);
    }
    return handles;
}

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Parent 1: list entries 1 (language 1: MAIN 11, MAINZ 12) and 2 (language 2: MAIN 13).
// Parent 2: list entries 3 (first index 0) and 4 (last index 0). Parent 3: the record {7, 0}:
// list entry 7 (MAIN 14) only, while 5 and 6 would give 11 and 12. Parent 4: no list entry.
IndexDatabaseLayout ConnectorLayout(bool wide, FakeConnection& connection) {
    IndexDatabaseLayout layout;
    layout.wide = wide;
    // Index entries, list entries and parents are numbered from 1, so handle 11 is index entry 1
    // and a 0 can stand for "none".
    layout.entries = {{11, 0}, {12, 0}, {13, 0}, {14, 0}};
    connection.keys = {{11, {"MAIN", 1}}, {12, {"MAINZ", 1}}, {13, {"MAIN", 2}}, {14, {"MAIN", 1}}};
    // A list entry is {language, first index entry, last index entry}, both ends included: {1, 1,
    // 2} covers handles 11 and 12, {2, 3, 3} only 13. A connector record further down is {first
    // list entry, how many more follow}: {1, 1} covers list entries 1 and 2, {7, 0} just 7.
    layout.lists = {{1, 1, 2}, {2, 3, 3}, {1, 0, 3}, {1, 1, 0}, {1, 1, 2},
                    {1, 1, 2}, {1, 4, 4}, {1, 3, 9}, {1, 4, 2}};
    // Parent 5: a damaged record whose list entries run up to the largest int32 (wide files).
    // Parents 6 and 7: list entries 8 (a run past the entry file) and 9 (a run that ends before
    // it begins).
    layout.connectors = {{1, 1}, {3, 1}, {7, 0}, {0, 0}, {0x7FFFFF00U, 255}, {8, 0}, {9, 0}};
    return layout;
}

class IndexDatabaseTest : public ::testing::Test {
protected:
    // ConnectorLayout fills the fake's keys along with the layout, so it has to run before the
    // connection is moved into Attach. Repeated calls in one test write to the same file names, so
    // a database from an earlier call should not be read after a later one.
    std::unique_ptr<IndexDatabase> Make(bool wide) {
        auto connection = std::make_unique<FakeConnection>();
        addressindex::WriteIndexDatabase(m_tree.Root(), "Town.Street.SN",
                                         ConnectorLayout(wide, *connection));
        auto database =
            std::make_unique<IndexDatabase>(std::make_unique<EntryIndex>(aftSTREET, false));
        database->SetLocation(m_tree.Root() + "/", "Town.Street.SN");
        database->Attach(0, std::move(connection), "Town.Street.SN");
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. After a failed open the caller still gets the database.
        EXPECT_EQ(database->Open(), 0);
        return database;
    }

    TempTree m_tree;
};

IndexSearchQuery Query(const char* text, int32_t parent, int32_t mode = 1) {
    return IndexSearchQuery(Utf8String(text), parent, mode, 0, 0);
}

} // namespace

// The prefix count includes the exact matches, and the search returns the prefix hits. For parent
// 1, "MAIN" equals the names of 11 and 13 and begins that of 12: 2 exact, 3 prefix, three hits.
// With the filter on language 1, list entry 2 and with it 13 drop out, leaving 1 and 2. Narrow and
// wide files must give the same answers.
TEST_F(IndexDatabaseTest, SearchAndCountWalkTheParentsListEntries) {
    struct Case {
        int32_t parent;
        bool onlyLanguage1;
        Handles hits;
        int32_t exact;
        int32_t prefix;
    } cases[] = {
        {1, false, {11, 12, 13}, 2, 3}, {1, true, {11, 12}, 1, 2}, // language 2 filtered out
        {2, false, {}, 0, 0},   // list entries whose first or last index is 0
        {3, false, {14}, 1, 1}, // {7, 0}: list entry 7 only
        {4, false, {}, 0, 0},   // no list entry
        {9, false, {}, 0, 0},   // beyond the connector file
        {5, false, {}, 0, 0},   // list entries beyond the list file, up to INT32_MAX
    };
    for (const bool wide : {false, true}) {
        auto database = Make(wide);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.parent) + (wide ? " wide" : " narrow"));
            IndexSearchQuery query = Query("MAIN", c.parent);
            if (c.onlyLanguage1) {
                query.SetLanguageFilter(1);
                query.AddLanguage(1);
            }
            IndexHitSet hits;
            EXPECT_EQ(database->SearchTargets(query, hits), 0);
            EXPECT_EQ(HandlesOf(hits), c.hits);
            // Start values that no case expects, so a 0 afterwards shows that CountTargets wrote
            // it.
            int32_t exact = 99;
            int32_t prefix = 99;
            EXPECT_EQ(database->CountTargets(query, exact, prefix), 0);
            EXPECT_EQ(exact, c.exact);
            EXPECT_EQ(prefix, c.prefix);
        }
    }
}

TEST_F(IndexDatabaseTest, ListAndConnectorReadsGiveZeroWhereNothingCanBeRead) {
    auto database = Make(false);
    // Starts at 0, so the 57 below shows that a read beyond the list file sets the language as
    // well as returning 0. 57 is the unknown language, which a new IndexHit also carries.
    uint16_t language = 0;
    EXPECT_EQ(database->GetLastIndexEntry(50, language), 0);
    EXPECT_EQ(language, 57);
    EXPECT_EQ(database->GetFirstIndexEntry(2, language), 3);
    EXPECT_EQ(language, 2);
    EXPECT_EQ(database->GetFirstListEntry(3), 7);
    EXPECT_EQ(database->GetLastListEntry(3), 7);
    EXPECT_EQ(database->GetLastListEntry(1), 2);
    EXPECT_EQ(database->GetFirstListEntry(50), 0);
    std::vector<IndexEntry> entries;
    EXPECT_EQ(database->ListChildren(1, entries), 0);
    // Handles 11 and 12 from list entry 1 and 13 from list entry 2, gathered into one vector.
    EXPECT_EQ(entries.size(), 3u);
    // The vector still holds the three entries of parent 1 here, so the empty result shows that
    // ListChildren clears its output.
    EXPECT_EQ(database->ListChildren(4, entries), 0);
    EXPECT_TRUE(entries.empty());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        // Make rewrites the files that the narrow database above was opened on, so that database
        // is not used from here on.
        EXPECT_EQ(Make(wide)->ListChildren(5, entries), 0);
        EXPECT_TRUE(entries.empty());
    }
}

// A parent's record that names list entries past the list file, or a list entry whose run lies
// outside the entry file or ends before it begins, is damage that the file's own structure
// shows: the walk leaves it out and notes the file that names it, so that the search fails with
// that text (ILocatingEngine::Search) instead of answering without the parent's children.
TEST_F(IndexDatabaseTest, ARecordThatPointsOutsideItsFilesNamesTheFile) {
    const std::string stem = m_tree.Root() + "/Town.Street.SN";
    const struct {
        int32_t parent;
        std::string damage;
    } cases[] = {
        {1, ""},
        {5, stem + ".con: damaged address index file: record 5 names list entries 2147483392 to "
                   "2147483647, .lst holds 10 records"},
        {6, stem + ".lst: damaged address index file: entry 8 runs from record 3 to 9 of .idx, "
                   "which holds 5 records"},
        {7, stem + ".lst: damaged address index file: entry 9 runs from record 4 to 2 of .idx, "
                   "which holds 5 records"},
    };
    auto database = Make(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        for (const char* walk : {"search", "count", "listing"}) {
            SCOPED_TRACE(walk);
            // The three walks over one parent expect the same text, so a note left by the walk
            // before would let a walk pass that noted nothing itself.
            ResetLocFileDamage();
            IndexHitSet hits;
            int32_t exact = 0;
            int32_t prefix = 0;
            std::vector<IndexEntry> entries;
            if (walk[0] == 's') {
                EXPECT_EQ(database->SearchTargets(Query("MAIN", c.parent), hits), 0);
            } else if (walk[0] == 'c') {
                EXPECT_EQ(database->CountTargets(Query("MAIN", c.parent), exact, prefix), 0);
            } else {
                EXPECT_EQ(database->ListChildren(c.parent, entries), 0);
            }
            EXPECT_EQ(LocFileFirstDamage(), c.damage);
        }
    }
    // The note is kept outside the database object and would otherwise carry over into whatever
    // runs next.
    ResetLocFileDamage();
}

TEST_F(IndexDatabaseTest, OpenReportsTheMissingListFile) {
    // Only takes the keys that ConnectorLayout fills in. Open is tested here with no connection
    // attached.
    FakeConnection unused;
    addressindex::WriteIndexDatabase(m_tree.Root(), "Town.Street.SN",
                                     ConnectorLayout(false, unused));
    std::remove((m_tree / "Town.Street.SN.lst").c_str());
    ListFile list(".lst");
    // The expected code comes from a list file opened on its own, so the test fixes no number,
    // only that the database passes that code on. The check for non-zero keeps the comparison from
    // holding merely because both opens succeeded.
    const int32_t expected = list.Open(m_tree / "Town.Street.SN", true);
    ASSERT_NE(expected, 0);
    IndexDatabase database(std::make_unique<EntryIndex>(aftSTREET, false));
    database.SetLocation(m_tree.Root() + "/", "Town.Street.SN");
    EXPECT_EQ(database.Open(), expected);
}

TEST_F(IndexDatabaseTest, BindingAgainFreesTheFirstConnection) {
    // Declared before the database, so it outlives the connection that reports its destruction
    // through it.
    bool firstDestroyed = false;
    IndexDatabase database(std::make_unique<EntryIndex>(aftSTREET, false));
    database.Bind(0, std::make_unique<FakeConnection>(32, &firstDestroyed), "Town.Street.SN");
    EXPECT_FALSE(firstDestroyed);
    database.Bind(0, std::make_unique<FakeConnection>(32), "Town.Street.SN");
    // The database is still alive here, so it was the second Bind and not the database's
    // destructor that freed the first connection.
    EXPECT_TRUE(firstDestroyed);
}

TEST_F(IndexDatabaseTest, BuildCreatesTheThreeFilesOrLogsTheNameOnce) {
    LogCapture log;
    IndexDatabase database(std::make_unique<EntryIndex>(aftSTREET, false));
    database.SetLocation(m_tree.Root() + "/", "Town.Street.SN");
    EXPECT_EQ(database.Build(VersionHeader{1, 1, 0, 1, 1, 0}), 0);
    // Closing and opening again shows that what Build left on disk can be read back as a database.
    EXPECT_EQ(database.Close(), 0);
    EXPECT_EQ(database.Open(), 0);

    // The folder does not exist, so none of the three files can be created, yet the log must name
    // the database once and not once per file.
    IndexDatabase unwritable(std::make_unique<EntryIndex>(aftSTREET, false));
    unwritable.SetLocation(m_tree / "missing/folder/", "Region.City.SN");
    EXPECT_NE(unwritable.Build(VersionHeader{1, 1, 0, 1, 1, 0}), 0);
    if (log.Active()) {
        EXPECT_EQ(Occurrences(log.Text(),
                              "Couldn't build Index, List or Connector file for Region.City.SN"),
                  1u);
    }
}

TEST_F(IndexDatabaseTest, LogResultsNamesAnyHitsByLanguageAndOthersByRecord) {
    LogCapture log;
    auto connection = std::make_unique<FakeConnection>();
    // Attach takes ownership of the connection. The reference is for reading what it was asked to
    // dump and holds only while the database lives.
    FakeConnection& fake = *connection;
    IndexDatabase database(std::make_unique<EntryIndex>(aftSTREET, false));
    database.Attach(0, std::move(connection), "Town.Street.SN");
    database.LogResults(IndexHitSet());
    EXPECT_TRUE(fake.dumped.empty());
    if (log.Active()) {
        EXPECT_TRUE(log.Text().empty());
    }
    IndexHitSet hits;
    IndexHit any;
    // Handle 0 names no record, so there is nothing for the connection to dump: the line for this
    // hit carries the language, while handle 12 goes to the connection.
    any.SetSource(32, 0, 3);
    hits.Insert(any);
    IndexHit street;
    street.SetSource(32, 12, 1);
    hits.Insert(street);
    database.LogResults(hits);
    EXPECT_EQ(fake.dumped,
              (std::vector<std::string>{"   result found, HandleId:12, AliasId:-1, 12"}));
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("   result found, HandleId:0, (ANY-result), Language:3"));
    }
}

TEST_F(IndexDatabaseTest, HouseNumbersAreComparedWithEveryRangeOfTheRun) {
    IndexDatabaseLayout layout;
    layout.entryLength = 4;
    // One parent with a single list entry of language 57, whose run covers the index entries of
    // handles 1 to 3.
    layout.AddParent({{57, {{1, 0}, {2, 0}, {3, 0}}}});
    addressindex::WriteIndexDatabase(m_tree.Root(), "Street.HNr.SN", layout);
    auto connection = std::make_unique<FakeConnection>(64);
    // A range is {first, {last, parity}}, where 1 takes odd numbers, 2 even ones and 0 both. 15
    // fits the odd range 1 to 99 and the range 10 to 20, 16 the even range 2 to 98 and again 10 to
    // 20, 21 only the odd one. Numbers are compared by value: as text, "100" would fall between
    // "10" and "20" and hit handle 3.
    connection->ranges = {{1, {"1", {"99", 1}}}, {2, {"2", {"98", 2}}}, {3, {"10", {"20", 0}}}};
    HouseNumberIndexDatabase database;
    database.SetLocation(m_tree.Root() + "/", "Street.HNr.SN");
    database.Attach(0, std::move(connection), "Street.HNr.SN");
    ASSERT_EQ(database.Open(), 0);
    struct Case {
        const char* number;
        Handles hits;
    } cases[] = {{"15", {1, 3}}, {"16", {2, 3}}, {"21", {1}}, {"100", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        IndexHitSet hits;
        EXPECT_EQ(database.SearchChildren(Query(c.number, 1), hits), 0);
        EXPECT_EQ(HandlesOf(hits), c.hits);
        for (const IndexHit& hit : hits) {
            // The type is the number given to the connection's constructor, the language that of
            // the list entry.
            EXPECT_EQ(hit.FieldType, 64);
            EXPECT_EQ(hit.Language, 57);
        }
    }
    // The query for 15 already ran above. Repeating it loads all three entries, including entry 2,
    // which does not match: the ranges are not sorted for a search that could skip some.
    const uint64_t loads = database.GetEntryIndex().EntryLoads();
    IndexHitSet again;
    database.SearchChildren(Query("15", 1), again);
    EXPECT_EQ(database.GetEntryIndex().EntryLoads(), loads + 3); // no cache
    IndexHitSet hits;
    // The entry index is called directly on the run 1 to 3. Mode 8 gets an error code, not an
    // empty result that would look like "no such number".
    EXPECT_EQ(database.GetEntryIndex().Search(Query("15", 1, 8), 1, 3, 57, hits),
              locerr::FeatureNotSupported);

    HouseNumberIndexDatabase unattached;
    EXPECT_EQ(unattached.GetEntryIndex().Search(Query("15", 1), 1, 3, 57, hits), -4402);
}

// A text of n characters without its blanks gives n + 1 variants: the typed form, the form without
// blanks, and one for each of the n - 1 inner positions. "1234 AB" has n = 6 and gives 7.
// Duplicates stay in, so the typed form comes up again among the positions.
TEST(PostcodeIndexDatabase, BlankVariantsRemoveTheBlanksThenPutOneAtEveryPosition) {
    struct Case {
        const char* text;
        std::vector<std::string> variants;
    } cases[] = {
        {"1234 AB", {"1234 AB", "1234AB", "1 234AB", "12 34AB", "123 4AB", "1234 AB", "1234A B"}},
        {"AB", {"AB", "AB", "A B"}},
        {"", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> variants;
        for (const Utf8String& v : PostcodeIndexDatabase::BlankVariants(Utf8String(c.text))) {
            variants.emplace_back(v.CStr());
        }
        EXPECT_EQ(variants, c.variants);
    }
}

// The typed form is tried first and ends the search if it finds something: "1234" begins both
// keys, giving 0 exact and 2 prefix matches. "1234 AB" finds nothing as typed, then "1234AB" hits
// handle 12.
TEST_F(IndexDatabaseTest, APostcodeTypedWithBlanksIsFoundWithoutAndTheTypedFormStops) {
    IndexDatabaseLayout layout;
    auto connection = std::make_unique<FakeConnection>(8);
    // Fills the layout and the connection's keys together, numbering the handles from 11: "12345"
    // is 11, "1234AB" is 12. It has to come before the files are written and the connection is
    // moved away.
    AddKeyRuns(layout, *connection, {{57, {"12345", "1234AB"}}});
    addressindex::WriteIndexDatabase(m_tree.Root(), "Region.TownPostcode.SN", layout);
    PostcodeIndexDatabase database(std::make_unique<EntryIndex>(aftPOSTCODE, false));
    database.SetLocation(m_tree.Root() + "/", "Region.TownPostcode.SN");
    database.Attach(0, std::move(connection), "Region.TownPostcode.SN");
    ASSERT_EQ(database.Open(), 0);
    struct Case {
        const char* text;
        Handles hits;
        int32_t exact;
        int32_t prefix;
    } cases[] = {
        {"1234 AB", {12}, 1, 1},
        {"12 345", {11}, 1, 1},
        {"1234", {11, 12}, 0, 2}, // found as typed: no variant adds the same twice
        {"99 99", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexHitSet hits;
        IndexHit stale;
        stale.SetSource(8, 99, 57);
        hits.Insert(stale); // the set is emptied first
        EXPECT_EQ(database.SearchChildren(Query(c.text, 1), hits), 0);
        EXPECT_EQ(HandlesOf(hits), c.hits);
        int32_t exact = 0;
        int32_t prefix = 0;
        EXPECT_EQ(database.CountChildren(Query(c.text, 1), exact, prefix), 0);
        EXPECT_EQ(exact, c.exact);
        EXPECT_EQ(prefix, c.prefix);
    }
}
