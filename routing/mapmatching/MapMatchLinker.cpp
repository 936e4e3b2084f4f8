/*
 * Finds the road links near a position and looks up their attribute texts. LinkArea turns the
 * requested metres into a radius in map units, SearchTiles turns that into a tile range, and
 * SectionsOf measures the open directions of the links in those tiles. The tile range is only a
 * coarse filter; the metre test in SectionsOf decides what is returned. Results point into tiles
 * owned by the network object and must not outlive it. The text and area lookups go through
 * LayerOf instead, and a failed read there gives an empty result, not an error.
 */
#include "routing/mapmatching/MapMatchLinker.h"

#include "kernel/network/AttributeLayer.h"
#include "kernel/network/GroundDistance.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/GetSegmentDistance.h"

#include <algorithm>
#include <cmath>

namespace mapmatch {

namespace {

// A double, so that divisions by it keep their fraction for ceil, floor and trunc.
constexpr double kTile = kTileGridSize;

// Whether the country rectangle (top is the larger y) meets the search rectangle.
bool Meets(const RECT& country, double left, double bottom, double right, double top) {
    return country.left <= right && country.right >= left && country.bottom <= top &&
           country.top >= bottom;
}

// Tile numbers have 16 bits for a column and a row: a reach beyond them is cut there.
constexpr double kTileNumbers = 0x10000;

// Counts the extra tiles a radius reaches past a tile border that lies offset away: with offset
// 0.3 and radius 1.5 tiles, ceil(1.2) gives 2. The minimum is taken before the cast because a
// double too large for int32_t has no defined conversion.
int32_t LowerTiles(double offset, double radius) {
    return radius > offset
               ? static_cast<int32_t>(std::min(std::ceil((radius - offset) / kTile), kTileNumbers))
               : 0;
}

// The columns (or rows) from first to end, end exclusive, that lie on the tile grid and within
// the country's rectangle from low to high (map units), widened by a tile either way.
void ClampTiles(int32_t& first, int32_t& end, LONG low, LONG high) {
    // One tile is added on either side; the upper bound adds 2 because end is exclusive. A country
    // spanning tiles 10 to 12 gives 9 and 14, so tiles 9 to 13 remain. If nothing overlaps, first
    // is not below end and the caller's loop does not run.
    const auto lowTile = static_cast<int32_t>(std::floor(low / kTile)) - 1;
    const auto highTile = static_cast<int32_t>(std::floor(high / kTile)) + 2;
    first = std::max({first, 0, lowTile});
    end = std::min({end, static_cast<int32_t>(kTileNumbers), highTile});
}

// Null stands for no data set or an unknown country code, so callers test the pointer before use.
AttributeLayer* LayerOf(const RtgMapData* data, uint16_t countryCode) {
    if (data == nullptr) {
        return nullptr;
    }
    const uint16_t index = data->FindCountryIndex(countryCode);
    return index == RtgMapData::kNoCountry ? nullptr : data->GetAttributeLayer(index);
}

} // namespace

TileRange SearchTiles(double x, double y, double radius) {
    TileRange range;
    // trunc and fmod both round toward zero, so tile and offset belong together for negative
    // coordinates too. For x at 5.3 tiles and a radius of 1.5, the lower side adds ceil(1.2) = 2
    // and the upper side ceil(0.8) = 1, giving columns 3 to 6 with endColumn 7.
    const auto column = static_cast<int32_t>(std::trunc(x / kTile));
    const auto row = static_cast<int32_t>(std::trunc(y / kTile));
    const double xm = std::fmod(x, kTile);
    const double ym = std::fmod(y, kTile);
    range.firstColumn = column - LowerTiles(xm, radius);
    range.endColumn = column + 1 + LowerTiles(kTile - xm, radius);
    range.firstRow = row - LowerTiles(ym, radius);
    range.endRow = row + 1 + LowerTiles(kTile - ym, radius);
    return range;
}

double SectionDirection(double x1, double y1, double x2, double y2) {
    // A vertical section would divide by zero below. A section of no length also lands here and
    // counts as north.
    if (x2 == x1) {
        return y2 >= y1 ? 0.0 : 180.0;
    }
    // atan only covers half the circle, so the sign of x2 - x1 picks the half. One unit east and
    // one north gives -45 + 90 = 45; one west and one north gives 45 + 270 = 315.
    const double angle = -std::atan((y2 - y1) / (x2 - x1)) * 180.0 / M_PI;
    return x2 > x1 ? angle + 90.0 : angle + 270.0;
}

double AngleDifference(double direction, double heading) {
    // Directions 350 and 10 differ by 340, which folds to 20. The fold needs inputs that are at
    // most 360 apart, as two compass directions are.
    const double difference = std::fabs(direction - heading);
    return difference > 180.0 ? 360.0 - difference : difference;
}

double GeometricLength(const DirectedLink& link) {
    const std::vector<qorlib::CPointI>& shape = link.Data().shape;
    double metres = 0.0;
    // Testing i + 1 rather than size() - 1 keeps an empty shape from wrapping around; shapes with
    // fewer than two points have length 0.
    for (size_t i = 0; i + 1 < shape.size(); ++i) {
        metres += rtg::GetSegmentDistance(
                      {static_cast<double>(shape[i].x), static_cast<double>(shape[i].y)},
                      {static_cast<double>(shape[i + 1].x), static_cast<double>(shape[i + 1].y)},
                      MercatorScale, false) *
                  kUnitMetres;
    }
    return metres;
}

std::vector<LinkSection> MapMatchLinker::SectionsOf(const DirectedLink& link, double x, double y,
                                                    double distance) const {
    ++m_examined;
    const NetLinkData& data = link.Data();
    const std::vector<qorlib::CPointI>& shape = data.shape;
    std::vector<LinkSection> forward;
    const qorlib::CPointF position{x, y};
    // Grows for sections outside the distance too, otherwise distanceAlong of a later section
    // would miss the metres of those skipped.
    double before = 0.0; // metres of the sections before the current one
    for (size_t i = 0; i + 1 < shape.size(); ++i) {
        const GeoSegmentI segment{shape[i].x, shape[i].y, shape[i + 1].x, shape[i + 1].y};
        qorlib::CPointF foot;
        const double metres =
            DistanceToSegment(position, segment, &foot, MercatorScale, false) * kUnitMetres;
        const PlanePoint start{static_cast<double>(segment.x0), static_cast<double>(segment.y0)};
        const PlanePoint end{static_cast<double>(segment.x1), static_cast<double>(segment.y1)};
        // The limit itself counts as within. The foot is the nearest point on this section, so
        // neighbouring sections can both qualify.
        if (metres <= distance) {
            LinkSection section;
            section.start = {start.x, start.y};
            section.end = {end.x, end.y};
            section.foot = foot;
            section.distanceToPosition = metres;
            section.distanceAlong =
                before + DistanceAlongSection(start, {foot.x, foot.y}) * kUnitMetres;
            section.index = static_cast<int32_t>(i);
            forward.push_back(section);
        }
        before += rtg::GetSegmentDistance(start, end, MercatorScale, false) * kUnitMetres;
    }
    // Everything above is measured in the stored direction, first end to second; only a reversed
    // link needs mirroring.
    if (!link.reversed) {
        return forward;
    }
    std::vector<LinkSection> backward;
    const auto sections = static_cast<int32_t>(shape.size()) - 1;
    // Walking from the back puts the sections in travel order. Ends are swapped, the distance is
    // taken from the stored link length (120 of 500 m becomes 380) and the index is counted from
    // the other end (0 of 4 sections becomes 3).
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        LinkSection section = *it;
        std::swap(section.start, section.end);
        section.distanceAlong = data.length - it->distanceAlong;
        section.index = sections - 1 - it->index;
        backward.push_back(section);
    }
    return backward;
}

// Appends to response without clearing it, so a caller that reuses the vector gets the old entries
// as well.
int32_t MapMatchLinker::LinkArea(const LinkAreaRequest& request,
                                 std::vector<GeoLinkSegment>& response) {
    const RtgMapData* data = m_network.Data();
    if (data == nullptr) {
        return 0;
    }
    // Dividing by the scale at the request's y widens the radius away from the equator: 4809.543 m
    // at scale 0.5 is 2000 map units.
    const double radius = request.distance / MercatorScale(request.y) / kUnitMetres;
    const TileRange range = SearchTiles(request.x, request.y, radius);
    const double left = range.firstColumn * kTile;
    const double right = range.endColumn * kTile;
    const double bottom = range.firstRow * kTile;
    const double top = range.endRow * kTile;
    for (uint16_t country = 0; country < data->CountryCount(); ++country) {
        const RECT countryRect = data->GetCountryRect(country);
        if (!Meets(countryRect, left, bottom, right, top)) {
            continue;
        }
        // Only tiles of the grid that can hold the country's links are read: a radius that
        // reaches far (near a pole) would otherwise walk tiles without end.
        int32_t firstColumn = range.firstColumn;
        int32_t endColumn = range.endColumn;
        int32_t firstRow = range.firstRow;
        int32_t endRow = range.endRow;
        // The clamp narrows its arguments in place, so it works on copies made for this country;
        // range must stay whole for the next one.
        ClampTiles(firstColumn, endColumn, countryRect.left, countryRect.right);
        ClampTiles(firstRow, endRow, countryRect.bottom, countryRect.top);
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            for (int32_t row = firstRow; row < endRow; ++row) {
                // The first request for a tile decodes it, later ones reuse it. The reference
                // stays good while further tiles are added, which the stored links depend on.
                const NetTile& tile = m_network.Tile(country, TileNumber(column, row));
                // A tile holds at most 65535 links (16-bit count).
                const auto count = static_cast<uint16_t>(tile.links.size());
                for (uint16_t index = 0; index < count; ++index) {
                    // Entries that could not be decoded keep their place in links, so this flag
                    // must be tested before their data is used.
                    if (!tile.valid[index]) {
                        continue;
                    }
                    for (const bool reversed : {false, true}) {
                        if (MapMatchNetwork::IsClosed(tile.links[index], reversed,
                                                      m_config.m_eVehicleType,
                                                      m_config.m_bUseBlockingInfo)) {
                            continue;
                        }
                        // Keeps the address of the tile, not a copy.
                        const DirectedLink link{&tile, index, reversed};
                        std::vector<LinkSection> sections =
                            SectionsOf(link, request.x, request.y, request.distance);
                        if (!sections.empty()) {
                            response.push_back({link, std::move(sections)});
                        }
                    }
                }
            }
        }
    }
    return 0;
}

std::string MapMatchLinker::TollInfo(const LinkKey& key, const UniqueGeoID& from,
                                     const UniqueGeoID& to) const {
    AttributeLayer* layer = LayerOf(m_network.Data(), key.country);
    std::string toll;
    std::string street;
    // Both texts come from one call, and only the toll text is kept. The order of from and to is
    // passed on unchanged.
    if (layer == nullptr || layer->GetLinkTexts(from, to, toll, street) != 0) {
        return {};
    }
    return toll;
}

std::string MapMatchLinker::StreetNumber(const LinkKey& key, const UniqueGeoID& from,
                                         const UniqueGeoID& to) const {
    AttributeLayer* layer = LayerOf(m_network.Data(), key.country);
    std::string toll;
    std::string street;
    if (layer == nullptr || layer->GetLinkTexts(from, to, toll, street) != 0) {
        return {};
    }
    return street;
}

void MapMatchLinker::LookupAreas(const LinkKey& key, double x, double y,
                                 std::vector<MatchedArea>& areas) const {
    AttributeLayer* layer = LayerOf(m_network.Data(), key.country);
    if (layer == nullptr) {
        return;
    }
    // Rounds to the nearest unit, halves upwards; a plain cast would cut toward zero instead.
    const auto px = static_cast<int32_t>(std::floor(x + 0.5));
    const auto py = static_cast<int32_t>(std::floor(y + 0.5));
    int32_t column = key.Column();
    int32_t row = key.Row();
    // A matched point on the far border of its link's tile belongs to the next tile.
    if (py / kTileGridSize != row) {
        ++row;
    }
    if (px / kTileGridSize != column) {
        ++column;
    }
    std::vector<AttributeLayerRecord> records;
    if (layer->GetTileRecords(TileNumber(column, row), records) != 0) {
        return;
    }
    // Must follow the border step above, since the offset is relative to the tile whose records
    // were read.
    const qorlib::CPointI inTile{px - column * kTileGridSize, py - row * kTileGridSize};
    // The index counts skipped records as well, because the area number is built from it: i = 4 in
    // column 5, row 6 gives 5 + 2 * 4096 + 1 * 16384 = 24581. Each matching area is appended, so a
    // point may yield several.
    for (size_t i = 0; i < records.size(); ++i) {
        const AttributeLayerRecord& record = records[i];
        if (!record.valid || record.type != AttributeLayerRecord::kAreaType) {
            continue;
        }
        // An area record without support points is taken to hold at any point of the tile.
        if (!record.supportPoints.empty() &&
            !PointInPolygon(inTile, record.supportPoints.data(),
                            static_cast<uint32_t>(record.supportPoints.size()))) {
            continue;
        }
        MatchedArea area;
        area.tollInfo = record.tollInfo;
        // The area's index in its tile with the tile's low column and row bits, as a link's
        // segment number is made.
        area.areaNumber = static_cast<uint16_t>((i + 1) + ((row & 3) << 12) + ((column & 3) << 14));
        area.x = x;
        area.y = y;
        areas.push_back(area);
    }
}

} // namespace mapmatch
