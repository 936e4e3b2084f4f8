/*
 * Reads a tile's route description record in place from borrowed bytes, and computes speeds from
 * the table of a country's parameter section. Attach has to succeed first: it checks the header
 * offsets and derives the counts that the later lookups rely on. Extra node positions and node
 * groups sit in tagged blocks reached through a directory, and an absent block is a normal result,
 * not an error. The speed half does not depend on the record: Read fills the rows, and the two
 * speed functions evaluate one row as a straight line.
 */
#include "kernel/network/RouteDescriptionRecord.h"

#include "kernel/geoaccess/GeoAccessError.h"

#include <cmath>

namespace {

// Little-endian: the bytes 0x34, 0x12 give 0x1234. Going byte by byte lets p sit at an odd
// address.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The widths add up to 32 bits, the four bytes that RouteDescriptionOf steps by per link; changing
// one width shifts the fields behind it.
constexpr int kFieldWidths[descrecord::kRouteDescriptionFields] = {2, 2, 2, 1, 1, 4, 4, 4,
                                                                   1, 1, 3, 3, 1, 1, 1, 1};

uint8_t SpeedAt(const SpeedRow& row, long double abscissaTerm) {
    // A vertical line has no slope. This also catches rows that were never read, whose x1 and x2
    // are both 0.
    if (row.x1 == row.x2) {
        return 0;
    }
    const long double slope =
        (static_cast<long double>(row.s1) - row.s2) / (static_cast<long double>(row.x1) - row.x2);
    // Adding 0.5 before the cut rounds positive values to the nearest. The row x1 = 1, x2 = 5, s1
    // = 120, s2 = 40 has slope -20, so class 3 gives -20 * 2 + 120.5 = 80.5, thus 80.
    const long double value = slope * abscissaTerm + row.s1 + 0.5L;
    // The detour over 64 bits keeps the conversion defined for values outside a byte, which then
    // wrap: 300 becomes 44.
    return static_cast<uint8_t>(static_cast<int64_t>(std::trunc(value)) & 0xFF);
}

} // namespace

// Needs four readable bytes at entry and does not check them. A first byte of 0xB4 (10 11 01 0 0)
// gives 2, 3, 1, 0, 0 for the first five fields.
RouteDescriptionInfo RouteDescriptionInfo::Decode(const uint8_t* entry) {
    RouteDescriptionInfo info;
    // A bit reader over the big-endian bit string: byte position and bit position from the
    // most significant bit.
    size_t byte = 0;
    int bit = 0;
    for (int f = 0; f < descrecord::kRouteDescriptionFields; ++f) {
        uint8_t value = 0;
        for (int w = 0; w < kFieldWidths[f]; ++w) {
            // Taken bit by bit because a field may cross a byte border: field 11 has two bits in
            // the third byte and one in the fourth.
            value = static_cast<uint8_t>(value << 1 | ((entry[byte] >> (7 - bit)) & 1));
            if (++bit == 8) {
                bit = 0;
                ++byte;
            }
        }
        if (f < 15) {
            info.fields[static_cast<size_t>(f)] = value;
        } else {
            info.last = value;
        }
    }
    return info;
}

int32_t RouteDescriptionRecord::Attach(const uint8_t* begin, const uint8_t* end) {
    *this = RouteDescriptionRecord();
    if (begin == nullptr || end < begin ||
        static_cast<size_t>(end - begin) < descrecord::kHeaderSize) {
        return geoerr::BadTileData;
    }
    const size_t size = static_cast<size_t>(end - begin);
    const uint16_t nodeTable = begin[0];
    const uint16_t descriptions = U16(begin + 1);
    const uint16_t linkValues = U16(begin + 3);
    const uint16_t directory = U16(begin + 5);
    // The tables must lie in this order; equal offsets make an empty table. NodePosition and
    // RouteDescriptionOf rely on this check and test just the index against the count.
    if (nodeTable < descrecord::kHeaderSize || descriptions < nodeTable ||
        linkValues < descriptions || linkValues > size || (directory != 0 && directory >= size)) {
        return geoerr::BadTileData;
    }
    m_pBegin = begin;
    m_pEnd = end;
    m_nNodeTable = nodeTable;
    m_nDescriptions = descriptions;
    m_nLinkValues = linkValues;
    m_nDirectory = directory;
    // The counts come from the gaps: offsets 7, 27 and 67 give 20 / 2 = 10 nodes and 40 * 8 / 32 =
    // 10 links.
    m_nNodeCount = static_cast<uint16_t>((descriptions - nodeTable) / 2);
    m_nDescriptionCount = static_cast<uint16_t>((linkValues - descriptions) * 8 / 32);
    return 0;
}

int32_t RouteDescriptionRecord::FindDescriptionBlock(uint8_t tag, const uint8_t*& block) const {
    block = nullptr;
    if (m_pBegin == nullptr || m_nDirectory == 0) {
        return 0;
    }
    // The entries are walked until the tag or the last entry; their order does not matter.
    for (size_t offset = m_nDirectory;; offset += 3) {
        // Also ends the walk when no entry carries the last mark, since the offset grows until it
        // leaves the record.
        const uint8_t* entry = At(m_pBegin, offset, 3);
        if (entry == nullptr) {
            return geoerr::BadTileData;
        }
        if ((entry[0] & 0xF) == tag) {
            const uint8_t* at = At(m_pBegin, size_t{m_nDirectory} + U16(entry + 1), 1);
            if (at == nullptr) {
                return geoerr::BadTileData;
            }
            block = at;
            return 0;
        }
        if ((entry[0] & 0x10) != 0) {
            return 0;
        }
    }
}

int32_t RouteDescriptionRecord::NodePosition(uint16_t node, XYNOffset& out) const {
    out = XYNOffset();
    if (node >= m_nNodeCount) {
        return geoerr::NoSuchElement;
    }
    const uint8_t* entry = m_pBegin + m_nNodeTable + 2 * size_t{node};
    out.x = entry[0];
    if (entry[1] != 255) {
        out.y = entry[1];
        return 0;
    }
    const uint8_t* block = nullptr;
    if (const int32_t result = FindDescriptionBlock(descrecord::tagNodePositions, block);
        result != 0 || block == nullptr) {
        return result;
    }
    if (!Fits(block, 2)) {
        return geoerr::BadTileData;
    }
    // The count and the node number of an entry take the low 12 bits; the upper four are ignored.
    const size_t count = U16(block) & 0xFFF;
    if (At(block, 2, 4 * count) == nullptr) {
        return geoerr::BadTileData;
    }
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* extra = block + 2 + 4 * k;
        if ((U16(extra) & 0xFFF) == node) {
            out.y = extra[2];
            out.n = extra[3];
            return 0;
        }
    }
    return 0;
}

int32_t RouteDescriptionRecord::FindNodeByPosition(const XYNOffset& position, bool& found,
                                                   uint16_t& node) const {
    found = false;
    node = 0;
    for (uint16_t i = 0; i < m_nNodeCount; ++i) {
        XYNOffset p;
        if (const int32_t result = NodePosition(i, p); result != 0) {
            return result;
        }
        if (p == position) {
            found = true;
            node = i;
            return 0;
        }
    }
    return 0;
}

int32_t RouteDescriptionRecord::RouteDescriptionOf(uint16_t link, RouteDescriptionInfo& out) const {
    out = RouteDescriptionInfo();
    if (link >= m_nDescriptionCount) {
        return geoerr::NoSuchElement;
    }
    out = RouteDescriptionInfo::Decode(m_pBegin + m_nDescriptions + 4 * size_t{link});
    return 0;
}

int32_t RouteDescriptionRecord::LinkValueOf(uint16_t link, uint8_t& value) const {
    value = 0;
    if (m_pBegin == nullptr) {
        return geoerr::NoSuchElement;
    }
    const uint8_t* byte = At(m_pBegin, m_nLinkValues + size_t{link} / 2, 1);
    if (byte == nullptr) {
        return geoerr::NoSuchElement;
    }
    // Two links share a byte: link 4 reads the low half of byte 2, link 5 the high half.
    value = (link % 2 == 0) ? (*byte & 0xF) : static_cast<uint8_t>(*byte >> 4);
    return 0;
}

int32_t RouteDescriptionRecord::GroupCount(uint8_t& count) const {
    count = 0;
    const uint8_t* block = nullptr;
    if (const int32_t result = FindDescriptionBlock(descrecord::tagNodeGroups, block);
        result != 0 || block == nullptr) {
        return result;
    }
    // Covers the group entries, so GroupOf can read them without a test; the member lists are
    // checked in GroupMemberOf.
    if (At(block, 1, descrecord::kGroupSize * block[0]) == nullptr) {
        return geoerr::BadTileData;
    }
    count = block[0];
    return 0;
}

int32_t RouteDescriptionRecord::GroupOf(uint8_t group, NodeGroupEntry& out, bool& exists) const {
    out = NodeGroupEntry();
    exists = false;
    uint8_t count = 0;
    if (const int32_t result = GroupCount(count); result != 0 || group >= count) {
        return result;
    }
    const uint8_t* block = nullptr;
    // The result needs no test: GroupCount has just found this block, with a count above group.
    FindDescriptionBlock(descrecord::tagNodeGroups, block);
    const uint8_t* entry = block + 1 + descrecord::kGroupSize * group;
    out.node.Set(entry[0], entry[1], entry[2]);
    out.memberCount = entry[3];
    out.memberOffset = U16(entry + 4);
    exists = true;
    return 0;
}

int32_t RouteDescriptionRecord::GroupMemberOf(uint8_t group, uint8_t member,
                                              NodeGroupMemberEntry& out, bool& exists) const {
    out = NodeGroupMemberEntry();
    exists = false;
    NodeGroupEntry entry;
    bool groupExists = false;
    if (const int32_t result = GroupOf(group, entry, groupExists);
        result != 0 || !groupExists || member >= entry.memberCount) {
        return result;
    }
    const uint8_t* block = nullptr;
    FindDescriptionBlock(descrecord::tagNodeGroups, block);
    // memberOffset counts from the byte after the group count. Two groups fill 12 bytes, so a list
    // right behind them has offset 12 and its second member starts at 1 + 12 + 5 = 18.
    const uint8_t* at = At(block, 1 + size_t{entry.memberOffset} + descrecord::kMemberSize * member,
                           descrecord::kMemberSize);
    if (at == nullptr) {
        return geoerr::BadTileData;
    }
    out.dx = static_cast<int8_t>(at[0]);
    out.dy = static_cast<int8_t>(at[1]);
    out.node.Set(at[2], at[3], at[4]);
    exists = true;
    return 0;
}

RtgParameterSection::RtgParameterSection() {
    for (size_t r = 0; r < m_rows.size(); ++r) {
        m_rows[r].number = static_cast<uint8_t>(r);
    }
}

// Nothing survives from an earlier Read. 230 bytes fill row 0 and row 1 up to its s1, while the s2
// of row 1 stays 0.
void RtgParameterSection::Read(const uint8_t* bytes, size_t size) {
    // The rows keep their initial content where the section ends early.
    std::array<uint8_t, descrecord::kParameterSectionSize> buffer = {};
    for (size_t r = 0; r < m_rows.size(); ++r) {
        buffer[descrecord::kSpeedTableOffset + descrecord::kSpeedRowSize * r] =
            static_cast<uint8_t>(r);
    }
    for (size_t i = 0; i < size && i < buffer.size(); ++i) {
        buffer[i] = bytes[i];
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const uint8_t* row =
            buffer.data() + descrecord::kSpeedTableOffset + descrecord::kSpeedRowSize * r;
        m_rows[r] = {row[0], row[1], row[2], U16(row + 3), U16(row + 5)};
    }
}

uint8_t LinkSpeed(const SpeedRow& row, uint8_t speedClass) {
    return SpeedAt(row, static_cast<long double>(speedClass) - row.x1);
}

// The term is +x1, where LinkSpeed passes -x1 for class 0: the row x1 = 1, x2 = 5, s1 = 120, s2 =
// 40 gives 100 here and 140 there.
uint8_t TeleporterSpeed(const SpeedRow& row) {
    return SpeedAt(row, static_cast<long double>(row.x1) - 0);
}
