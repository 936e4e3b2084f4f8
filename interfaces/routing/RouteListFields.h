#pragma once
// The enumerations of the routing type library that describe one route-list entry as the
// host receives it: the field ids (ERouteFields) that column 1 of an entry variant holds, the
// entry types (EEntryTypes) and the list precisions (EListPrecision) of the route lister.

#include <cstdint>

enum ERouteFields : int32_t {
    erComment = 1,
    erCompass = 2,
    erCoordinates = 3,
    erDescription = 4,
    erDiffKm = 5,
    erDirection = 6,
    erKm = 7,
    erMap = 8,
    erRoute = 9,
    erSymbol = 10,
    erTime = 11,
    erEntryId = 12,
    erPrintPoint = 13,
    erCorridorObjectId = 14,
    erRestType = 15,
    erStayTime = 16,
    erDiffAngle = 17,
    erEntryType = 18,
    erRoadType = 19,
    erSegmentIdHigh = 20,
    erSegmentIdLow = 21,
    erSegmentLength = 22,
    erNodeText = 23,
    erAdditionalInfo = 24,
    erDirectionInfo = 25,
    erRealFearry = 26,
    erAliasUsed = 27,
    erTurn = 28,
    erCountryCode = 29,
    erSegmentType = 30,
    erDirectionType = 31,
    erMi = 44,
    erDiffMi = 45,
    erSegmentLengthYard = 46,
    erManeuverType = 48,
    erManeuverID = 49,
    erManeuverText = 50,
    erNodeContryCode = 51,
    erNodeType = 52,
    erDirInfoNodeType = 53,
    erSuccRoad = 54,
    erRoutelistPos = 55,
    erIsOneWay = 56,
    erBreakDescription = 57,
    erNetworkClass = 58,
    erSpeedClass = 59,
    erIsFerry = 60,
    erIsRamp = 61,
    erLocationInfo = 62,
    erLocationType = 63,
    erStationOrgIdx = 64,
    erREAttributes = 65,
    erIsUrban = 66, // to erBannedTurnIsFreeForProject 80: the entry's fifteen flag bytes
    erBannedTurnIsFreeForProject = 80,
    erLinkDistance = 81,
};

enum EEntryTypes : int32_t {
    etNormal = 0,
    etStation = 1,
    etCorridorObject = 2,
    etBorder = 3,
    etFerry = 4,
    etImportant = 5,
    etDetail = 6,
    etPause = 7,
};

enum EListPrecision : int32_t {
    elpOnlyStation = 1,
    elpImportantEntries = 2,
    elpDetailedList = 3,
    elpKorridorObjects = 4,
    elpSegmentList = 5,
};

// The columns of one country of the route lister's country lists. The yard and currency
// names stand for the same columns as the names before them.
enum ECountryList : int32_t {
    eclCountryCode = 0,
    eclMaut = 1,
    eclSummedTollCosts = 1,
    eclDescriptionList = 2,
    eclExtraTollList = 2,
    eclNeedsVignette = 3,
    eclMeterVignette = 4,
    eclYardVignette = 4,
    eclStandardTollDistance = 4,
    eclMeterStandardMaut = 5,
    eclYardStandardMaut = 5,
    eclMeterHighWay = 6,
    eclYardHighWay = 6,
    eclHighWayDistance = 6,
    eclDistance = 7,
    eclSummedDistance = 7,
    eclTime = 8,
    eclSummedTime = 8,
    eclStandardTollCosts = 9,
    eclMeterTollTable = 10,
    eclTollTableCosts = 11,
    eclStandardMautCosts = 12,
    eclViaList = 13,
    eclCurrency = 14,
    eclStandardTollCurrency = 14,
    eclExtraTollSummedPrice = 15,
    eclTollDistanceNC0 = 16,
    eclTollDistanceNC7 = 23,
    eclTollVehicleClassIDList = 24,
    eclMandatoryTollDistance = 25,
    eclMandatoryTollCosts = 26,
    eclMandatoryTollName = 27,
    eclOriginalCurrency = 28,
    eclSummedTollDistance = 29,
    eclAmountColumns = 30,
};

// The fields of one row of a country's extra toll list (bridges, tunnels, ferries, passes).
enum EExtraTollList : int32_t {
    eetlCosts = 0,
    eetlCurrency = 1,
    eetlOriginalCurrency = 2,
    eetlDescription = 3,
    eetlDistance = 4,
    eetlXCoord = 5,
    eetlYCoord = 6,
    eetlAmountFields = 7,
};

// The fields of one row of a country's toll via list (the toll locations of distance-based
// tolls).
enum ETollViaList : int32_t {
    etvlID = 0,
    etvlName = 1,
    etvlRouteListStartPos = 2,
    etvlStreetNumber = 3,
    etvlManeuverType = 4,
    etvlTollCosts = 5,
    etvlTollVehicleClassID = 6,
    etvlAmountFields = 7,
};
