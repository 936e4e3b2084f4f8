#pragma once
// The enumerations of the routing type library for the rests of a route: the rest types of a
// route-list entry (ERestTypes: the built-in pause model's 0 to 7, then the kinds of an
// external break calculator), the fields of one break that calculator hands back
// (EBreakFields), and the road speed types that index a route's class speed table and name an
// entry's road type (ERoadSpeedTypes).

#include <cstdint>

enum ERestTypes : int32_t {
    ertNone = 0,
    ertPrescribed = 1,
    ertBuffer = 2,
    ertRespite = 3,
    ertPrescribedAndBuffer = 4,
    ertPrescribedAndRespite = 5,
    ertBufferAndRespite = 6,
    ertPrescribedAndBufferAndRespite = 7,
    ertDriving = 4097,
    ertWaiting = 4098,
    ertService = 4100,
    ertIdle = 4104,
    ertBreakOnRoad = 4112,
    ertBreakAtStop = 4128,
    ertBreakAtStopService = 4160,
    ertRestOnRoad = 4224,
    ertRestAtStop = 4352,
    ertRestAtStopService = 4608,
    ertExtendedIdle = 5120,
    ertBreakAtStopServiceOnIdle = 6144,
    ertBreakOnIdle = 69632,
    ertServiceOnIdle = 135168,
    ertIntermediate = 266240,
    ertBreakAtIntermediate = 528384,
    ertTourStart = 1052672,
    ertTourEnd = 2101248,
    ertDisturbance = 4198400,
};

enum EBreakFields : int32_t {
    ebfRestType = 0,
    ebfStartTime = 1,
    ebfDuration = 2,
    ebfStationIndex = 3,
};

enum ERoadSpeedTypes : int32_t {
    rstMotorwayFast = 0,
    rstMotorwayMedium = 1,
    rstMotorwaySlow = 2,
    rstMajorRoadFast = 3,
    rstMajorRoadMedium = 4,
    rstMajorRoadSlow = 5,
    rstCountryRoadFast = 6,
    rstCountryRoadMedium = 7,
    rstCountryRoadSlow = 8,
    rstCityRoadFast = 9,
    rstCityRoadMedium = 10,
    rstCityRoadSlow = 11,
    rstFerry = 12,
    rstFerry2 = 13,
    rstRestrictedRoad = 14,
};
