#pragma once
// The record of one road segment or ferry as the segment read, the ferry reader and the ferry
// legs of a route calculation see it, with the building of its polyline from the segment's
// pieces in the network tiles. Pure data; any thread.

#include "interfaces/routing/RestTypes.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "platform/com/OwnedVariant.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class NetworkTileRecord;

namespace rtg {

// The 64-bit form of a node or object position: bits 0-7 offset y, 8-15 offset x, 16-27 the
// level (4095 for a level above 4094), 28-31 a code of n (n below 14 itself, 14 for 14 to
// 254, 15 for 255), 32-63 the tile number.
uint64_t GeoIdKey(const UniqueGeoID& id) noexcept;

struct SegmentRecord;

// The keyed values of a link of the tile's network record into the segment record: the
// low-emission-zone class from the low nibble of the link's green-zone value (15, none,
// without an entry) and access flags 1 to 7 from bits 0 to 6 of its routing flags (residential
// truck, free for delivery, free for emergency, blocked in winter, blocked time-dependent, free
// for project, blocked for project); without a routing-flags entry only the link's residents'
// flag carries over, as bit 0. A record that cannot be read leaves the fields as they are.
void ReadKeyedFlags(const NetworkTileRecord& record, uint16_t link, SegmentRecord& out);

// Segment types and road type of a ferry.
inline constexpr int32_t kFerrySegmentType = 7;
inline constexpr int32_t kFerryRoadType = rstFerry;
// The country code of a ferry between two countries.
inline constexpr uint16_t kInternationalFerryCountry = 99;

// A ferry's length in whole minutes from its teleporter's length value (seconds, the low 24
// bits): rounded half up, so 89 s is 1 minute and 90 s 2.
constexpr int32_t FerryLengthMinutes(uint32_t value) noexcept {
    constexpr uint32_t kValueMask = 0xFFFFFFU;
    return static_cast<int32_t>(((value & kValueMask) + 30) / 60);
}

// A road segment or ferry as the segment read delivers it.
struct SegmentRecord {
    int32_t length = 0;
    int32_t roadType = 0;
    int32_t segmentType = 0;
    std::u16string text;
    uint16_t countryCode = 0;
    uint64_t node1 = 0;                          // GeoIdKey of the start node
    uint64_t node2 = 0;                          // GeoIdKey of the end node
    std::vector<std::array<int32_t, 2>> polygon; // map units
    bool toll = false;
    uint16_t closures = 0; // bits 0 to 9: closed per direction and vehicle
    uint8_t networkClass = 0;
    uint8_t speedClass = 0;
    int16_t normalSpeed = 0; // the segment's or ferry's extra value
    // The road-editor attributes: their number and a rows x 3 array (code, value for each
    // direction); empty without attributes.
    int32_t roadEditorAttributeCount = 0;
    OwnedVariant roadEditorAttributes;
    uint8_t ferryBlocked = 0; // not 0: the ferry is blocked
    bool urban = false;
    int16_t lezClass = 15; // 15: none
    uint8_t brunnelType = 0;
    std::array<bool, 8> access{}; // residential car, truck, delivery, emergency, winter,
                                  // time-dependent, free for project, blocked for project

    // Every field back to its value after construction.
    void Clear();

    // How a piece of the segment joins the polyline.
    enum JoinMode : int32_t { jmFirst = 0, jmMayReverse = 1, jmAppend = 2 };

    // Adds one piece of the segment, its points tile-local (x, y of 0 to 254) in the tile
    // (column << 16 | row) of the country. jmFirst: the piece's points, in map units, replace
    // the polyline; the start node is its first point (with startN), the end node its last
    // (with endN). Further pieces join without repeating the shared point: with
    // jmMayReverse the polyline is first turned round (and its nodes swapped) when its first
    // point is one of the piece's ends; a piece that begins at the polyline's last point is
    // appended as it is and its last point is the end node (endN), any other is appended
    // backwards from its last point on and its first point is the end node (startN). An
    // empty piece changes nothing. The length stays as it is.
    void AddPiece(std::span<const std::array<int32_t, 2>> points, int32_t joinMode, uint32_t tile,
                  uint16_t country, uint8_t startN, uint8_t endN);
};

} // namespace rtg
