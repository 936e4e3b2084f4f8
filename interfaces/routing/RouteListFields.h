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
