#pragma once
// The linker's segment filter: whether a location may be linked to a segment under the
// parameters, run over the values read from the segment's records. The tests run in a fixed
// order and the first failing one rejects; the direction mode the filter computes is handed
// back for the heading test and the link descriptions.
//
// ReadSegmentFacts reads those values from a tile's network record for a link index that may
// come from outside: an index at or past the tile's link count answers geoerr::NoSuchElement,
// a damaged record the record's code. Nothing allocates; any thread may call.

#include "kernel/network/LinkerTypes.h"
#include "kernel/network/NetworkTileRecord.h"

#include <cstdint>

// What the filter needs to know of one segment.
struct SegmentFacts {
    NetLink link;
    uint8_t roadMarks = 0;
    uint8_t zoneA = 15;
    uint8_t zoneB = 15;
    // The toll record's flag byte, when it was read (toll flags switched on and consulted).
    bool tollRead = false;
    uint8_t tollFlags = 0;
    // Blocked maluses the link iterator reports per direction.
    bool blockedDirection1 = false;
    bool blockedDirection0 = false;
};

// The segment's names as its name reader found them. lineFound false counts as nameless.
struct SegmentNameFacts {
    bool lineFound = false;
    WideString name;
    WideString secondPoolText;
};

class PlausibleSteetNames;
class CLineReader;

// A network node's position in the map data's line records: tile column, row and marker.
struct SegmentEndPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t n = 0;
};

// Finds the segment's line among the line records the reader is bound to, by the positions of
// its two end nodes, and reads its name (language 0, entry 0) and second-pool text. A line that
// is not found leaves lineFound false and answers 0; a name that cannot be read answers the
// reader's code with the name left empty.
int32_t ReadSegmentLineNames(CLineReader& reader, const SegmentEndPosition& start,
                             const SegmentEndPosition& end, SegmentNameFacts& out);

struct SegmentFilterRequest {
    bool considerRestrictions = true;
    uint8_t linkPermissions = 0;
    int32_t waypointType = 0;
    bool countryHasGreenZones = false;
    bool needAnyName = false;
    bool needStreetName = false;
    // The requested street's tokens, or null when the location names no street (borrowed).
    PlausibleSteetNames* streetName = nullptr;
};

// Reads the link, its road marks, green-zone values and, with readToll, its toll flag entry.
int32_t ReadSegmentFacts(const NetworkTileRecord& record, uint16_t link, bool readToll,
                         SegmentFacts& out);

// Runs the filter; directionMode receives the segment's mode (0 when restrictions are off).
// names may be null when no name test is asked for; it is read only after every other test
// passed.
bool IsSegmentAllowed(const LinkerParameter& parameters, const SegmentFilterRequest& request,
                      const SegmentFacts& segment, const SegmentNameFacts* names,
                      int32_t& directionMode);
