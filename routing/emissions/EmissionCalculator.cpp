#include "routing/emissions/EmissionCalculator.h"

#include <memory>

namespace emissions {

EmissionCalculator::~EmissionCalculator() = default;

bool EmissionCalculator::CalculateRoute(const VehicleList&, const routing::RouteListResponse&,
                                        RouteEmissionResult&) {
    return false;
}

double EmissionCalculator::SegmentLength(const routing::RouteListResponse& route, size_t index) {
    const auto& segments = route.segments;
    if (index >= segments.size()) {
        return 0.0;
    }
    const double end = segments[index].cumulativeDistance;
    return index == 0 ? end : end - segments[index - 1].cumulativeDistance;
}

bool EmissionCalculator::Accepts(const VehicleList& vehicles,
                                 const routing::RouteListResponse& route,
                                 const RouteEmissionResult& result, int32_t typeA, int32_t typeB) {
    if (result.Type() != typeA && result.Type() != typeB) {
        return false;
    }
    return static_cast<size_t>(result.SegmentCount()) == route.segments.size() &&
           static_cast<size_t>(result.StationCount()) == route.stationSegments.size() &&
           !vehicles.empty();
}

bool EmissionCalculator::WalkPerKilometre(const VehicleList& vehicles,
                                          const routing::RouteListResponse& route,
                                          RouteEmissionResult& result,
                                          const VehicleStep& vehicleStep,
                                          const SegmentStep& segmentStep) {
    const int32_t type = result.Type();
    const auto perKm = EmissionValues::Create(type);
    const auto total = EmissionValues::Create(type);
    const auto before = EmissionValues::Create(type);
    const auto segmentValues = EmissionValues::Create(type);
    if (!perKm || !total || !before || !segmentValues) {
        return false;
    }
    size_t current = 0;
    if (!vehicleStep(vehicles[current], *perKm)) {
        return false;
    }
    result.SetVehicleValues(*perKm);
    const size_t stations = route.stationSegments.size();
    if (stations > 0) {
        result.SetStationValues(0, *total);
    }
    size_t next = 1;
    for (size_t j = 0; j < route.segments.size(); ++j) {
        segmentValues->Zero();
        if (!segmentStep(vehicles[current], *perKm, j, route.segments[j], SegmentLength(route, j),
                         *segmentValues)) {
            return false;
        }
        before->CopyFrom(*total);
        total->Add(*segmentValues);
        result.SetSegmentValues(static_cast<int32_t>(j), *segmentValues);
        if (j == 0) {
            continue;
        }
        while (next < stations && route.stationSegments[next] == static_cast<int32_t>(j)) {
            result.SetStationValues(static_cast<int32_t>(next), *before);
            if (next < vehicles.size()) {
                current = next;
                perKm->Zero();
                if (!vehicleStep(vehicles[current], *perKm)) {
                    return false;
                }
            }
            ++next;
        }
    }
    result.SetTotalValues(*total);
    for (; next < stations; ++next) {
        result.SetStationValues(static_cast<int32_t>(next), *total);
    }
    return true;
}

bool EmissionCalculator::WalkHbefa21(const VehicleList& vehicles,
                                     const routing::RouteListResponse& route,
                                     RouteEmissionResult& result, const VehicleStep& vehicleStep,
                                     const SegmentStep& segmentStep) {
    const int32_t type = result.Type();
    const auto unused = EmissionValues::Create(type);
    const auto total = EmissionValues::Create(type);
    const auto segmentValues = EmissionValues::Create(type);
    if (!unused || !total || !segmentValues) {
        return false;
    }
    size_t current = 0;
    if (!vehicleStep(vehicles[current], *unused)) {
        return false;
    }
    const size_t stations = route.stationSegments.size();
    for (size_t k = 0; k < stations; ++k) {
        result.SetStationValues(static_cast<int32_t>(k), *total);
    }
    size_t next = 1;
    for (size_t j = 0; j < route.segments.size(); ++j) {
        segmentValues->Zero();
        if (!segmentStep(vehicles[current], *unused, j, route.segments[j], SegmentLength(route, j),
                         *segmentValues)) {
            return false;
        }
        result.SetSegmentValues(static_cast<int32_t>(j), *segmentValues);
        total->Add(*segmentValues);
        if (j == 0) {
            continue;
        }
        // Every station at this segment takes the total that includes it, not only the first.
        while (next < stations && route.stationSegments[next] == static_cast<int32_t>(j)) {
            result.SetStationValues(static_cast<int32_t>(next), *total);
            if (next < vehicles.size()) {
                current = next;
                if (!vehicleStep(vehicles[current], *unused)) {
                    return false;
                }
            }
            ++next;
        }
    }
    for (; next < stations; ++next) {
        result.SetStationValues(static_cast<int32_t>(next), *total);
    }
    result.SetTotalValues(*total);
    return true;
}

} // namespace emissions
