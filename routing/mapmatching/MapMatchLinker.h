#pragma once
// The map matcher's linker: every directed link with a section within a distance of a
// position (LinkArea), the sections of given links within that distance (SectionsOf), and the
// attribute lookups of the country's attribute layer (a link's toll info and street number,
// the toll areas at a point).
//
// Distances: a section's distance to the position is the planar distance in map units scaled
// by the cosine of latitude at the mean y of the position and the two section ends, times
// 4.809543 m. The configuration is the caller's object (read for m_eVehicleType and
// m_bUseBlockingInfo at every use) and, like the network, must outlive the linker. One thread.
//
// LinkArea reads only the tiles of its range that lie on the 16-bit tile grid and within (a
// tile around) the rectangle of a country it searches: near a pole the radius in map units has
// no end, and the range would otherwise leave the integers and be walked without end.

#include "routing/mapmatching/MapMatchNetwork.h"
#include "routing/mapmatching/MapMatcherConfig.h"
#include "routing/mapmatching/MapMatcherTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapmatch {

inline constexpr double kUnitMetres = 4.809543;

// One section of a link near the position, in travel order.
struct LinkSection {
    qorlib::CPointF start; // map units
    qorlib::CPointF end;
    qorlib::CPointF foot;
    double distanceAlong = 0.0;      // metres from the link's start in travel order
    double distanceToPosition = 0.0; // metres
    int32_t index = 0;               // the section's index within the link (travel order)
};

struct GeoLinkSegment {
    DirectedLink link;
    std::vector<LinkSection> sections;
};

struct LinkAreaRequest {
    double x = 0.0; // map units
    double y = 0.0;
    double distance = 0.0; // metres
};

// The tile range of a search: columns [firstColumn, endColumn), rows [firstRow, endRow).
struct TileRange {
    int32_t firstColumn = 0;
    int32_t endColumn = 0;
    int32_t firstRow = 0;
    int32_t endRow = 0;
};

// The tiles a radius in map units around (x, y) reaches.
TileRange SearchTiles(double x, double y, double radius);

// The compass direction (0 north, clockwise) of a section from (x1, y1) to (x2, y2).
double SectionDirection(double x1, double y1, double x2, double y2);
// |direction - heading| folded to at most 180.
double AngleDifference(double direction, double heading);

// The geometric length of a link in metres: the sum of its sections.
double GeometricLength(const DirectedLink& link);

class MapMatchLinker {
public:
    MapMatchLinker(MapMatchNetwork& network, const MapMatcherConfig& config)
        : m_network(network), m_config(config) {}

    // The directed links with a section within the distance, forward before backward, in the
    // order found; closed directions are left out. 0 (tiles that cannot be read are skipped).
    int32_t LinkArea(const LinkAreaRequest& request, std::vector<GeoLinkSegment>& response);
    // The sections of the directed link within the distance of the position.
    std::vector<LinkSection> SectionsOf(const DirectedLink& link, double x, double y,
                                        double distance) const;
    // The toll info or street number of a link; empty when the country, its layer or the link
    // cannot be read.
    std::string TollInfo(const LinkKey& key, const UniqueGeoID& from, const UniqueGeoID& to) const;
    std::string StreetNumber(const LinkKey& key, const UniqueGeoID& from,
                             const UniqueGeoID& to) const;
    // Appends the toll areas at the point (map units) of the tile of the key.
    void LookupAreas(const LinkKey& key, double x, double y, std::vector<MatchedArea>& areas) const;
    // The number of links whose sections LinkArea and SectionsOf examined (for benchmarks).
    size_t ExaminedLinks() const { return m_examined; }

private:
    MapMatchNetwork& m_network;
    const MapMatcherConfig& m_config; // borrowed
    mutable size_t m_examined = 0;
};

} // namespace mapmatch
