#pragma once
// RouterParameter: every option of one route search (routing mode, vehicle, the speed table
// per network class and speed category, the maluses of special roads, turn costs, the country
// filter, the search rectangle, the start time and the dynamic switches), and its text dump.
// CIsochroneRoutingParam: the option record of the isochrone calculation.
//
// Plain values: the set performs no checks (the router checks it when it takes it), copies
// member by member with the country vectors deep-copied, and a copy does not depend on the
// dynamic type, so a derived set can be assigned from a plain one. No thread safety beyond
// that of its members.

#include "common/text/AnsiString.h"
#include "routing/base/NetworkClasses.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace rtg {

namespace routingmode {
inline constexpr int32_t Uni = 0;
inline constexpr int32_t Bi = 1;
inline constexpr int32_t Astar = 2;
inline constexpr int32_t Bistar = 3;
inline constexpr int32_t Kstar = 4;
inline constexpr int32_t Kbistar = 5;
inline constexpr int32_t ContractionHierarchies = 6;
} // namespace routingmode

namespace rectanglemode {
inline constexpr int32_t None = 0;
inline constexpr int32_t Custom = 1;
inline constexpr int32_t Auto = 2;
} // namespace rectanglemode

struct SpeedTable {
    uint8_t MaximumSpeed = 255;
    uint8_t Speeds[kNetworkClasses][kSpeedCategories] = {};
    bool operator==(const SpeedTable&) const = default;
};

// A rectangle in map units.
struct RouterRectangle {
    int32_t left = INT_MIN;
    int32_t top = INT_MAX;
    int32_t right = INT_MAX;
    int32_t bottom = INT_MIN;
    bool operator==(const RouterRectangle&) const = default;
};

class RouterParameter {
public:
    RouterParameter();
    RouterParameter(const RouterParameter&) = default;
    RouterParameter& operator=(const RouterParameter&) = default;
    virtual ~RouterParameter() = default;
    // Every option alike.
    bool operator==(const RouterParameter&) const = default;

    // Stores the rectangle; a derived set recomputes what it derives from it.
    virtual void SetRectangle(const RouterRectangle& rectangle);

    // Back to the defaults.
    void Reset();
    // Fills the row of a network class (0..7, others are ignored) from its fastest and slowest
    // speed: entry i = (fastest * (7 - i) + slowest * i + 3) / 7.
    void SetSpeedTableRow(int32_t networkClass, uint8_t fastest, uint8_t slowest);
    // 8 values: the class maluses, or zeros when EnforceShortestRoute is set.
    const int16_t* GetEffectiveNetworkClassMalus() const;
    // 8 values: the levelling scopes, or -1 each when EnforceShortestRoute is set.
    const int16_t* GetEffectiveLevellingScope() const;
    // The smaller of the table entry and MaximumSpeed.
    uint8_t EffectiveSpeed(int32_t networkClass, int32_t category) const;
    // The text written to the router's log and the facade's parameter trace.
    AnsiString Dump() const;

    int32_t RoutingMode = routingmode::Kbistar;
    double AstarAggressiveness = 1.0;
    int32_t VehicleType = 0;
    int32_t VehicleGreenZoneType = 1;
    uint8_t DistanceTimeWeighting = 80;
    uint8_t SpeedForLinkDistance = 36;
    SpeedTable m_speedTable;
    int16_t NetworkClassLevellingScope[kNetworkClasses] = {-1, -1, -1, -1, 20, 10, 10, 10};
    int16_t NetworkClassMalus[kNetworkClasses] = {0, 0, 0, 10, 20, 50, 100, 100};
    int16_t FerryMalus = 0;
    int16_t PiggyBackMalus = 0;
    int16_t TollSegmentsMalus = 0;
    int16_t ExtraTollSegmentsMalus = 0;
    int16_t VignetteSegmentsMalus = 0;
    int16_t ResidentialSegmentsMalus = 0;
    int16_t BlockedInWinterSegmentsMalus = 0;
    int16_t BlockedTimeDependentSegmentsMalus = 0;
    int16_t BlockedForProjectSegmentsMalus = 0;
    int16_t FreeForDeliverySegmentsMalus = 2501;
    int16_t FreeForEmergencySegmentsMalus = 2501;
    int16_t FreeForProjectSegmentsMalus = 2501;
    int16_t RampSegmentsMalus = 0;
    int16_t ForbiddenGreenZoneSegmentsMalus = 2500;
    int16_t StreetNameSegmentsMalus = -99;
    int16_t UrbanSegmentsMalus = 0;
    int16_t AgainstOneWayMalus = 2501;
    uint8_t MinimumUrbanNetworkClass = 2;
    bool IgnoreFreeForAuthorizedVehiclesBannedTurns = false;
    bool IgnoreFreeForEmergencyBannedTurns = false;
    bool IgnoreFreeForProjectBannedTurns = false;
    int32_t FreeForAuthorizedVehiclesBannedTurnsCost = 0;
    int32_t FreeForEmergencyBannedTurnsCost = 0;
    int32_t FreeForProjectBannedTurnsCost = 0;
    int32_t StreetNameSegmentsCost = 1;
    int32_t UTurnCost = 5000;
    int16_t BlockedSegmentsMalus = 2501;
    bool ConsiderBannedTurns = true;
    std::vector<uint16_t> AllowedCountries;
    std::vector<uint16_t> ForbiddenCountries;
    int32_t RectangleRestrictionMode = rectanglemode::None;
    RouterRectangle m_rectangle;
    int32_t m_RectangleExtension = 0;
    int32_t m_nStartTime = 0;
    bool m_bIsDestTime = false;
    bool m_calculateDynamicTravelTime = false;
    uint32_t m_calculateDynamicTravelTimeStepCount = 1;
    uint32_t m_calculateDynamicTravelTimeStepSize = 0;
    bool m_bEnableDynamic = false;
    bool EnableDynamicWithFreeFlowSpeed = false;
    bool m_bEnableRoadEditor = false;
    bool OnlyCostDistTimeForCH = false;
    int32_t IsolatedAreaSize = 0;
    bool EnforceShortestRoute = false;
    bool m_enableAdditionalBlockingCost = false;
    int32_t m_additionalBlockingCost = 50000;
};

class CIsochroneRoutingParam {
public:
    CIsochroneRoutingParam() = default;
    CIsochroneRoutingParam(const CIsochroneRoutingParam&) = default;
    CIsochroneRoutingParam& operator=(const CIsochroneRoutingParam&) = default;
    virtual ~CIsochroneRoutingParam() = default;

    // Back to the defaults.
    void Reset();
    // Ignores a null pointer.
    void SetPolyCalcMode(const int32_t* mode);
    void SetVertexReductionLength(double length) { VertexReductionLength = length; }
    double GetVertexReductionLength() const { return VertexReductionLength; }

    int32_t Filter = 0;
    double Smoothe1 = 0.0;
    double Smoothe2 = 0.0;
    double MaxEmptyAngle = 360.0;
    bool UseLevelling = false;
    int32_t PolyCalcMode = 0; // 0 node based, 1 tile based
    double VertexReductionLength = 1.0;
};

} // namespace rtg
