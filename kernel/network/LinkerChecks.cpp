/*
 * Checks a parameter set or a link request before it is used, changing neither. Tests run in a
 * fixed order and the first failure ends the check, so one message is logged and one code returned
 * even if several values are wrong. CLinkerImpl::SetParams relies on CheckLinkerParameter
 * answering 0 before it stores a set.
 */
#include "kernel/network/LinkerChecks.h"

#include "common/log/LogClient.h"
#include "kernel/network/LinkerError.h"

namespace {

constexpr const char* kChannel = "Router";

int32_t Fail(int32_t code, const char* message) {
    LogText(kChannel, loglevel::Error, message);
    return code;
}

// The bounds are exclusive: a point exactly on an edge is outside.
bool InsideMap(const LinkPoint& point) {
    return point.x > linkcheck::kLeft && point.x < linkcheck::kRight &&
           point.y > linkcheck::kBottom && point.y < linkcheck::kTop;
}

int32_t FailCoordinate() {
    // The casts make the arguments match the %d conversions whatever type the bounds have.
    LogFormat(kChannel, loglevel::Error,
              "Invalid location. Check valid bu-coordinates. ( left: %d, right: %d, bottom: %d, "
              "top: %d).",
              static_cast<int32_t>(linkcheck::kLeft), static_cast<int32_t>(linkcheck::kRight),
              static_cast<int32_t>(linkcheck::kBottom), static_cast<int32_t>(linkcheck::kTop));
    return linkerr::InvalidLocation;
}

} // namespace

int32_t CheckLinkerParameter(const LinkerParameter& parameters) {
    // Both 0 and the limit itself are accepted.
    if (parameters.MaximumDistance < 0 ||
        parameters.MaximumDistance > LinkerParameter::kMaximumDistanceLimit) {
        return Fail(linkerr::InvalidMaximumDistance, "Invalid maximum link distance.");
    }
    if (parameters.m_minimumNetworkClass > LinkerParameter::kHighestNetworkClass) {
        return Fail(linkerr::InvalidMinimumNetworkClass, "Invalid m_minimumNetworkClass.");
    }
    if (parameters.m_maximumNetworkClass > LinkerParameter::kHighestNetworkClass) {
        return Fail(linkerr::InvalidMaximumNetworkClass, "Invalid m_maximumNetworkClass.");
    }
    // Shares its code with the maximum distance test, so only the logged message tells the two
    // apart.
    if (parameters.StreetNameMinimumDistance < 0) {
        return Fail(linkerr::InvalidMaximumDistance, "Invalid street name minimum distance.");
    }
    return 0;
}

int32_t CheckLinkRequest(const CLinkRequest* request) {
    if (request == nullptr) {
        return Fail(linkerr::NullArgument, "pLinkRequest is NULL.");
    }
    // The count and the list pointer must pass before the first waypoint is read below.
    if (request->m_nWaypointCount == 0) {
        return Fail(linkerr::InvalidWaypointCount,
                    "Invalid waypoint count: pLinkRequest->m_nWaypointCount == 0");
    }
    if (request->m_pWaypointList == nullptr) {
        return Fail(linkerr::InvalidWaypoint, "Invalid waypoint.");
    }
    const CWaypointDesc& first = request->m_pWaypointList[0];
    // A waypoint linked by name may come without locations; the location tests further down are
    // then skipped.
    if (first.m_nLocationCount == 0 && first.m_nWaypointType != CWaypointDesc::wtByName) {
        return Fail(linkerr::InvalidLocationCount,
                    "Invalid location count: pLinkRequest->m_pWaypointList->m_nLocationCount = 0");
    }
    if (first.m_nLocationCount > linkcheck::kMaximumLocations) {
        return Fail(linkerr::InvalidLocationCount,
                    "Invalid location count: pLinkRequest->m_pWaypointList->m_nLocationCount > "
                    "1000");
    }
    if (first.m_nLocationCount > 0) {
        if (first.m_pLocationList == nullptr) {
            return Fail(linkerr::InvalidLocation, "Invalid location.");
        }
        const CLocation& location = first.m_pLocationList[0];
        // An element id is enough by itself. Without one, the location needs a coordinate and must
        // not carry a node id.
        if (location.m_pElementId == nullptr &&
            (location.m_pNodeId != nullptr || location.m_pCoordinate == nullptr)) {
            return Fail(linkerr::InvalidLocation, "Invalid location.");
        }
    }
    // At least one kind of node id has to be asked for.
    if (!request->m_bFillRtgIds && !request->m_bFillGeoIds) {
        return Fail(linkerr::InvalidNodeIdConversion, "Invalid node id conversion.");
    }
    // Covers every waypoint, the first included, and stops at the first bad coordinate. A location
    // without a coordinate is passed over here.
    for (uint32_t i = 0; i < request->m_nWaypointCount; ++i) {
        const CWaypointDesc& waypoint = request->m_pWaypointList[i];
        // Keeps the inner loop from reading through a null list; an empty waypoint may have one.
        if (waypoint.m_nLocationCount > 0 && waypoint.m_pLocationList == nullptr) {
            return Fail(linkerr::InvalidLocation, "Invalid location.");
        }
        for (uint32_t j = 0; j < waypoint.m_nLocationCount; ++j) {
            const CLocation& location = waypoint.m_pLocationList[j];
            if (location.m_pCoordinate != nullptr && !InsideMap(*location.m_pCoordinate)) {
                return FailCoordinate();
            }
        }
    }
    return 0;
}
