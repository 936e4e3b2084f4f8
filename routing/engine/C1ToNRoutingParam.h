#pragma once
// C1ToNRoutingParam: the options of a one-to-many search (which network classes and whether
// only toll links count towards distance and time, the search direction, the use of the
// precomputed destination scopes and the search limits). A plain value copied as a whole; the
// router keeps its own copy. No thread safety beyond that of its members.

#include <cstdint>

namespace rtg {

class C1ToNRoutingParam {
public:
    static constexpr int32_t kNetworkClasses = 8;
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFU;
    static constexpr int32_t kForward = 0;
    static constexpr int32_t kBackward = 1;

    C1ToNRoutingParam() = default;
    C1ToNRoutingParam(const C1ToNRoutingParam&) = default;
    C1ToNRoutingParam& operator=(const C1ToNRoutingParam&) = default;
    virtual ~C1ToNRoutingParam() = default;

    // Back to the defaults.
    void Reset() { *this = C1ToNRoutingParam(); }

    bool NCFilter[kNetworkClasses] = {true, true, true, true, true, true, true, true};
    bool TollFilter = false;
    int32_t RoutingDir = kForward;
    bool PrecomputeDestinationScopes = true;
    uint32_t SearchLimitByDistance = kNoLimit;   // metres
    uint32_t SearchLimitByTravelTime = kNoLimit; // seconds
};

} // namespace rtg
