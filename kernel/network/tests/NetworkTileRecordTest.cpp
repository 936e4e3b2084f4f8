/*
 * Checks how NetworkTileRecord reads a tile's nodes, links, references and optional blocks out of
 * raw bytes. A test describes a record, lets the writer turn it into bytes, attaches a reader and
 * compares the answers with the description. Some answers are pointers into those bytes, so the
 * buffer has to live as long as they are used. Attach checks the header's offsets, while block
 * offsets and counts are checked when a lookup reaches them, so the damage tests expect errors in
 * two places.
 */
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/network/tests/NetworkRecordTestSupport.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using fixtures::LinkReference;

using netrecords::Attached;

// Two nodes joined by one link: the layout the writer's header shows.
fixtures::NetworkRecord TwoNodes() {
    fixtures::NetworkRecord r;
    r.nodes = {{.references = {LinkReference(0)}}, {.references = {LinkReference(0)}}};
    r.links = {{.nodeA = 0, .nodeB = 1, .length = 100}};
    return r;
}

TEST(NetworkTileRecord, BytesFollowTheLayoutTable) {
    // The bytes are written out by hand, so a change made alike in writer and reader still fails
    // here, although a round trip would pass.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x58, 0x0D, 0x00, 0x14, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00};
    Attached a(TwoNodes());
    EXPECT_EQ(a.bytes, expected);
    EXPECT_EQ(a.record.NodeCount(), 2);
    EXPECT_EQ(a.record.LinkCount(), 1);
    NetLink link;
    ASSERT_EQ(a.record.Link(0, link), 0);
    EXPECT_EQ(link.NodeB(), 1);
    uint16_t length = 0;
    EXPECT_EQ(a.record.LinkLength(0, length), 0);
    EXPECT_EQ(length, 100);
}

TEST(NetworkTileRecord, DecodesEveryLinkField) {
    fixtures::NetworkRecord r = TwoNodes();
    // Fields of the same kind differ, such as steps 2 and 3 or classes 5 and 6, so a wrong shift
    // or mask shows. Node 4094 passes in a record of two nodes because Link decodes the number
    // without comparing it with the node count.
    r.links[0] = {.stepA = 2,
                  .nodeA = 4094,
                  .stepB = 3,
                  .nodeB = 17,
                  .carBlocking = 2,
                  .truckBlocking = 1,
                  .networkClass = 5,
                  .speedClass = 6,
                  .toll = true,
                  .length = 2046,
                  .urban = true,
                  .residentsOnly = true,
                  .refused = true};
    Attached a(r);
    NetLink link;
    ASSERT_EQ(a.record.Link(0, link), 0);
    EXPECT_EQ(link.StepA(), 2);
    EXPECT_EQ(link.NodeA(), 4094);
    EXPECT_EQ(link.StepB(), 3);
    EXPECT_EQ(link.NodeB(), 17);
    EXPECT_EQ(link.CarBlocking(), 2);
    EXPECT_EQ(link.TruckBlocking(), 1);
    EXPECT_EQ(link.NetworkClass(), 5);
    EXPECT_EQ(link.SpeedClass(), 6);
    EXPECT_TRUE(link.Toll());
    EXPECT_FALSE(link.HasEndCoordinates());
    EXPECT_EQ(link.LengthField(), 2046);
    EXPECT_TRUE(link.Urban());
    EXPECT_FALSE(link.Ramp());
    EXPECT_TRUE(link.ResidentsOnly());
    EXPECT_TRUE(link.Refused());
}

TEST(NetworkTileRecord, RecordWithoutDirectoryHasNoBlocks) {
    fixtures::NetworkRecord r = TwoNodes();
    // The description still asks for banned turns, a long length, toll flags and a teleporter, but
    // without a directory none of them can be found. That is no error: the queries answer 0. The
    // count, length and toll outputs start at other values, so the checks prove that they are
    // reset.
    r.withDirectory = false;
    r.nodes[0].bannedTurns = {{0, 0}};
    r.links[0].length = 3000;
    r.links[0].tollFlags = 1;
    r.teleporters = {{.startNode = 0, .charged = true}};
    Attached a(r);
    BannedTurnList turns;
    EXPECT_EQ(a.record.BannedTurnsOf(0, turns), 0);
    EXPECT_EQ(turns.count, 0);
    EXPECT_EQ(turns.turns, nullptr);
    uint16_t count = 7;
    EXPECT_EQ(a.record.TeleporterCount(count), 0);
    EXPECT_EQ(count, 0);
    uint16_t length = 1;
    EXPECT_EQ(a.record.LinkLength(0, length), 0);
    EXPECT_EQ(length, 0);
    const uint8_t* toll = &a.bytes[0];
    EXPECT_EQ(a.record.TollFlagsOf(0, toll), 0);
    EXPECT_EQ(toll, nullptr);
    EXPECT_FALSE(a.record.HasBlock(0));
}

TEST(NetworkTileRecord, LongLengths) {
    fixtures::NetworkRecord r = TwoNodes();
    // The two pushed links become numbers 1 and 2 after the one from TwoNodes. A field of 2047
    // means that the length is in block 3, so 2046 is the largest one held in the link itself.
    r.links.push_back({.length = 2047, .noLongEntry = true});
    r.links.push_back({.length = 50000});
    Attached a(r);
    uint16_t length = 1;
    EXPECT_EQ(a.record.LinkLength(1, length), 0);
    EXPECT_EQ(length, 0) << "2047 without a block 3 entry";
    EXPECT_EQ(a.record.LinkLength(2, length), 0);
    EXPECT_EQ(length, 50000);
}

TEST(NetworkTileRecord, BannedTurnsWithAndWithoutFlags) {
    fixtures::NetworkRecord r = TwoNodes();
    r.nodes.push_back({.bannedTurnBit = true}); // bit 4 set, no block 0 entry
    // A turn packs into one byte with first in the low four bits and second in the high four, so
    // first 2 and second 3 give 0x32.
    r.nodes[1].bannedTurns = {{.first = 0, .second = 1, .flags = 5}, {.first = 2, .second = 3}};
    for (uint8_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        r.bannedTurnFlagKind = kind;
        Attached a(r);
        BannedTurnList turns;
        ASSERT_EQ(a.record.BannedTurnsOf(1, turns), 0);
        ASSERT_EQ(turns.count, 2);
        EXPECT_EQ(turns.turns[0], 0x10);
        EXPECT_EQ(turns.turns[1], 0x32);
        if (kind == 1) {
            ASSERT_NE(turns.flags, nullptr);
            EXPECT_EQ(turns.flags[0], 5);
            EXPECT_EQ(turns.flags[1], 0);
        } else {
            EXPECT_EQ(turns.flags, nullptr) << "a block 10 of another kind is ignored";
        }
        EXPECT_EQ(a.record.BannedTurnsOf(2, turns), 0);
        EXPECT_EQ(turns.count, 0);
        EXPECT_EQ(a.record.BannedTurnsOf(0, turns), 0);
        EXPECT_EQ(turns.count, 0);
    }
}

TEST(NetworkTileRecord, LinkListCountsAcrossAMultipleOf256) {
    fixtures::NetworkRecord r = TwoNodes();
    // Node 0 starts at 254 and node 1 at 254 + 3 = 257, so the low byte of the start falls from
    // 0xFE to 0x01 while the count must still be 3.
    r.firstLinkStart = 254;
    // LinkReference(5, 2) packs the link number into the low 14 bits and the tile step into the
    // top two: 2 * 0x4000 + 5 = 0x8005. 0x7FFF marks an empty place, which still counts in the
    // list.
    r.nodes[0].references = {LinkReference(0), LinkReference(5, 2), 0x7FFF};
    Attached a(r);
    NodeLinkList list;
    ASSERT_EQ(a.record.LinkList(0, list), 0);
    EXPECT_EQ(list.first, 254);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.Reference(1), 0x8005);
    EXPECT_EQ(list.Reference(1) & 0x3FFF, 5);
    EXPECT_EQ(list.Reference(1) >> 14, 2) << "the tile at x - 1, y - 1";
    EXPECT_TRUE(IsEmptyReference(list.Reference(2)));
    EXPECT_FALSE(IsEmptyReference(list.Reference(1)));
    ASSERT_EQ(a.record.LinkList(1, list), 0);
    EXPECT_EQ(list.first, 257);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(a.record.LinkList(2, list), geoerr::NoSuchElement);
}

TEST(NetworkTileRecord, TeleportersOfANode) {
    fixtures::NetworkRecord r = TwoNodes();
    r.nodes.push_back({});
    r.teleporters = {
        {.startNode = 1,
         .codes = 0x9,
         .endA = {1, 2, 3},
         .endB = {4, 5, 6},
         .tileB = 0x00070008,
         .countryB = 49,
         .charged = true,
         .value1 = 0xABCDEF,
         .value2 = 0x123456,
         .flag = true},
        {.startNode = 1, .charged = true},
        {.startNode = 0, .charged = false},
        {.startNode = 2, .charged = true},
    };
    r.nodes[2].teleporterBit = false;
    Attached a(r);
    uint16_t count = 0;
    ASSERT_EQ(a.record.TeleporterCount(count), 0);
    // TeleporterCount covers the charged ones; the free teleporter sits under a tag of its own and
    // is numbered from 0 again there.
    EXPECT_EQ(count, 3);
    NetTeleporter t;
    ASSERT_EQ(a.record.Teleporter(0, t), 0);
    EXPECT_EQ(t.startNode, 1);
    // The value 0x9 holds both codes in two bits each: 9 = 1 + 4 * 2.
    EXPECT_EQ(t.code1, 1);
    EXPECT_EQ(t.code2, 2);
    EXPECT_EQ(t.endA, XYNOffset(1, 2, 3));
    EXPECT_EQ(t.endB, XYNOffset(4, 5, 6));
    EXPECT_EQ(t.tileB, 0x00070008U);
    EXPECT_EQ(t.countryB, 49);
    EXPECT_EQ(t.value1, 0xABCDEFU);
    EXPECT_EQ(t.value2, 0x123456U);
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(a.record.Teleporter(3, t), geoerr::NoSuchElement);

    NodeExtraData run;
    ASSERT_EQ(a.record.FindNodeTeleporters(1, netrecord::tagChargedTeleporter, run), 0);
    EXPECT_EQ(run.count, 2);
    EXPECT_EQ(run.index, 0);
    ASSERT_EQ(a.record.FindNodeTeleporters(0, netrecord::tagFreeTeleporter, run), 0);
    EXPECT_EQ(run.count, 1);
    EXPECT_EQ(run.index, 0);
    ASSERT_EQ(a.record.FindNodeTeleporters(0, netrecord::tagChargedTeleporter, run), 0);
    EXPECT_EQ(run.count, 0);
    // Bit 0x20 clear: no entries even though block 2 lists the node.
    ASSERT_EQ(a.record.FindNodeTeleporters(2, netrecord::tagChargedTeleporter, run), 0);
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.first, nullptr);
    EXPECT_EQ(run.index, -1);
}

TEST(NetworkTileRecord, LinkExtensionBlock) {
    fixtures::NetworkRecord r = TwoNodes();
    r.links.push_back({.residentsOnly = true});
    r.links.push_back({.coordinateB = fixtures::LinkEndCoordinate{3, {12, 40, 0}},
                       .greenZone = 0x1234,
                       .routingFlags = 0x42,
                       .tollFlags = 0x11});
    Attached a(r);
    LinkEndCoordinates ends;
    ASSERT_EQ(a.record.LinkEndCoordinatesOf(2, ends), 0);
    EXPECT_EQ(ends.endA, nullptr);
    ASSERT_NE(ends.endB, nullptr);
    // Bits 12 and 13 of the first two bytes hold the tile step, and the position follows in bytes
    // 2 and 3.
    EXPECT_EQ((ends.endB[0] | ends.endB[1] << 8) >> 12 & 3, 3);
    EXPECT_EQ(ends.endB[2], 12);
    EXPECT_EQ(ends.endB[3], 40);
    uint16_t linkNumber = 0;
    uint16_t value = 0;
    ASSERT_EQ(a.record.GreenZoneOf(2, linkNumber, value), 0);
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(a.record.GreenZoneOf(1, linkNumber, value), 0);
    // Link 1 has no green zone, and the answer says so with link number 4095 and value 0x00FF
    // instead of an error code.
    EXPECT_EQ(linkNumber, 4095);
    EXPECT_EQ(value, 0x00FF);
    LinkRoutingFlags flags;
    ASSERT_EQ(a.record.ReadLinkRoutingFlags(2, flags), 0);
    EXPECT_EQ(flags.link, 2);
    EXPECT_EQ(flags.flags, 0x42);
    ASSERT_EQ(a.record.ReadLinkRoutingFlags(1, flags), 0);
    // Link 1 has no stored routing flags, so the returned link number is 0, not the 1 that was
    // asked for.
    EXPECT_EQ(flags.link, 0);
    EXPECT_EQ(flags.flags, 1) << "bit 0 from the residents' flag";
    ASSERT_EQ(a.record.ReadLinkRoutingFlags(0, flags), 0);
    EXPECT_EQ(flags.flags, 0);
    const uint8_t* toll = nullptr;
    ASSERT_EQ(a.record.TollFlagsOf(2, toll), 0);
    ASSERT_NE(toll, nullptr);
    EXPECT_EQ(toll[2], 0x11);
}

// Block 7: each link's entries name records of the table behind them, the short records
// first; a link may have several, and one without entries has none.
TEST(NetworkTileRecord, ExtraSpeedLimitsOfALink) {
    fixtures::NetworkRecord r = TwoNodes();
    // Link 1 gets a three-byte record and an eleven-byte one. Short records go first across all
    // links, so the table holds 50 of link 1, 30 of link 3, then the long one. That makes the
    // indexes 0 and 2 for link 1, and 1 for link 3.
    r.links.push_back({.extraSpeedLimits = {{0x12, 0x34, 50}, std::vector<uint8_t>(11, 7)}});
    r.links.push_back({});
    r.links.push_back({.extraSpeedLimits = {{0, 0, 30}}});
    Attached a(r);
    ExtraSpeedLimitBlock block;
    ASSERT_EQ(a.record.ExtraSpeedLimits(block), 0);
    EXPECT_EQ(block.count, 3);
    ASSERT_NE(block.table, nullptr);
    // {n = 0, t1 = 2, t2 = 1}, then the records 50 and 30, then the long one.
    const auto u16 = [](const uint8_t* p) { return p[0] | p[1] << 8; };
    EXPECT_EQ(u16(block.table), 0);
    EXPECT_EQ(u16(block.table + 2), 2);
    EXPECT_EQ(u16(block.table + 4), 1);
    // The records begin after three 16-bit numbers, six bytes in, and a short one takes three
    // bytes, so the last byte of record 1 is at 6 + 3 + 2 = 11.
    EXPECT_EQ(block.table[6 + 2], 50);
    EXPECT_EQ(block.table[6 + 3 + 2], 30);
    struct Case {
        uint16_t link;
        std::vector<uint16_t> indexes;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {0, 2}}, Case{2, {}}, Case{3, {1}}}) {
        SCOPED_TRACE(c.link);
        uint16_t indexes[4] = {};
        size_t count = 9;
        ASSERT_EQ(a.record.ExtraSpeedLimitsOf(c.link, indexes, 4, count), 0);
        EXPECT_EQ(std::vector<uint16_t>(indexes, indexes + count), c.indexes);
    }
    // Fewer places than entries: the count still says how many there are.
    uint16_t one[1] = {};
    size_t count = 0;
    ASSERT_EQ(a.record.ExtraSpeedLimitsOf(1, one, 1, count), 0);
    EXPECT_EQ(count, 2U);
    EXPECT_EQ(one[0], 0);
    // A record without block 7 has none.
    Attached plain(TwoNodes());
    ASSERT_EQ(plain.record.ExtraSpeedLimits(block), 0);
    EXPECT_EQ(block.count, 0);
    EXPECT_EQ(block.table, nullptr);
    // An entry count beyond the bytes is refused.
    std::vector<uint8_t> bytes = a.bytes;
    const size_t directory = bytes[9] | bytes[10] << 8;
    size_t entry = directory;
    // A directory entry is three bytes: the block number in the low four bits of the first, then a
    // 16-bit offset counted from the directory. The loop has no end check and relies on block 7
    // being present.
    while ((bytes[entry] & 0x0F) != 7) {
        entry += 3;
    }
    // Overwrites the first byte of the block's entry count. Attach still succeeds below, and the
    // lookup is what finds the damage.
    bytes[directory + u16(&bytes[entry + 1])] = 0xFF;
    NetworkTileRecord damaged;
    ASSERT_EQ(damaged.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    EXPECT_EQ(damaged.ExtraSpeedLimitsOf(1, one, 1, count), geoerr::BadTileData);
    EXPECT_EQ(count, 0U);
}

// Damaged records: every count or offset that points past the bytes answers -1063.
TEST(NetworkTileRecord, DamagedCountsAndOffsetsAreRefused) {
    fixtures::NetworkRecord r = TwoNodes();
    r.nodes[0].bannedTurns = {{0, 0}};
    r.links[0].length = 3000;
    r.teleporters = {{.startNode = 0, .charged = true}};
    const std::vector<uint8_t> good = fixtures::BuildNetworkRecord(r);
    const size_t directory = good[9] | good[10] << 8;
    struct Damage {
        const char* what;
        size_t at;
        uint8_t value;
        bool attaches;
    };
    // Offsets are stored low byte first, so 0xFF in the high byte gives at least 0xFF00 = 65280,
    // far past this small record. The last case takes the table's place from good[7] alone, which
    // works while the table starts below 256.
    const Damage cases[] = {
        {"reference offset past the end", 6, 0xFF, false},
        {"link-start table past the end", 8, 0xFF, false},
        {"directory past the end", 10, 0xFF, false},
        {"node table inside the header", 2, 0x08, false},
        {"block offset past the end", directory + 2, 0xFF, true},
        {"a link start far past the references", good[7] + 1u, 0x7F, true},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        bytes.at(d.at) = d.value;
        NetworkTileRecord record;
        const int32_t attached = record.Attach(bytes.data(), bytes.data() + bytes.size());
        if (!d.attaches) {
            EXPECT_EQ(attached, geoerr::BadTileData);
            EXPECT_FALSE(record.IsAttached());
            continue;
        }
        ASSERT_EQ(attached, 0);
        BannedTurnList turns;
        NodeLinkList list;
        uint16_t length = 0;
        const int32_t results[] = {record.BannedTurnsOf(0, turns), record.LinkList(0, list),
                                   record.LinkLength(0, length)};
        // Which lookup meets the damage depends on the case, so it is enough that one of the three
        // reports it.
        EXPECT_NE(std::find(std::begin(results), std::end(results), geoerr::BadTileData),
                  std::end(results));
    }
    // Block counts larger than the bytes behind them.
    std::vector<uint8_t> bytes = good;
    // Relies on block 0 being first in the directory, so that its offset stands right after the
    // first tag byte. The two writes below make the count 0x0FFF = 4095.
    const size_t block0 = directory + (bytes[directory + 1] | bytes[directory + 2] << 8);
    bytes[block0] = 0xFF;
    bytes[block0 + 1] = 0x0F;
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);
    BannedTurnList turns;
    EXPECT_EQ(record.BannedTurnsOf(0, turns), geoerr::BadTileData);
    // Ten bytes cut the header inside the directory offset, which occupies bytes 9 and 10.
    EXPECT_EQ(record.Attach(bytes.data(), bytes.data() + 10), geoerr::BadTileData);
}

} // namespace
