/*
 * Reads a tile's road network record in place, without copying it. Attach checks the header and
 * keeps the table offsets; nodes and links are then reached by index, and the rarer attributes
 * through tagged blocks listed in a directory. Block lookups build on each other: a directory
 * search finds the block, a second step checks that its counted entries fit, and the query then
 * scans them for its node or link. A missing block or entry is a normal outcome with result 0 and
 * empty output, while offsets that leave the record give BadTileData. Returned pointers lead into
 * the attached bytes, which must outlive them.
 */
#include "kernel/network/NetworkTileRecord.h"

#include "kernel/geoaccess/GeoAccessError.h"

namespace {

// Multi-byte fields are stored low byte first and may start at odd offsets, so they are put
// together from single bytes. There is no range check here; callers make sure the bytes exist.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t U24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}
uint32_t U32(const uint8_t* p) {
    return U24(p) | uint32_t{p[3]} << 24;
}

} // namespace

// Needs 7 readable bytes. The last word starts at the odd offset 5, right after the single byte
// b4.
NetLink NetLink::Decode(const uint8_t* bytes) {
    NetLink link;
    link.w0 = U16(bytes);
    link.w1 = U16(bytes + 2);
    link.b4 = bytes[4];
    link.w2 = U16(bytes + 5);
    return link;
}

NetTeleporter NetTeleporter::Decode(const uint8_t* entry, bool charged) {
    NetTeleporter t;
    const uint16_t word = U16(entry);
    // One word carries three fields: 0x5003 gives start node 3, code1 1 from bits 12-13 and code2
    // 1 from bits 14-15.
    t.startNode = word & 0xFFF;
    t.code1 = static_cast<uint8_t>((word >> 12) & 3);
    t.code2 = static_cast<uint8_t>(word >> 14);
    t.endA.Set(entry[2], entry[3], entry[4]);
    t.endB.Set(entry[5], entry[6], entry[7]);
    t.tileB = U32(entry + 8);
    t.countryB = U16(entry + 12);
    // A free entry ends after the country at byte 13, so reading on would run into the next one. A
    // charged entry is read up to byte 21, with byte 17 skipped; otherwise these fields keep their
    // defaults.
    if (charged) {
        t.value1 = U24(entry + 14);
        t.value2 = U24(entry + 18);
        t.flag = (entry[21] & 1) != 0;
    }
    return t;
}

// The record is reset first, so a failed Attach leaves it detached and not on its previous bytes.
// The buffer is borrowed and must stay in place as long as the record is used.
int32_t NetworkTileRecord::Attach(const uint8_t* begin, const uint8_t* end) {
    *this = NetworkTileRecord();
    if (begin == nullptr || end < begin ||
        static_cast<size_t>(end - begin) < netrecord::kHeaderSize) {
        return geoerr::BadTileData;
    }
    const size_t size = static_cast<size_t>(end - begin);
    // The offset sits in the upper 5 bits of the byte: 0x58 means 11. The link table's offset
    // below uses 14 bits.
    const uint16_t nodeTable = begin[2] >> 3;
    const uint16_t linkTable = U16(begin + 3) & 0x3FFF;
    const uint16_t references = U16(begin + 5);
    const uint16_t linkStarts = U16(begin + 7);
    const uint16_t directory = U16(begin + 9);
    // The tables must follow one another as header, nodes, links, references. The counts below are
    // differences of these offsets and would wrap if the order were broken.
    if (nodeTable < netrecord::kHeaderSize || linkTable < nodeTable || references < linkTable ||
        references > size) {
        return geoerr::BadTileData;
    }
    // A node takes one byte, so a node table at 11 and a link table at 31 make 20 nodes.
    const auto nodeCount = static_cast<uint16_t>(linkTable - nodeTable);
    // The link-start table holds one entry per node and the closing one.
    if (size_t{linkStarts} + 2 * (size_t{nodeCount} + 1) > size ||
        (directory != 0 && directory >= size)) {
        return geoerr::BadTileData;
    }
    // Members are filled only after the checks have passed, so the index-based readers can rely on
    // the node and link tables lying inside the buffer.
    m_pBegin = begin;
    m_pEnd = end;
    m_nNodeTable = nodeTable;
    m_nLinkTable = linkTable;
    m_nReferences = references;
    m_nLinkStarts = linkStarts;
    m_nDirectory = directory;
    m_nNodeCount = nodeCount;
    // With links at 31 and references at 101 there are 70 / 7 = 10 links; leftover bytes that do
    // not make a whole link are ignored.
    m_nLinkCount = static_cast<uint16_t>((references - linkTable) / netrecord::kLinkSize);
    return 0;
}

int32_t NetworkTileRecord::Node(uint16_t node, uint8_t& byte) const {
    byte = 0;
    if (node >= m_nNodeCount) {
        return geoerr::NoSuchElement;
    }
    byte = m_pBegin[m_nNodeTable + node];
    return 0;
}

// The pointer form of Node: null stands for a number out of range.
const uint8_t* NetworkTileRecord::NodeAddress(uint16_t node) const {
    return node < m_nNodeCount ? m_pBegin + m_nNodeTable + node : nullptr;
}

int32_t NetworkTileRecord::Link(uint16_t link, NetLink& out) const {
    out = NetLink();
    if (link >= m_nLinkCount) {
        return geoerr::NoSuchElement;
    }
    out = NetLink::Decode(LinkAddress(link));
    return 0;
}

// The link count comes from the size of the table, so a non-null address has all 7 bytes of the
// link behind it.
const uint8_t* NetworkTileRecord::LinkAddress(uint16_t link) const {
    return link < m_nLinkCount ? m_pBegin + m_nLinkTable + netrecord::kLinkSize * link : nullptr;
}

int32_t NetworkTileRecord::LinkList(uint16_t node, NodeLinkList& out) const {
    out = NodeLinkList();
    if (node >= m_nNodeCount) {
        return geoerr::NoSuchElement;
    }
    // The list ends where the next node's begins. The closing entry of the table makes this work
    // for the last node too. Starts 0x00FE and 0x0103 give 0x03 - 0xFE, which is 5 modulo 256.
    const uint8_t* starts = m_pBegin + m_nLinkStarts + 2 * size_t{node};
    const uint16_t first = U16(starts);
    // At most 255 references per node: the low bytes' difference modulo 256.
    const auto count = static_cast<uint8_t>(starts[2] - starts[0]);
    const uint8_t* references = At(m_pBegin, m_nReferences + 2 * size_t{first}, 2 * size_t{count});
    if (references == nullptr) {
        return geoerr::BadTileData;
    }
    out.count = count;
    out.first = first;
    // A node without links gets a null pointer and count 0, still with result 0.
    out.references = count > 0 ? references : nullptr;
    return 0;
}

// Relies on directory entries sorted by ascending tag. Byte 0 holds the tag in its low 4 bits and
// the end mark in bit 4; bytes 1-2 hold the block's offset. A missing block gives 0 with an empty
// out, so callers must test the block as well as the result.
int32_t NetworkTileRecord::FindBlock(uint8_t tag, NetBlock& out) const {
    out = NetBlock();
    if (m_pBegin == nullptr || m_nDirectory == 0) {
        return 0;
    }
    for (size_t offset = m_nDirectory;; offset += netrecord::kDirectoryEntrySize) {
        // The range check also ends the loop when no entry carries the end mark.
        const uint8_t* entry = At(m_pBegin, offset, netrecord::kDirectoryEntrySize);
        if (entry == nullptr) {
            return geoerr::BadTileData;
        }
        const uint8_t entryTag = entry[0] & 0xF;
        // Looking for tag 5 among tags 0, 3 and 6 stops at 6, since 5 can no longer follow.
        if (entryTag >= tag || (entry[0] & 0x10) != 0) {
            if (entryTag != tag) {
                return 0;
            }
            // Offsets count from the directory, not from the start of the record: a directory at
            // 200 and an offset of 30 lead to 230.
            const uint8_t* block = At(m_pBegin, size_t{m_nDirectory} + U16(entry + 1), 1);
            if (block == nullptr) {
                return geoerr::BadTileData;
            }
            out.begin = block;
            // The directory gives no block size, so the end of the record is the only limit known
            // here.
            out.end = m_pEnd;
            return 0;
        }
    }
}

// Unlike FindBlock, this compares for equality up to the end mark and does not look at the block's
// offset. A directory that runs out of the record answers false.
bool NetworkTileRecord::HasBlock(uint8_t tag) const {
    if (m_pBegin == nullptr || m_nDirectory == 0) {
        return false;
    }
    for (size_t offset = m_nDirectory;; offset += netrecord::kDirectoryEntrySize) {
        const uint8_t* entry = At(m_pBegin, offset, netrecord::kDirectoryEntrySize);
        if (entry == nullptr || (entry[0] & 0xF) == tag || (entry[0] & 0x10) != 0) {
            return entry != nullptr && (entry[0] & 0xF) == tag;
        }
    }
}

// Finds a block that starts with a count word and checks that its entries of the given size fit.
// After a result of 0, callers may read count entries from block.begin + 2 without further checks;
// for a missing block the count is 0 and their loops do not run.
int32_t NetworkTileRecord::CountedBlock(uint8_t tag, size_t size, NetBlock& block,
                                        uint16_t& count) const {
    count = 0;
    if (const int32_t result = FindBlock(tag, block); result != 0 || !block) {
        return result;
    }
    if (!Fits(block.begin, 2)) {
        return geoerr::BadTileData;
    }
    // The count takes the low 12 bits; the upper 4 are not part of it.
    count = U16(block.begin) & 0xFFF;
    if (At(block.begin, 2, size * count) == nullptr) {
        count = 0;
        return geoerr::BadTileData;
    }
    return 0;
}

// Counts the charged teleporters only; free ones are in a block of their own.
int32_t NetworkTileRecord::TeleporterCount(uint16_t& count) const {
    NetBlock block;
    return CountedBlock(netrecord::tagChargedTeleporter, netrecord::kChargedTeleporterSize, block,
                        count);
}

int32_t NetworkTileRecord::Teleporter(uint16_t index, NetTeleporter& out) const {
    out = NetTeleporter();
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(netrecord::tagChargedTeleporter,
                                            netrecord::kChargedTeleporterSize, block, count);
        result != 0) {
        return result;
    }
    // A missing block has count 0, so any index ends here as NoSuchElement.
    if (index >= count) {
        return geoerr::NoSuchElement;
    }
    out = NetTeleporter::Decode(block.begin + 2 + netrecord::kChargedTeleporterSize * index, true);
    return 0;
}

int32_t NetworkTileRecord::BannedTurnsOf(uint16_t node, BannedTurnList& out) const {
    out = BannedTurnList();
    uint8_t byte = 0;
    if (const int32_t result = Node(node, byte); result != 0) {
        return result;
    }
    // The node's own flag spares the directory search for nodes without banned turns.
    if ((byte & netrecord::kNodeBannedTurns) == 0 || m_nDirectory == 0) {
        return 0;
    }
    // Block 0 is only taken from the directory's first entry.
    const uint8_t* directory = At(m_pBegin, m_nDirectory, netrecord::kDirectoryEntrySize);
    if (directory == nullptr) {
        return geoerr::BadTileData;
    }
    if ((directory[0] & 0xF) != netrecord::tagBannedTurns) {
        return 0;
    }
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(netrecord::tagBannedTurns, 4, block, count);
        result != 0) {
        return result;
    }
    const uint8_t* entries = block.begin + 2;
    for (uint16_t k = 0; k < count; ++k) {
        // Bits 0-11 are the node, 12-23 the offset and 24-29 the number of turns: 0x02005007 is
        // node 7, offset 5, 2 turns.
        const uint32_t entry = U32(entries + 4 * size_t{k});
        if ((entry & 0xFFF) != node) {
            continue;
        }
        const size_t offset = (entry >> 12) & 0xFFF;
        const auto turns = static_cast<uint8_t>((entry >> 24) & 0x3F);
        // The turn bytes follow the entry list and the offset counts from there. With 3 entries
        // and offset 5 they start 12 + 5 = 17 bytes after the first entry.
        const uint8_t* turnBytes = At(entries, 4 * size_t{count} + offset, turns);
        if (turnBytes == nullptr) {
            return geoerr::BadTileData;
        }
        out.count = turns;
        out.turns = turnBytes;
        NetBlock flags;
        if (const int32_t result = FindBlock(netrecord::tagBannedTurnFlags1, flags); result != 0) {
            return result;
        }
        // Only a block 10 of kind 1 carries flags; another kind is ignored.
        if (flags && Fits(flags.begin, 2) && (U16(flags.begin) >> 12) == 1) {
            // The flags run parallel to the turns, one byte each at the same offset behind the
            // block's first word. If they do not fit, flags is null and the turns still stand.
            out.flags = At(flags.begin, 2 + offset, turns);
        }
        return 0;
    }
    return 0;
}

int32_t NetworkTileRecord::LinkLength(uint16_t link, uint16_t& length) const {
    length = 0;
    NetLink decoded;
    if (const int32_t result = Link(link, decoded); result != 0) {
        return result;
    }
    // The link's own field holds the length unless it reaches kLongLength; from there on it only
    // points to the block of long lengths.
    if (decoded.LengthField() < netrecord::kLongLength) {
        length = decoded.LengthField();
        return 0;
    }
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(netrecord::tagExtraLongSegment, 4, block, count);
        result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* entry = block.begin + 2 + 4 * size_t{k};
        if ((U16(entry) & 0xFFF) == link) {
            length = U16(entry + 2);
            return 0;
        }
    }
    // A long link without an entry gives length 0 and result 0, so a caller cannot tell it from a
    // stored zero.
    return 0;
}

// Hands out the address of the raw 3-byte entry, in the layout LinkTollFlags::Decode takes. Null
// with result 0 means that the link has no entry; the link number itself is not checked against
// the link count.
int32_t NetworkTileRecord::TollFlagsOf(uint16_t link, const uint8_t*& entry) const {
    entry = nullptr;
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(netrecord::tagLinkTollFlags, 3, block, count);
        result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* candidate = block.begin + 2 + 3 * size_t{k};
        if ((U16(candidate) & 0xFFF) == link) {
            entry = candidate;
            return 0;
        }
    }
    return 0;
}

int32_t NetworkTileRecord::ExtraSpeedLimits(ExtraSpeedLimitBlock& out) const {
    out = ExtraSpeedLimitBlock();
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(netrecord::tagExtraSpeedLimits, 4, block, count);
        result != 0 || !block) {
        return result;
    }
    out.count = count;
    out.entries = block.begin + 2;
    // The table begins right behind the entries and is limited only by the end of the record, so
    // whoever reads it must check against end.
    out.table = out.entries + 4 * size_t{count};
    out.end = block.end;
    return 0;
}

// Reports the number of matches, not the number written: with capacity 2 and 3 matches, two
// indexes are stored and count is 3. Null indexes just count. Callers must not read beyond
// capacity.
int32_t NetworkTileRecord::ExtraSpeedLimitsOf(uint16_t link, uint16_t* indexes, size_t capacity,
                                              size_t& count) const {
    count = 0;
    ExtraSpeedLimitBlock block;
    if (const int32_t result = ExtraSpeedLimits(block); result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < block.count; ++k) {
        const uint8_t* entry = block.entries + 4 * size_t{k};
        if ((U16(entry) & 0xFFF) != link) {
            continue;
        }
        if (count < capacity && indexes != nullptr) {
            indexes[count] = U16(entry + 2);
        }
        ++count;
    }
    return 0;
}

int32_t NetworkTileRecord::SubBlock(uint8_t sub, size_t size, NetBlock& out,
                                    uint16_t& count) const {
    out = NetBlock();
    count = 0;
    NetBlock block;
    if (const int32_t result = FindBlock(netrecord::tagLinkExtensionBlock, block);
        result != 0 || !block) {
        return result;
    }
    // Block 6's own directory is searched for equality and need not be sorted.
    for (size_t offset = 0;; offset += netrecord::kDirectoryEntrySize) {
        const uint8_t* entry = At(block.begin, offset, netrecord::kDirectoryEntrySize);
        if (entry == nullptr) {
            return geoerr::BadTileData;
        }
        // The tag is compared before the end mark is tested, because the marked entry is itself a
        // valid one.
        if ((entry[0] & 0xF) == sub) {
            // Offsets count from the start of the enclosing block, where this inner directory also
            // begins.
            const uint8_t* at = At(block.begin, U16(entry + 1), 2);
            if (at == nullptr) {
                return geoerr::BadTileData;
            }
            const auto entries = static_cast<uint16_t>(U16(at) & 0xFFF);
            if (At(at, 2, size * entries) == nullptr) {
                return geoerr::BadTileData;
            }
            // out.begin is the count word, so the entries start 2 bytes later, as with
            // CountedBlock.
            out.begin = at;
            out.end = m_pEnd;
            count = entries;
            return 0;
        }
        if ((entry[0] & 0x10) != 0) {
            return 0;
        }
    }
}

int32_t NetworkTileRecord::LinkEndCoordinatesOf(uint16_t link, LinkEndCoordinates& out) const {
    out = LinkEndCoordinates();
    NetLink decoded;
    if (const int32_t result = Link(link, decoded); result != 0 || !decoded.HasEndCoordinates()) {
        return result;
    }
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = SubBlock(netrecord::subLinkEndCoordinates, 6, block, count);
        result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* entry = block.begin + 2 + 6 * size_t{k};
        if ((U16(entry) & 0xFFF) != link) {
            continue;
        }
        // Each end's record: a uint16 with the step in bits 12-13, then x, y and n.
        const uint16_t a = U16(entry + 2);
        // Both offsets count from the sub-block's count word. Zero means that this end has no
        // record and leaves its pointer null; a non-zero offset must have 5 bytes inside the
        // record.
        const uint16_t b = U16(entry + 4);
        const uint8_t* endA = a != 0 ? At(block.begin, a, 5) : nullptr;
        const uint8_t* endB = b != 0 ? At(block.begin, b, 5) : nullptr;
        if ((a != 0 && endA == nullptr) || (b != 0 && endB == nullptr)) {
            return geoerr::BadTileData;
        }
        out.endA = endA;
        out.endB = endB;
        return 0;
    }
    return 0;
}

int32_t NetworkTileRecord::GreenZoneOf(uint16_t link, uint16_t& linkNumber, uint16_t& value) const {
    // These defaults are set before the search and remain both on an error and when the link has
    // no entry.
    linkNumber = netrecord::kNoNode;
    value = 0x00FF;
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = SubBlock(netrecord::subGreenZone, 4, block, count); result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* entry = block.begin + 2 + 4 * size_t{k};
        if ((U16(entry) & 0xFFF) == link) {
            // The whole word is passed on, including bits 12-15 that the comparison masks out.
            linkNumber = U16(entry);
            value = U16(entry + 2);
            return 0;
        }
    }
    return 0;
}

int32_t NetworkTileRecord::ReadLinkRoutingFlags(uint16_t link, LinkRoutingFlags& out) const {
    out = LinkRoutingFlags();
    // The link is decoded first, both to reject a number out of range and because its residents'
    // flag is the fallback further down.
    NetLink decoded;
    if (const int32_t result = Link(link, decoded); result != 0) {
        return result;
    }
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = SubBlock(netrecord::subRoutingFlags, 3, block, count); result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* entry = block.begin + 2 + 3 * size_t{k};
        if ((U16(entry) & 0xFFF) == link) {
            out.link = U16(entry);
            out.flags = entry[2];
            return 0;
        }
    }
    // Without an entry only the residents' flag of the link carries over.
    out.flags = decoded.ResidentsOnly() ? 1 : 0;
    return 0;
}

// Describes a node's teleporters as one run: the first entry, its index and the length of the run.
// This needs entries sorted by start node. For starts 2, 5, 5, 9 and node 5 the index is 1 and the
// count 2.
int32_t NetworkTileRecord::FindNodeTeleporters(uint16_t node, uint8_t tag,
                                               NodeExtraData& out) const {
    out = NodeExtraData();
    uint8_t byte = 0;
    if (const int32_t result = Node(node, byte); result != 0) {
        return result;
    }
    if ((byte & netrecord::kNodeTeleporters) == 0) {
        return 0;
    }
    // The tag picks the entry size; any tag other than the free one is walked with the charged
    // size.
    const size_t size = tag == netrecord::tagFreeTeleporter ? netrecord::kFreeTeleporterSize
                                                            : netrecord::kChargedTeleporterSize;
    NetBlock block;
    uint16_t count = 0;
    if (const int32_t result = CountedBlock(tag, size, block, count); result != 0) {
        return result;
    }
    for (uint16_t k = 0; k < count; ++k) {
        const uint8_t* entry = block.begin + 2 + size * k;
        const uint16_t start = U16(entry) & 0xFFF;
        // No later entry can match once a larger start node appears.
        if (start > node) {
            break;
        }
        if (start == node) {
            if (out.count == 0) {
                out.first = entry;
                // The index fits int16_t because a counted block has at most 4095 entries.
                out.index = static_cast<int16_t>(k);
            }
            // The count stays at 255 instead of wrapping to 0, which would also make a later entry
            // pass for the first.
            if (out.count < 255) {
                ++out.count;
            }
        }
    }
    return 0;
}
