#pragma once
// DynamicTravelTime: how long a finished route takes at a series of departure times (arrival
// times with the destination time): step count steps, step size seconds apart from the start
// time. The route does not change; its dynamic travel times get one entry per step, and its
// segments keep the dynamic time and state values of step 0 (the steps run from the last to
// the first). A segment the evaluator cannot price makes its step 2147483647 and ends that
// step's walk; teleporters, ferries and connection segments (flags 0x26) take their static
// times.
//
// The layer access, when there is one, has its free-flow state cleared while the object lives
// and given back by its destructor. The route, the evaluator and the layer access are
// borrowed; one route calculation on the routing worker.

#include "routing/engine/EngineRoute.h"
#include "routing/engine/RouterParameter.h"

#include <cstdint>

namespace rtg {

class LayerAccess;

// The time-dependent travel time of one route segment.
class DynamicSegmentEvaluator {
public:
    static constexpr int32_t kInvalidTime = 2147483647;

    virtual ~DynamicSegmentEvaluator() = default;
    // Milliseconds to drive the segment (its whole length) entered at clockMs, with
    // directionBit set when it is driven against its stored direction; kInvalidTime when it
    // cannot be priced. Fills the speed, the dynamic speed and the dynamic state value.
    virtual int32_t TravelTimeMs(const CRouteSegment& segment, bool directionBit, int64_t clockMs,
                                 uint8_t& speed, uint8_t& dynamicSpeed, int32_t& state) = 0;
    // The additional time (ms) of the segment's exception-list entry.
    virtual int32_t ExtraTimeMs(const CRouteSegment& segment) = 0;
};

class DynamicTravelTime {
public:
    static constexpr int32_t kInvalidTime = DynamicSegmentEvaluator::kInvalidTime;
    static constexpr uint8_t kStaticMask = 0x26; // ferry, teleporter, connection

    DynamicTravelTime(const RouterParameter& parameters, LayerAccess* layer, CEngineRoute& route,
                      DynamicSegmentEvaluator& evaluator);
    DynamicTravelTime(const DynamicTravelTime&) = delete;
    DynamicTravelTime& operator=(const DynamicTravelTime&) = delete;
    ~DynamicTravelTime();

    // Always 0.
    int32_t run();

private:
    void addSegment(uint32_t segment, uint32_t step, int64_t& clockMs);

    CEngineRoute& m_Route;
    DynamicSegmentEvaluator& m_Evaluator;
    LayerAccess* m_pLayer;
    int32_t m_nStartTime;
    uint32_t m_nStepCount;
    uint32_t m_nStepSize;
    bool m_bIsDestTime;
    bool m_bSavedFreeFlow = false;
};

} // namespace rtg
