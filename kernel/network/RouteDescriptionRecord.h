#pragma once
// The route description record of a routing tile (beside its network record) and the speed
// table of a country's routing parameter section (section 13 of the routing data file).
//
// Description record: 7-byte header {byte node table offset, uint16 route description offset,
// uint16 link value offset, uint16 directory offset (0 = none)}, 2 bytes {x, y} per node (a y
// of 255 takes y and n from block 0), one big-endian 32-bit route description per link, 4 bits
// per link of link values, and the blocks 0 (extra node positions) and 1 (node groups) behind
// a directory of 3-byte entries {tag | 0x10 on the last, uint16 offset from the directory}.
//
// The record is untrusted: Attach checks the header's tables against the bytes present, and
// every lookup checks what it follows. geoerr::BadTileData for numbers that do not fit the
// record, geoerr::NoSuchElement for an index at or past its count; pointers point into the
// borrowed record. Nothing allocates; one record per object, any thread.

#include "kernel/geoaccess/UniqueEdge.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace descrecord {
inline constexpr size_t kHeaderSize = 7;
inline constexpr uint8_t tagNodePositions = 0;
inline constexpr uint8_t tagNodeGroups = 1;
inline constexpr size_t kGroupSize = 6;
inline constexpr size_t kMemberSize = 5;
inline constexpr int kRouteDescriptionFields = 16;
// Section 13.
inline constexpr size_t kParameterSectionSize = 288;
inline constexpr size_t kSpeedTableOffset = 218;
inline constexpr size_t kSpeedRowSize = 7;
inline constexpr size_t kSpeedRows = 8;
} // namespace descrecord

// A packed route description: the 16 fields of widths 2, 2, 2, 1, 1, 4, 4, 4, 1, 1, 3, 3,
// 1, 1, 1, 1, read most significant bit first. Fields 1 to 15 are handed out; field 16 is
// read and kept apart. Field 6 is the link's form of way, field 11 its junction location
// code (1 motorway end, 2 motorway exit, 3 three-leg junction, 4 interchange, 5 border; 0 and
// 6 to 7 none), field 15 whether its line has a shape worth looking up.
struct RouteDescriptionInfo {
    std::array<uint8_t, 15> fields = {};
    uint8_t last = 0; // field 16

    static RouteDescriptionInfo Decode(const uint8_t* entry);
    // Field number 1 to 15.
    uint8_t Field(int number) const { return fields.at(static_cast<size_t>(number - 1)); }
};

struct NodeGroupEntry {
    XYNOffset node;
    uint8_t memberCount = 0;
    uint16_t memberOffset = 0;
};

struct NodeGroupMemberEntry {
    int8_t dx = 0;
    int8_t dy = 0;
    XYNOffset node;
};

class RouteDescriptionRecord {
public:
    // 0 or geoerr::BadTileData (the object is then empty).
    int32_t Attach(const uint8_t* begin, const uint8_t* end);
    bool IsAttached() const { return m_pBegin != nullptr; }

    uint16_t NodeCount() const { return m_nNodeCount; }
    uint16_t RouteDescriptionCount() const { return m_nDescriptionCount; }
    // The node's position; a y of 255 without a block 0 entry gives (x, 0, 0).
    int32_t NodePosition(uint16_t node, XYNOffset& out) const;
    // The first node at exactly this position: 0 with found set or clear.
    int32_t FindNodeByPosition(const XYNOffset& position, bool& found, uint16_t& node) const;
    int32_t RouteDescriptionOf(uint16_t link, RouteDescriptionInfo& out) const;
    // The 4-bit value of a link whose byte lies inside the record.
    int32_t LinkValueOf(uint16_t link, uint8_t& value) const;
    // Where the link values begin, counted from the record's first byte.
    uint16_t LinkValueOffset() const { return m_nLinkValues; }
    // The block of a tag, null when absent; ends at the record's end.
    int32_t FindDescriptionBlock(uint8_t tag, const uint8_t*& block) const;
    int32_t GroupCount(uint8_t& count) const;
    // False (with 0) when the group or member is out of range.
    int32_t GroupOf(uint8_t group, NodeGroupEntry& out, bool& exists) const;
    int32_t GroupMemberOf(uint8_t group, uint8_t member, NodeGroupMemberEntry& out,
                          bool& exists) const;

private:
    bool Fits(const uint8_t* at, size_t bytes) const {
        return at >= m_pBegin && at <= m_pEnd && static_cast<size_t>(m_pEnd - at) >= bytes;
    }
    // base + offset when `bytes` bytes from there lie inside the record, else null.
    const uint8_t* At(const uint8_t* base, size_t offset, size_t bytes) const {
        const auto from = static_cast<size_t>(base - m_pBegin);
        const auto size = static_cast<size_t>(m_pEnd - m_pBegin);
        return from + offset <= size && size - from - offset >= bytes ? base + offset : nullptr;
    }

    const uint8_t* m_pBegin = nullptr; // borrowed
    const uint8_t* m_pEnd = nullptr;
    uint16_t m_nNodeTable = 0;
    uint16_t m_nDescriptions = 0;
    uint16_t m_nLinkValues = 0;
    uint16_t m_nDirectory = 0;
    uint16_t m_nNodeCount = 0;
    uint16_t m_nDescriptionCount = 0;
};

// One row of the speed table: the straight line through (x1, s1) and (x2, s2).
struct SpeedRow {
    uint8_t number = 0;
    uint8_t x1 = 0;
    uint8_t x2 = 0;
    uint16_t s1 = 0;
    uint16_t s2 = 0;
};

// The eight speed rows of a routing parameter section. Before reading, row r is {r, 0, 0, 0,
// 0}; a section shorter than 288 bytes is read as far as it goes.
class RtgParameterSection {
public:
    RtgParameterSection();
    void Read(const uint8_t* bytes, size_t size);
    const SpeedRow& Row(size_t r) const { return m_rows.at(r); }

private:
    std::array<SpeedRow, descrecord::kSpeedRows> m_rows;
};

// The speed of class c on a row: the low 8 bits of trunc((s1 - s2) / (x1 - x2) (c - x1) + s1
// + 0.5) in extended precision; 0 for a row with x1 = x2.
uint8_t LinkSpeed(const SpeedRow& row, uint8_t speedClass);
// The teleporter speed of row 0: the same line at abscissa 0, mirrored (x1 - 0).
uint8_t TeleporterSpeed(const SpeedRow& row);
