#pragma once
// The stored form of one route-list entry in a route file, written item by item from the
// record's layout table and independent of the system's writer, so that tests can compare the
// writer's bytes with it and feed the reader files of older versions. Every item is written
// only from the version in which it appeared; the dropped int32 only up to version 511.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// A stored attribute: the code, the stored type code and the value that type stores
// (2, 3 and 22: number as int32; 5: real; 8: text; 11: one byte, number != 0). Any other type
// code is written alone, as a damaged file would hold it.
struct StoredAttribute {
    int32_t code = 0;
    int32_t type = 3;
    int32_t number = 0;
    double real = 0.0;
    std::u16string text;
};

// The values of the items, in item order.
struct RouteListEntryItems {
    int32_t x = 0, y = 0;                                  // 1
    int64_t firstLinkId = 0;                               // 2
    int64_t mapLinkId = 0;                                 // 3, from 521
    int32_t reference1 = -1, reference2 = -1;              // 4
    int16_t nodeType = 0;                                  // 5
    int32_t segmentType = 0, roadType = 0, distance = 0;   // 6
    int32_t time = 0, importance = 255, angle = 0;         // 6
    int16_t countryCode = 0, segmentCountryCode = 0;       // 7
    uint8_t realFerry = 1, spareFlag = 0, aliasUsed = 0;   // 8
    int64_t spareValue = 0;                                // 9
    int32_t value1 = 0, value2 = 0, map = 0, compass = -1; // 10
    int32_t printPointX = 0, printPointY = 0;              // 11
    int32_t restType = 0, stayTime = 0;                    // 12
    std::vector<std::pair<int32_t, int32_t>> polygon;      // 13
    int32_t polygonCount = -2; // 13: the stored count; -2 stores the polygon's size
    // 14: street name, node text, additional info, direction info, text 1, text 2, comment,
    // text 3, location info, sign text, successor road
    std::u16string texts[11];
    uint8_t turn = 0, maneuverKind = 0;                            // 15
    int16_t locationType = 0;                                      // 16
    uint8_t direction = 0, tollFlag = 0, flagB = 0, flagC = 0;     // 17
    int16_t dirInfoNodeType = 0, maneuverType = 0;                 // 18
    int32_t maneuverId = 0;                                        // 19
    std::u16string maneuverText;                                   // 20
    uint8_t oneWay = 0;                                            // 21
    int32_t droppedValue = 0;                                      // 22, up to 511
    uint8_t networkClass = 0, speedClass = 0, ferry = 0, ramp = 0; // 23, from 502
    std::u16string breakDescription;                               // 24, from 503
    int32_t stationNumber = -1;                                    // 25, from 506
    std::vector<StoredAttribute> attributes;                       // 26, from 513
    int32_t attributeCount = -2;   // 26: the stored count; -2 stores the list's size
    uint8_t lezClass = 15;         // 27, from 517
    uint8_t urban = 0;             // 28, from 519
    uint8_t brunnelType = 0;       // 29, from 523
    uint8_t restrictions[13] = {}; // 30, from 528
    int32_t linkDistance = 0;      // 31, from 537
};

// A text as the route-file stream stores it: int32 count, the units only for 1 to 255.
void AppendRouteText(std::vector<uint8_t>& bytes, const std::u16string& text);

// The entry's bytes in a file of the given version.
std::vector<uint8_t> RouteListEntryRecord(const RouteListEntryItems& items, int32_t version);

} // namespace fixtures
