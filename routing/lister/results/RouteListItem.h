#pragma once
// RouteListItem: one item of a route-list tree. A route entry item (kind 0) points into the
// alternative's RouteListEntry sequence, a corridor object item (kind 1) into its list of
// corridor objects; both carry the texts the lists show. Items are values, copied deeply.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>

class RouteListItem {
public:
    static constexpr uint8_t kRouteEntry = 0;
    static constexpr uint8_t kCorridorObject = 1;

    RouteListItem() = default;
    // A route entry item.
    RouteListItem(const ExtBSTR& description, const ExtBSTR& direction, const ExtBSTR& route,
                  double km, double time, int32_t index, uint8_t kind = kRouteEntry)
        : Kind(kind), Description(description), Direction(direction), Route(route), Km(km),
          Time(time), Index(index) {}
    RouteListItem(const RouteListItem&) = default;
    RouteListItem(RouteListItem&&) noexcept = default;
    RouteListItem& operator=(const RouteListItem&) = default;
    RouteListItem& operator=(RouteListItem&&) noexcept = default;
    virtual ~RouteListItem() = default;

    uint8_t Kind = kRouteEntry;
    ExtBSTR Description;
    ExtBSTR Direction;
    ExtBSTR Coordinates; // corridor object items: x and y in map units joined by ","
    ExtBSTR Route;       // corridor object items: the corridor object's id
    ExtBSTR Symbol;      // the entry's flags text
    double Km = 0;       // from the start of the alternative
    double Time = 0;     // DATE
    int32_t Index = 0;   // of the entry, or of the corridor object
};
