/*
 * Describes the links that meet at a route node. CollectRoads hands the link ends to FillRoad,
 * which asks RoadAllowed whether the route may use them and follows their lines with HeadingWalk
 * to the point that fixes the heading. BuildTopologyIds turns the headings into relative angles,
 * sectors and masks, so it must run after CollectRoads has set road 0 and the arriving heading.
 * Road headings point towards the node and the arriving heading away from it, so equal values mean
 * straight on.
 */
#include "routing/engine/lister/RoadsAtNode.h"

#include "common/log/LogClient.h"
#include "routing/engine/search/GetSegmentDistance.h"

#include <algorithm>
#include <cmath>

namespace rtg::lister {

namespace {

constexpr int32_t kBudgetMetres = 10;
constexpr double kMetresPerUnit = 4.809543;

PlanePoint Plane(GridPoint p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Measured from the outer point towards the junction. Coinciding points need the early return,
// since atan2(0, 0) would otherwise come out as a plausible 90 degrees.
uint16_t HeadingOf(const RouteListTrail& road) {
    if (road.headingPoint == road.junction) {
        return kNoHeading;
    }
    return GetHeadingAngle(Plane(road.headingPoint), Plane(road.junction), MercatorScale, false);
}

// The result lies in -179..180: 270 becomes -90 and -180 becomes 180.
int32_t FoldAngle(int32_t degrees) {
    int32_t a = ((degrees % 360) + 360) % 360;
    return a > 180 ? a - 360 : a;
}

void FillRoad(RoadSource& source, const LinkEnd& end, bool otherRoad, uint16_t language,
              RouteListTrail& road) {
    road = RouteListTrail{};
    road.language = language;
    road.length = end.length;
    road.networkClass = static_cast<uint8_t>(end.attributeByte4 & 7);
    road.secondClass = static_cast<uint8_t>((end.attributeByte4 >> 3) & 7);
    road.oneWay = end.directionBits == 1 || end.directionBits == 2;
    road.bit15 = end.bit15;
    road.structureType = end.structureType;
    road.allowed = RoadAllowed(end, source.ClosedEnds());
    road.junction = end.node;
    road.far = end.farNode;
    // The far node stays the heading point when the walk ends with budget left over.
    road.headingPoint = end.farNode;
    road.adjacent = end.farNode;
    // A side road with the bit-15 flag that may not be taken, or a link whose line the map data
    // lack: no texts and no walk; the heading is taken from the far node.
    if ((otherRoad && road.bit15 && !road.allowed) || !end.lineRead) {
        road.heading = HeadingOf(road);
        return;
    }
    if (!road.bit15) {
        road.name = end.name;
        road.number = end.number;
    }
    road.sign = end.sign;
    int32_t budget = kBudgetMetres;
    HeadingWalk(end.shape, budget, road);
    if (!(otherRoad && road.bit15 && budget <= 0)) {
        LinkEnd current = end;
        LinkEnd next;
        // Short links before continuation nodes: the heading comes from further on.
        for (int guard = 0; budget > 0 && guard < 64 && source.ContinueOver(current, next);
             ++guard) {
            // This looks at the first link's length, so behind a link shorter than 15 each further
            // link starts with a full budget. The budget may then never run down, and the guard of
            // 64 ends the walk on a ring of short links.
            if (road.length < 15) {
                budget = kBudgetMetres;
            }
            if (road.name.IsEmpty() && !road.bit15) {
                road.name = next.name;
            }
            HeadingWalk(next.shape, budget, road);
            current = std::move(next);
        }
    }
    road.heading = HeadingOf(road);
}

} // namespace

uint16_t GetHeadingAngle(PlanePoint from, PlanePoint to, LatitudeScale scale, bool scaled) {
    double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (scaled && scale != nullptr) {
        dx *= scale((from.y + to.y) / 2.0);
    }
    // Headings stored with routes and compared between roads round by adding 0.5 and
    // truncating towards zero; lround would move negative angles by one degree.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): the truncation is the heading's rounding
    const auto degrees = static_cast<int32_t>(std::atan2(dy, dx) * 180.0 / M_PI + 0.5);
    // A way along positive x gives 90, along positive y 180 and along negative y 0.
    return static_cast<uint16_t>(((degrees + 450) % 360 + 360) % 360);
}

bool RoadAllowed(const LinkEnd& end, std::span<const uint8_t> closedEnds) {
    if (end.directionBits == 3 || (end.directionBits == 1 && end.startsAtNode) ||
        (end.directionBits == 2 && !end.startsAtNode)) {
        return false;
    }
    // Position 3 with the link's start at the node gives 49. Four bits of the position survive the
    // cast, so positions must stay below 16 to be told apart.
    const auto key = static_cast<uint8_t>((end.startsAtNode ? 1 : 0) | (end.position << 4));
    const auto list = closedEnds.first(std::min<size_t>(closedEnds.size(), 63));
    return std::find(list.begin(), list.end(), key) == list.end();
}

void HeadingWalk(std::span<const GridPoint> shape, int32_t& budget, RouteListTrail& road) {
    if (shape.size() >= 2) {
        road.adjacent = shape[1];
    }
    if (budget < 0 || shape.size() < 2) {
        return;
    }
    const double distance =
        GetSegmentDistance(Plane(shape[0]), Plane(shape[1]), MercatorScale, false);
    // The leg is cut to whole metres: 2 units take 9 and leave 1 for the next link, 3 units take
    // 14 and end the walk. A budget of -1 tells later calls to leave the heading point alone.
    budget -= static_cast<int32_t>(distance * kMetresPerUnit);
    if (budget <= 0 || shape.size() > 2) {
        road.headingPoint = shape[1];
        budget = -1;
    }
}

void CollectRoads(RoadSource& source, uint16_t exitLink, uint8_t exitDirection, uint16_t language,
                  NodeRoads& out) {
    const std::vector<LinkEnd> ends = source.LinkEnds();
    // Slot 0 exists even if no link end matches the exit. The arriving heading and texts are not
    // reset here, so they keep the caller's values when no end belongs to the arriving record.
    out.roads.assign(1, RouteListTrail{});
    out.roadCount = ends.empty() ? 0 : static_cast<int32_t>(ends.size()) - 1;
    out.alternatives = 0;
    for (const LinkEnd& end : ends) {
        const bool isExit = end.link == exitLink && end.direction == exitDirection;
        if (isExit) {
            FillRoad(source, end, false, language, out.roads[0]);
        }
        if (end.sameRecordAsArriving) {
            RouteListTrail arriving;
            FillRoad(source, end, false, language, arriving);
            out.arrivingHeading =
                arriving.adjacent == arriving.junction
                    ? kNoHeading
                    : GetHeadingAngle(Plane(arriving.junction), Plane(arriving.adjacent),
                                      MercatorScale, false);
            out.name = arriving.name;
            out.number = arriving.number;
            out.sign = arriving.sign;
            // Nonzero just when there is a sign text; BuildStringTable tests it before using the
            // sign.
            out.signCode = arriving.sign.IsEmpty() ? 0 : 67;
            if (isExit) {
                ++out.roadCount; // a U-turn at the node
            }
            continue;
        }
        if (isExit) {
            continue;
        }
        RouteListTrail other;
        FillRoad(source, end, true, language, other);
        if (other.allowed) {
            ++out.alternatives;
        }
        out.roads.push_back(std::move(other));
    }
    for (size_t i = 1; i < out.roads.size(); ++i) {
        RouteListTrail& road = out.roads[i];
        if (!road.allowed) {
            continue;
        }
        // Straight on gives 180, so over 100 means less than 80 degrees off straight: 79 off gives
        // 101 and is wide, 80 off gives 100 and is not.
        int32_t angle = std::abs(FoldAngle(road.heading + 180 - out.arrivingHeading));
        if (angle > 180) {
            angle = 360 - angle;
        }
        if (angle > 100) {
            road.wide = true;
        }
    }
}

void BuildTopologyIds(NodeRoads& node) {
    LogText("Router", loglevel::Trace, "--> InternalSegmentListBuilder::BuildTopologyIDs()");
    node.allRoadMask = 0;
    node.allowedMask = 0;
    node.allowedLeft = false;
    node.allowedRight = false;
    const int32_t h = node.arrivingHeading;
    for (size_t k = 0; k < node.roads.size(); ++k) {
        RouteListTrail& road = node.roads[k];
        const int32_t a = road.heading;
        // Sixteen sectors of 22.5 degrees; 11 of the 551 centres each on its direction. Straight
        // on gives 551 * 16 / 360 = 24, hence sector 8 and octant bit 4; a difference of 90 gives
        // sector 12.
        const auto shifted = static_cast<uint16_t>(static_cast<uint16_t>(a - h + 551) << 4);
        const auto sector = static_cast<uint8_t>((shifted / 360) % 16);
        const auto octant = static_cast<uint8_t>(1U << (sector / 2));
        node.allRoadMask |= octant;
        if (road.allowed) {
            node.allowedMask |= octant;
            if (k >= 1) {
                // Headings grow counter-clockwise, so exit 180 and road 90 differ by 90, which is
                // right of the exit. A difference of 0 counts as right too.
                const int32_t side = ((node.roads[0].heading - a + 360) % 360 + 360) % 360;
                (side < 180 ? node.allowedRight : node.allowedLeft) = true;
            }
        }
        if (k == 0) {
            node.exitSector = sector;
        }
        road.relativeHeading = static_cast<int16_t>(FoldAngle(a - h + 360));
    }
    LogText("Router", loglevel::Trace, "<-- InternalSegmentListBuilder::BuildTopologyIDs()");
}

} // namespace rtg::lister
