#pragma once
// IsochroneState: what the router's cost-limited crawl and the isochrone builder read of the
// current isochrone, reachable-objects or link-flag request: the shaping settings of the
// isochrone parameters, the start point, the isochrone type (0 time, 1 distance, 2 cost), the
// horizons in the type's unit (milliseconds for time) with their maximum, what to create, and
// the value accessors of the type.
//
// Value accessors: the field accessor reads a calc field's value (its travel time, route
// distance or cost); the four record accessors read one 32-bit word of a segment record
// ({distance at the end, time at the end, length, time of the segment} as the crawl stores
// it). The cost type has only the field accessor; any other type none, and must not be
// crawled. Plain values of one thread.

#include "routing/engine/RouterParameter.h"

#include <cstdint>
#include <vector>

struct CLinkDesc;

namespace rtg {

class BucketCalcFieldAgency;
class CIsochroneRouteRequest;

class IsochroneState {
public:
    static constexpr int32_t kTime = 0;
    static constexpr int32_t kDistance = 1;
    static constexpr int32_t kCost = 2;
    static constexpr int32_t kNoHorizon = -1;
    // -3249: the request's start has no standard link description.
    static constexpr int32_t kStartNotLinked = -3249;

    using FieldAccessor = uint32_t (*)(BucketCalcFieldAgency& agency, uint32_t fieldIndex);
    using RecordAccessor = uint32_t (*)(const uint32_t* record);

    // Copies the shaping settings; tile based when PolyCalcMode is 1.
    void SetParams(const CIsochroneRoutingParam& parameters);
    // The same values back, PolyCalcMode 1 when tile based, else 0.
    void GetParams(CIsochroneRoutingParam& out) const;

    // Takes type, start point (truncated), horizons (seconds to milliseconds for time),
    // the create flags and the type's accessors from the request; clears the link-flag mode
    // and sets the isochrone flag. 0, or kStartNotLinked with nothing changed.
    int32_t SetFromRequest(const CIsochroneRouteRequest& request);
    int32_t SetFromRequest(const CLinkDesc& start, int32_t type,
                           const std::vector<int32_t>& horizons, bool polygons, bool nodes,
                           bool segments);
    void SelectAccessors();

    // The index of the first horizon, in request order, not below value (unsigned
    // comparison); kNoHorizon when value lies above every horizon or there is none.
    int32_t FindHorizon(uint32_t value) const;

    bool linkFlagMode = false;
    int32_t Filter = 0;
    double Smoothe1 = 0.0;
    double Smoothe2 = 0.0;
    double MaxEmptyAngle = 360.0;
    bool UseLevelling = false;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t type = kTime;
    std::vector<int32_t> horizons;
    int32_t maximumHorizon = 0;
    bool createPolygons = false;
    bool createNodes = false;
    bool createSegments = false;
    bool isochroneFlag = false;
    FieldAccessor fieldValue = nullptr;
    RecordAccessor accessorA = nullptr;
    RecordAccessor ranking = nullptr;
    RecordAccessor accessorC = nullptr;
    RecordAccessor accessorD = nullptr;
    bool tileBased = false;
    double VertexReductionLength = 1.0;
};

} // namespace rtg
