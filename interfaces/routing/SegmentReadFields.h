#pragma once
// The enumerations of the routing type library that describe a segment read as the host
// receives it: the positions (EReadSegment) of the 36 values of the segment record that
// OnSegmentRead delivers, and the kinds of structure (EBrunnelType) a segment is.

#include <cstdint>

enum EReadSegment : int32_t {
    ersLength = 0,
    ersRoadType = 1,
    ersSegType = 2,
    ersCategory = 2,
    ersText = 3,
    ersCountryCode = 4,
    ersNode1Lo = 5,
    ersPred = 5,
    ersNode2Lo = 6,
    ersSucc = 6,
    ersPolygon = 7,
    ersToll = 8,
    ersB2EClosed = 9,
    ersE2BClosed = 10,
    ersB2EClosedVan = 11,
    ersE2BClosedVan = 12,
    ersB2EClosed28T = 13,
    ersE2BClosed28T = 14,
    ersB2EClosedDanger = 15,
    ersE2BClosedDanger = 16,
    ersB2EClosedH20 = 17,
    ersE2BClosedH20 = 18,
    ersNode1Hi = 19,
    ersNode2Hi = 20,
    ersNetworkClass = 21,
    ersSpeedClass = 22,
    ersVNorm = 23,
    ersREAttributes = 24,
    ersIsUrban = 25,
    ersLEZClass = 26,
    ersBrunnelType = 27,
    ersIsResidentialCar = 28,
    ersIsResidentialTruck = 29,
    ersIsFreeForDelivery = 30,
    ersIsFreeForEmergency = 31,
    ersIsBlockedInWinter = 32,
    ersIsBlockedTimeDependent = 33,
    ersIsFreeForProject = 34,
    ersIsBlockedForProject = 35,
    ersAmountFields = 36,
};

enum EBrunnelType : uint8_t {
    ebtNothing = 0,
    ebtOverWater = 1,
    ebtUnderWater = 2,
    ebtOverTrain = 3,
    ebtUnderTrain = 4,
    ebtOverStreet = 5,
    ebtUnderStreet = 6,
    ebtTunnel = 7,
    ebtBridge = 8,
};
