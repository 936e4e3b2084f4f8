// The cost model: weighted link cost, percentage maluses, the malus accumulator, the segment
// malus of closed, exempted and blocked links, the full link price and connection prices.

#include "routing/engine/search/CostModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using rtg::ApplyMalus;
using rtg::LinkCost;
using rtg::LinkPriceInput;
using rtg::MalusAccumulator;
using rtg::PrecomputedRouterParameter;
using rtg::RouterParameter;

constexpr uint16_t kCarClosed = 3U << 12;

TEST(CostModel, LinkCostFormulas) {
    struct Case {
        int32_t time;
        uint16_t length;
        int32_t timeWeight;
        int32_t cost;
    };
    const Case cases[] = {
        {0, 0, 80, 1},
        {1000, 0, 100, 10},
        {1000, 5000, 100, 10},
        {0, 100, 0, 100},
        // Exact up to an hour; over it the time is cut to whole seconds first.
        {3600000, 0, 100, 36000},
        {3600000, 999, 80, 29000},
        {3600999, 999, 80, ((3600999 / 1000) * 80 + (999 * 20) / 10 + 5) / 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(LinkCost(c.time, c.length, c.timeWeight, 100 - c.timeWeight), c.cost);
    }
    // At 3 600 001 ms the split formula drops the odd millisecond and the length's rounding.
    EXPECT_EQ(LinkCost(3600001, 7, 50, 50), ((3600 * 50 + 35) + 5) / 10);
    EXPECT_EQ(LinkCost(3600000, 7, 50, 50), ((3600000 * 50 + 355 * 100) / 1000 + 5) / 10);
}

TEST(CostModel, ApplyMalusSplitsThePercentage) {
    int32_t cost = 1234;
    ApplyMalus(20, cost);
    EXPECT_EQ(cost, 1481);
    cost = 1000;
    ApplyMalus(-99, cost);
    EXPECT_EQ(cost, 10);
    cost = 2147483000;
    ApplyMalus(2500, cost);
    EXPECT_EQ(cost, 2147483647);
}

// The prices round in two steps as written here; the searches' arithmetic must give the same
// number for every time, length, weight, cost and malus, round numbers and their neighbours
// included, negative ones too.
TEST(CostModel, PricesRoundInTwoSteps) {
    const auto twoStepCost = [](int32_t time, uint16_t length, int32_t tw, int32_t dw) {
        const int32_t d = time <= 3600000 ? (time * tw + (length * dw + 5) * 100) / 1000
                                          : (time / 1000) * tw + (length * dw) / 10;
        const int32_t cost = (d + 5) / 10;
        return cost == 0 ? 1 : cost;
    };
    const int32_t weights[] = {0, 1, 37, 50, 80, 99, 100};
    const uint16_t lengths[] = {0, 1, 9, 10, 99, 2046, 2047, 65535};
    for (const int32_t tw : weights) {
        for (const uint16_t length : lengths) {
            for (int32_t time = -20; time < 30000; time += (time < 2000 ? 1 : 97)) {
                ASSERT_EQ(LinkCost(time, length, tw, 100 - tw),
                          twoStepCost(time, length, tw, 100 - tw))
                    << time << " ms, " << length << " m, weight " << tw;
            }
            for (int32_t time = 3599990; time <= 3600010; ++time) {
                ASSERT_EQ(LinkCost(time, length, tw, 100 - tw),
                          twoStepCost(time, length, tw, 100 - tw))
                    << time << " ms, " << length << " m, weight " << tw;
            }
        }
    }
    // A weight set by hand may be negative.
    EXPECT_EQ(LinkCost(1000, 500, -100, 0), twoStepCost(1000, 500, -100, 0));
    EXPECT_EQ(LinkCost(0, 500, 0, -100), twoStepCost(0, 500, 0, -100));

    const auto twoStepMalus = [](int16_t malus, int32_t cost) {
        const int64_t r = int64_t{cost} + int64_t{malus} * (cost / 100) +
                          (int64_t{malus} * (cost % 100) + 50) / 100;
        return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    };
    const int16_t maluses[] = {-99, -50, -49, -1, 0, 1, 7, 49, 50, 51, 99, 100, 2500, 32767};
    const int32_t bigCosts[] = {INT32_MIN, -100001,    65535,      999999,   2147483,
                                21474836,  1073741823, 2147483000, INT32_MAX};
    for (const int16_t malus : maluses) {
        for (int32_t start = -300; start <= 1000; ++start) {
            int32_t cost = start;
            ApplyMalus(malus, cost);
            ASSERT_EQ(cost, twoStepMalus(malus, start)) << malus << " % of " << start;
        }
        for (const int32_t start : bigCosts) {
            int32_t cost = start;
            ApplyMalus(malus, cost);
            ASSERT_EQ(cost, twoStepMalus(malus, start)) << malus << " % of " << start;
        }
    }
}

TEST(CostModel, MalusAccumulator) {
    struct Case {
        std::vector<int16_t> maluses;
        int16_t sum;
        int16_t average;
        bool blocked;
    };
    const Case cases[] = {
        {{1500, 1500}, 2500, 1500, false}, {{-99, 300}, -99, -99, false},
        {{300, 2501}, 2501, 2501, true},   {{100, 300}, 400, 200, false},
        {{2501, -99}, 2501, 2501, true},   {{}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.maluses));
        MalusAccumulator acc;
        bool blocked = false;
        for (int16_t m : c.maluses) {
            blocked = acc.Add(m);
        }
        EXPECT_EQ(blocked, c.blocked);
        EXPECT_EQ(acc.Sum(), c.sum);
        EXPECT_EQ(acc.Average(), c.average);
    }
}

TEST(CostModel, ClosedLinkExemptedByItsFreeForMark) {
    RouterParameter base;
    base.FreeForEmergencySegmentsMalus = 0;
    base.BlockedSegmentsMalus = 300;
    const PrecomputedRouterParameter p(base);
    ASSERT_TRUE(p.SpecialSegments());
    LinkPriceInput link;
    link.accessWord = kCarClosed;
    link.restrictionBits = 0x04;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 0);
    link.restrictionBits = 0x02; // free for delivery stays at 2501: no exemption
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 300);
    const PrecomputedRouterParameter strict{RouterParameter()};
    EXPECT_EQ(rtg::SegmentMalus(strict, link, 0, 1), 2501);
}

TEST(CostModel, SegmentMalusComponents) {
    RouterParameter base;
    base.AgainstOneWayMalus = 50;
    base.UrbanSegmentsMalus = 30;
    base.RampSegmentsMalus = 7;
    base.TollSegmentsMalus = 1000;
    base.BlockedInWinterSegmentsMalus = 2501;
    const PrecomputedRouterParameter p(base);
    LinkPriceInput link;
    link.classByte = 3; // class 3: malus 10
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 10);
    link.flagWord = 0x0800 | 0x1000;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 47);
    // Not passable along the stored direction, which a side drives when the direction equals
    // the side.
    link.accessWord = 1U << 12;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 0), 97);
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 47);
    EXPECT_EQ(rtg::SegmentMalus(p, link, 1, 1), 97);
    link.accessWord = 2U << 12;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 0), 47);
    EXPECT_EQ(rtg::SegmentMalus(p, link, 1, 0), 97);
    link.hasAttributes = true;
    link.toll = true;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 0), 1047);
    link.restrictionBits = 0x08;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 0), 2501);
    link.restrictionBits = 0;
    link.flagWord = 0x8000;
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 0), 2501);
}

TEST(CostModel, FullLinkPriceAndAdditionalBlocking) {
    RouterParameter base;
    base.DistanceTimeWeighting = 100;
    PrecomputedRouterParameter p(base);
    LinkPriceInput link;
    link.classByte = 0; // 27 ms per metre, no class malus
    link.length = 1000;
    // 27 s in tenths of a second; 3 s more and doubled by the exception malus.
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 0, 0), 270);
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 3000, 100), 600);
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 0, 0, 1000), 10);
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 0, 2501), rtg::kImpassable);
    base.m_enableAdditionalBlockingCost = true;
    p = PrecomputedRouterParameter(base);
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 0, 2501), 270 + 50000);
    EXPECT_EQ(rtg::MalusKind(2501, true), rtg::maluskind::AdditionalBlocking);
    EXPECT_EQ(rtg::MalusKind(2501, false), rtg::maluskind::NotAdmissible);
    EXPECT_EQ(rtg::MalusKind(2500, false), rtg::maluskind::Percentage);
    // A blocked segment malus is no additional blocking: the link price closes the link.
    link.accessWord = 3U << 12; // closed for cars
    EXPECT_EQ(rtg::SegmentMalus(p, link, 0, 1), 2501);
    EXPECT_EQ(rtg::FullLinkCost(p, link, 0, 1, 0, 0), rtg::kImpassable);
    EXPECT_EQ(rtg::MalusKindForLink(2501), rtg::maluskind::NotAdmissible);
    EXPECT_EQ(rtg::MalusKindForLink(2500), rtg::maluskind::Percentage);
    EXPECT_EQ(rtg::MalusKindForLink(-99), rtg::maluskind::Percentage);
}

TEST(CostModel, ConnectionPrices) {
    RouterParameter base;
    base.DistanceTimeWeighting = 0;
    base.FerryMalus = 50;
    const PrecomputedRouterParameter byLength(base);
    // A ferry of an hour without a stored length counts as 10 000 m.
    rtg::ConnectionPriceInput ferry{3600, 0, 0, 0};
    EXPECT_EQ(rtg::ConnectionCost(byLength, ferry), (10000 * 100 / 10 + 5) / 10);
    int32_t cost = rtg::ConnectionCost(byLength, ferry);
    rtg::ApplyConnectionMalus(byLength, ferry, cost);
    EXPECT_EQ(cost, 15000);
    // The longest duration a record holds, without a length: 46 603 375 m at 36 km/h, whose
    // weighted length leaves 32 bits before the division.
    const rtg::ConnectionPriceInput longest{0xFFFFFF, 0, 0, 0};
    EXPECT_EQ(rtg::ConnectionCost(byLength, longest), (int64_t{46603375} * 100 / 10 + 5) / 10);
    rtg::ConnectionPriceInput train{1800, 5000, 1, 0};
    base.DistanceTimeWeighting = 80;
    base.PiggyBackMalus = 2501;
    const PrecomputedRouterParameter mixed(base);
    EXPECT_EQ(rtg::ConnectionCost(mixed, train), (1800 * 80 + 5000 * 20 / 10 + 5) / 10);
    EXPECT_TRUE(rtg::ConnectionBlocked(mixed, train));
    EXPECT_FALSE(rtg::ConnectionBlocked(mixed, ferry));
    ferry.accessWord = kCarClosed;
    EXPECT_TRUE(rtg::ConnectionBlocked(mixed, ferry));
    EXPECT_EQ(rtg::ConnectionCost(mixed, rtg::ConnectionPriceInput{}), 1);
}

} // namespace
