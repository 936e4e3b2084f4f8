// The search cursors over drawn tiles: links stored one step backward from their nodes,
// second nodes one step forward, wrapping link starts, the tile offset codes, parallel links,
// connection lists, long lengths, damaged records and the use counts of the country's data.

#include "routing/engine/search/RouterCursors.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "testing/NetworkTestSupport.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::kStepXY;
using fixtures::kStepY;
using fixtures::LinkReference;
using fixtures::TileNumber;
using rtg::RouterLinkCursor;
using rtg::RouterNodeCursor;
using rtg::TileRecordPool;

constexpr uint16_t kGermany = 49;
const uint32_t kTileA = TileNumber(4, 4);
const uint32_t kTileB = TileNumber(5, 5);
const uint32_t kTileC = TileNumber(5, 6);
const uint32_t kTileD = TileNumber(8, 8);
const uint32_t kTileE = TileNumber(9, 9);
const uint32_t kTileF = TileNumber(7, 7);
// Damaged as D and E, and met only by the test of the damage log: the log remembers every
// damaged tile it logged for the rest of the process.
const uint32_t kTileG = TileNumber(6, 8);
const uint32_t kTileH = TileNumber(7, 8);

// Tile A (4, 4): node A0 and link 0 from A0 to B0 in tile (5, 5).
// Tile B (5, 5): nodes B0, B1, B2; link 0 from B0 to C0 in tile (5, 6); links 1 and 2 both
// from B0 to B1; link 3 from B1 to B2, 3000 m long; a teleporter record of B2.
// Tile C (5, 6): node C0, whose references start at 0x01FE: one link and four empty ones.
// Tile D (8, 8): a record whose link table lies past its end; tile E (9, 9): a node whose
// link starts reach past the references; tile F (7, 7) is not in the data; tiles G (6, 8) and
// H (7, 8) are damaged as D and E.
std::vector<nettest::Tile> Tiles() {
    fixtures::NetworkRecord a;
    a.nodes = {{.references = {LinkReference(0)}}};
    a.links = {{.nodeA = 0, .stepB = kStepXY, .nodeB = 0, .length = 700}};

    fixtures::NetworkRecord b;
    b.nodes = {{.references = {LinkReference(0, kStepXY), LinkReference(0), LinkReference(1),
                               LinkReference(2)}},
               {.references = {LinkReference(1), LinkReference(2), LinkReference(3)}},
               {.references = {LinkReference(3)}}};
    b.links = {{.nodeA = 0, .stepB = kStepY, .nodeB = 0, .length = 120},
               {.nodeA = 0, .nodeB = 1, .length = 300},
               {.nodeA = 0, .nodeB = 1, .length = 250},
               {.nodeA = 1, .nodeB = 2, .length = 3000}};
    b.teleporters = {{.startNode = 2, .tileB = TileNumber(9, 9), .countryB = 43}};

    fixtures::NetworkRecord c;
    c.firstLinkStart = 0x01FE;
    c.nodes = {{.references = {LinkReference(0, kStepY), fixtures::kEmptyReference,
                               fixtures::kEmptyReference, fixtures::kEmptyReference,
                               fixtures::kEmptyReference}}};

    return {
        {.tile = kTileA, .network = a, .description = {.nodes = {{10, 10, 0}}}},
        {.tile = kTileB, .network = b, .description = {.nodes = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}}},
        {.tile = kTileC, .network = c, .description = {.nodes = {{5, 5, 0}}}}};
}

// The record of tile D: one node with one link whose link table offset (header bytes 3-4)
// points past the record's end, or whose second link start reaches past the references.
std::string DamagedRecord(bool header) {
    fixtures::NetworkRecord d;
    d.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
    d.links = {{.nodeA = 0, .nodeB = 1, .length = 100}};
    std::vector<uint8_t> bytes = fixtures::BuildNetworkRecord(d);
    if (header) {
        bytes[3] = 0xFF;
        bytes[4] = 0x3F;
    } else {
        const size_t starts = bytes[7] | bytes[8] << 8;
        bytes[starts + 2] = 0xF0; // node 0: 240 references
    }
    return std::string(bytes.begin(), bytes.end());
}

// Writes the country like nettest::WriteCountry, with tiles D and G (damaged header) and E and
// H (damaged link start) added as raw records.
void WriteGermany(FileCache& cache, const WideString& path) {
    nettest::Country germany{.code = kGermany, .left = 4, .top = 9, .right = 9, .bottom = 4};
    fixtures::RtgFileLayout layout;
    layout.categories = 1;
    for (const nettest::Tile& tile : Tiles()) {
        fixtures::RtgTile entry;
        entry.tile = tile.tile;
        entry.record = nettest::Text(fixtures::BuildNetworkRecord(tile.network));
        entry.description = nettest::Text(fixtures::BuildDescriptionRecord(tile.description));
        layout.tiles.push_back(entry);
    }
    const fixtures::DescriptionRecord two{.nodes = {{1, 1, 0}, {2, 2, 0}}};
    for (const auto& [tile, header] : {std::pair{kTileD, true}, std::pair{kTileE, false},
                                       std::pair{kTileG, true}, std::pair{kTileH, false}}) {
        layout.tiles.push_back(
            {.tile = tile,
             .record = DamagedRecord(header),
             .description = nettest::Text(fixtures::BuildDescriptionRecord(two))});
    }
    std::map<int32_t, Bytes> sections;
    for (auto& [id, bytes] : fixtures::BuildRtgSections(layout)) {
        sections[id] = bytes;
    }
    sections[17] = nettest::CommonMeta(germany);
    ASSERT_TRUE(WriteSectionFile(cache, path, sections));
}

class RouterCursors : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        WriteGermany(*m_manager->GetFileCache(), Wide(m_tree / "de.rtg"));
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(
            m_set->OpenCountryFiles(m_manager.get(), {Wide(m_tree / "de")}, WideString(), true), 0);
        m_context = rtg::SearchContext(m_set.get(), &m_pool);
    }
    void TearDown() override { m_set.reset(); }
    int32_t UseState() const { return m_set->GetRtgData(0)->TileSet().AccessState(); }
    TileRecordPool* ActivePool() { return m_pool.Active() ? &m_pool : nullptr; }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    TileRecordPool m_pool;
    rtg::SearchContext m_context;
};

TEST_F(RouterCursors, LinksLieOneStepBackAndNodesOneStepForward) {
    const int32_t before = UseState();
    {
        RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
        ASSERT_TRUE(b0.IsValid());
        RouterLinkCursor link;
        bool along = true;
        ASSERT_TRUE(b0.LinkAt(0, link, along));
        EXPECT_EQ(link.Tile().TileNumber(), kTileA);
        EXPECT_FALSE(along) << "B0 is the second node of A's link 0";
        EXPECT_EQ(link.Length(), 700);
        RouterNodeCursor a0;
        ASSERT_TRUE(a0.ToFirstNode(link));
        EXPECT_EQ(a0.Tile().TileNumber(), kTileA);
        RouterNodeCursor back;
        ASSERT_TRUE(back.ToSecondNode(link));
        EXPECT_TRUE(back.IsSameNode(b0));

        ASSERT_TRUE(b0.LinkAt(1, link, along));
        EXPECT_TRUE(along);
        RouterNodeCursor c0;
        ASSERT_TRUE(c0.ToSecondNode(link));
        EXPECT_EQ(c0.Tile().TileNumber(), kTileC);
        EXPECT_EQ(c0.LinkCount(), 5) << "link starts 0x01FE and 0x0203";
        EXPECT_EQ(b0.LinkPosition(link), 1);
        EXPECT_EQ(link.SegmentKey(), CUniqueID(kGermany, kTileB, 0));
        EXPECT_GT(UseState(), before);
    }
    EXPECT_EQ(UseState(), before) << "every cursor gave the country's data back";
}

TEST_F(RouterCursors, TileOffsetCodes) {
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 5), TileNumber(6, 4)), 4);
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 5), TileNumber(4, 4)), 2);
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 5), TileNumber(5, 5)), 0);
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 5), TileNumber(4, 5)), 1);
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 6), TileNumber(5, 5)), 3);
    EXPECT_EQ(rtg::TileOffsetCode(TileNumber(5, 5), TileNumber(7, 5)), 4);
}

TEST_F(RouterCursors, FindLinkToTakesTheFirstParallelLink) {
    RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
    RouterNodeCursor b1(m_context, CUniqueID(kGermany, kTileB, 1));
    RouterLinkCursor link;
    ASSERT_TRUE(b0.FindLinkTo(b1, link));
    EXPECT_EQ(link.LinkIndex(), 1);
    ASSERT_TRUE(b1.FindLinkTo(b0, link));
    EXPECT_EQ(link.LinkIndex(), 1);
    RouterNodeCursor a0(m_context, CUniqueID(kGermany, kTileA, 0));
    EXPECT_FALSE(a0.FindLinkTo(b1, link));
}

TEST_F(RouterCursors, ConnectionListsOnlyForMarkedNodesAndLongLengths) {
    RouterNodeCursor b1(m_context, CUniqueID(kGermany, kTileB, 1));
    EXPECT_EQ(b1.Teleporters().count, 0);
    EXPECT_EQ(b1.Ferries().count, 0);
    RouterNodeCursor b2(m_context, CUniqueID(kGermany, kTileB, 2));
    EXPECT_EQ(b2.Teleporters().count, 1);
    RouterLinkCursor link;
    bool along = false;
    ASSERT_TRUE(b2.LinkAt(0, link, along));
    EXPECT_EQ(link.Link().LengthField(), 2047);
    EXPECT_EQ(link.Length(), 3000);
}

TEST_F(RouterCursors, MissingNodesAndTilesGiveInvalidCursors) {
    EXPECT_FALSE(RouterNodeCursor(m_context, CUniqueID(kGermany, kTileB, 3)).IsValid());
    EXPECT_FALSE(RouterNodeCursor(m_context, CUniqueID(kGermany, kTileF, 0)).IsValid());
    EXPECT_FALSE(RouterNodeCursor(m_context, CUniqueID(44, kTileB, 0)).IsValid());
    RouterNodeCursor node;
    EXPECT_FALSE(node.SetNode(RouterNodeCursor::kNoNode));
}

TEST_F(RouterCursors, DamagedRecordsCountAsNotLoadedAndAreLoggedOnce) {
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    const int32_t before = UseState();
    {
        RouterNodeCursor g0(m_context, CUniqueID(kGermany, kTileG, 0));
        EXPECT_FALSE(g0.IsValid());
        EXPECT_FALSE(g0.Tile().IsLoaded());
        EXPECT_EQ(log->writes, 1);
        EXPECT_EQ(log->level, 20);
        RouterNodeCursor again(m_context, CUniqueID(kGermany, kTileG, 1));
        EXPECT_FALSE(again.IsValid());
        EXPECT_EQ(log->writes, 1) << "logged once per tile";

        RouterNodeCursor h0(m_context, CUniqueID(kGermany, kTileH, 0));
        EXPECT_FALSE(h0.IsValid());
        EXPECT_FALSE(h0.Tile().IsLoaded());
        EXPECT_EQ(log->writes, 2);
        EXPECT_EQ(log->format.rfind("Damaged routing tile ", 0), 0U);
    }
    EXPECT_EQ(UseState(), before);
}

// Inside a record pool's scope the cursors share the records they read: a tile is read once
// whichever cursor comes back to it, a damaged tile is not kept, a cursor keeps its record
// when the scope ends, and the country's data is given back once the last cursor is gone,
// whether the records were read from the file or from the blocks kept of the tiles.
TEST_F(RouterCursors, ARecordPoolSharesTheTilesItsCursorsRead) {
    // The second time the tiles are read from the blocks the first one made.
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const int32_t before = UseState();
        {
            RouterNodeCursor outliving;
            {
                const TileRecordPool::Scope scope(m_pool);
                TileRecordPool* pool = ActivePool();
                ASSERT_NE(pool, nullptr);
                RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
                ASSERT_TRUE(b0.IsValid());
                RouterLinkCursor link;
                bool along = true;
                ASSERT_TRUE(b0.LinkAt(0, link, along));
                EXPECT_EQ(link.Tile().TileNumber(), kTileA);
                EXPECT_EQ(link.Length(), 700);
                RouterNodeCursor a0;
                ASSERT_TRUE(a0.ToFirstNode(link));
                EXPECT_EQ(pool->Size(), 2U) << "tiles B and A";
                const RouterNodeCursor b1(m_context, CUniqueID(kGermany, kTileB, 1));
                EXPECT_TRUE(b1.IsValid());
                RouterNodeCursor back;
                ASSERT_TRUE(back.ToSecondNode(link));
                EXPECT_TRUE(back.IsSameNode(b0));
                EXPECT_EQ(pool->Size(), 2U) << "B read once";
                EXPECT_FALSE(RouterNodeCursor(m_context, CUniqueID(kGermany, kTileD, 0)).IsValid());
                EXPECT_EQ(pool->Size(), 2U) << "a damaged tile is not kept";
                ASSERT_TRUE(b0.LinkAt(1, link, along));
                ASSERT_TRUE(outliving.ToSecondNode(link));
                EXPECT_EQ(pool->Size(), 3U);
            }
            EXPECT_EQ(ActivePool(), nullptr);
            ASSERT_TRUE(outliving.IsValid());
            EXPECT_EQ(outliving.Tile().TileNumber(), kTileC);
            EXPECT_EQ(outliving.LinkCount(), 5);
            RouterLinkCursor link;
            bool along = false;
            uint8_t k = 0;
            while (k < outliving.LinkCount() && !outliving.LinkAt(k, link, along)) {
                ++k;
            }
            ASSERT_LT(k, outliving.LinkCount());
            EXPECT_EQ(link.Tile().TileNumber(), kTileB);
            EXPECT_GT(UseState(), before);
        }
        EXPECT_EQ(UseState(), before) << "every record gave the country's data back";
    }
}

// The tiles a search met are kept decoded with the map: the next search reads them from there,
// with the same nodes and links, while a damaged tile gets no block and is refused (and logged
// once for the set) in every search as in the first; the country's data uses are all given back.
TEST_F(RouterCursors, TilesMetInOneScopeAreReadFromTheirBlocksInTheNext) {
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    const int32_t before = UseState();
    const TileAdjacency* kept = nullptr;
    int writes = 0;
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const TileRecordPool::Scope scope(m_pool);
        RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
        ASSERT_TRUE(b0.IsValid());
        ASSERT_NE(b0.Tile().Adjacency(), nullptr);
        if (search == 0) {
            kept = b0.Tile().Adjacency();
        }
        EXPECT_EQ(b0.Tile().Adjacency(), kept) << "the block of the first search";
        RouterLinkCursor link;
        bool along = true;
        ASSERT_TRUE(b0.LinkAt(0, link, along));
        EXPECT_EQ(link.Tile().TileNumber(), kTileA);
        EXPECT_EQ(link.Length(), 700);
        RouterNodeCursor a0;
        ASSERT_TRUE(a0.ToFirstNode(link));
        EXPECT_EQ(a0.Tile().TileNumber(), kTileA);
        RouterNodeCursor back;
        ASSERT_TRUE(back.ToSecondNode(link));
        EXPECT_TRUE(back.IsSameNode(b0));
        ASSERT_TRUE(b0.LinkAt(1, link, along));
        RouterNodeCursor c0;
        ASSERT_TRUE(c0.ToSecondNode(link));
        EXPECT_EQ(c0.Tile().TileNumber(), kTileC);
        EXPECT_EQ(c0.LinkCount(), 5);
        // Every step from a tile onto its neighbour lands on the pool's one record of that
        // tile, on the tile's own block.
        const TileRecordPool& pool = m_pool;
        for (const rtg::RouterTileCursor* tile : {&a0.Tile(), &back.Tile(), &c0.Tile()}) {
            SCOPED_TRACE(tile->TileNumber());
            ASSERT_NE(tile->Shared(), nullptr);
            EXPECT_EQ(tile->Shared(),
                      pool.Find(TileRecordPool::Key(tile->CountryIndex(), tile->TileNumber())));
            EXPECT_EQ(tile->Adjacency(),
                      m_set->Adjacency().Find(tile->CountryIndex(), tile->TileNumber()));
        }
        EXPECT_EQ(back.Tile().Shared(), b0.Tile().Shared());

        RouterNodeCursor e0(m_context, CUniqueID(kGermany, kTileE, 0));
        EXPECT_FALSE(e0.IsValid());
        EXPECT_FALSE(e0.Tile().IsLoaded());
        EXPECT_EQ(e0.Tile().Adjacency(), nullptr);
        // Logged the first time this set meets the tile.
        if (search == 0) {
            writes = log->writes;
        }
        EXPECT_EQ(log->writes, writes) << "not logged again";
    }
    EXPECT_EQ(m_set->Adjacency().Tiles(), 3U) << "A, B and C; not the damaged E";
    EXPECT_EQ(UseState(), before);
}

// A record found damaged is left by every step that led onto it: a neighbour that remembered
// the step reads the tile again, onto a new record, in the first search (from the file) and
// the next (from its block); a cursor still on the forgotten record steps off it as before.
TEST_F(RouterCursors, StepsOntoAForgottenRecordLeadToTheTileReadAgain) {
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const TileRecordPool::Scope scope(m_pool);
        const TileRecordPool& pool = m_pool;
        RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
        ASSERT_TRUE(b0.IsValid());
        RouterLinkCursor link;
        bool along = true;
        ASSERT_TRUE(b0.LinkAt(0, link, along)); // one step back onto tile A, remembered
        const rtg::SharedTileRecord* forgotten = link.Tile().Shared();
        ASSERT_NE(forgotten, nullptr);
        RouterNodeCursor a0;
        ASSERT_TRUE(a0.ToFirstNode(link));
        ASSERT_EQ(a0.Tile().Shared(), forgotten);
        link.Tile().RefuseDamagedRecord();
        EXPECT_FALSE(link.Tile().IsLoaded());
        ASSERT_TRUE(forgotten->forgotten);
        EXPECT_EQ(pool.Find(TileRecordPool::Key(a0.Tile().CountryIndex(), kTileA)), nullptr);

        RouterLinkCursor again;
        ASSERT_TRUE(b0.LinkAt(0, again, along));
        EXPECT_NE(again.Tile().Shared(), forgotten);
        ASSERT_NE(again.Tile().Shared(), nullptr);
        EXPECT_FALSE(again.Tile().Shared()->forgotten);
        EXPECT_EQ(again.Tile().Shared(),
                  pool.Find(TileRecordPool::Key(a0.Tile().CountryIndex(), kTileA)));
        EXPECT_EQ(again.Tile().TileNumber(), kTileA);
        EXPECT_EQ(again.Length(), 700);

        // From the forgotten record onto B, and from B back onto A's new record.
        RouterLinkCursor fromForgotten;
        ASSERT_TRUE(a0.LinkAt(0, fromForgotten, along));
        RouterNodeCursor b1;
        ASSERT_TRUE(b1.ToSecondNode(fromForgotten));
        EXPECT_TRUE(b1.IsSameNode(b0));
        EXPECT_EQ(b1.Tile().Shared(), b0.Tile().Shared());
        RouterLinkCursor third;
        ASSERT_TRUE(b1.LinkAt(0, third, along));
        EXPECT_EQ(third.Tile().Shared(), again.Tile().Shared());
    }
}

// A cursor goes back onto the record it stood on while that record's scope lasts; a record of
// an ended scope is not looked at (the sanitizer build finds a freed one read) and the tile is
// looked up; a record of another tile is not taken.
TEST_F(RouterCursors, ACursorGoesBackOntoItsRecordWhileTheScopeLasts) {
    const rtg::SharedTileRecord* stale = nullptr;
    uint64_t staleScope = 0;
    uint16_t country = 0;
    {
        const TileRecordPool::Scope scope(m_pool);
        RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
        ASSERT_TRUE(b0.IsValid());
        const rtg::SharedTileRecord* record = b0.Tile().Shared();
        ASSERT_NE(record, nullptr);
        country = b0.Tile().CountryIndex();
        const uint64_t serial = ActivePool()->ScopeSerial();
        rtg::RouterTileCursor cursor(m_context);
        cursor.MoveTo(kTileB, country, record, serial);
        EXPECT_EQ(cursor.Shared(), record);
        cursor.MoveTo(kTileA, country, record, serial);
        EXPECT_EQ(cursor.TileNumber(), kTileA);
        EXPECT_NE(cursor.Shared(), record);
        cursor.MoveTo(kTileB, country, record, serial + 1);
        EXPECT_EQ(cursor.Shared(), record) << "found again by its tile";
        stale = record;
        staleScope = serial;
    }
    const TileRecordPool::Scope scope(m_pool);
    rtg::RouterTileCursor cursor(m_context);
    cursor.MoveTo(kTileB, country, stale, staleScope);
    ASSERT_TRUE(cursor.IsLoaded());
    EXPECT_EQ(cursor.TileNumber(), kTileB);
    RouterNodeCursor b1;
    b1.Tile().Assign(cursor);
    ASSERT_TRUE(b1.SetNode(1));
    EXPECT_EQ(b1.LinkCount(), 3);
}

// A full pool takes no more records: the cursors read their tiles on their own, step between
// them and back into the pool's records as they would inside it, also from records that the
// pool took from the tiles' blocks.
TEST_F(RouterCursors, CursorsOfAFullPoolReadTheirOwnRecords) {
    for (int search = 0; search < 2; ++search) {
        SCOPED_TRACE(search);
        const int32_t before = UseState();
        {
            const TileRecordPool::Scope scope(m_pool);
            TileRecordPool* pool = ActivePool();
            ASSERT_NE(pool, nullptr);
            RouterNodeCursor b0(m_context, CUniqueID(kGermany, kTileB, 0));
            ASSERT_TRUE(b0.IsValid());
            ASSERT_NE(b0.Tile().Shared(), nullptr);
            auto filler = std::make_unique<rtg::SharedTileRecord>();
            filler->size = static_cast<uint32_t>(TileRecordPool::kMaxBytes);
            pool->Keep(TileRecordPool::Key(7, 7), std::move(filler));
            ASSERT_TRUE(pool->Full());
            RouterLinkCursor link;
            bool along = true;
            ASSERT_TRUE(b0.LinkAt(0, link, along));
            EXPECT_EQ(link.Tile().Shared(), nullptr);
            EXPECT_EQ(link.Tile().TileNumber(), kTileA);
            EXPECT_EQ(link.Length(), 700);
            RouterNodeCursor a0;
            ASSERT_TRUE(a0.ToFirstNode(link));
            EXPECT_EQ(a0.Tile().TileNumber(), kTileA);
            RouterNodeCursor back;
            ASSERT_TRUE(back.ToSecondNode(link));
            EXPECT_TRUE(back.IsSameNode(b0));
            EXPECT_EQ(back.Tile().Shared(), b0.Tile().Shared()) << "tile B is the pool's";
            ASSERT_TRUE(b0.LinkAt(1, link, along));
            RouterNodeCursor c;
            ASSERT_TRUE(c.ToSecondNode(link));
            EXPECT_EQ(c.Tile().TileNumber(), kTileC);
            EXPECT_EQ(c.LinkCount(), 5);
            EXPECT_EQ(pool->Size(), 2U) << "tile B and the filler";
        }
        EXPECT_EQ(UseState(), before);
    }
}

// A damaged tile is logged once for each map data set that meets it, whatever another set
// logged before at the same country index and tile: a second set (here of the same country
// from another folder), and the set closed and opened again on its file written anew, each log
// the tile once more, and once only.
TEST_F(RouterCursors, ADamagedTileIsLoggedOnceForEachSetThatMeetsIt) {
    m_tree.Folder("second");
    WriteGermany(*m_manager->GetFileCache(), Wide(m_tree / "second/de.rtg"));
    RtgMapData second(RtgMapData::modeRoutingOnly);
    ASSERT_EQ(
        second.OpenCountryFiles(m_manager.get(), {Wide(m_tree / "second/de")}, WideString(), true),
        0);
    TileRecordPool secondPool;
    const rtg::SearchContext secondContext(&second, &secondPool);
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    const std::string damage =
        "Damaged routing tile " + std::to_string(kTileD) + " in country 0: the tile is skipped.";
    // Both nodes of tile D, each refused; the lines of tile D's damage logged so far.
    auto meetTileD = [&](const rtg::SearchContext& context) {
        for (const uint16_t node : {0, 1}) {
            EXPECT_FALSE(RouterNodeCursor(context, CUniqueID(kGermany, kTileD, node)).IsValid());
        }
        const std::vector<std::string> lines = log->Formats();
        return std::count(lines.begin(), lines.end(), damage);
    };
    EXPECT_EQ(meetTileD(m_context), 1);
    EXPECT_EQ(meetTileD(m_context), 1) << "once per tile of the set";
    EXPECT_EQ(meetTileD(secondContext), 2) << "the second set's tile";
    EXPECT_EQ(meetTileD(secondContext), 2);

    ASSERT_EQ(m_set->Close(), 0);
    WriteGermany(*m_manager->GetFileCache(), Wide(m_tree / "de.rtg"));
    ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), {Wide(m_tree / "de")}, WideString(), true),
              0);
    EXPECT_EQ(meetTileD(m_context), 3) << "the set opened again";
    EXPECT_EQ(meetTileD(m_context), 3);
    EXPECT_EQ(meetTileD(secondContext), 3);
}

} // namespace
