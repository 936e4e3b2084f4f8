/*
 * Checks the index that finds regions by type, above all how it prepares the type table. The table
 * first holds ranges of index entries; PrepareBounds turns them into ranges of region records and
 * derives from those the entry bounds of each type. Searches then use one or the other, depending
 * on the name type set at the region level. That level is shared by index, key reader and test, so
 * the order matters: set the ranges, attach the level, prepare the bounds, then search. The last
 * tests use real region files with ranges or entries that reach too far.
 */
#include "kernel/locating/index/RegionTypeIndex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/IndexTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"

using addressindex::IndexDatabaseLayout;

namespace {

// Every region is named "region"; records which name type the level had at each read.
class NameTypeConnection : public IndexConnection {
public:
    // Keeps a reference to the level, so the level has to outlive the connection and the index
    // that takes it over.
    explicit NameTypeConnection(RegionPrimaryDataAccess& level) : m_level(level) {}
    // Gives the same key for any record, so a search for the text region matches on type alone.
    // Reading the name type at this moment shows what the index had set while it was searching.
    int32_t ReadKey(uint32_t, uint8_t, bool, Utf8String& key, uint16_t& language) override {
        seen->insert(m_level.NameType());
        key = Utf8String("region");
        language = 57;
        return 0;
    }
    int32_t LevelId() const override { return 1; }
    void DumpRecord(uint32_t, const char*) override {}

    // ReadKey uses this pointer without a check. It has to be set before a search reads keys; the
    // tests that leave it null list types with an empty text.
    std::set<int32_t>* seen = nullptr;

private:
    RegionPrimaryDataAccess& m_level;
};

// Keeps the order in which the hit set is walked, so the comparisons also check the order of the
// hits.
std::vector<uint32_t> Handles(const IndexHitSet& hits) {
    std::vector<uint32_t> handles;
    for (const IndexHit& hit : hits) {
        handles.push_back(hit.HandleId);
    }
    return handles;
}

// Index entries 1 ... 7 point to regions 2, 3, 5, 6, 7, 9, 12. The type table gives entry
// ranges: type 1 entries 1-2, type 3 entries 3-5, type 4 entry 6; entry 7 is in no range.
class RegionTypeIndexTest : public ::testing::Test {
protected:
    // Sets up index file, type table and index in the order they depend on each other. The ranges
    // must be in the table before PrepareBounds, which reads and rewrites them. With
    // typeThreeEmpty, type 3 gets the range 0-0 while the other types stay the same.
    void Prepare(bool typeThreeEmpty) {
        IndexDatabaseLayout layout;
        for (uint32_t region : {2U, 3U, 5U, 6U, 7U, 9U, 12U}) {
            layout.entries.push_back({region, 0});
        }
        addressindex::WriteIndexDatabase(m_tree.Root(), CRegionTypeIndex::kName, layout);
        m_level.SetRegionTypeRange(1, 1, 2);
        m_level.SetRegionTypeRange(3, typeThreeEmpty ? 0 : 3, typeThreeEmpty ? 0 : 5);
        m_level.SetRegionTypeRange(4, 6, 6);
        auto connection = std::make_unique<NameTypeConnection>(m_level);
        // Has to happen before the connection is moved into the index, as the local pointer is
        // null afterwards.
        connection->seen = &m_seen;
        m_index.Index().SetLocation(m_tree.Root() + "/", CRegionTypeIndex::kName);
        m_index.Attach(0, &m_level, std::move(connection));
        ASSERT_EQ(m_index.PrepareBounds(), 0);
    }
    RegionPrimaryDataAccess::Range TypeRange(uint32_t type) {
        RegionPrimaryDataAccess::Range range;
        EXPECT_EQ(m_level.GetRegionTypeRange(type, range), 0);
        return range;
    }
    // Lists a type through an empty search text. The name type is set on the shared level and
    // stays set after the call, so each call passes the one it needs.
    IndexHitSet Listed(int32_t type, int32_t nameType) {
        m_level.SetNameType(nameType);
        IndexHitSet hits;
        EXPECT_EQ(m_index.Search(IndexSearchQuery(Utf8String(), type, 1, 0, 0), hits), 0);
        return hits;
    }

    // The level stands before the index, so it is destroyed after the index and its attached
    // connection, which still refers to it.
    TempTree m_tree;
    RegionPrimaryDataAccess m_level;
    CRegionTypeIndex m_index{nullptr, 2};
    std::set<int32_t> m_seen;
};

} // namespace

TEST_F(RegionTypeIndexTest, PatchTurnsEntryRangesIntoRegionRangesAndDerivesIndexBounds) {
    LogCapture log;
    Prepare(false);
    using Range = RegionPrimaryDataAccess::Range;
    // Type 1 covers entries 1-2, which point to regions 2 and 3. Type 3 covers entries 3-5 with
    // regions 5, 6 and 7, so its range becomes 5-7. For type 4, entry 6 points to region 9.
    EXPECT_EQ(TypeRange(1), Range(2, 3));
    EXPECT_EQ(TypeRange(3), Range(5, 7));
    EXPECT_EQ(TypeRange(4), Range(9, 9));
    EXPECT_EQ(TypeRange(2), Range(0, 0));
    EXPECT_EQ(m_index.IndexBounds(1), CRegionTypeIndex::Bound(1, 2));
    EXPECT_EQ(m_index.IndexBounds(3), CRegionTypeIndex::Bound(3, 5));
    // Entry 7 (region 12) lies above every type's last and belongs to none.
    EXPECT_EQ(m_index.IndexBounds(4), CRegionTypeIndex::Bound(6, 6));
    // A type without entries has its first bound at the largest 32-bit value and its last at 0.
    // First is then greater than last, and a loop from one to the other does nothing.
    EXPECT_EQ(m_index.IndexBounds(2), CRegionTypeIndex::Bound(4294967295U, 0));
    EXPECT_EQ(m_index.IndexBounds(0), CRegionTypeIndex::Bound(4294967295U, 0));
    if (log.Active()) {
        EXPECT_TRUE(
            log.Contains("Patch for region type 3: Old bounds (3-5) replaced by new bounds (5-7)"));
        EXPECT_TRUE(
            log.Contains("Patch for region type 4: Old bounds (6-6) replaced by new bounds (9-9)"));
    }

    // The empty text lists the type: region records under name type 1, entry positions
    // under name type 0; a type without entries lists nothing.
    const IndexHitSet records = Listed(3, 1);
    // The same type gives other numbers by name type: 5, 6, 7 are region records, while 3, 4, 5
    // below are the positions of the entries that point to them.
    EXPECT_EQ(Handles(records), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(records.begin()->FieldType, 2);
    EXPECT_EQ(records.begin()->Match.FoundBy, 64);
    EXPECT_EQ(records.begin()->Match.Score, 100);
    EXPECT_EQ(Handles(Listed(3, 0)), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_TRUE(Listed(2, 0).IsEmpty());
    EXPECT_TRUE(Listed(2, 1).IsEmpty());
    // Type 40 was never given a range; it must give an empty result, not an error.
    EXPECT_TRUE(Listed(40, 0).IsEmpty());
}

// Type 3 decides whether the table is converted at all. If its range is empty the other types keep
// their entry ranges too: type 1 stays at 1-2 instead of becoming 2-3, and type 4 at 6-6 instead
// of 9-9.
TEST_F(RegionTypeIndexTest, EmptyRangeOfTypeThreeKeepsTheTable) {
    LogCapture log;
    Prepare(true);
    EXPECT_EQ(TypeRange(1), RegionPrimaryDataAccess::Range(1, 2));
    EXPECT_EQ(TypeRange(4), RegionPrimaryDataAccess::Range(6, 6));
    if (log.Active()) {
        EXPECT_FALSE(log.Contains("Patch for region type"));
    }
}

// Name type 6 stands for all the others: the index sets 0 to 5 on the level one after another and
// searches under each. It must put 6 back at the end, since the level is shared and a later search
// would otherwise run under the last name type tried.
TEST_F(RegionTypeIndexTest, NameTypeSixSearchesEveryNameTypeAndStaysSix) {
    Prepare(false);
    m_level.SetNameType(6);
    IndexHitSet hits;
    EXPECT_EQ(m_index.Search(IndexSearchQuery(Utf8String("region"), 1, 1, 0, 0), hits), 0);
    EXPECT_EQ(m_seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m_level.NameType(), 6);
    EXPECT_FALSE(hits.IsEmpty());

    // Both start at -1, a value no count can have, so the expected 0 proves that the call wrote
    // it.
    int32_t exact = -1;
    int32_t other = -1;
    m_level.SetNameType(0);
    // Type 3 has the entries 3 to 5, and each reads the key region, which makes three exact
    // matches.
    EXPECT_EQ(m_index.Count(IndexSearchQuery(Utf8String("region"), 3, 1, 0, 0), exact, other), 0);
    EXPECT_EQ(exact, 3);
    EXPECT_EQ(other, 0);
}

// The search needs an attached level. Without one it returns an error code and doesn't crash.
TEST(CRegionTypeIndex, SearchesBeforeAttachAnswerAsTheEntryIndex) {
    CRegionTypeIndex index(nullptr, 2);
    IndexHitSet hits;
    EXPECT_EQ(index.Search(IndexSearchQuery(Utf8String("x"), 1, 1, 0, 0), hits), -4402);
}

// A type range is read from the region file; one that reaches beyond the region entries
// (a damaged table, left unpatched since type 3 is empty) lists only the regions that exist.
TEST(CRegionTypeIndex, AnEmptyTextListsOnlyRegionsThatExist) {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    GeoAccessSource source{&manager};
    const std::string directory = tree.Root() + "/";
    {
        // Writes the region file in its own scope and closes it, so that the level opened below
        // takes the ranges from disk and not from memory.
        RegionPrimaryDataAccess region;
        region.SetDirectory(directory);
        ASSERT_EQ(region.CreateFiles({1, 1, 0, 1, 1, 0}, &source, 1), 0);
        uint32_t id = 0;
        // Creates the region records 1 to 8, the upper limit against which the range of type 5 is
        // tested.
        for (uint64_t handle = 1; handle <= 8; ++handle) {
            RegionHandle entry;
            entry.GeoAccessHandle = handle;
            ASSERT_EQ(region.AppendHandle(entry, id), 0);
        }
        // Starts inside the existing records and ends far behind them. The listing has to stop at
        // 8 and give 6, 7, 8. Type 6 lies wholly inside and comes back unchanged.
        ASSERT_EQ(region.SetRegionTypeRange(5, 6, 100000), 0);
        ASSERT_EQ(region.SetRegionTypeRange(6, 3, 4), 0);
        ASSERT_EQ(region.WriteRegionTypeTable(), 0);
        region.Close();
    }
    RegionPrimaryDataAccess level;
    level.SetDirectory(directory);
    std::array<uint8_t, 8> flags = {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(level.Open(&source, true, false, flags, 0), 0);
    CRegionTypeIndex index{nullptr, 2};
    index.Attach(0, &level, std::make_unique<NameTypeConnection>(level));
    index.PrepareBounds(); // no index file: the bounds are computed all the same
    // Under name type 1 the listing gives region records, so the stored range is what the search
    // walks.
    level.SetNameType(1);
    for (const auto& [type, handles] :
         std::vector<std::pair<int32_t, std::vector<uint32_t>>>{{5, {6, 7, 8}}, {6, {3, 4}}}) {
        SCOPED_TRACE(type);
        IndexHitSet hits;
        EXPECT_EQ(index.Search(IndexSearchQuery(Utf8String(), type, 1, 0, 0), hits), 0);
        EXPECT_EQ(Handles(hits), handles);
    }
}

// An entry of the region type index names a region record: one past the region level's records
// is damage of the index, which its open notes by name (the database that opens it is refused).
TEST(CRegionTypeIndex, AnEntryPastTheRegionLevelNamesTheIndexFile) {
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    GeoAccessSource source{&manager};
    const std::string directory = tree.Root() + "/";
    {
        RegionPrimaryDataAccess region;
        region.SetDirectory(directory);
        ASSERT_EQ(region.CreateFiles({1, 1, 0, 1, 1, 0}, &source, 1), 0);
        uint32_t id = 0;
        for (uint64_t handle = 1; handle <= 8; ++handle) {
            RegionHandle entry;
            entry.GeoAccessHandle = handle;
            ASSERT_EQ(region.AppendHandle(entry, id), 0);
        }
        region.Close();
    }
    // Record 8 is the last valid one: eight appended handles and record 0 make the 9 records named
    // in the message. So 8 must pass and 900 must be noted, both as the third entry of the index.
    for (const uint32_t last : {8U, 900U}) {
        SCOPED_TRACE(last);
        IndexDatabaseLayout layout;
        layout.entries = {{3, 0}, {4, 0}, {last, 0}};
        addressindex::WriteIndexDatabase(tree.Root(), CRegionTypeIndex::kName, layout);
        RegionPrimaryDataAccess level;
        level.SetDirectory(directory);
        std::array<uint8_t, 8> flags = {1, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
        ASSERT_EQ(level.Open(&source, true, false, flags, 0), 0);
        CRegionTypeIndex index{nullptr, 2};
        index.Index().SetLocation(directory, CRegionTypeIndex::kName);
        index.Attach(0, &level, std::make_unique<NameTypeConnection>(level));
        // Damage is remembered outside the index object, so an earlier note has to be cleared
        // before the open under test, and this one's afterwards, to keep it out of later tests.
        ResetLocFileDamage();
        // Damage doesn't change the result: the call returns 0 in both rounds. Whoever opens the
        // index has to ask for the noted damage separately.
        EXPECT_EQ(index.PrepareBounds(), 0);
        EXPECT_EQ(LocFileFirstDamage(),
                  last == 8 ? std::string()
                            : directory + CRegionTypeIndex::kName +
                                  ".idx: damaged address index file: record 3 names region "
                                  "record 900, the region level holds 9 records");
        ResetLocFileDamage();
    }
}
