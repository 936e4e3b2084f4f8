/*
 * Brings one isochrone request into the form in which reached values are compared with it.
 * SetFromRequest checks the start, converts the horizons to the unit of the type, and then calls
 * SelectAccessors, which reads the stored type to pick the functions for field and record values.
 * FindHorizon expects values in the unit of the converted horizons.
 */
#include "routing/engine/search/isochrone/IsochroneState.h"

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rtg {

namespace {

// A missing value reads as 0, which FindHorizon places in the first horizon.
uint32_t FieldTime(BucketCalcFieldAgency& agency, uint32_t index) {
    const uint32_t* time = agency.TravelTime(index);
    return time != nullptr ? *time : 0U;
}

uint32_t FieldDistance(BucketCalcFieldAgency& agency, uint32_t index) {
    const uint32_t* distance = agency.RouteDistance(index);
    return distance != nullptr ? *distance : 0U;
}

uint32_t FieldCost(BucketCalcFieldAgency& agency, uint32_t index) {
    const CalcField* field = agency.Field(index);
    return field != nullptr ? static_cast<uint32_t>(field->Cost()) : 0U;
}

// One plain function per word index, so that its address fits RecordAccessor; the record must hold
// more than Word words.
template <int Word> uint32_t RecordWord(const uint32_t* record) {
    return record[Word];
}

} // namespace

void IsochroneState::SetParams(const CIsochroneRoutingParam& parameters) {
    Filter = parameters.Filter;
    Smoothe1 = parameters.Smoothe1;
    Smoothe2 = parameters.Smoothe2;
    MaxEmptyAngle = parameters.MaxEmptyAngle;
    UseLevelling = parameters.UseLevelling;
    VertexReductionLength = parameters.VertexReductionLength;
    tileBased = parameters.PolyCalcMode == 1;
}

void IsochroneState::GetParams(CIsochroneRoutingParam& out) const {
    out.Filter = Filter;
    out.Smoothe1 = Smoothe1;
    out.Smoothe2 = Smoothe2;
    out.MaxEmptyAngle = MaxEmptyAngle;
    out.UseLevelling = UseLevelling;
    out.VertexReductionLength = VertexReductionLength;
    // Modes other than 0 and 1 are not kept: 2 comes back as 0.
    out.PolyCalcMode = tileBased ? 1 : 0;
}

int32_t IsochroneState::SetFromRequest(const CIsochroneRouteRequest& request) {
    if (request.m_nWaypointCount == 0 || !request.m_pWaypoints) {
        return kStartNotLinked;
    }
    return SetFromRequest(request.m_pWaypoints[0], request.m_nLimitType, request.m_Horizons,
                          request.m_bCreatePolygons, request.m_bCreateNodes,
                          request.m_bCreateSegments);
}

int32_t IsochroneState::SetFromRequest(const CLinkDesc& start, int32_t requestType,
                                       const std::vector<int32_t>& requestHorizons, bool polygons,
                                       bool nodes, bool segments) {
    // Checked before the first write, so a refused start leaves the previous request's state
    // whole.
    if (start.m_nLinkCount == 0 || !start.m_pLinkList) {
        return kStartNotLinked;
    }
    linkFlagMode = false;
    type = requestType;
    const CStandardLinkDesc& first = start.m_pLinkList[0];
    startX = first.m_pLinkPoint ? static_cast<int32_t>(first.m_pLinkPoint->x) : 0;
    startY = first.m_pLinkPoint ? static_cast<int32_t>(first.m_pLinkPoint->y) : 0;
    horizons = requestHorizons;
    // Starting at 0 gives a maximum of 0 for an empty list or for negative horizons only.
    maximumHorizon = 0;
    for (int32_t& horizon : horizons) {
        // 600 s becomes 600,000 ms, while 3,000,000 s would need 3,000,000,000 and stops at
        // 2,147,483,647. Horizons of other types stay as given.
        if (type == kTime) {
            // Seconds to milliseconds; a horizon beyond what 32 bits hold in milliseconds
            // (about 24.8 days) stays at the largest one instead of wrapping around.
            horizon = static_cast<int32_t>(
                std::clamp<int64_t>(int64_t{horizon} * 1000, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max()));
        }
        maximumHorizon = std::max(maximumHorizon, horizon);
    }
    createPolygons = polygons;
    createNodes = nodes;
    createSegments = segments;
    isochroneFlag = true;
    SelectAccessors();
    return 0;
}

void IsochroneState::SelectAccessors() {
    // Cleared first so that a cost or unknown type cannot keep record accessors of an earlier
    // request.
    fieldValue = nullptr;
    accessorA = ranking = accessorC = accessorD = nullptr;
    // Each time index is one above its distance counterpart: in a record that starts with 500, 60,
    // ranking reads 60 for time and 500 for distance.
    switch (type) {
    case kTime:
        fieldValue = &FieldTime;
        accessorA = &RecordWord<3>;
        ranking = &RecordWord<1>;
        accessorC = &RecordWord<4>;
        accessorD = &RecordWord<2>;
        break;
    case kDistance:
        fieldValue = &FieldDistance;
        accessorA = &RecordWord<2>;
        ranking = &RecordWord<0>;
        accessorC = &RecordWord<3>;
        accessorD = &RecordWord<1>;
        break;
    case kCost:
        fieldValue = &FieldCost;
        break;
    default:
        break;
    }
}

// The first match wins, so order matters: with {300000, 900000} a value of 400000 gives 1, with
// {900000, 300000} a value of 200000 gives 0. A negative horizon such as -1 compares as
// 4,294,967,295 and admits any value.
int32_t IsochroneState::FindHorizon(uint32_t value) const {
    for (size_t i = 0; i < horizons.size(); ++i) {
        if (static_cast<uint32_t>(horizons[i]) >= value) {
            return static_cast<int32_t>(i);
        }
    }
    return kNoHorizon;
}

} // namespace rtg
