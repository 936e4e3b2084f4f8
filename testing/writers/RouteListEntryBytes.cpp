#include "testing/writers/RouteListEntryBytes.h"

#include "testing/writers/FixtureBytes.h"

#include <bit>

namespace fixtures {

namespace {

void Put(std::vector<uint8_t>& bytes, int64_t value, int width) {
    AppendLE(bytes, static_cast<uint64_t>(value), width);
}

void PutAttribute(std::vector<uint8_t>& bytes, const StoredAttribute& attribute) {
    Put(bytes, attribute.code, 4);
    Put(bytes, attribute.type, 4);
    switch (attribute.type) {
    case 2:
    case 3:
    case 22:
        Put(bytes, attribute.number, 4);
        break;
    case 5:
        AppendLE(bytes, std::bit_cast<uint64_t>(attribute.real), 8);
        break;
    case 8:
        AppendRouteText(bytes, attribute.text);
        break;
    case 11:
        Put(bytes, attribute.number != 0 ? 1 : 0, 1);
        break;
    default:
        break;
    }
}

} // namespace

void AppendRouteText(std::vector<uint8_t>& bytes, const std::u16string& text) {
    const auto count = static_cast<int32_t>(text.size());
    Put(bytes, count, 4);
    if (count >= 1 && count <= 255) {
        for (char16_t unit : text) {
            Put(bytes, unit, 2);
        }
    }
}

std::vector<uint8_t> RouteListEntryRecord(const RouteListEntryItems& e, int32_t version) {
    std::vector<uint8_t> b;
    Put(b, e.x, 4);
    Put(b, e.y, 4);
    Put(b, e.firstLinkId, 8);
    if (version >= 521) {
        Put(b, e.mapLinkId, 8);
    }
    Put(b, e.reference1, 4);
    Put(b, e.reference2, 4);
    Put(b, e.nodeType, 2);
    for (int32_t v : {e.segmentType, e.roadType, e.distance, e.time, e.importance, e.angle}) {
        Put(b, v, 4);
    }
    Put(b, e.countryCode, 2);
    Put(b, e.segmentCountryCode, 2);
    for (uint8_t v : {e.realFerry, e.spareFlag, e.aliasUsed}) {
        Put(b, v, 1);
    }
    Put(b, e.spareValue, 8);
    for (int32_t v : {e.value1, e.value2, e.map, e.compass, e.printPointX, e.printPointY,
                      e.restType, e.stayTime}) {
        Put(b, v, 4);
    }
    Put(b, e.polygonCount == -2 ? static_cast<int32_t>(e.polygon.size()) : e.polygonCount, 4);
    for (const auto& [px, py] : e.polygon) {
        Put(b, px, 4);
        Put(b, py, 4);
    }
    for (const std::u16string& text : e.texts) {
        AppendRouteText(b, text);
    }
    Put(b, e.turn, 1);
    Put(b, e.maneuverKind, 1);
    Put(b, e.locationType, 2);
    for (uint8_t v : {e.direction, e.tollFlag, e.flagB, e.flagC}) {
        Put(b, v, 1);
    }
    Put(b, e.dirInfoNodeType, 2);
    Put(b, e.maneuverType, 2);
    Put(b, e.maneuverId, 4);
    AppendRouteText(b, e.maneuverText);
    Put(b, e.oneWay, 1);
    if (version <= 511) {
        Put(b, e.droppedValue, 4);
    }
    if (version >= 502) {
        for (uint8_t v : {e.networkClass, e.speedClass, e.ferry, e.ramp}) {
            Put(b, v, 1);
        }
    }
    if (version >= 503) {
        AppendRouteText(b, e.breakDescription);
    }
    if (version >= 506) {
        Put(b, e.stationNumber, 4);
    }
    if (version >= 513) {
        Put(b,
            e.attributeCount == -2 ? static_cast<int32_t>(e.attributes.size()) : e.attributeCount,
            4);
        for (const StoredAttribute& attribute : e.attributes) {
            PutAttribute(b, attribute);
        }
    }
    if (version >= 517) {
        Put(b, e.lezClass, 1);
    }
    if (version >= 519) {
        Put(b, e.urban, 1);
    }
    if (version >= 523) {
        Put(b, e.brunnelType, 1);
    }
    if (version >= 528) {
        for (uint8_t v : e.restrictions) {
            Put(b, v, 1);
        }
    }
    if (version >= 537) {
        Put(b, e.linkDistance, 4);
    }
    return b;
}

} // namespace fixtures
