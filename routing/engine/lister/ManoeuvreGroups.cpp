/*
 * Splits the manoeuvres of a route list into numbered groups and measures the map boxes of those
 * groups. BuildManoeuvreGroups first only numbers the manoeuvres, then creates the groups, and in
 * a second pass counts their members and boxes the polygon stretch of a group as it closes. The
 * numbers never fall along the list, and the second pass relies on that: a changed number means
 * the group before it is complete. A start group takes number 0 and a destination group the last
 * number, and no manoeuvre points to either.
 */
#include "routing/engine/lister/ManoeuvreGroups.h"

#include "common/coord/GeoLib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rtg::lister {

namespace {

constexpr int32_t kMapScale = 10; // the grid of the map units

bool Located(int32_t type) {
    return type >= 1 && type <= 7;
}

// The extra is added to the base margin in metres: with the default 200, type 4 gives 900. Types 5
// to 7 count as located for the grouping but keep the plain margin.
int32_t MarginFor(int32_t locationType, int32_t margin) {
    switch (locationType) {
    case 1:
        return margin + 100;
    case 2:
        return margin + 400;
    case 3:
        return margin + 500;
    case 4:
        return margin + 700;
    default:
        return margin;
    }
}

} // namespace

MapBox ComputeBox(std::span<const GridPoint> points, int32_t marginMetres, GridPoint extra,
                  bool withExtra, const GroupParameters& parameters) {
    MapBox box;
    // Without points the box keeps its default, inside-out state (left INT_MAX, right INT_MIN),
    // even when withExtra is set. A single point is enough, as the margin gives it an extent.
    if (points.empty()) {
        return box;
    }
    int64_t minX = points[0].x;
    int64_t maxX = points[0].x;
    int64_t minY = points[0].y;
    int64_t maxY = points[0].y;
    auto take = [&](GridPoint p) {
        minX = std::min<int64_t>(minX, p.x);
        maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxY = std::max<int64_t>(maxY, p.y);
    };
    for (const GridPoint& p : points) {
        take(p);
    }
    if (withExtra) {
        take(extra);
    }
    double lx = static_cast<double>(minX);
    double ty = static_cast<double>(maxY);
    double rx = static_cast<double>(maxX);
    double by = static_cast<double>(minY);
    // y grows upwards, so the top left corner is (minX, maxY). The two corners are moved apart
    // separately, each from its own position.
    GeoLib::OffsetInMetres(&lx, &ty, kMapScale, -marginMetres, marginMetres);
    GeoLib::OffsetInMetres(&rx, &by, kMapScale, marginMetres, -marginMetres);
    box.left = static_cast<int32_t>(lx);
    box.top = static_cast<int32_t>(ty);
    box.right = static_cast<int32_t>(rx);
    box.bottom = static_cast<int32_t>(by);
    const int32_t w = std::abs(box.right - box.left);
    const int32_t h = std::abs(box.top - box.bottom);
    if (parameters.squareBoxes) {
        // The shorter side gets half the difference at both ends, so the centre stays. The halves
        // are whole numbers: 101 by 50 gains 25 twice and ends at 101 by 100.
        if (w > h) {
            box.bottom -= (w - h) / 2;
            box.top += (w - h) / 2;
        } else {
            box.left -= (h - w) / 2;
            box.right += (h - w) / 2;
        }
    } else if (parameters.aspectRatio < 1.0) {
        // A ratio of 0 or below (the default -1) asks for none: dividing by it would fail at 0
        // and turn the box inside out below it, so the box stays as measured.
        if (parameters.aspectRatio > 0.0) {
            const auto e = RoundAway((h - parameters.aspectRatio * w) / parameters.aspectRatio);
            box.left -= e / 2;
            box.right += e / 2;
        }
    } else {
        const auto e = RoundAway(parameters.aspectRatio * w - h);
        box.bottom -= e / 2;
        box.top += e / 2;
    }
    return box;
}

std::vector<ManoeuvreGroup> BuildManoeuvreGroups(std::vector<Manoeuvre>& manoeuvres,
                                                 const GroupInput& input,
                                                 const GroupParameters& parameters) {
    std::vector<ManoeuvreGroup> groups;
    const size_t count = manoeuvres.size();
    if (count == 0 || input.positions.size() < count) {
        return groups;
    }
    const int32_t g0 = parameters.distance;
    bool startGroup = input.positions[0] > g0;
    bool destinationGroup = input.lastWaypointLength - input.positions[count - 1] > g0;
    // With room for one manoeuvre per group, the two waypoints stand alone as well, however near
    // they are.
    if (parameters.maximumSize == 0 || parameters.maximumSize == 1) {
        startGroup = true;
        destinationGroup = true;
    }
    int32_t g = startGroup ? 1 : 0;
    int32_t m = 1;
    int32_t c = 0;
    auto newGroup = [&] {
        ++g;
        m = 1;
    };
    for (size_t i = 1; i < count; ++i) {
        const int32_t d = input.positions[i] - input.positions[i - 1];
        manoeuvres[i - 1].group = g;
        // The size limit is tested before the other rules, so it also cuts a roundabout run short.
        if (m >= parameters.maximumSize) {
            newGroup();
            c = 0;
        } else if ((manoeuvres[i].attributes.a & (1U << 8)) != 0) {
            newGroup();
            // From 1, the next six manoeuvres join whatever their distance or location type and
            // take c to 7; the one after them is judged by the ordinary rules again.
            c = 1;
        } else if (c >= 1 && c <= 6) {
            ++m;
            ++c;
        } else {
            // Two manoeuvres of the same located type stay together below 1500 even beyond the
            // group distance: with the default 300, a step of 900 keeps them in one group but
            // separates two unlocated ones. Going from a located to an unlocated one is judged by
            // distance alone.
            const int32_t o = manoeuvres[i - 1].locationType;
            const int32_t t = manoeuvres[i].locationType;
            c = 0;
            if (!Located(o) && Located(t)) {
                newGroup();
            } else if (Located(o) && Located(t) && o != t) {
                newGroup();
            } else if (Located(o) && Located(t) && d < 1500) {
                ++m;
            } else if (d > g0) {
                newGroup();
            } else {
                ++m;
            }
        }
    }
    // The loop numbers manoeuvre i - 1 before it decides about i, so the last one is still open
    // here.
    manoeuvres[count - 1].group = g;
    groups.assign(static_cast<size_t>(g) + 1 + (destinationGroup ? 1 : 0), ManoeuvreGroup{});

    const GridPoint single[1] = {input.startPoint};
    if (startGroup) {
        groups[0].box = ComputeBox(single, parameters.margin, {}, false, parameters);
    }
    if (destinationGroup) {
        const GridPoint last[1] = {input.destinationPoint};
        groups.back().box = ComputeBox(last, parameters.margin, {}, false, parameters);
    }
    const bool boxes = parameters.groupBoxes && parameters.polygons;
    auto setBox = [&](size_t group, int32_t locationType, GridPoint extra, bool flag) {
        const ManoeuvreGroup& entry = groups[group];
        if (entry.firstManoeuvre < 0 || entry.count <= 0) {
            return;
        }
        const auto first = static_cast<size_t>(entry.firstManoeuvre);
        const size_t last = first + static_cast<size_t>(entry.count) - 1;
        if (last >= input.lastPointOfSegment.size()) {
            return;
        }
        // The stretch includes both end points, so a group of one manoeuvre covers a single point.
        // An index of -1 or one outside the polygon leaves the default box.
        const int32_t from = input.lastPointOfSegment[first];
        const int32_t to = input.lastPointOfSegment[last];
        if (from < 0 || to < from || static_cast<size_t>(to) >= input.polygon.size()) {
            return;
        }
        groups[group].box = ComputeBox(
            input.polygon.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from) + 1),
            MarginFor(locationType, parameters.margin), extra, flag, parameters);
    };
    const size_t firstRegular = startGroup ? 1 : 0;
    size_t current = firstRegular;
    groups[current].firstManoeuvre = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto x = static_cast<size_t>(manoeuvres[i].group);
        if (x == current) {
            ++groups[current].count;
            continue;
        }
        if (boxes) {
            setBox(current, manoeuvres[i].locationType, input.startPoint,
                   !startGroup && current == firstRegular);
        }
        groups[x].firstManoeuvre = static_cast<int32_t>(i);
        groups[x].count = 1;
        groups[x].locationFlag = Located(manoeuvres[i].locationType) ? 1 : 0;
        current = x;
    }
    if (boxes) {
        // No later manoeuvre closes the last group, so its box is set after the loop.
        setBox(current, manoeuvres[count - 1].locationType, input.destinationPoint,
               !destinationGroup);
    }
    return groups;
}

} // namespace rtg::lister
