// Time-dependent travel times of a finished route: steps, unpriceable segments, static
// segments, the walk from the destination and the layer access's free-flow state.

#include "routing/engine/calculator/DynamicTravelTime.h"
#include "routing/engine/layers/LayerAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rtg::CEngineRoute;
using rtg::DynamicTravelTime;

// Segments of 20 s static time each; the evaluator answers 10 s plus one second per 100 s of
// clock (so later departures take longer), 400 ms extra per segment, and refuses segment 1
// entered at a clock of 150 s or more.
class ClockEvaluator : public rtg::DynamicSegmentEvaluator {
public:
    // Reports through three outputs besides the returned milliseconds. A refused call returns
    // before they are set, so the caller must check for kInvalidTime before it reads them.
    int32_t TravelTimeMs(const rtg::CRouteSegment& segment, bool directionBit, int64_t clockMs,
                         uint8_t& speed, uint8_t& dynamicSpeed, int32_t& state) override {
        // The call is recorded before the refusal check, so a refused segment still counts in
        // calls. The step count of two in the late-segment test depends on this order.
        calls.push_back({segment.id.index, directionBit, clockMs});
        if (segment.id.index == 1 && refuseLate && clockMs >= 150000) {
            return kInvalidTime;
        }
        speed = 50;
        dynamicSpeed = 40;
        // The state is the clock in whole seconds, which lets a test tell from a segment's
        // dynamicFlag when it was entered: 13430 ms gives 13.
        state = static_cast<int32_t>(clockMs / 1000);
        // Integer division in milliseconds: a clock of 13430 adds 134 and gives 10134.
        return static_cast<int32_t>(10000 + clockMs / 100);
    }
    int32_t ExtraTimeMs(const rtg::CRouteSegment&) override { return 400; }

    // One entry per question, in the order asked, so the list also shows the direction of the
    // walk.
    struct Call {
        uint16_t index;
        bool directionBit;
        int64_t clockMs;
    };
    std::vector<Call> calls;
    // Off by default, so segment 1 is priced at every clock unless a test turns this on.
    bool refuseLate = false;
};

// Builds one segment per flag byte, hence one node more than there are flags. The segment index in
// the id equals the position in the vector, which the evaluator's check for segment 1 relies on.
CEngineRoute Route(const std::vector<uint8_t>& flags) {
    CEngineRoute route;
    route.SetNodeCount(static_cast<uint32_t>(flags.size() + 1), false, false);
    for (size_t i = 0; i < flags.size(); ++i) {
        route.m_pSegments[i] = {
            .id = {49, 3, static_cast<uint16_t>(i)}, .flags = flags[i], .time = 20, .length = 300};
    }
    // Approach times are in seconds. They differ so that a test can tell which end the walk began
    // at: a first clock of 3000 ms means the start, 5000 ms the destination.
    route.m_RouteLinks[0].approachTime = 3;
    route.m_RouteLinks[1].approachTime = 5;
    return route;
}

// Step size and start time are in seconds: step 1 of size 200 from start 0 enters the first
// segment at 203000 ms, the 3 s approach included.
rtg::RouterParameter Steps(uint32_t count, uint32_t size, int32_t start) {
    rtg::RouterParameter p;
    p.m_calculateDynamicTravelTime = true;
    p.m_calculateDynamicTravelTimeStepCount = count;
    p.m_calculateDynamicTravelTimeStepSize = size;
    p.m_nStartTime = start;
    return p;
}

TEST(DynamicTravelTime, OneStepGivesTheTimeForTheStartTime) {
    CEngineRoute route = Route({rtg::segmentflag::Along, rtg::segmentflag::Along});
    ClockEvaluator evaluator;
    DynamicTravelTime evaluation(Steps(1, 0, 0), nullptr, route, evaluator);
    EXPECT_EQ(evaluation.run(), 0);
    ASSERT_EQ(route.m_DynamicTravelTimes.size(), 1U);
    // 3 s approach; segment 0 at 3000 ms: 10030 + 400 ms -> 10 s; segment 1 at 13430 ms:
    // 10134 + 400 -> 11 s; 5 s approach.
    EXPECT_EQ(route.m_DynamicTravelTimes[0], 3 + 10 + 11 + 5);
    ASSERT_EQ(evaluator.calls.size(), 2U);
    EXPECT_EQ(evaluator.calls[0].clockMs, 3000);
    // 3000 + 10030 + 400: the clock advances by the unrounded milliseconds, since adding the
    // rounded 10 s would give 13000.
    EXPECT_EQ(evaluator.calls[1].clockMs, 13430);
    EXPECT_FALSE(evaluator.calls[0].directionBit);
    // 10534 ms is rounded to the nearest second, not cut to 10.
    EXPECT_EQ(route.m_pSegments[1].dynamicTime, 11U);
    EXPECT_EQ(route.m_pSegments[1].dynamicSpeed, 40);
    EXPECT_EQ(route.m_pSegments[1].dynamicFlag, 13);
}

TEST(DynamicTravelTime, UnpriceableSegmentInvalidatesItsStepOnly) {
    CEngineRoute route = Route({rtg::segmentflag::Along, 0, rtg::segmentflag::Along});
    ClockEvaluator evaluator;
    evaluator.refuseLate = true;
    // Step 0 enters segment 1 at 13430 ms and is priced; step 1 enters it at 203000 + 12030 + 400
    // = 215430 ms and is refused.
    DynamicTravelTime evaluation(Steps(2, 200, 0), nullptr, route, evaluator);
    evaluation.run();
    ASSERT_EQ(route.m_DynamicTravelTimes.size(), 2U);
    EXPECT_EQ(route.m_DynamicTravelTimes[1], DynamicTravelTime::kInvalidTime);
    EXPECT_NE(route.m_DynamicTravelTimes[0], DynamicTravelTime::kInvalidTime);
    // The segments hold step 0.
    EXPECT_NE(route.m_pSegments[2].dynamicTime,
              static_cast<uint32_t>(DynamicTravelTime::kInvalidTime));
    // In step 1 the walk stopped at segment 1: segment 2 was not asked.
    int step1Calls = 0;
    // The clock tells the steps apart: step 0 asks at 3000, 13430 and 23964 ms, step 1 at 203000
    // and 215430 ms.
    for (const auto& call : evaluator.calls) {
        step1Calls += call.clockMs >= 200000 ? 1 : 0;
    }
    EXPECT_EQ(step1Calls, 2);
}

TEST(DynamicTravelTime, UnpriceableSegmentLeavesTheLaterOnesInvalid) {
    CEngineRoute route = Route({rtg::segmentflag::Along, 0, rtg::segmentflag::Along});
    ClockEvaluator evaluator;
    evaluator.refuseLate = true;
    // The single step starts at 200 s, so the refusal now falls in the step whose times the
    // segments hold.
    DynamicTravelTime evaluation(Steps(1, 0, 200), nullptr, route, evaluator);
    evaluation.run();
    EXPECT_EQ(route.m_DynamicTravelTimes[0], DynamicTravelTime::kInvalidTime);
    // Segment 0 was priced before the walk stopped and keeps its time. The cast is needed because
    // dynamicTime is unsigned while kInvalidTime is compared as a signed value elsewhere.
    EXPECT_NE(route.m_pSegments[0].dynamicTime,
              static_cast<uint32_t>(DynamicTravelTime::kInvalidTime));
    EXPECT_EQ(route.m_pSegments[2].dynamicTime,
              static_cast<uint32_t>(DynamicTravelTime::kInvalidTime));
}

TEST(DynamicTravelTime, TeleportersFerriesAndConnectionsKeepTheirStaticTimes) {
    CEngineRoute route = Route(
        {rtg::segmentflag::Ferry, rtg::segmentflag::Teleporter, rtg::segmentflag::Connection});
    ClockEvaluator evaluator;
    DynamicTravelTime evaluation(Steps(3, 600, 0), nullptr, route, evaluator);
    evaluation.run();
    EXPECT_TRUE(evaluator.calls.empty());
    // 3 + 3 * 20 + 5 = 68 in each step: without evaluator calls the departure time has no
    // influence.
    EXPECT_EQ(route.m_DynamicTravelTimes, (std::vector<int32_t>{68, 68, 68}));
    EXPECT_EQ(route.m_pSegments[2].dynamicTime, 20U);
}

TEST(DynamicTravelTime, DestinationTimeWalksFromTheDestination) {
    CEngineRoute route = Route({rtg::segmentflag::Along, 0});
    ClockEvaluator evaluator;
    rtg::RouterParameter p = Steps(1, 0, 0);
    p.m_bIsDestTime = true;
    DynamicTravelTime evaluation(p, nullptr, route, evaluator);
    evaluation.run();
    ASSERT_EQ(evaluator.calls.size(), 2U);
    EXPECT_EQ(evaluator.calls[0].index, 1);
    EXPECT_EQ(evaluator.calls[0].clockMs, 5000); // after the destination's approach
    // Segment 1 lacks the Along flag and segment 0 has it, yet the bits are false and true:
    // walking from the destination inverts the bit that a walk from the start passes.
    EXPECT_FALSE(evaluator.calls[0].directionBit);
    EXPECT_TRUE(evaluator.calls[1].directionBit);
}

TEST(DynamicTravelTime, LayerAccessGetsItsFreeFlowStateBack) {
    rtg::LayerAccess layer;
    rtg::DynamicParameter state = layer.GetDynamicParameter();
    state.m_bFreeFlow = true;
    layer.SetDynamicParameter(state);
    CEngineRoute route = Route({rtg::segmentflag::Along});
    ClockEvaluator evaluator;
    {
        DynamicTravelTime evaluation(Steps(1, 0, 0), &layer, route, evaluator);
        // The flag is already off after construction, before run is called.
        EXPECT_FALSE(layer.GetDynamicParameter().m_bFreeFlow);
        evaluation.run();
    }
    // Checked after the inner block, because the evaluation object must be destroyed before the
    // caller can count on its old state.
    EXPECT_TRUE(layer.GetDynamicParameter().m_bFreeFlow);
}

} // namespace
