/*
 * Packs described networks into binary records made of a fixed header, tables at offsets stored in
 * that header, and optional blocks found through a directory of tags. BuildNetworkRecord computes
 * the table offsets up front, appends the tables in exactly that order, then collects the blocks.
 * The block helpers return an empty vector when there is nothing to store, and the caller then
 * leaves the tag out. BuildDescriptionRecord follows the same plan with a smaller header. Links
 * and nodes are referred to by their index in the input, so the order of the input lists matters.
 */
#include "testing/writers/NetworkRecordWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace fixtures {

namespace {

// Both header sizes double as the offset of the node table, which follows the header directly.
constexpr size_t kNetworkHeader = 11;
constexpr size_t kDescriptionHeader = 7;
// The largest value of the 11-bit length field in a link. It also signals that the true length may
// be in block 3.
constexpr uint16_t kLongLength = 2047;

// Overwrites bytes that already exist, for header fields whose values are known only later. Going
// past the end throws std::out_of_range instead of growing the vector.
void PutLE(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Makes an oversized fixture fail instead of wrapping its offsets: 65535 passes, 65536 throws.
uint16_t Narrow(size_t value) {
    if (value > 0xFFFF) {
        throw std::length_error("network fixture larger than 16-bit offsets reach");
    }
    return static_cast<uint16_t>(value);
}

// Appends the directory and the blocks (tag -> bytes, in ascending tag order) and returns the
// directory's offset.
size_t AppendDirectory(std::vector<uint8_t>& out,
                       const std::map<uint8_t, std::vector<uint8_t>>& blocks) {
    const size_t directory = out.size();
    // Offsets count from the directory's own start, and each directory entry has 3 bytes. Two
    // blocks of 10 and 4 bytes get the offsets 6 and 16.
    size_t offset = 3 * blocks.size();
    size_t i = 0;
    for (const auto& [tag, bytes] : blocks) {
        ++i;
        // Bit 4 marks the last entry, as no entry count is stored. Tags must therefore stay below
        // 16.
        out.push_back(static_cast<uint8_t>(tag | (i == blocks.size() ? 0x10 : 0)));
        AppendLE(out, Narrow(offset), 2);
        offset += bytes.size();
    }
    for (const auto& [tag, bytes] : blocks) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return directory;
}

void AppendPosition(std::vector<uint8_t>& out, const NetPosition& p) {
    out.push_back(p.x);
    out.push_back(p.y);
    out.push_back(p.n);
}

// Builds block 0: a count, one 4-byte entry per node that has banned turns, then one byte per
// turn. `flags` receives one byte per turn in the same order, so that both lists share their
// indexes.
std::vector<uint8_t> BannedTurnBlocks(const NetworkRecord& record, std::vector<uint8_t>& flags) {
    std::vector<uint8_t> entries;
    std::vector<uint8_t> turns;
    uint16_t count = 0;
    for (size_t v = 0; v < record.nodes.size(); ++v) {
        const NetworkNode& node = record.nodes[v];
        if (node.bannedTurns.empty()) {
            continue;
        }
        ++count;
        // Bits 0-11 hold the node, bits 12-23 the index of its first turn and bits 24-29 the
        // number of turns. Node 5 with two turns, after three turns of earlier nodes, gives
        // 0x02003005.
        const uint32_t entry = static_cast<uint32_t>(v & 0xFFF) |
                               static_cast<uint32_t>(turns.size() & 0xFFF) << 12 |
                               static_cast<uint32_t>(node.bannedTurns.size() & 0x3F) << 24;
        AppendLE(entries, entry, 4);
        for (const BannedTurn& turn : node.bannedTurns) {
            turns.push_back(static_cast<uint8_t>((turn.first & 0xF) | (turn.second & 0xF) << 4));
            flags.push_back(turn.flags);
        }
    }
    if (count == 0) {
        return {};
    }
    std::vector<uint8_t> block;
    AppendLE(block, count, 2);
    block.insert(block.end(), entries.begin(), entries.end());
    block.insert(block.end(), turns.begin(), turns.end());
    return block;
}

// Serves blocks 1 and 2, which share their first 14 bytes per entry; the charged form adds 8 more.
std::vector<uint8_t> TeleporterBlock(const NetworkRecord& record, bool charged) {
    std::vector<const Teleporter*> list;
    for (const Teleporter& t : record.teleporters) {
        if (t.charged == charged) {
            list.push_back(&t);
        }
    }
    if (list.empty()) {
        return {};
    }
    // Entries are stored by ascending start node. The stable sort keeps teleporters of one node in
    // input order, and sorting pointers leaves the record untouched.
    std::stable_sort(list.begin(), list.end(), [](const Teleporter* a, const Teleporter* b) {
        return a->startNode < b->startNode;
    });
    std::vector<uint8_t> block;
    AppendLE(block, list.size(), 2);
    for (const Teleporter* t : list) {
        // The node takes the low 12 bits of a two-byte word, which leaves four bits for the codes.
        AppendLE(block, (t->startNode & 0xFFFU) | uint32_t{t->codes} << 12, 2);
        AppendPosition(block, t->endA);
        AppendPosition(block, t->endB);
        AppendLE(block, t->tileB, 4);
        AppendLE(block, t->countryB, 2);
        if (charged) {
            AppendLE(block, t->value1 & 0xFFFFFF, 3);
            block.push_back(t->value1High);
            AppendLE(block, t->value2 & 0xFFFFFF, 3);
            block.push_back(t->flag ? 1 : 0);
        }
    }
    return block;
}

// Block 7: the link entries, then the table with the 3-byte records first.
std::vector<uint8_t> ExtraSpeedLimitBlock(const NetworkRecord& record) {
    // Runs over the links twice. The first pass checks the record sizes and counts both kinds,
    // because the index of the first long record is the number of short ones.
    std::vector<uint8_t> shortRecords;
    std::vector<uint8_t> longRecords;
    uint16_t shortCount = 0;
    uint16_t longCount = 0;
    for (const NetworkLink& link : record.links) {
        for (const std::vector<uint8_t>& limit : link.extraSpeedLimits) {
            if (limit.size() == 3) {
                ++shortCount;
            } else if (limit.size() == 11) {
                ++longCount;
            } else {
                throw std::invalid_argument("an extra speed limit record has 3 or 11 bytes");
            }
        }
    }
    if (shortCount + longCount == 0) {
        return {};
    }
    std::vector<uint8_t> entries;
    uint16_t nextShort = 0;
    // Both kinds share one numbering. With two short records and one long one, the short ones get
    // 0 and 1 and the long one gets 2, wherever it stands among the links.
    auto nextLong = shortCount;
    for (size_t i = 0; i < record.links.size(); ++i) {
        for (const std::vector<uint8_t>& limit : record.links[i].extraSpeedLimits) {
            AppendLE(entries, static_cast<uint32_t>(i & 0xFFF), 2);
            const bool isShort = limit.size() == 3;
            AppendLE(entries, isShort ? nextShort++ : nextLong++, 2);
            std::vector<uint8_t>& into = isShort ? shortRecords : longRecords;
            into.insert(into.end(), limit.begin(), limit.end());
        }
    }
    std::vector<uint8_t> block;
    // An entry is a 2-byte link index and a 2-byte record index, hence the division by 4.
    AppendLE(block, Narrow(entries.size() / 4), 2);
    block.insert(block.end(), entries.begin(), entries.end());
    AppendLE(block, 0, 2); // no variable entries
    AppendLE(block, shortCount, 2);
    AppendLE(block, longCount, 2);
    block.insert(block.end(), shortRecords.begin(), shortRecords.end());
    block.insert(block.end(), longRecords.begin(), longRecords.end());
    return block;
}

// Block 6: its own directory of sub-blocks 1 to 3, each with a count header.
std::vector<uint8_t> LinkExtensionBlock(const NetworkRecord& record) {
    std::map<uint8_t, std::vector<uint8_t>> subBlocks;
    std::vector<uint8_t> coordinates;
    std::vector<uint8_t> coordinateRecords;
    uint16_t coordinateCount = 0;
    std::vector<uint8_t> green;
    std::vector<uint8_t> routing;
    uint16_t greenCount = 0;
    uint16_t routingCount = 0;
    for (size_t i = 0; i < record.links.size(); ++i) {
        const NetworkLink& link = record.links[i];
        if (link.coordinateA || link.coordinateB) {
            // Counted per link, not per end, and needed before any coordinate entry can be
            // written, as the entries' total size decides where the records start.
            ++coordinateCount;
        }
        if (link.greenZone) {
            ++greenCount;
            AppendLE(green, i & 0xFFF, 2);
            AppendLE(green, *link.greenZone, 2);
        }
        if (link.routingFlags) {
            ++routingCount;
            AppendLE(routing, i & 0xFFF, 2);
            routing.push_back(*link.routingFlags);
        }
    }
    // The coordinate records follow the 6-byte entries; offsets count from the sub-block.
    size_t recordOffset = 2 + 6 * size_t{coordinateCount};
    auto appendRecord = [&](const std::optional<LinkEndCoordinate>& end) -> uint16_t {
        if (!end) {
            // Zero can stand for a missing end because real offsets start at 8, behind the count
            // and at least one entry.
            return 0;
        }
        const uint16_t at = Narrow(recordOffset + coordinateRecords.size());
        // A record has 5 bytes: the step in bits 12-13 of a word, then the position. For a single
        // link with both ends, A is at 8 and B at 13.
        AppendLE(coordinateRecords, uint32_t{end->step & 3U} << 12, 2);
        AppendPosition(coordinateRecords, end->position);
        return at;
    };
    if (coordinateCount > 0) {
        AppendLE(coordinates, coordinateCount, 2);
        for (size_t i = 0; i < record.links.size(); ++i) {
            const NetworkLink& link = record.links[i];
            if (!link.coordinateA && !link.coordinateB) {
                continue;
            }
            AppendLE(coordinates, i & 0xFFF, 2);
            // Separate statements fix the order of the records: A's is appended before B's.
            const uint16_t a = appendRecord(link.coordinateA);
            const uint16_t b = appendRecord(link.coordinateB);
            AppendLE(coordinates, a, 2);
            AppendLE(coordinates, b, 2);
        }
        coordinates.insert(coordinates.end(), coordinateRecords.begin(), coordinateRecords.end());
        subBlocks[1] = std::move(coordinates);
    }
    if (greenCount > 0) {
        std::vector<uint8_t> block;
        AppendLE(block, greenCount, 2);
        block.insert(block.end(), green.begin(), green.end());
        subBlocks[2] = std::move(block);
    }
    if (routingCount > 0) {
        std::vector<uint8_t> block;
        AppendLE(block, routingCount, 2);
        block.insert(block.end(), routing.begin(), routing.end());
        subBlocks[3] = std::move(block);
    }
    if (subBlocks.empty()) {
        return {};
    }
    std::vector<uint8_t> block;
    // The returned offset is not needed, since the directory starts at byte 0 of this block.
    AppendDirectory(block, subBlocks);
    return block;
}

} // namespace

// The offsets computed first are promises about the appends that follow. A change to the size of a
// table entry has to be made in both places, or the header points into the wrong table.
std::vector<uint8_t> BuildNetworkRecord(const NetworkRecord& record) {
    const size_t nodeCount = record.nodes.size();
    const size_t linkCount = record.links.size();
    const size_t nodeTable = kNetworkHeader;
    const size_t linkTable = nodeTable + nodeCount;
    const size_t references = linkTable + 7 * linkCount;
    // Includes the filler references in front of the real ones, so the link start table moves back
    // with them.
    size_t referenceCount = record.firstLinkStart;
    for (const NetworkNode& node : record.nodes) {
        referenceCount += node.references.size();
    }
    // With two nodes, one link, three references and no filler, the tables start at 11, 13, 20 and
    // 26.
    const size_t linkStarts = references + 2 * referenceCount;

    std::vector<uint8_t> out(kNetworkHeader, 0);
    // The node table's offset shares its byte with the level: 11 << 3 is 0x58, and the low three
    // bits stay free for the level bits.
    out[2] = static_cast<uint8_t>(nodeTable << 3 | (record.levelBits & 7U));
    // Only 14 bits of this offset are kept.
    PutLE(out, 3, Narrow(linkTable) & 0x3FFFU, 2);
    PutLE(out, 5, Narrow(references), 2);
    PutLE(out, 7, Narrow(linkStarts), 2);

    for (size_t v = 0; v < nodeCount; ++v) {
        const NetworkNode& node = record.nodes[v];
        bool teleporters = false;
        for (const Teleporter& t : record.teleporters) {
            teleporters = teleporters || t.startNode == v;
        }
        uint8_t byte = node.value & 0xF;
        // The bit normally follows from whether turns exist. A set override wins, which allows a
        // node byte that contradicts block 0; the teleporter bit works the same way.
        if (node.bannedTurnBit.value_or(!node.bannedTurns.empty())) {
            byte |= 0x10;
        }
        if (node.teleporterBit.value_or(teleporters)) {
            byte |= 0x20;
        }
        out.push_back(byte);
    }
    for (const NetworkLink& link : record.links) {
        // Step A is in bits 0-1, node A in bits 2-13 and step B in bits 14-15. Step 1, node 5 and
        // step 2 give 0x8015.
        const uint32_t w0 =
            (link.stepA & 3U) | (link.nodeA & 0xFFFU) << 2 | (link.stepB & 3U) << 14;
        const uint32_t w1 =
            (link.nodeB & 0xFFFU) | (link.carBlocking & 3U) << 12 | (link.truckBlocking & 3U) << 14;
        // Bit 7 announces coordinates in block 6, and its condition must match the one
        // LinkExtensionBlock uses.
        const uint8_t b4 = static_cast<uint8_t>(
            (link.networkClass & 7) | (link.speedClass & 7) << 3 | (link.toll ? 0x40 : 0) |
            (link.coordinateA || link.coordinateB ? 0x80 : 0));
        // The length is capped, not masked, so that a long link cannot spill into the flags above
        // bit 10 or wrap to a short length.
        const uint32_t w2 = std::min<uint32_t>(link.length, kLongLength) |
                            (link.urban ? 1U << 11 : 0) | (link.ramp ? 1U << 12 : 0) |
                            (link.residentsOnly ? 1U << 13 : 0) | (link.keepsLevel ? 1U << 14 : 0) |
                            (link.refused ? 1U << 15 : 0);
        AppendLE(out, w0, 2);
        AppendLE(out, w1, 2);
        out.push_back(b4);
        AppendLE(out, w2, 2);
    }
    // Fills the places before the first node's references, so that a nonzero first start still
    // points at the right entry.
    for (size_t k = 0; k < record.firstLinkStart; ++k) {
        AppendLE(out, kEmptyReference, 2);
    }
    for (const NetworkNode& node : record.nodes) {
        for (uint16_t reference : node.references) {
            AppendLE(out, reference, 2);
        }
    }
    // A running sum with one value more than there are nodes: a node's references end where the
    // next node's begin. Nodes with two and one references give 0, 2, 3 when the first start is 0.
    uint32_t start = record.firstLinkStart;
    for (const NetworkNode& node : record.nodes) {
        AppendLE(out, start & 0xFFFF, 2);
        start += static_cast<uint32_t>(node.references.size());
    }
    AppendLE(out, start & 0xFFFF, 2);

    std::map<uint8_t, std::vector<uint8_t>> blocks;
    std::vector<uint8_t> turnFlags;
    // This call also fills turnFlags, so it has to come before the test for block 10 below.
    if (auto block = BannedTurnBlocks(record, turnFlags); !block.empty()) {
        blocks[0] = std::move(block);
        // Block 10 is left out when all flags are zero. Once one is set, the flags of all turns
        // are stored, keeping the indexes aligned.
        if (std::any_of(turnFlags.begin(), turnFlags.end(), [](uint8_t f) { return f != 0; })) {
            std::vector<uint8_t> flags;
            // The number of flags takes the low 12 bits and their kind the upper four.
            AppendLE(flags,
                     (turnFlags.size() & 0xFFFU) | uint32_t{record.bannedTurnFlagKind & 0xFU} << 12,
                     2);
            // Block 10 addresses the flags with block 0's turn-byte offsets.
            flags.insert(flags.end(), turnFlags.begin(), turnFlags.end());
            blocks[10] = std::move(flags);
        }
    }
    if (auto block = TeleporterBlock(record, false); !block.empty()) {
        blocks[1] = std::move(block);
    }
    if (auto block = TeleporterBlock(record, true); !block.empty()) {
        blocks[2] = std::move(block);
    }
    std::vector<uint8_t> longLengths;
    std::vector<uint8_t> tolls;
    uint16_t longCount = 0;
    uint16_t tollCount = 0;
    for (size_t i = 0; i < linkCount; ++i) {
        const NetworkLink& link = record.links[i];
        // A length of exactly 2047 gets an entry as well, because the link field alone cannot tell
        // it from a capped one. With noLongEntry the capped value stands alone.
        if (link.length >= kLongLength && !link.noLongEntry) {
            ++longCount;
            AppendLE(longLengths, i & 0xFFF, 2);
            // Lengths beyond 16 bits are stored as 65535.
            AppendLE(longLengths, std::min<uint32_t>(link.length, 0xFFFF), 2);
        }
        if (link.tollFlags) {
            ++tollCount;
            AppendLE(tolls, i & 0xFFF, 2);
            tolls.push_back(*link.tollFlags);
        }
    }
    if (longCount > 0) {
        std::vector<uint8_t> block;
        AppendLE(block, longCount, 2);
        block.insert(block.end(), longLengths.begin(), longLengths.end());
        blocks[3] = std::move(block);
    }
    if (tollCount > 0) {
        std::vector<uint8_t> block;
        AppendLE(block, tollCount, 2);
        block.insert(block.end(), tolls.begin(), tolls.end());
        blocks[4] = std::move(block);
    }
    if (auto block = LinkExtensionBlock(record); !block.empty()) {
        blocks[6] = std::move(block);
    }
    if (auto block = ExtraSpeedLimitBlock(record); !block.empty()) {
        blocks[7] = std::move(block);
    }
    if (!blocks.empty()) {
        const size_t directory = AppendDirectory(out, blocks);
        // Without this the blocks are still in the record, but the header's directory offset stays
        // 0.
        if (record.withDirectory) {
            PutLE(out, 9, Narrow(directory), 2);
        }
    }
    return out;
}

// Nodes take 2 bytes, descriptions 4, and link values half a byte each. With three nodes and two
// descriptions the tables start at 7, 13 and 21.
std::vector<uint8_t> BuildDescriptionRecord(const DescriptionRecord& record) {
    const size_t nodeTable = kDescriptionHeader;
    const size_t descriptions = nodeTable + 2 * record.nodes.size();
    const size_t values = descriptions + 4 * record.routeDescriptions.size();
    std::vector<uint8_t> out(kDescriptionHeader, 0);
    out[0] = static_cast<uint8_t>(nodeTable);
    PutLE(out, 1, Narrow(descriptions), 2);
    PutLE(out, 3, Narrow(values), 2);

    std::vector<uint8_t> extra;
    uint16_t extraCount = 0;
    for (size_t i = 0; i < record.nodes.size(); ++i) {
        const NetPosition& p = record.nodes[i];
        out.push_back(p.x);
        if (p.n != 0) {
            // A node with a nonzero `n` does not fit its two bytes: 255 takes the place of `y`,
            // and the real `y` and `n` go to block 0 under the node's index.
            out.push_back(255);
            ++extraCount;
            AppendLE(extra, i & 0xFFF, 2);
            extra.push_back(p.y);
            extra.push_back(p.n);
        } else {
            out.push_back(p.y);
        }
    }
    for (uint32_t description : record.routeDescriptions) {
        // Highest byte first, unlike the other multi-byte fields here. Descriptions packed by
        // PackRouteDescription thus have their first five fields in the first byte.
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<uint8_t>(description >> shift));
        }
    }
    // Two values per byte, the earlier one in the low half. The values 3, 9, 5 give 0x93 and 0x05;
    // an odd count leaves the last high half zero.
    for (size_t i = 0; i < record.linkValues.size(); i += 2) {
        uint8_t byte = record.linkValues[i] & 0xF;
        if (i + 1 < record.linkValues.size()) {
            byte = static_cast<uint8_t>(byte | (record.linkValues[i + 1] & 0xF) << 4);
        }
        out.push_back(byte);
    }

    std::map<uint8_t, std::vector<uint8_t>> blocks;
    if (extraCount > 0) {
        std::vector<uint8_t> block;
        AppendLE(block, extraCount, 2);
        block.insert(block.end(), extra.begin(), extra.end());
        blocks[0] = std::move(block);
    }
    if (!record.groups.empty()) {
        std::vector<uint8_t> block;
        block.push_back(static_cast<uint8_t>(record.groups.size()));
        std::vector<uint8_t> members;
        // A group entry has 6 bytes. The group count byte is not included, so member offsets count
        // from the byte after it. With two groups, the first having three members of 5 bytes, the
        // offsets are 12 and 27.
        const size_t membersAt = 6 * record.groups.size();
        for (const NodeGroup& group : record.groups) {
            AppendPosition(block, group.node);
            block.push_back(static_cast<uint8_t>(group.members.size()));
            AppendLE(block, Narrow(membersAt + members.size()), 2);
            for (const NodeGroupMember& m : group.members) {
                members.push_back(static_cast<uint8_t>(m.dx));
                members.push_back(static_cast<uint8_t>(m.dy));
                AppendPosition(members, m.position);
            }
        }
        block.insert(block.end(), members.begin(), members.end());
        blocks[1] = std::move(block);
    }
    if (!blocks.empty()) {
        // The directory is appended while the arguments are evaluated, so the header is patched
        // only after the vector has grown.
        PutLE(out, 5, Narrow(AppendDirectory(out, blocks)), 2);
    }
    // Padding only lengthens: a record already longer than padTo is left as it is.
    if (out.size() < record.padTo) {
        out.resize(record.padTo, 0);
    }
    return out;
}

uint32_t PackRouteDescription(const uint8_t (&fields)[16]) {
    // The widths add up to 32, so the fields fill the word exactly, the first one in the top bits.
    // A field 0 of 3 with all others zero gives 0xC0000000.
    static constexpr int kWidths[16] = {2, 2, 2, 1, 1, 4, 4, 4, 1, 1, 3, 3, 1, 1, 1, 1};
    uint32_t packed = 0;
    for (int i = 0; i < 16; ++i) {
        // Values too large for their width lose their upper bits and cannot disturb neighbouring
        // fields.
        packed = packed << kWidths[i] | (fields[i] & ((1U << kWidths[i]) - 1));
    }
    return packed;
}

std::vector<uint8_t> BuildRoutingParameters(const std::vector<SpeedRow>& rows) {
    std::vector<uint8_t> out(288, 0);
    for (size_t r = 0; r < 8; ++r) {
        // Eight rows of 7 bytes take up bytes 218 to 273; row 2 starts at 232. The rest of the 288
        // bytes stays zero.
        const size_t at = 218 + 7 * r;
        // The row number is written even for rows the caller did not give, whose values stay zero.
        // Rows beyond the eighth are ignored.
        out[at] = static_cast<uint8_t>(r);
        if (r < rows.size()) {
            out[at + 1] = rows[r].x1;
            out[at + 2] = rows[r].x2;
            PutLE(out, at + 3, rows[r].s1, 2);
            PutLE(out, at + 5, rows[r].s2, 2);
        }
    }
    return out;
}

} // namespace fixtures
