/*
 * Turns a checked set of routing options into the tables and switches that link pricing reads, so
 * that divisions and malus comparisons are done once and not per link. The constructor copies the
 * options and runs Init, which throws on an invalid set, so no object with such a set comes into
 * being. Later changes to the search rectangle go through SetRectangle, which keeps the tile
 * rectangle in step. The order inside Init matters: the last switches read the profile of the
 * chosen vehicle type.
 */
#include "routing/engine/PrecomputedRouterParameter.h"

#include "common/log/LogClient.h"
#include "kernel/network/VehicleProfile.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterLogicException.h"

#include <algorithm>
#include <utility>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

// 3600 / speed rounded to the nearest second by adding half the divisor: 130 km/h gives (65 +
// 3600) / 130 = 28, where plain division gives 27. The speed must not be 0.
int32_t SecondsPerKmAt(int32_t speed) {
    return ((speed >> 1) + 3600) / speed;
}

// value / 254 rounded down or up, computed in 64 bits and clamped to int32.
int32_t TileOf(int32_t value, bool roundUp) {
    // For example 255 gives tile 1 rounded down and (255 + 253) / 254 = 2 rounded up. Adding 253
    // to a value near INT32_MAX would overflow in 32 bits.
    const int64_t v = static_cast<int64_t>(value) + (roundUp ? kTileSize - 1 : 0);
    const int64_t tile = v / kTileSize;
    return static_cast<int32_t>(std::clamp<int64_t>(tile, INT32_MIN, INT32_MAX));
}

} // namespace

PrecomputedRouterParameter::PrecomputedRouterParameter(const RouterParameter& parameters,
                                                       AuxiliarySpeedRecord auxiliary)
    : RouterParameter(parameters), m_Auxiliary(std::move(auxiliary)) {
    Init();
}

void PrecomputedRouterParameter::SetRectangle(const RouterRectangle& rectangle) {
    RouterParameter::SetRectangle(rectangle);
    ComputeTileRectangle();
}

void PrecomputedRouterParameter::ComputeTileRectangle() {
    m_TileRect.left = TileOf(m_rectangle.left, false);
    m_TileRect.right = TileOf(m_rectangle.right, true);
    m_TileRect.bottom = TileOf(m_rectangle.bottom, false);
    m_TileRect.top = TileOf(m_rectangle.top, true);
}

void PrecomputedRouterParameter::Init() {
    m_nTimeWeight = DistanceTimeWeighting;
    m_nDistanceWeight = 100 - m_nTimeWeight;
    // A speed of 0 would divide by zero; 1 km/h keeps every accepted set routable.
    m_nLinkDistanceTime = SecondsPerKmAt(std::max<int32_t>(SpeedForLinkDistance, 1));
    m_nUTurnCost = static_cast<int32_t>((static_cast<int64_t>(UTurnCost) * 10 + 5) / 10);
    m_pProfile = &VehicleProfileFor(vehicletype::Car);
    m_bBothForbidden =
        AgainstOneWayMalus == MalusValue::kBlocked && BlockedSegmentsMalus == MalusValue::kBlocked;
    m_bEitherForbidden =
        AgainstOneWayMalus == MalusValue::kBlocked || BlockedSegmentsMalus == MalusValue::kBlocked;
    m_bDynamicArrival = (m_bEnableDynamic || m_Auxiliary.flag != 0) && m_bIsDestTime;
    m_bAdditionalBlocking = m_enableAdditionalBlockingCost;
    m_nAdditionalBlockingCost = m_additionalBlockingCost;
    m_bSpecialSegments = false;
    m_bTollAttributes =
        TollSegmentsMalus != 0 || VignetteSegmentsMalus != 0 || ExtraTollSegmentsMalus != 0;
    if (DistanceTimeWeighting > 100) {
        LogText(kChannel, loglevel::Error, "Invalid optimization factor.");
        throw kx::RouterLogicException(routererr::InvalidOptimizationFactor, "");
    }
    const int16_t* maluses = GetEffectiveNetworkClassMalus();
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        for (int32_t k = 0; k < kSpeedCategories; ++k) {
            // A speed of 0 or less stores 0 seconds and sets the blocked flag, so the 0 must not
            // be read as a very fast link. A blocked class malus blocks the class in every speed
            // category, whatever its speed.
            const int32_t s = EffectiveSpeed(c, k);
            m_SecondsPerKm[c][k] = static_cast<uint16_t>(s > 0 ? SecondsPerKmAt(s) : 0);
            m_Blocked[c][k] = s > 0 ? 0 : 1;
            if (maluses[c] == MalusValue::kBlocked) {
                m_Blocked[c][k] = 1;
            }
        }
    }
    m_pProfile = &VehicleProfileFor(VehicleType);
    ComputeTileRectangle();
    const int16_t* scopes = GetEffectiveLevellingScope();
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        // A negative scope means unlimited. Scopes 100, 50, -1 pass; 100, 200 throws, because a
        // limited class is followed by a larger scope. The flag of c - 1 was set in the previous
        // round.
        m_Unlimited[c] = scopes[c] < 0 ? 1 : 0;
        if (c >= 1 && m_Unlimited[c - 1] == 0 && scopes[c - 1] < scopes[c]) {
            LogText(kChannel, loglevel::Error, "Uncontinous scope for levelling.");
            throw kx::RouterLogicException(routererr::InvalidScope, "");
        }
    }
    m_bGreenZones = VehicleGreenZoneType != 1 && ForbiddenGreenZoneSegmentsMalus != 0 &&
                    m_pProfile->GreenZoneMatters();
    // False only if the first three maluses are 0, the three free-for maluses are blocked and the
    // residential malus does not matter to the profile. One deviation switches the flag on.
    m_bSpecialSegments =
        !(BlockedForProjectSegmentsMalus == 0 && BlockedInWinterSegmentsMalus == 0 &&
          BlockedTimeDependentSegmentsMalus == 0 &&
          FreeForDeliverySegmentsMalus == MalusValue::kBlocked &&
          FreeForEmergencySegmentsMalus == MalusValue::kBlocked &&
          FreeForProjectSegmentsMalus == MalusValue::kBlocked &&
          !m_pProfile->ResidentialMalusMatters(ResidentialSegmentsMalus));
}

} // namespace rtg
