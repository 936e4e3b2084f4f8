#pragma once
// The predicate engines of the town and street layers: the nearest search, the range searches
// (RECTANGLE, ELLIPSE, POLYGON) and the town layer's category filter.
//
// The engines run the layer's geometric search once (Execute; later calls answer true at once)
// and keep copies of the records read from its hits. Reset rewinds to the first result,
// FetchNext copies the result under the cursor into the caller's record (false at the end,
// the record untouched). A nearest engine keys its results by distance rounded half away from
// zero, equal keys in the order the search reported them; its Matches compares handles with
// its results. A range engine keeps the hits that could be read (the street engine drops types
// 7 and 11) and matches with the range test of its predicate. The category filters pass town
// records whose signed category, or street records whose road class, lies within their bounds,
// taking their records from an inner engine.
//
// The geometric search and the reading of its hits come through SearchSource, so the engines
// run over the map data or a test double alike. Engines belong to one recordset and run on one
// thread; Cancel may come from another.

#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace builtinlayers {

// One request of the geometric search, in map-grid units. The nearest search's point and the
// corners of its limit are whole grid units (rounded half up), as the map's own conversion of
// a point gives them; the range searches' shapes keep their fractions.
struct NearestRequest {
    double x = 0;
    double y = 0;
    uint16_t minCategory = 0;
    uint16_t maxCategory = 255;
    uint16_t minCount = 0;
    uint16_t maxCount = 0;
    bool keepTies = false;
    // 1 for the town layer, 0 for the street layer: the town layer's search gives one hit per
    // bracketed part of a point's name.
    bool layerSwitch = false;
    uint8_t mapLevel = 0;
    GeoRect limit;
};

struct FormRequest {
    int32_t form = 0; // 1 rectangle, 2 ellipse, 3 polygon
    uint16_t minCategory = 0;
    uint16_t maxCategory = 255;
    double rect[4] = {0, 0, 0, 0}; // left, top, right, bottom for forms 1 and 2
    std::vector<std::pair<double, double>> polygon;
    bool layerSwitch = false;
    uint8_t mapLevel = 0;
};

// The layer's geometric search and its record reader. Searches replace the hit list; ReadHit
// reads hit i into a record of the layer (false when it cannot be read); ReadHandle reads the
// object of a handle.
class SearchSource {
public:
    virtual ~SearchSource() = default;
    // Distances (metres) in hit order.
    virtual std::vector<double> Nearest(const NearestRequest& request) = 0;
    // The number of hits.
    virtual size_t Form(const FormRequest& request) = 0;
    virtual bool ReadHit(size_t index, layers::GeoRecordBase& record) = 0;
    // Reads the object of a handle into a record of the layer; false when there is none.
    virtual bool ReadHandle(int64_t /*handle*/, layers::GeoRecordBase& /*record*/) { return false; }
    // Map units to map-grid units (the inverse of GridToMapUnits).
    virtual double MapGridScale() const = 0;
};

// Map units to map-grid units: (v + 20015087) / scale, x below -20015087 wrapped once.
double MapToGridX(double x, double scale) noexcept;
// The x of a corner of a shape whose easternmost x is shapeEast, in map-grid units. A shape
// crosses the western edge of the map as a whole: only a shape that lies entirely beyond it is
// wrapped, since wrapping one corner alone turns the shape into the rest of the world.
double ShapeToGridX(double x, double shapeEast, double scale) noexcept;
// The easternmost x of the points (in map units); the lowest double for none.
double EastOf(const std::vector<POINT>& points) noexcept;
double MapToGridY(double y, double scale) noexcept;
// A distance keyed to int32, halves away from zero; beyond the range (and NaN) the range's
// end.
int32_t DistanceKey(double distance) noexcept;

// Town engines take the data lock of their layer while reading hits; street engines pass null.
template <class Record> class NearestEngine final : public geoquery::NearestPredicate {
public:
    NearestEngine(SearchSource& source, std::mutex* dataLock, const POINT& point,
                  int32_t categoryMin, int32_t categoryMax, int32_t minElements,
                  int32_t maxElements, int32_t mapLevel, const GeoRect& searchLimit) noexcept
        : NearestPredicate(point, categoryMin, categoryMax, minElements, maxElements, mapLevel,
                           searchLimit),
          m_source(source), m_dataLock(dataLock) {}

    double Cost() override { return 0.4; }
    void Reset() override;
    bool FetchNext(geoquery::GeoRecord& record) override;
    bool Matches(geoquery::GeoRecord& record) override;
    bool Execute() override;

private:
    SearchSource& m_source;
    std::mutex* m_dataLock;
    std::multimap<int32_t, Record> m_results;
    typename std::multimap<int32_t, Record>::const_iterator m_cursor = m_results.end();
};

template <class Record> class RangeEngine final : public geoquery::RangePredicate {
public:
    RangeEngine(SearchSource& source, std::mutex* dataLock, const geoquery::PointList& points,
                int32_t shape, int32_t categoryMin, int32_t categoryMax, bool wholeExtent,
                int32_t mapLevel)
        : RangePredicate(points, shape, categoryMin, categoryMax, wholeExtent, mapLevel),
          m_source(source), m_dataLock(dataLock) {}

    double Cost() override { return 2.0; }
    void Reset() override;
    bool FetchNext(geoquery::GeoRecord& record) override;
    bool Execute() override;

private:
    SearchSource& m_source;
    std::mutex* m_dataLock;
    std::vector<Record> m_results;
    size_t m_cursor = 0;
};

using TownNearestEngine = NearestEngine<TownRecord>;
using StreetNearestEngine = NearestEngine<StreetRecord>;
using TownRangeEngine = RangeEngine<TownRecord>;
using StreetRangeEngine = RangeEngine<StreetRecord>;

// Passes the records of its inner engine whose category lies within its bounds: the town
// record's signed category, the street record's road class. It answers TYPE IN and is of the
// type predicates' kind, so that the range and nearest predicates beside it under an AND never
// take it for one of their own family.
template <class Record> class CategoryFilter final : public geoquery::GeoPredicate {
public:
    CategoryFilter(int32_t lower, int32_t upper,
                   std::unique_ptr<geoquery::GeoPredicate> inner) noexcept
        : GeoPredicate(geoquery::epkType), m_lower(lower), m_upper(upper),
          m_inner(std::move(inner)) {}

    double Cost() override { return 3.0; }
    void Reset() override;
    bool FetchNext(geoquery::GeoRecord& record) override;
    bool Matches(geoquery::GeoRecord& record) override;
    bool Execute() override { return m_ready; }

private:
    int32_t m_lower;
    int32_t m_upper;
    std::unique_ptr<geoquery::GeoPredicate> m_inner;
    bool m_started = false;
};

using TownCategoryFilter = CategoryFilter<TownRecord>;
using StreetCategoryFilter = CategoryFilter<StreetRecord>;

extern template class NearestEngine<TownRecord>;
extern template class NearestEngine<StreetRecord>;
extern template class RangeEngine<TownRecord>;
extern template class RangeEngine<StreetRecord>;
extern template class CategoryFilter<TownRecord>;
extern template class CategoryFilter<StreetRecord>;

} // namespace builtinlayers
