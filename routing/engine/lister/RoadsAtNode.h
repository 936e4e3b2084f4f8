#pragma once
// The roads (arms) at a route node as the route list describes them: one RouteListTrail per
// link end, road 0 the route's exit, each with its texts, classes, whether the route may leave
// on it and its heading measured about 10 m away from the node (further over continuation
// nodes of short links); then the turn angle of every road, the direction sectors and octant
// masks, and the wide alternatives. The network is read through RoadSource, so the roads of a
// node can be described from the tile records or from a test's drawing. Pure computation on
// the caller's thread.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rtg::lister {

inline constexpr uint16_t kNoHeading = 0x7FFF;

// Heading in degrees 0..359, counter-clockwise, of the way from one point to the other; with
// scaled, dx is first multiplied by the scale at the mean y.
uint16_t GetHeadingAngle(PlanePoint from, PlanePoint to, LatitudeScale scale, bool scaled);

struct RouteListTrail {
    int32_t length = 0;
    GridPoint junction;
    GridPoint far;
    GridPoint headingPoint;
    GridPoint adjacent;
    Utf8String name;
    Utf8String number;
    Utf8String sign;
    bool allowed = false;
    bool wide = false;
    uint8_t networkClass = 255;
    uint8_t secondClass = 255;
    uint16_t heading = 0;
    int16_t relativeHeading = 0;
    uint16_t language = 0;
    bool oneWay = false;
    bool bit15 = false;
    uint8_t structureType = 0; // 7 tunnel, 8 bridge, as for a route list segment
};

// A link end at a node as the tile gives it.
struct LinkEnd {
    uint16_t link = 0;     // 14-bit index
    uint8_t direction = 0; // 2-bit direction at the node
    bool startsAtNode = false;
    uint8_t position = 0;      // its position in the node's link list
    uint8_t directionBits = 0; // bits 12-13 of the attribute word
    bool bit15 = false;
    int32_t length = 0;
    uint8_t attributeByte4 = 0;
    uint8_t structureType = 0; // 7 tunnel, 8 bridge
    GridPoint node;
    GridPoint farNode;
    std::vector<GridPoint> shape; // from the node outwards; empty without a shape record
    Utf8String name;
    Utf8String number;
    Utf8String sign;
    bool sameRecordAsArriving = false;
    bool lineRead = true; // false when the link's line was not found in the map data
};

class RoadSource {
public:
    virtual ~RoadSource() = default;
    // The link ends at the route node in the order of its link table.
    virtual std::vector<LinkEnd> LinkEnds() = 0;
    // The closed link-end bytes of the node (direction flag | position << 4).
    virtual std::span<const uint8_t> ClosedEnds() = 0;
    // When the far node of the link end is a continuation node with exactly two links, the
    // other link seen from that node; false otherwise.
    virtual bool ContinueOver(const LinkEnd& from, LinkEnd& next) = 0;
};

// The roads of one route node, the part of the route list's internal segment they fill.
struct NodeRoads {
    uint16_t arrivingHeading = kNoHeading;
    std::vector<RouteListTrail> roads; // road 0 the exit
    int32_t roadCount = 0;
    int32_t alternatives = 0;
    Utf8String name;
    Utf8String number;
    Utf8String sign;
    int32_t signCode = 0;
    uint8_t exitSector = 0;
    uint8_t allRoadMask = 0;
    uint8_t allowedMask = 0;
    bool allowedRight = false;
    bool allowedLeft = false;
};

// Whether the route may leave over the link end: its direction bits do not close it that way
// and the node's closed list does not hold it.
bool RoadAllowed(const LinkEnd& end, std::span<const uint8_t> closedEnds);

// Walks the shape (from the node outwards) with the budget in metres: the point next to the
// node becomes the adjacent point; the first leg's far end becomes the heading point when it
// uses up the budget or the shape has more points (budget -1 then); a shorter two-point link
// leaves the budget for the next link.
void HeadingWalk(std::span<const GridPoint> shape, int32_t& budget, RouteListTrail& road);

// Fills the roads of the node: exit is the link end the route leaves by.
void CollectRoads(RoadSource& source, uint16_t exitLink, uint8_t exitDirection, uint16_t language,
                  NodeRoads& out);

// Turn angles, sectors and octant masks of the node's roads.
void BuildTopologyIds(NodeRoads& node);

} // namespace rtg::lister
