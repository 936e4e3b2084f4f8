#pragma once
// PrecomputedRouterParameter: the router's working copy of a RouterParameter with what every
// link needs precomputed: time and distance weights, seconds per kilometre and blocked flags
// per network class and speed category, the unlimited-levelling flags, the search rectangle in
// tiles of 254 map units, the vehicle profile and a few switches.
//
// The constructor checks the set and throws kx::RouterLogicException: -3242 for a
// DistanceTimeWeighting above 100 ("Invalid optimization factor."), -3241 for a limited
// levelling scope followed by a larger one ("Uncontinous scope for levelling."); both are
// logged on channel "Router". A SpeedForLinkDistance of 0 is taken as 1 km/h. The vehicle
// profile is a process-wide instance, borrowed. Plain value otherwise; one router's thread.

#include "routing/engine/RouterParameter.h"

#include <cstdint>
#include <vector>

class VehicleProfile;

namespace rtg {

// The auxiliary speed record the router passes empty; its flag takes part in the
// dynamic-arrival flag.
struct AuxiliarySpeedRecord {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<int32_t> third;
    std::vector<int32_t> fourth;
    int32_t value = 0;
    int32_t flag = 0;
    bool operator==(const AuxiliarySpeedRecord&) const = default;
};

// A search rectangle in tiles.
struct TileRectangle {
    int32_t left = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t top = 0;
    bool operator==(const TileRectangle&) const = default;
};

inline constexpr int32_t kTileSize = 254;

class PrecomputedRouterParameter : public RouterParameter {
public:
    explicit PrecomputedRouterParameter(const RouterParameter& parameters,
                                        AuxiliarySpeedRecord auxiliary = {});
    PrecomputedRouterParameter(const PrecomputedRouterParameter&) = default;
    PrecomputedRouterParameter& operator=(const PrecomputedRouterParameter&) = default;
    ~PrecomputedRouterParameter() override = default;
    // The options and everything worked out from them alike.
    bool operator==(const PrecomputedRouterParameter&) const = default;

    void SetRectangle(const RouterRectangle& rectangle) override;

    int32_t TimeWeight() const { return m_nTimeWeight; }
    int32_t DistanceWeight() const { return m_nDistanceWeight; }
    // Replaces the link cost's weights of time and distance (searches that price by one of
    // them alone set them for their run and restore them after).
    void SetCostWeights(int32_t time, int32_t distance) {
        m_nTimeWeight = time;
        m_nDistanceWeight = distance;
    }
    uint16_t SecondsPerKm(int32_t networkClass, int32_t category) const {
        return m_SecondsPerKm[networkClass][category];
    }
    const uint16_t (&SecondsPerKmTable() const)[kNetworkClasses][kSpeedCategories] {
        return m_SecondsPerKm;
    }
    bool IsBlocked(int32_t networkClass, int32_t category) const {
        return m_Blocked[networkClass][category] != 0;
    }
    bool IsUnlimitedLevelling(int32_t networkClass) const { return m_Unlimited[networkClass] != 0; }
    int32_t LinkDistanceSecondsPerKm() const { return m_nLinkDistanceTime; }
    int32_t EffectiveUTurnCost() const { return m_nUTurnCost; }
    const TileRectangle& TileRect() const { return m_TileRect; }
    const VehicleProfile& Profile() const { return *m_pProfile; }
    bool SpecialSegments() const { return m_bSpecialSegments; }
    // Whether a toll, vignette or extra-toll malus is in force, so that the links' toll flags
    // are read.
    bool TollAttributes() const { return m_bTollAttributes; }
    // Whether the forbidden-green-zone malus can touch a link: the vehicle's badge is not green,
    // the malus is not 0 and the profile knows green zones, so that the links' zones are read.
    bool GreenZones() const { return m_bGreenZones; }
    bool BothForbidden() const { return m_bBothForbidden; }
    bool EitherForbidden() const { return m_bEitherForbidden; }
    bool DynamicArrival() const { return m_bDynamicArrival; }
    bool AdditionalBlocking() const { return m_bAdditionalBlocking; }
    int32_t AdditionalBlockingCost() const { return m_nAdditionalBlockingCost; }
    const AuxiliarySpeedRecord& Auxiliary() const { return m_Auxiliary; }

private:
    void Init();
    void ComputeTileRectangle();

    AuxiliarySpeedRecord m_Auxiliary;
    int32_t m_nTimeWeight = 0;
    int32_t m_nDistanceWeight = 100;
    uint16_t m_SecondsPerKm[kNetworkClasses][kSpeedCategories] = {};
    uint8_t m_Blocked[kNetworkClasses][kSpeedCategories] = {};
    uint8_t m_Unlimited[kNetworkClasses] = {};
    int32_t m_nLinkDistanceTime = 0;
    int32_t m_nUTurnCost = 0;
    TileRectangle m_TileRect;
    const VehicleProfile* m_pProfile = nullptr; // process-wide, never freed
    bool m_bSpecialSegments = false;
    bool m_bTollAttributes = false;
    bool m_bGreenZones = false;
    bool m_bBothForbidden = false;
    bool m_bEitherForbidden = false;
    bool m_bDynamicArrival = false;
    bool m_bAdditionalBlocking = false;
    int32_t m_nAdditionalBlockingCost = 0;
};

} // namespace rtg
