// Network tile records and route description records from arbitrary bytes: the input as each
// record itself, and the input laid over complete records from the test writers (every block
// present) so that the directory, block and sub-block walks are reached at once. Every lookup
// runs over every node and link the header claims; reads stay inside the record (ASan checks
// the exact-size copies) and a result is 0 or one of the documented codes.

#include "fuzz/FuzzSeeds.h"
#include "fuzz/network/RecordOverlay.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Damaged data may be refused with either of these two codes; any other result aborts the run.
void Expect(int32_t result) {
    if (result != 0 && result != geoerr::BadTileData && result != geoerr::NoSuchElement) {
        std::abort();
    }
}

void CheckNetwork(const std::vector<uint8_t>& bytes) {
    NetworkTileRecord record;
    // A refused record is a normal outcome for arbitrary bytes, and no lookup may follow it.
    if (record.Attach(bytes.data(), bytes.data() + bytes.size()) != 0) {
        return;
    }
    // The count comes from the header and can be as high as 65535 whatever the size of the record;
    // the cap keeps one input from taking too long.
    const uint16_t nodes = std::min<uint16_t>(record.NodeCount(), 300);
    const uint16_t links = std::min<uint16_t>(record.LinkCount(), 300);
    // The loop includes the count itself, so with two nodes node 2 is asked for as well and must
    // be answered with a code, not a read past the table.
    for (uint16_t v = 0; v <= nodes; ++v) {
        uint8_t byte = 0;
        Expect(record.Node(v, byte));
        NodeLinkList list;
        // Expect lets an error code pass and the loop below still uses the list, so a failed
        // lookup must leave it fit to walk.
        Expect(record.LinkList(v, list));
        for (uint8_t k = 0; k < list.count; ++k) {
            static_cast<void>(list.Reference(k));
        }
        BannedTurnList turns;
        Expect(record.BannedTurnsOf(v, turns));
        for (uint8_t k = 0; k < turns.count; ++k) {
            // The comparisons are there to read the bytes, so that ASan sees a pointer that leaves
            // the record; the values compared with do not affect the outcome. The flags can be
            // absent while there are turns, hence the null test.
            if (turns.turns[k] == 0x5A && turns.flags != nullptr && turns.flags[k] == 0xA5) {
                static_cast<void>(turns.turns[k]);
            }
        }
        NodeExtraData run;
        // Both kinds go into the same run, so the second lookup starts with what the first one
        // left.
        Expect(record.FindNodeTeleporters(v, netrecord::tagFreeTeleporter, run));
        Expect(record.FindNodeTeleporters(v, netrecord::tagChargedTeleporter, run));
    }
    for (uint16_t l = 0; l <= links; ++l) {
        NetLink link;
        Expect(record.Link(l, link));
        uint16_t length = 0;
        Expect(record.LinkLength(l, length));
        const uint8_t* toll = nullptr;
        Expect(record.TollFlagsOf(l, toll));
        LinkEndCoordinates ends;
        Expect(record.LinkEndCoordinatesOf(l, ends));
        // An end without coordinates has a null pointer. Byte 4 is touched first because it lies
        // furthest in, so an entry cut short by the end of the record shows up.
        if (ends.endA != nullptr && ends.endA[4] == 0xFE) {
            static_cast<void>(ends.endA[0]);
        }
        if (ends.endB != nullptr && ends.endB[4] == 0xFE) {
            static_cast<void>(ends.endB[0]);
        }
        uint16_t number = 0;
        uint16_t value = 0;
        Expect(record.GreenZoneOf(l, number, value));
        LinkRoutingFlags flags;
        Expect(record.ReadLinkRoutingFlags(l, flags));
        uint16_t limits[4] = {};
        size_t limitCount = 0;
        // The 4 is the capacity of the array above; a link with more limits than that must not be
        // written past it.
        Expect(record.ExtraSpeedLimitsOf(l, limits, 4, limitCount));
    }
    ExtraSpeedLimitBlock speedLimits;
    Expect(record.ExtraSpeedLimits(speedLimits));
    // A table that begins at its end is empty and has no first byte to read.
    if (speedLimits.table != nullptr && speedLimits.table < speedLimits.end) {
        static_cast<void>(speedLimits.table[0]);
    }
    uint16_t count = 0;
    Expect(record.TeleporterCount(count));
    // Runs at least once, since a count of 0 still asks for teleporter 0, which then does not
    // exist.
    for (uint16_t k = 0; k <= std::min<uint16_t>(count, 300); ++k) {
        NetTeleporter t;
        Expect(record.Teleporter(k, t));
    }
    // All 16 tags are tried, whether or not the record has such a block.
    for (uint8_t tag = 0; tag < 16; ++tag) {
        NetBlock block;
        Expect(record.FindBlock(tag, block));
        static_cast<void>(record.HasBlock(tag));
    }
}

// The counterpart of CheckNetwork for route description records, with the same cap of 300 and the
// same step past the last index.
void CheckDescription(const std::vector<uint8_t>& bytes) {
    RouteDescriptionRecord record;
    if (record.Attach(bytes.data(), bytes.data() + bytes.size()) != 0) {
        return;
    }
    for (uint16_t v = 0; v <= std::min<uint16_t>(record.NodeCount(), 300); ++v) {
        XYNOffset p;
        Expect(record.NodePosition(v, p));
    }
    for (uint16_t l = 0; l <= std::min<uint16_t>(record.RouteDescriptionCount(), 300); ++l) {
        RouteDescriptionInfo info;
        Expect(record.RouteDescriptionOf(l, info));
        uint8_t value = 0;
        Expect(record.LinkValueOf(l, value));
    }
    bool found = false;
    uint16_t node = 0;
    // This is the position of the first node in FullDescriptionRecord, so the search can succeed
    // on an overlaid record as well as fail.
    Expect(record.FindNodeByPosition(XYNOffset(1, 2, 3), found, node));
    uint8_t groups = 0;
    Expect(record.GroupCount(groups));
    // The group count just read does not limit the loop: all 8 by 8 pairs are asked for, and
    // members are looked up even where the group does not exist.
    for (uint8_t g = 0; g < 8; ++g) {
        NodeGroupEntry group;
        bool exists = false;
        Expect(record.GroupOf(g, group, exists));
        for (uint8_t m = 0; m < 8; ++m) {
            NodeGroupMemberEntry member;
            Expect(record.GroupMemberOf(g, m, member, exists));
        }
    }
    RtgParameterSection section;
    // The section reads the same bytes from their start, not a block of the record. Its result is
    // not looked at, so the rows must be usable below even if the bytes hold no section.
    section.Read(bytes.data(), bytes.size());
    for (size_t r = 0; r < descrecord::kSpeedRows; ++r) {
        static_cast<void>(LinkSpeed(section.Row(r), static_cast<uint8_t>(r)));
    }
    static_cast<void>(TeleporterSpeed(section.Row(0)));
}

// Built once by the test writer and kept, as each input is laid over a copy of it. The parts are
// chosen so that the lookups above meet both present and absent data.
const std::vector<uint8_t>& FullNetworkRecord() {
    static const std::vector<uint8_t> bytes = [] {
        fixtures::NetworkRecord r;
        r.nodes = {{.references = {fixtures::LinkReference(0), fixtures::LinkReference(1, 2)},
                    .bannedTurns = {{0, 1, 3}, {1, 0, 0}}},
                   {.references = {fixtures::LinkReference(1)}}};
        // Link 0 has coordinates at end A only and link 1 at end B only, so each end is seen with
        // and without them. Link 1 also leads to no node.
        r.links = {{.nodeB = 1,
                    .length = 5000,
                    .coordinateA = fixtures::LinkEndCoordinate{},
                    .greenZone = 7,
                    .routingFlags = 2,
                    .tollFlags = 1,
                    .extraSpeedLimits = {{0, 0, 50}, std::vector<uint8_t>(11, 3)}},
                   {.nodeA = 1,
                    .nodeB = fixtures::kNoNode,
                    .coordinateB = fixtures::LinkEndCoordinate{3, {1, 2, 3}}}};
        // One free and one charged teleporter, on different nodes, give each of the two tags a run
        // to find.
        r.teleporters = {{.startNode = 0}, {.startNode = 1, .charged = true}};
        return fixtures::BuildNetworkRecord(r);
    }();
    return bytes;
}

// Two nodes with a description and a value for each of two links, and one group with a single
// member, so that the group walk has something to find.
const std::vector<uint8_t>& FullDescriptionRecord() {
    static const std::vector<uint8_t> bytes = [] {
        fixtures::DescriptionRecord d;
        d.nodes = {{1, 2, 3}, {4, 5, 0}};
        d.routeDescriptions = {0x80000001, 0x12345678};
        d.linkValues = {1, 2};
        d.groups = {{{1, 2, 3}, {{-1, 1, {4, 5, 6}}}}};
        return fixtures::BuildDescriptionRecord(d);
    }();
    return bytes;
}

} // namespace

using fuzznetwork::Overlay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    CheckNetwork(input);
    CheckDescription(input);
    // Overlay takes the first byte as the offset and the rest as content. An empty input leaves
    // the base as it is, so the complete records are walked even then.
    CheckNetwork(Overlay(FullNetworkRecord(), data, size));
    CheckDescription(Overlay(FullDescriptionRecord(), data, size));
    return 0;
}

// The writers' complete records as they are, and laid over themselves (the offset byte, then
// the record's own bytes from there), so that every walk runs on a sound record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint8_t>& network = FullNetworkRecord();
    const std::vector<uint8_t>& description = FullDescriptionRecord();
    // The offset 5 puts bytes 5 to 20 of the network record back where they came from, which
    // leaves that record unchanged; laid over the description record, the same bytes alter it.
    std::vector<uint8_t> overlay = {5};
    overlay.insert(overlay.end(), network.begin() + 5,
                   network.begin() + std::min<size_t>(21, network.size()));
    fuzzseeds::Write({network, description, overlay});
    return 0;
}
