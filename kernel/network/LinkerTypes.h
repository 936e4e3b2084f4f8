#pragma once
// The waypoint linker's parameters, request and response. A caller fills a CLinkRequest
// (waypoints, each with candidate locations), sets a LinkerParameter on the linker and reads
// a CLinkResponse: per waypoint one CLinkDesc holding the possible attachments to the road
// network. Every owned part is held by value or by a smart pointer; an array's count is kept
// beside it as callers read it.

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/network/RtgMapData.h"

#include <array>
#include <cstdint>
#include <memory>

struct LinkPoint {
    double x = 0.0;
    double y = 0.0;
};

// The linker's settings; a plain value without pointers, copied as a whole.
class LinkerParameter {
public:
    static constexpr int32_t kMaximumDistanceLimit = 50000;
    static constexpr uint8_t kHighestNetworkClass = 7;

    int32_t VehicleType = 0;
    int32_t VehicleGreenZoneType = 1;
    int32_t MaximumDistance = 5000;
    int32_t MaximumDistanceToCombinedTransport = 100;
    uint8_t m_minimumNetworkClass = 0;
    uint8_t m_maximumNetworkClass = kHighestNetworkClass;
    int32_t MaximumDistanceForHighways = 100;
    bool AllowBlockedSegments = false;
    bool AllowAgainstOneWayDirection = false;
    bool AllowRampSegments = true;
    bool AllowResidentialSegments = true;
    bool AllowTollSegments = true;
    bool AllowUrbanSegments = true;
    bool AllowVignetteSegments = true;
    bool AllowBlockedInWinterSegments = true;
    bool AllowBlockedTimeDependentSegments = true;
    bool AllowBlockedForProjectSegments = true;
    bool AllowFreeForDeliverySegments = false;
    bool AllowFreeForEmergencySegments = false;
    bool AllowFreeForProjectSegments = false;
    bool ConsiderLinkFlags = true;
    int16_t HeadingTolerance = 360;
    int32_t SmartMainNodeDistance = 100;
    int32_t SmartNC0MainNodeDistance = 1500;
    uint8_t SmartNCCheckOnlyForVias = 1;
    int32_t MaximumTollStationDistance = 1000;
    int32_t StreetNameMinimumDistance = 100;
    int32_t StreetNameMaximumDistance = 3000;
    int32_t StreetNameMaximumMainNodeDistance = 2000;

    uint8_t GetMinimumNetworkClass() const { return m_minimumNetworkClass; }
    void SetMinimumNetworkClass(uint8_t value) { m_minimumNetworkClass = value; }
    uint8_t GetMaximumNetworkClass() const { return m_maximumNetworkClass; }
    void SetMaximumNetworkClass(uint8_t value) { m_maximumNetworkClass = value; }

    // The heading test runs only for a tolerance in 0..179.
    bool IsHeadingToleranceActive() const {
        return HeadingTolerance >= 0 && HeadingTolerance < 180;
    }

    // "LinkerParameter:\n" and one "Name = value\n" line per field in member order; vehicle
    // and green-zone types by name (nothing after "= " for an unknown value), booleans as
    // "true"/"false".
    AnsiString Dump() const;
};

struct CLocation {
    enum ELinkType : int32_t {
        ltNode = 0,
        ltSegment = 1,
        ltMainNode = 2,
        ltSmart = 3,
        ltFuzzy = 4,
        ltTollStation = 5,
        ltStreetName = 6,
        ltCombinedTransport = 7
    };

    int32_t m_nLinkType = ltSegment;
    std::unique_ptr<CUniqueID> m_pElementId;
    std::unique_ptr<CUniqueID> m_pNodeId;
    std::unique_ptr<LinkPoint> m_pCoordinate;
    int16_t m_nHeading = -1;
    WideString m_sStreetName;
    bool m_bNeedStreetName = false;
    bool m_bNeedAnyName = false;

    // A coordinate and an explicit element exclude each other: drops the element and the
    // reference node.
    void SetCoordinate(double x, double y);
};

class CWaypointDesc {
public:
    enum EType : int32_t { wtStart = 0, wtDestination = 2, wtFuzzyVia = 4, wtByName = 5 };

    CWaypointDesc() = default;
    CWaypointDesc(const CWaypointDesc&) = delete;
    CWaypointDesc& operator=(const CWaypointDesc&) = delete;
    virtual ~CWaypointDesc() = default;

    int32_t m_nWaypointType = wtStart;
    int32_t m_nUserValue = 0;
    uint32_t m_nFuzzyRadius = 0;
    uint32_t m_nLocationCount = 0;
    std::unique_ptr<CLocation[]> m_pLocationList;
    Utf8String m_sName;
    std::array<int32_t, 4> m_extra{0, 0, 0, 1};

    // Clears the user value and fuzzy radius and replaces the locations by n default ones.
    void SetLocationCount(uint32_t n);
    std::array<int32_t, 4>& Extra() { return m_extra; }
};

class CLinkRequest {
public:
    CLinkRequest() = default;
    CLinkRequest(const CLinkRequest&) = delete;
    CLinkRequest& operator=(const CLinkRequest&) = delete;
    virtual ~CLinkRequest() = default;

    uint32_t m_nWaypointCount = 0;
    std::unique_ptr<CWaypointDesc[]> m_pWaypointList;
    bool m_bConsiderRestrictions = true;
    bool m_bFillRtgIds = true;
    bool m_bFillGeoIds = true;
    double m_dCandidateFactor = 0.0;
    int16_t m_nMaxCandidates = 1;

    // Replaces the waypoints by n default ones.
    void SetWaypointCount(uint32_t n);
};

// One possible attachment of a location to the network. Copies are deep.
class CStandardLinkDesc {
public:
    CStandardLinkDesc() = default;
    CStandardLinkDesc(const CStandardLinkDesc& other);
    CStandardLinkDesc& operator=(const CStandardLinkDesc& other);
    CStandardLinkDesc(CStandardLinkDesc&&) noexcept = default;
    CStandardLinkDesc& operator=(CStandardLinkDesc&&) noexcept = default;
    ~CStandardLinkDesc() = default;

    int32_t m_nLinkType = CLocation::ltSegment;
    int16_t m_nNodeCount = 0;
    std::unique_ptr<CUniqueID[]> m_pRtgNodeIds;
    std::unique_ptr<UniqueGeoID[]> m_pGeoNodeIds;
    std::unique_ptr<CUniqueID> m_pElementId;
    std::unique_ptr<UniqueGeoID[]> m_pGeoEnds; // two entries when present
    double m_dDistance = 0.0;
    std::unique_ptr<LinkPoint> m_pLinkPoint;
    int16_t m_nDirectionInfo = -1;
    int32_t m_nLength1 = 0;
    int32_t m_nLength2 = 0;
    std::unique_ptr<LinkPoint> m_pLocationCoordinate;
    bool m_bTollStation = false;

    // Back to the defaults, freeing every owned part.
    void Clear();
};

struct CLinkDesc {
    uint32_t m_nLinkCount = 0;
    std::unique_ptr<CStandardLinkDesc[]> m_pLinkList;
    int16_t m_nResult = 0;
    AnsiString m_sText;
    int32_t m_nWaypointType = 0;
    int32_t m_nUserValue = 0;
    int32_t m_nSearchRadius = 0;
    std::array<int32_t, 4> m_extra{0, 0, 0, 0};
};

class CLinkResponse {
public:
    CLinkResponse() = default;
    CLinkResponse(const CLinkResponse&) = delete;
    CLinkResponse& operator=(const CLinkResponse&) = delete;
    virtual ~CLinkResponse() = default;

    uint32_t m_nLinkDescCount = 0;
    std::unique_ptr<CLinkDesc[]> m_pLinkDescList;
};
