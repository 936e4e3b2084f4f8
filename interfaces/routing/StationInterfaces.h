#pragma once
// The routing type library's enumerations of stations: the keys of a station's two-column
// VARIANT form and the ways a station is linked to the road network.

#include <cstdint>

// Keys of the station form (column 1 of each row).
enum EStationFields : int32_t {
    esNodeId = 1,
    esDescription = 2,
    esXCoord = 3,
    esYCoord = 4,
    esSegmentId = 5,
    esSegmentIdLO = 5, // the low 32 bits of the segment id
    esComment = 6,
    esBuffer = 7,
    esSegmentIdHI = 8, // the high 32 bits of the segment id
    esViaRadius = 9,
    esMultiPoint = 10,
    esLinkType = 11,
    esAllowDeviantFerryCoordinates = 12,
};

enum ELinkType : int16_t {
    eltStandard = 0,
    eltSegment = 1,
    eltNode = 2,
    eltMainNode = 3,
    eltTollStation = 4,
};
