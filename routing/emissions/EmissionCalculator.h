#pragma once
// The calculator base shared by the HBEFA 2.1, HBEFA 3.1 and CEN calculators, and the two
// walks over a route that fill a route emission result.
//
// CalculateRoute(vehicles, route, result) returns true on success. It returns false without
// writing when the result's type is not the calculator's, its segment or station count differs
// from the route's, or there is no vehicle. Vehicle record 0 drives from the start, record i
// from station i on; with more stations than records the last record stays current. A walk
// that fails half-way leaves the records written so far. The base's own CalculateRoute
// returns false.
//
// Stations are handed their values at the segment their index names, every station of that
// segment alike: the per-kilometre walk (CEN, HBEFA 3.1) gives them the total before the
// segment, the HBEFA 2.1 walk the total including it. A walk that handled one station per
// segment would give a second station at the same segment the route total and leave every
// later one at zero; here each gets its own value.
//
// Calculators carry no locks: one thread at a time; a loaded calculator is only read by a walk.

#include <cstdint>
#include <functional>
#include <vector>

#include "routing/emissions/EmissionRecords.h"
#include "routing/emissions/RouteListResponse.h"
#include "routing/toll/TollTypes.h"

namespace emissions {

using Vehicle = toll::TollVehicleParameter;
using VehicleList = std::vector<Vehicle>;

class EmissionCalculator {
public:
    EmissionCalculator() = default;
    virtual ~EmissionCalculator();
    EmissionCalculator(const EmissionCalculator&) = delete;
    EmissionCalculator& operator=(const EmissionCalculator&) = delete;

    virtual bool CalculateRoute(const VehicleList& vehicles,
                                const routing::RouteListResponse& route,
                                RouteEmissionResult& result);
    virtual bool IsLoaded() const { return m_loaded; }

    // The route lister's name of CalculateRoute.
    bool Calculate(const VehicleList& vehicles, const routing::RouteListResponse& route,
                   RouteEmissionResult& result) {
        return CalculateRoute(vehicles, route, result);
    }

    // The length of segment index in metres: its cumulative distance minus that of the segment
    // before it.
    static double SegmentLength(const routing::RouteListResponse& route, size_t index);

protected:
    // Makes a vehicle current: fills its per-kilometre values (the walk hands a zeroed record
    // of the result's type). False ends the walk.
    using VehicleStep = std::function<bool(const Vehicle& vehicle, EmissionValues& perKm)>;
    // The values of one segment for the current vehicle into out (a zeroed record).
    using SegmentStep = std::function<bool(const Vehicle& vehicle, const EmissionValues& perKm,
                                           size_t index, const routing::RouteListSegment& segment,
                                           double lengthMetres, EmissionValues& out)>;

    // True when the result matches the route and the type and there is a vehicle.
    static bool Accepts(const VehicleList& vehicles, const routing::RouteListResponse& route,
                        const RouteEmissionResult& result, int32_t typeA, int32_t typeB);

    // The walk of the CEN and HBEFA 3.1 calculators: station i takes the running total before
    // the segment it lies at; its vehicle is used from the next segment on. Stations not
    // reached take the total.
    static bool WalkPerKilometre(const VehicleList& vehicles,
                                 const routing::RouteListResponse& route,
                                 RouteEmissionResult& result, const VehicleStep& vehicleStep,
                                 const SegmentStep& segmentStep);

    // The walk of the HBEFA 2.1 calculator: every station at segment j takes the running total
    // including segment j; stations not reached take the total. No vehicle values.
    static bool WalkHbefa21(const VehicleList& vehicles, const routing::RouteListResponse& route,
                            RouteEmissionResult& result, const VehicleStep& vehicleStep,
                            const SegmentStep& segmentStep);

    bool m_loaded = false;
};

} // namespace emissions
