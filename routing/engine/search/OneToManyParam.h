#pragma once
// The router's stored copy of the one-to-many settings (C1ToNRoutingParam), with its limits
// in the units the search compares.
//
// Network-class mask and toll filter decide which links count towards the distance and time
// of a result (the cost always counts every link). Direction 0 searches from the start along
// the driving direction, 1 against it (results are then the costs from each destination to
// the start). The limits end the search at the first settled node beyond them; 0xFFFFFFFF is
// no limit. Plain values.

#include "routing/engine/C1ToNRoutingParam.h"

#include <cstdint>

namespace rtg {

// The router's copy: the time limit kept in milliseconds.
class OneToManySettings {
public:
    // Copies the parameters; a time limit below 4294967 s is kept in milliseconds, any other
    // as no limit.
    void Set(const C1ToNRoutingParam& parameters);
    // The stored values, the time limit back in seconds.
    void Get(C1ToNRoutingParam& out) const;

    const C1ToNRoutingParam& Parameters() const { return m_Parameters; }
    uint32_t TimeLimitMs() const { return m_Parameters.SearchLimitByTravelTime; }
    uint32_t DistanceLimit() const { return m_Parameters.SearchLimitByDistance; }
    bool LimitsActive() const { return m_bLimitsActive; }

private:
    C1ToNRoutingParam m_Parameters; // SearchLimitByTravelTime in milliseconds
    bool m_bLimitsActive = false;
};

} // namespace rtg
