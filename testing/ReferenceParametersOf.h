#pragma once
// The reference's pricing inputs taken from a router parameter set, for the tests that hold
// the engine's prices against the reference's own.

#include "routing/engine/RouterParameter.h"
#include "testing/ReferenceRouting.h"

namespace rtgtest {

inline fixtures::ReferenceParameters ReferenceOf(const rtg::RouterParameter& r) {
    fixtures::ReferenceParameters p;
    p.timeWeight = r.DistanceTimeWeighting;
    for (int c = 0; c < 8; ++c) {
        for (int k = 0; k < 8; ++k) {
            p.speeds[c][k] = r.m_speedTable.Speeds[c][k];
        }
        p.classMalus[c] = r.GetEffectiveNetworkClassMalus()[c];
    }
    p.maximumSpeed = r.m_speedTable.MaximumSpeed;
    p.blockedSegments = r.BlockedSegmentsMalus;
    p.againstOneWay = r.AgainstOneWayMalus;
    p.urban = r.UrbanSegmentsMalus;
    p.minimumUrbanClass = r.MinimumUrbanNetworkClass;
    p.residential = r.ResidentialSegmentsMalus;
    p.ramp = r.RampSegmentsMalus;
    p.ferry = r.FerryMalus;
    p.piggyBack = r.PiggyBackMalus;
    p.blockedInWinter = r.BlockedInWinterSegmentsMalus;
    p.blockedTimeDependent = r.BlockedTimeDependentSegmentsMalus;
    p.blockedForProject = r.BlockedForProjectSegmentsMalus;
    p.freeForDelivery = r.FreeForDeliverySegmentsMalus;
    p.freeForEmergency = r.FreeForEmergencySegmentsMalus;
    p.freeForProject = r.FreeForProjectSegmentsMalus;
    p.truck = r.VehicleType == 1;
    return p;
}

// A set with every class and attribute malus non-zero, one-ways blocked, closures opened by
// exemptions and additional blocking on.
inline rtg::RouterParameter AllMaluses() {
    rtg::RouterParameter p;
    for (int c = 0; c < 8; ++c) {
        p.NetworkClassMalus[c] = static_cast<int16_t>(5 + 10 * c);
    }
    p.FerryMalus = 15;
    p.PiggyBackMalus = 25;
    p.UrbanSegmentsMalus = 30;
    p.RampSegmentsMalus = 12;
    p.ResidentialSegmentsMalus = 40;
    p.BlockedInWinterSegmentsMalus = 300;
    p.BlockedTimeDependentSegmentsMalus = 2501;
    p.BlockedForProjectSegmentsMalus = 60;
    p.FreeForDeliverySegmentsMalus = 80;
    p.FreeForEmergencySegmentsMalus = 0;
    p.FreeForProjectSegmentsMalus = -99;
    p.BlockedSegmentsMalus = 500;
    p.AgainstOneWayMalus = 2501;
    p.m_enableAdditionalBlockingCost = true;
    return p;
}

} // namespace rtgtest
