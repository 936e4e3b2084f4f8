#pragma once
// The recordset of a polyline (area) layer and the predicates that answer its queries.
//
//   predicate                       answered by
//   RECTANGLE IS (x1, y1, x2, y2)   PolylineRangeEngine: the areas whose outline meets the
//                                   rectangle (categories 0 to 255)
//   POLYGON IS (points)             PolylineRangeEngine: the areas whose reference point lies
//                                   inside the polygon (the map data's areas are searched by
//                                   the polygon's bounding rectangle, then tested)
//   ELLIPSE IS (points)             PolylineRangeEngine: no search, no result
//   CATEGORY IN (a, b)              PolylineRangeEngine over the connection's whole rectangle,
//                                   categories a to b, no geometric test
//   TYPE IN (a, b)                  PolylineTypeFilter: the records whose area type (not their
//                                   category) lies within [a, b]
// Every other predicate gets no engine.
//
// The range engine searches once (Execute; later calls answer true at once) through the layer's
// SearchSource and keeps a copy of each hit: one that cannot be read is kept as an empty record,
// except among a polygon's candidates, which are kept by their reference point. Reset rewinds,
// FetchNext copies the result under the cursor into the caller's record (false at the end).
//
// MakeAreaSearchSource searches the area objects of the layer's open ".lv1" files and reads a
// hit into a PolylineRecord: the name cut to 39 bytes, the category (R), the area type of the
// object's class (S) and subclass (flag T), one part of all its points in map units, the first
// point as reference point and the bounding rectangle. An object that cannot be found by its
// handle is reported to the kernel's log ("failure: IDHigh = %d, IDLow = %d") and not read; the
// record is left as it was.
//
// ISupportErrorInfo answers S_OK for IGeoRecordset and IGeoParameter, S_FALSE otherwise. The
// recordset is created by its layer model with one reference for the caller; threads as the
// base recordset.

#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/layers/builtin/LayerEngines.h"
#include "kernel/layers/builtin/LayerRecordsets.h"
#include "kernel/layers/builtin/polyline/PolylineRecord.h"

#include <memory>
#include <vector>

class CDataAccess;

namespace builtinlayers {

class PolylineRangeEngine final : public geoquery::RangePredicate {
public:
    PolylineRangeEngine(SearchSource& source, const geoquery::PointList& points, int32_t shape,
                        int32_t categoryMin, int32_t categoryMax, bool wholeExtent)
        : RangePredicate(points, shape, categoryMin, categoryMax, wholeExtent, 0),
          m_source(source) {}

    double Cost() override { return 2.0; }
    void Reset() override;
    bool FetchNext(geoquery::GeoRecord& record) override;
    bool Execute() override;

private:
    SearchSource& m_source;
    std::vector<PolylineRecord> m_results;
    size_t m_cursor = 0;
};

// Passes the polyline records of its inner engine whose area type lies within [lower, upper].
class PolylineTypeFilter final : public geoquery::TypePredicate {
public:
    PolylineTypeFilter(int32_t lower, int32_t upper, std::unique_ptr<geoquery::GeoPredicate> inner)
        : TypePredicate(lower, upper, std::move(inner)) {}

    bool Matches(geoquery::GeoRecord& record) override;
};

class PolylineRecordset final : public LayerRecordset<PolylineRecordset> {
public:
    explicit PolylineRecordset(SearchSourceFactory factory);

    std::unique_ptr<layers::GeoRecordBase> CreateRecord() override;
    void GetCategoryRange(int32_t& min, int32_t& max) override;
    std::unique_ptr<geoquery::GeoPredicate>
    CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                        std::unique_ptr<geoquery::GeoPredicate>& allRecords) override;
    std::unique_ptr<geoquery::GeoPredicate>
    CreateRangePredicate(const geoquery::PointList& points, int32_t shape, int32_t categoryMin,
                         int32_t categoryMax, bool wholeExtent, int32_t mapLevel) override;
};

// Null when there are no files.
std::unique_ptr<SearchSource> MakeAreaSearchSource(const std::vector<CDataAccess*>& files);

} // namespace builtinlayers
