#pragma once
// Parts of the route list response that stand apart from its builder: the string table
// (StringManager: texts pooled by index, a repeat of one of the last 15 texts reuses its
// entry, empty texts never enter, "#" stands as "/" in the finished table), the detail filter
// of the manoeuvres with the remapping of their references, the chaining of area names and
// the route violation with its text. Plain values; one thread at a time per object.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "routing/engine/lister/Manoeuvre.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rtg::lister {

class StringManager {
public:
    static constexpr size_t kBlock = 50;
    static constexpr size_t kLookBack = 15;

    // The index of the text in the table; kNone for an empty text.
    int32_t intern(const Utf8String& text);
    // The table: every pooled text with "#" replaced by "/".
    std::vector<Utf8String> finalize() const;
    size_t count() const { return m_nTotal; }

private:
    std::vector<std::vector<Utf8String>> m_Blocks;
    size_t m_nTotal = 0;
};

// One end's area of the detail filter: a manoeuvre whose segment ends within distance of the
// route's first (start) or last (destination) polygon point and whose level is not above
// level passes. The distance is the planar distance in map units scaled at the mean y, as
// the route calculator measures it (GetSegmentDistance), not metres.
struct DetailArea {
    bool enabled = false;
    int32_t distance = 0;
    int32_t level = 255;
};

struct DetailFilter {
    int32_t detailLevel = 255;
    DetailArea start;
    DetailArea destination;
    LatitudeScale scale = nullptr; // null: MercatorScale
};

// Keeps the manoeuvres that pass the filter, in order, and translates their reference
// manoeuvres to the new indexes (kNone when the reference was dropped). lastPoints gives the
// last polygon point of each manoeuvre's segment. The two areas are tested each with its own
// distance and level.
void FilterManoeuvres(std::vector<Manoeuvre>& manoeuvres, std::span<const GridPoint> lastPoints,
                      std::span<const GridPoint> polygon, const DetailFilter& filter);

// Each manoeuvre's previous area: the area name of the manoeuvre before it.
void LinkManoeuvres(std::vector<Manoeuvre>& manoeuvres);

struct RestrictionRef {
    uint8_t kind = 0;
    int16_t attribute = 0;
    int32_t value = 0;
    uint8_t flag = 0;
};

class RouteViolation {
public:
    RouteViolation() = default;
    RouteViolation(const RouteViolation&) = default;
    RouteViolation& operator=(const RouteViolation&) = default;
    virtual ~RouteViolation() = default;

    // "name|flag=value | index | tile,x,y,n"; the restriction part is empty for kind 0, its
    // name from the second table for kind 2 and the first otherwise ("" past a table's end).
    virtual Utf8String toText(std::span<const char* const> firstNames,
                              std::span<const char* const> secondNames) const;

    RestrictionRef restriction;
    uint32_t tile = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
    int32_t index = kNone;
};

} // namespace rtg::lister
