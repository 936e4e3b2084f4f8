/*
 * Walks the finished route once per time step and adds up the approaches, the segment times and
 * the evaluator's extra times. A millisecond clock runs along with the walk, so the time at which
 * a segment is entered depends on the segments before it. The constructor turns free flow off in
 * the layer and the destructor turns it back, so run has to be called while the object lives. Each
 * step overwrites the values that the step before it left in the segments.
 */
#include "routing/engine/calculator/DynamicTravelTime.h"

#include "routing/engine/layers/LayerAccess.h"

#include <limits>

namespace rtg {

DynamicTravelTime::DynamicTravelTime(const RouterParameter& parameters, LayerAccess* layer,
                                     CEngineRoute& route, DynamicSegmentEvaluator& evaluator)
    : m_Route(route), m_Evaluator(evaluator), m_pLayer(layer),
      m_nStartTime(parameters.m_nStartTime),
      m_nStepCount(parameters.m_calculateDynamicTravelTimeStepCount),
      m_nStepSize(parameters.m_calculateDynamicTravelTimeStepSize),
      m_bIsDestTime(parameters.m_bIsDestTime) {
    if (m_pLayer != nullptr) {
        DynamicParameter state = m_pLayer->GetDynamicParameter();
        m_bSavedFreeFlow = state.m_bFreeFlow;
        state.m_bFreeFlow = false;
        m_pLayer->SetDynamicParameter(state);
    }
}

DynamicTravelTime::~DynamicTravelTime() {
    if (m_pLayer != nullptr) {
        // Reads the parameters afresh and puts back the one flag, so other changes made to them
        // while the object lived are kept.
        DynamicParameter state = m_pLayer->GetDynamicParameter();
        state.m_bFreeFlow = m_bSavedFreeFlow;
        m_pLayer->SetDynamicParameter(state);
    }
}

int32_t DynamicTravelTime::run() {
    m_Route.m_DynamicTravelTimes.assign(m_nStepCount, 0);
    const uint32_t segments = m_Route.SegmentCount();
    const bool links = m_Route.m_RouteLinks.size() >= 2;
    for (uint32_t i = m_nStepCount; i-- > 0;) {
        // Widened to 64 bits before the multiplication. With a start time of 1000 and a step size
        // of 900, step 2 starts at 1000 * (1000 + 1800) = 2800000 ms.
        int64_t clockMs =
            1000 * (static_cast<int64_t>(m_nStartTime) + static_cast<int64_t>(i) * m_nStepSize);
        // Segments that this step does not reach, because an earlier one could not be priced, keep
        // this value.
        for (CRouteSegment& segment : m_Route.m_pSegments) {
            segment.dynamicTime = static_cast<uint32_t>(kInvalidTime);
        }
        int32_t& entry = m_Route.m_DynamicTravelTimes[i];
        if (links) {
            const CRouteLink& first =
                m_bIsDestTime ? m_Route.m_RouteLinks.back() : m_Route.m_RouteLinks.front();
            // The approach goes on the clock as well as into the total, since the first segment is
            // entered only after it.
            clockMs += static_cast<int64_t>(first.approachTime) * 1000;
            entry += first.approachTime;
        }
        for (uint32_t k = 0; k < segments && entry != kInvalidTime; ++k) {
            addSegment(m_bIsDestTime ? segments - 1 - k : k, i, clockMs);
        }
        if (entry != kInvalidTime && links) {
            const CRouteLink& other =
                m_bIsDestTime ? m_Route.m_RouteLinks.front() : m_Route.m_RouteLinks.back();
            entry += other.approachTime;
        }
    }
    return 0;
}

void DynamicTravelTime::addSegment(uint32_t index, uint32_t step, int64_t& clockMs) {
    CRouteSegment& segment = m_Route.m_pSegments[index];
    int32_t& entry = m_Route.m_DynamicTravelTimes[step];
    if ((segment.flags & kStaticMask) != 0) {
        clockMs += static_cast<int64_t>(segment.time) * 1000;
        entry += segment.time;
        segment.dynamicTime = static_cast<uint32_t>(segment.time);
        return;
    }
    const bool along = (segment.flags & segmentflag::Along) != 0;
    const bool directionBit = m_bIsDestTime ? along : !along;
    // The evaluator reads the segment while it fills these values, so it gets local copies rather
    // than references into the segment.
    uint8_t speed = segment.speed;
    uint8_t dynamicSpeed = segment.dynamicSpeed;
    int32_t state = segment.dynamicFlag;
    const int32_t timeMs =
        m_Evaluator.TravelTimeMs(segment, directionBit, clockMs, speed, dynamicSpeed, state);
    // Stored before the failure check, so a segment that cannot be priced still gets the speeds
    // and state the evaluator left.
    segment.speed = speed;
    segment.dynamicSpeed = dynamicSpeed;
    segment.dynamicFlag = state;
    if (timeMs == kInvalidTime) {
        entry = kInvalidTime;
        return;
    }
    const int64_t total = static_cast<int64_t>(timeMs) + m_Evaluator.ExtraTimeMs(segment);
    // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. The clock below advances
    // by the exact milliseconds, so three segments of 1400 ms add 3 s to the entry but 4200 ms to
    // the clock.
    const auto seconds = static_cast<int32_t>((total + 500) / 1000);
    const int64_t sum = static_cast<int64_t>(entry) + seconds;
    // Stops one below kInvalidTime, so a very long time is not mistaken for a step that could not
    // be priced.
    entry = sum >= kInvalidTime ? kInvalidTime - 1 : static_cast<int32_t>(sum);
    segment.dynamicTime = static_cast<uint32_t>(seconds);
    clockMs += total;
}

} // namespace rtg
