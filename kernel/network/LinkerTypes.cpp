/*
 * Implements the parts of the linker's data types that need code: the parameter dump, the sizing
 * of request arrays and the deep copy of link descriptions. A request is built from the outside
 * in, first the waypoint count, then each waypoint's location count, because each sizing call
 * discards the elements it replaces. Counts and arrays are separate fields, so a count alone does
 * not prove that its array exists.
 */
#include "kernel/network/LinkerTypes.h"

#include "kernel/network/VehicleProfile.h"

#include <algorithm>
#include <new>

namespace {

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

// A null source stays null, so an absent optional part is still absent in the copy.
template <typename T> std::unique_ptr<T> CopyBlock(const std::unique_ptr<T>& source) {
    return source ? std::make_unique<T>(*source) : nullptr;
}

template <typename T>
std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& source, int32_t count) {
    // A missing array or a count of zero or less yields null, which keeps a negative count from
    // becoming a huge size_t.
    if (!source || count <= 0) {
        return nullptr;
    }
    auto copy = std::make_unique<T[]>(static_cast<size_t>(count));
    std::copy_n(source.get(), count, copy.get());
    return copy;
}

// A failed allocation leaves a null array that the request check refuses.
template <typename T> std::unique_ptr<T[]> AllocateOrNull(uint32_t n) {
    // Only memory failure is caught here, including a size too large for an array; an exception
    // from an element's constructor still reaches the caller.
    try {
        return std::make_unique<T[]>(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

AnsiString LinkerParameter::Dump() const {
    AnsiString text("LinkerParameter:\n");
    // The value goes straight to the format, so its type must match the specifier. That is why
    // narrow integers are widened to int32_t for %d and booleans become text for %s.
    auto line = [&text](const char* format, auto value) {
        text.Append(AnsiString::FormatNew(format, value));
    };
    line("VehicleType = %s\n", VehicleName(VehicleType));
    line("VehicleGreenZoneType = %s\n", GreenZoneName(VehicleGreenZoneType));
    line("MaximumDistance = %d\n", MaximumDistance);
    line("MaximumDistanceToCombinedTransport = %d\n", MaximumDistanceToCombinedTransport);
    line("MinimumNetworkClass = %d\n", static_cast<int32_t>(m_minimumNetworkClass));
    line("MaximumNetworkClass = %d\n", static_cast<int32_t>(m_maximumNetworkClass));
    line("MaximumDistanceForHighways = %d\n", MaximumDistanceForHighways);
    line("AllowBlockedSegments = %s\n", BoolText(AllowBlockedSegments));
    line("AllowAgainstOneWayDirection = %s\n", BoolText(AllowAgainstOneWayDirection));
    line("AllowRampSegments = %s\n", BoolText(AllowRampSegments));
    line("AllowResidentialSegments = %s\n", BoolText(AllowResidentialSegments));
    line("AllowTollSegments = %s\n", BoolText(AllowTollSegments));
    line("AllowUrbanSegments = %s\n", BoolText(AllowUrbanSegments));
    line("AllowVignetteSegments = %s\n", BoolText(AllowVignetteSegments));
    line("AllowBlockedInWinterSegments = %s\n", BoolText(AllowBlockedInWinterSegments));
    line("AllowBlockedTimeDependentSegments = %s\n", BoolText(AllowBlockedTimeDependentSegments));
    line("AllowBlockedForProjectSegments = %s\n", BoolText(AllowBlockedForProjectSegments));
    line("AllowFreeForDeliverySegments = %s\n", BoolText(AllowFreeForDeliverySegments));
    line("AllowFreeForEmergencySegments = %s\n", BoolText(AllowFreeForEmergencySegments));
    line("AllowFreeForProjectSegments = %s\n", BoolText(AllowFreeForProjectSegments));
    line("ConsiderLinkFlags = %s\n", BoolText(ConsiderLinkFlags));
    line("HeadingTolerance = %d\n", static_cast<int32_t>(HeadingTolerance));
    line("SmartMainNodeDistance = %d\n", SmartMainNodeDistance);
    line("SmartNC0MainNodeDistance = %d\n", SmartNC0MainNodeDistance);
    line("SmartNCCheckOnlyForVias = %d\n", static_cast<int32_t>(SmartNCCheckOnlyForVias));
    line("MaximumTollStationDistance = %d\n", MaximumTollStationDistance);
    line("StreetNameMinimumDistance = %d\n", StreetNameMinimumDistance);
    line("StreetNameMaximumDistance = %d\n", StreetNameMaximumDistance);
    line("StreetNameMaximumMainNodeDistance = %d\n", StreetNameMaximumMainNodeDistance);
    return text;
}

// Link type, heading and street name stay as they were, so a reused location needs those set
// separately.
void CLocation::SetCoordinate(double x, double y) {
    m_pElementId.reset();
    m_pNodeId.reset();
    m_pCoordinate = std::make_unique<LinkPoint>(LinkPoint{x, y});
}

// The waypoint's type, name and extra values survive the call. A count of 0 leaves the list null.
void CWaypointDesc::SetLocationCount(uint32_t n) {
    m_nUserValue = 0;
    m_nFuzzyRadius = 0;
    m_pLocationList.reset();
    // The count is stored before the allocation and kept if that fails, so n above 0 with a null
    // list marks the failure.
    m_nLocationCount = n;
    if (n > 0) {
        m_pLocationList = AllocateOrNull<CLocation>(n);
    }
}

void CLinkRequest::SetWaypointCount(uint32_t n) {
    m_pWaypointList.reset();
    m_nWaypointCount = n;
    // Unlike the location list, a count of 0 gives a non-null array of no elements here, so null
    // means that the allocation failed.
    m_pWaypointList = AllocateOrNull<CWaypointDesc>(n);
}

// The node count is copied even when an ID array is absent, so either array may be null beside a
// positive count. Both are read up to that count and the geo ends up to two entries, so the source
// arrays must be at least that long.
CStandardLinkDesc::CStandardLinkDesc(const CStandardLinkDesc& other)
    : m_nLinkType(other.m_nLinkType), m_nNodeCount(other.m_nNodeCount),
      m_pRtgNodeIds(CopyArray(other.m_pRtgNodeIds, other.m_nNodeCount)),
      m_pGeoNodeIds(CopyArray(other.m_pGeoNodeIds, other.m_nNodeCount)),
      m_pElementId(CopyBlock(other.m_pElementId)), m_pGeoEnds(CopyArray(other.m_pGeoEnds, 2)),
      m_dDistance(other.m_dDistance), m_pLinkPoint(CopyBlock(other.m_pLinkPoint)),
      m_nDirectionInfo(other.m_nDirectionInfo), m_nLength1(other.m_nLength1),
      m_nLength2(other.m_nLength2), m_pLocationCoordinate(CopyBlock(other.m_pLocationCoordinate)),
      m_bTollStation(other.m_bTollStation) {}

CStandardLinkDesc& CStandardLinkDesc::operator=(const CStandardLinkDesc& other) {
    if (this != &other) {
        // The copy is made in full before anything is replaced, so an allocation that throws
        // leaves this object unchanged. The move picks the defaulted move assignment, not this
        // operator again.
        CStandardLinkDesc copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Move assignment from a fresh object releases the old arrays and blocks, and the direction info
// returns to -1 rather than 0.
void CStandardLinkDesc::Clear() {
    *this = CStandardLinkDesc();
}
