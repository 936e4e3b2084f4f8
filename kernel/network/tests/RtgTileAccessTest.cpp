/*
 * Exercises the reading of tile records at rising levels: stepping an accessor to a neighbour
 * tile, locking a record, turning link ends into positions, and the cursors that combine these for
 * nodes and segments. The expected values follow from the five-tile country that Germany() builds,
 * so a change there has to be carried through the tables in the tests. Tests that read through
 * plain accessors hold an RtgTileSetUse meanwhile, while record cursors take and return a use of
 * their country themselves.
 */
#include "kernel/network/RtgTileAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgRecordCursor.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using fixtures::LinkReference;
using fixtures::TileLinkValue;
using fixtures::TileNumber;

const uint32_t k57 = TileNumber(5, 7);
const uint32_t k58 = TileNumber(5, 8);
const uint32_t k59 = TileNumber(5, 9);
const uint32_t k67 = TileNumber(6, 7);
const uint32_t k68 = TileNumber(6, 8);

// Country 49, tiles in running order (5,7) (5,8) (5,9) (6,7) (6,8):
//
//   (5,7) node 0 --link 0--> (6,7) node 0        node 0 --link 3--> (6,8) node 0
//         node 1 --link 1--> end without node, coordinate record step 3 (12, 40, 0)
//         node 1 --link 2--> end without node and without coordinate record
//   (5,8) node 0 --link 0--> (5,9) node 0
//
// Tile links: (5,x) have D+ = 3, (6,x) have D- = 3, so (5,9) has no x + 1 neighbour.
// Country 33 has one tile (1,1).
nettest::Country Germany() {
    nettest::Country c{.code = 49};
    fixtures::NetworkRecord t57;
    // Node 1 has three references but two links, as 0x7FFF fills a slot without naming a link. Its
    // teleporter bit is off although a teleporter below starts at it, so a test can show that the
    // bit decides.
    t57.nodes = {
        {.references = {LinkReference(0), LinkReference(3)}},
        {.references = {LinkReference(1), LinkReference(2), 0x7FFF}, .teleporterBit = false}};
    // stepB selects the tile in which nodeB is looked up: nodeB 0 of link 0 is node 0 of (6,7),
    // not of this tile. Step 1 or 2 crosses to x + 1, step 3 goes to the next y.
    t57.links = {
        {.nodeA = 0, .stepB = 1, .nodeB = 0, .length = 10},
        {.nodeA = 1,
         .nodeB = fixtures::kNoNode,
         .coordinateB = fixtures::LinkEndCoordinate{3, {12, 40, 0}}},
        {.nodeA = 1, .nodeB = fixtures::kNoNode},
        {.nodeA = 0, .stepB = 2, .nodeB = 0},
    };
    t57.teleporters = {{.startNode = 0}, {.startNode = 1, .charged = true}};
    fixtures::NetworkRecord t58;
    t58.nodes = {{.references = {LinkReference(0)}}};
    t58.links = {{.nodeA = 0, .stepB = 3, .nodeB = 0}};
    fixtures::NetworkRecord t59;
    // A reference with a step names a link in the tile reached by going down with that code, here
    // link 0 of (5,8). Steps 1 and 2 in the (6,x) tiles lead back to (5,7) in the same way.
    t59.nodes = {{.references = {LinkReference(0, 3)}}};
    fixtures::NetworkRecord t67;
    t67.nodes = {{.references = {LinkReference(0, 1)}}};
    fixtures::NetworkRecord t68;
    t68.nodes = {{.references = {LinkReference(3, 2)}}};
    // The running order matters because the tile link values are distances in this list: (5,7) at
    // index 0 plus 3 gives (6,7) at index 3. The padding makes the last two description records
    // 4094 and 4095 long for the test of the first lock.
    c.tiles = {
        {k57, t57, {.nodes = {{10, 20, 0}, {30, 40, 5}}}, TileLinkValue(0, 3)},
        {k58, t58, {.nodes = {{50, 60, 0}}}, TileLinkValue(0, 3)},
        {k59, t59, {.nodes = {{70, 2, 0}}}, TileLinkValue(0, 3)},
        {k67, t67, {.nodes = {{0, 100, 0}}, .padTo = 4094}, TileLinkValue(3, 0)},
        {k68, t68, {.nodes = {{0, 0, 9}}, .padTo = 4095}, TileLinkValue(3, 0)},
    };
    return c;
}

class NetworkMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        nettest::WriteCountry(Cache(), Wide(m_tree / "de.rtg"), Germany());
        fixtures::NetworkRecord one;
        one.nodes = {{}};
        // A second country lets a test watch the use move from one tile set to another, and it
        // makes 2 the first invalid country index.
        nettest::Country france{.code = 33};
        france.tiles = {{TileNumber(1, 1), one, {.nodes = {{1, 1, 0}}}}};
        nettest::WriteCountry(Cache(), Wide(m_tree / "fr.rtg"), france);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        // Opening a set also makes it the current one, without a call to SetCurrent here.
        ASSERT_EQ(RtgMapData::Current(), m_set.get());
        m_germany = m_set->FindCountryIndex(49);
        m_data = m_set->GetRtgData(m_germany);
        ASSERT_NE(m_data, nullptr);
    }
    void TearDown() override {
        // The set is destroyed while the manager it was opened with still exists; the members
        // alone would be destroyed only after TearDown.
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    FileCache& Cache() { return *m_manager->GetFileCache(); }
    // 0 while nobody uses the country's tiles, else 1 + the number of users.
    int32_t UseState(uint16_t index) const {
        return m_set->GetRtgData(index)->TileSet().AccessState();
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    // Index of country 49 within the set, not its code: the record cursors take the index,
    // RtgTileLinkTable takes the code.
    uint16_t m_germany = 0;
    CRtgDataAccess* m_data = nullptr;
};

TEST_F(NetworkMapTest, SteppingToNeighbours) {
    struct Case {
        uint32_t from;
        bool up;
        uint8_t code;
        uint32_t reached; // 0: the step fails
    };
    // The tiles have running indexes 0 to 4. From (5,9), index 2, code 1 gives 2 + 3 = 5, past the
    // last; from (6,8), index 4, code 2 gives 4 - (3 + 1) = 0. Code 3 moves by one index but must
    // stay in the same x, and code 0 remains on the tile.
    const Case cases[] = {
        {k57, true, 1, k67},  // D+ = 3 reaches (6,7)
        {k57, true, 2, k68},  // D+ + 1
        {k57, true, 3, k58},  // the next running index
        {k59, true, 1, 0},    // D+ passes the last tile
        {k59, true, 3, 0},    // the next entry is (6,7), not (5,10)
        {k57, false, 3, 0},   // the first tile has nothing before it
        {k67, false, 1, k57}, // D- = 3
        {k68, false, 2, k57}, // D- + 1
        {k68, false, 3, k67}, {k57, true, 0, k57}, {k67, false, 0, k67},
    };
    RtgTileSetUse use(m_data);
    ASSERT_EQ(use.Result(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.from << (c.up ? " up " : " down ") << int{c.code});
        RtgTileAccessor accessor;
        accessor.Set(m_data, c.from);
        ASSERT_TRUE(accessor.HasEntry());
        const bool stepped = c.up ? accessor.StepUp(c.code) : accessor.StepDown(c.code);
        EXPECT_EQ(stepped, c.reached != 0);
        // A failed step does not leave the accessor where it was: its tile number becomes 0 and
        // its entry is gone.
        EXPECT_EQ(accessor.TileNumber(), c.reached);
        EXPECT_EQ(accessor.HasEntry(), c.reached != 0);
        // A record cursor placed on the tile and stepped in place reads the network record of
        // the tile that a cursor stepped from another one placed there reads, and that a cursor
        // placed on the tile reached reads (both steps read the record through the table entry
        // their step read).
        RtgTileAccessor start;
        start.Set(m_data, c.from);
        RtgRecordCursor placed;
        placed.PlaceAt(start, m_germany);
        RtgRecordCursor fromPlaced;
        if (c.up) {
            fromPlaced.AssignAndStepUp(placed, c.code);
        } else {
            fromPlaced.AssignAndStepDown(placed, c.code);
        }
        RtgRecordCursor inPlace;
        inPlace.PlaceAtAndStep(start, m_germany, c.code, c.up);
        EXPECT_EQ(inPlace.IsValid(), c.reached != 0);
        EXPECT_EQ(fromPlaced.IsValid(), c.reached != 0);
        EXPECT_EQ(inPlace.Accessor().TileNumber(), c.reached);
        ASSERT_EQ(inPlace.Record() != nullptr, c.reached != 0);
        if (c.reached != 0) {
            ASSERT_NE(fromPlaced.Record(), nullptr);
            const auto size = static_cast<size_t>(inPlace.RecordEnd() - inPlace.Record());
            // Equal lengths are asserted first, since memcmp reads size bytes from both records.
            ASSERT_EQ(size, static_cast<size_t>(fromPlaced.RecordEnd() - fromPlaced.Record()));
            EXPECT_EQ(std::memcmp(inPlace.Record(), fromPlaced.Record(), size), 0);
            RtgTileAccessor there;
            there.Set(m_data, c.reached);
            RtgRecordCursor direct;
            direct.PlaceAt(there, m_germany);
            // A cursor that was only placed is loaded explicitly here, whereas the stepping calls
            // above deliver a record on their own, even for code 0.
            ASSERT_EQ(direct.LoadRecordData(), 0);
            ASSERT_NE(direct.Record(), nullptr);
            ASSERT_EQ(size, static_cast<size_t>(direct.RecordEnd() - direct.Record()));
            EXPECT_EQ(std::memcmp(inPlace.Record(), direct.Record(), size), 0);
        }
    }
    RtgTileAccessor accessor;
    accessor.Set(m_data, TileNumber(5, 6));
    EXPECT_FALSE(accessor.HasEntry());
    accessor.Set(m_data, 0);
    EXPECT_EQ(accessor.TileNumber(), 0u);

    RtgTileAccessor from;
    from.Set(m_data, k59);
    RtgTileAccessor to;
    RtgRecordHolder holder;
    // Code 2 finds no tile below (5,9), and the failure leaves the holder without a lock.
    EXPECT_EQ(StepDownAndReadNetwork(from, to, holder, 2), neterr::NoNeighbourTile);
    EXPECT_FALSE(holder.IsLocked());
    EXPECT_EQ(StepUpAndReadDescription(from, to, holder, 1), neterr::NoNeighbourTile);
    from.Set(m_data, k67);
    ASSERT_EQ(StepDownAndReadNetwork(from, to, holder, 1), 0);
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(holder.Begin(), holder.End()), 0);
    // Four links identify the record as that of (5,7); the other tiles of the country have one or
    // none.
    EXPECT_EQ(record.LinkCount(), 4);
}

TEST_F(NetworkMapTest, DescriptionRecordsOnBothSidesOfTheFirstLock) {
    RtgTileSetUse use(m_data);
    for (uint32_t tile : {k67, k68}) {
        SCOPED_TRACE(tile);
        RtgTileAccessor accessor;
        accessor.Set(m_data, tile);
        RtgRecordHolder holder;
        ASSERT_EQ(RtgTileIterator::LoadCurrentTile(accessor, holder), 0);
        EXPECT_EQ(holder.End() - holder.Begin(), tile == k67 ? 4094 : 4095);
        RouteDescriptionRecord description;
        ASSERT_EQ(description.Attach(holder.Begin(), holder.End()), 0);
        XYNOffset p;
        ASSERT_EQ(description.NodePosition(0, p), 0);
        EXPECT_EQ(p, tile == k67 ? XYNOffset(0, 100, 0) : XYNOffset(0, 0, 9));
    }
}

TEST_F(NetworkMapTest, LinkEndPositions) {
    RtgTileSetUse use(m_data);
    RtgTileAccessor accessor;
    accessor.Set(m_data, k57);
    RtgRecordHolder network;
    ASSERT_EQ(RtgTileData::ReadNetworkRecord(accessor, network), 0);
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(network.Begin(), network.End()), 0);
    RtgRecordHolder description;
    ASSERT_EQ(RtgTileIterator::LoadCurrentTile(accessor, description), 0);

    // No position stored in the country equals (99, 99, 99), so an output that still holds it was
    // not written.
    const XYNOffset unset(99, 99, 99);
    struct Case {
        uint16_t link;
        XYNOffset a;
        XYNOffset b;
    };
    // A step puts the end on the border of the tile it is seen from: (0,100) in (6,7) becomes
    // (254,100), step 3 turns (12,40) into (12,254), and step 2 sets both to 254. The third
    // component passes through, as the 9 from (6,8) shows.
    const Case cases[] = {
        {0, {10, 20, 0}, {254, 100, 0}}, // end B in (6,7)
        {1, {30, 40, 5}, {12, 254, 0}},  // coordinate record of step 3
        {2, {30, 40, 5}, unset},         // no node and no coordinate record
        {3, {10, 20, 0}, {254, 254, 9}}, // step 2: whatever (6,8) stores as x and y
    };
    // The description can be handed over already read or left out as null, with the same result.
    // The cast gives both elements one type, without which the type of the braced list could not
    // be deduced.
    for (const RtgRecordHolder* holder : {&description, static_cast<RtgRecordHolder*>(nullptr)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "link " << c.link << (holder ? " holder" : ""));
            XYNOffset a = unset;
            XYNOffset b = unset;
            ASSERT_EQ(XYNOffsetHelper::LinkEndPositions(c.link, record, accessor, holder, a, b), 0);
            EXPECT_EQ(a, c.a);
            EXPECT_EQ(b, c.b);
        }
    }
    XYNOffset a;
    XYNOffset b;
    // Links 0 to 3 exist, so 4 is the first number refused.
    EXPECT_EQ(XYNOffsetHelper::LinkEndPositions(4, record, accessor, nullptr, a, b),
              geoerr::NoSuchElement);

    // A failing step keeps the caller's position.
    RtgTileAccessor last;
    last.Set(m_data, k59);
    XYNOffset out = unset;
    // The two calls fail for different reasons: here step 1 from (5,9) reaches no tile, below step
    // 0 stays on the tile but asks for node 7 where there is only node 0.
    XYNOffsetHelper::EndPosition(out, last, 0, 1, nullptr);
    EXPECT_EQ(out, unset);
    XYNOffsetHelper::EndPosition(out, last, 7, 0, nullptr);
    EXPECT_EQ(out, unset) << "a node the tile does not hold";
}

TEST(ClampedValue, KeepsTheLinkersRange) {
    // Both bounds belong to the range: -99 and 2501 are kept, -200 rises to -99 and 3000 drops to
    // 2501.
    const std::pair<int32_t, int16_t> cases[] = {{-200, -99},  {-99, -99},   {-98, -98},  {0, 0},
                                                 {2500, 2500}, {2501, 2501}, {3000, 2501}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ClampedValue(value).Get(), expected) << value;
    }
}

TEST_F(NetworkMapTest, RecordCursorsHoldTheirCountryInUse) {
    const uint16_t france = m_set->FindCountryIndex(33);
    {
        RtgRecordCursor cursor;
        // MoveTo reads the network record of the tile, whereas the constructor used further down
        // reads the description record. A state of 2 stands for one user.
        cursor.MoveTo(m_set.get(), k57, m_germany);
        ASSERT_TRUE(cursor.IsValid());
        EXPECT_EQ(UseState(m_germany), 2);
        cursor.MoveTo(m_set.get(), k58, m_germany);
        EXPECT_TRUE(cursor.IsValid());
        EXPECT_EQ(UseState(m_germany), 2) << "one use for both moves";
        NetworkTileRecord record;
        ASSERT_EQ(record.Attach(cursor.Record(), cursor.RecordEnd()), 0);
        // One link tells (5,8) from (5,7), which has four, so the second move did change the
        // record.
        EXPECT_EQ(record.LinkCount(), 1);
        cursor.MoveTo(m_set.get(), TileNumber(1, 1), france);
        EXPECT_TRUE(cursor.IsValid());
        EXPECT_EQ(UseState(m_germany), 0) << "moving to another country gives the first back";
        EXPECT_EQ(UseState(france), 2);
    }
    EXPECT_EQ(UseState(france), 0);

    struct Case {
        const char* what;
        uint32_t tile;
        uint16_t country;
        bool holdsCountry;
    };
    // A bad country index leaves the cursor without country data. With a good index and an unknown
    // tile it keeps the country but has no record. The check after the loop shows that such
    // cursors still give their use back when destroyed.
    const Case invalid[] = {
        {"country index equal to the count", k57, 2, false},
        {"country index far past the count", k57, 400, false},
        {"tile not in the set", TileNumber(9, 9), m_germany, true},
        {"tile number 0", 0, m_germany, true},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.what);
        RtgRecordCursor description(m_set.get(), c.tile, c.country);
        EXPECT_FALSE(description.IsValid());
        EXPECT_EQ(description.Record(), nullptr);
        EXPECT_EQ(description.CountryData() != nullptr, c.holdsCountry);
        RtgRecordCursor network;
        network.MoveTo(m_set.get(), c.tile, c.country);
        EXPECT_FALSE(network.IsValid());
        EXPECT_EQ(network.Record(), nullptr);
    }
    EXPECT_EQ(UseState(m_germany), 0);

    RtgRecordCursor description(m_set.get(), k57, m_germany);
    ASSERT_TRUE(description.IsValid());
    RouteDescriptionRecord record;
    ASSERT_EQ(record.Attach(description.Record(), description.RecordEnd()), 0);
    EXPECT_EQ(record.NodeCount(), 2);
    RtgRecordCursor stepped;
    // The source cursor stays on (5,7), so the step down below starts from the same tile and fails
    // because nothing comes before it.
    stepped.AssignAndStepUp(description, 1);
    EXPECT_TRUE(stepped.IsValid());
    EXPECT_EQ(stepped.Accessor().TileNumber(), k67);
    RtgRecordCursor failed;
    failed.AssignAndStepDown(description, 3);
    EXPECT_FALSE(failed.IsValid());
    EXPECT_EQ(failed.Record(), nullptr);

    // The lighter tile cursor reads under the use the caller holds and takes none itself.
    const int32_t state = UseState(m_germany);
    RtgTileCursor tile(m_set.get(), k58, m_germany);
    ASSERT_TRUE(tile.IsValid());
    EXPECT_EQ(UseState(m_germany), state);
    ASSERT_EQ(record.Attach(tile.Record(), tile.RecordEnd()), 0);
    XYNOffset p;
    ASSERT_EQ(record.NodePosition(0, p), 0);
    EXPECT_EQ(p, XYNOffset(50, 60, 0));
    EXPECT_FALSE(RtgTileCursor(m_set.get(), k58, 2).IsValid());
}

TEST_F(NetworkMapTest, NodeCursorsResolveTheirLinks) {
    RtgTileLinkTable node1(m_set.get(), 49, k57, 1);
    ASSERT_TRUE(node1.IsNodeValid());
    // The count includes the slot with 0x7FFF, so an index below it can still fail to resolve.
    EXPECT_EQ(node1.LinkCount(), 3);
    EXPECT_EQ(node1.ChargedTeleporters().count, 0) << "bit 0x20 clear";
    RtgSegmentRecord segment;
    bool startsHere = false;
    // Reference 0 of node 1 is link 1, and that link has node 1 as its nodeA, so it starts here.
    ASSERT_TRUE(node1.Resolve(0, segment, startsHere));
    EXPECT_TRUE(startsHere);
    EXPECT_EQ(segment.LinkNumber(), 1);
    EXPECT_FALSE(node1.Resolve(2, segment, startsHere)) << "0x7FFF names no link";
    EXPECT_FALSE(node1.Resolve(3, segment, startsHere));

    RtgTileLinkTable node0(m_set.get(), 49, k57, 0);
    EXPECT_EQ(node0.FreeTeleporters().count, 1);
    EXPECT_EQ(node0.FreeTeleporters().index, 0);

    RtgTileLinkTable far(m_set.get(), 49, k67, 0);
    ASSERT_TRUE(far.IsNodeValid());
    // The reference carries step 1, so the link is looked up one step down and the segment's
    // cursor ends on (5,7), not on the tile of the node.
    ASSERT_TRUE(far.Resolve(0, segment, startsHere));
    EXPECT_FALSE(startsHere) << "end B of link 0 of (5,7)";
    EXPECT_EQ(segment.Cursor().Accessor().TileNumber(), k57);
    EXPECT_EQ(segment.LinkNumber(), 0);

    EXPECT_FALSE(RtgTileLinkTable(m_set.get(), 49, k57, 2).IsNodeValid())
        << "index equal to the count";
    EXPECT_FALSE(RtgTileLinkTable(m_set.get(), 44, k57, 0).IsNodeValid());
}

TEST_F(NetworkMapTest, SegmentEndPositions) {
    RtgSegmentRecord segment;
    // The last argument is the link number within the tile, here the link that crosses to (5,9).
    segment.MoveTo(m_set.get(), k58, m_germany, 0);
    ASSERT_TRUE(segment.IsValid());
    XYNOffset from;
    XYNOffset to;
    segment.GetEndNodePositions(from, to);
    EXPECT_EQ(from, XYNOffset(50, 60, 0));
    EXPECT_EQ(to, XYNOffset(70, 254, 0)) << "y 254 whatever (5,9) stores";

    int32_t fx = 0;
    int32_t fy = 0;
    uint8_t fn = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    uint8_t tn = 0;
    segment.GetSegmentEndGridPositions(fx, fy, fn, tx, ty, tn);
    // Grid positions count 254 units per tile: x is 5 * 254 + 50 = 1320 and y is 8 * 254 + 60 =
    // 2092. End B lies at y 254 of (5,8), so 8 * 254 + 254 = 2286, which is also the start of tile
    // row 9.
    EXPECT_EQ(fx, 5 * 254 + 50);
    EXPECT_EQ(fy, 8 * 254 + 60);
    EXPECT_EQ(ty, 9 * 254);

    // Link 2 has neither a node nor a coordinate record at end B. LinkEndPositions leaves the
    // caller's value in that case, but here the result is the origin of the tile, 1270 and 1778.
    segment.MoveTo(m_set.get(), k57, m_germany, 2);
    segment.GetSegmentEndGridPositions(fx, fy, fn, tx, ty, tn);
    EXPECT_EQ(tx, 5 * 254) << "an end without node keeps 0, 0, 0";
    EXPECT_EQ(ty, 7 * 254);
    // The third component of node 1, stored as (30, 40, 5), is returned without a tile offset.
    EXPECT_EQ(fn, 5);
}

} // namespace
