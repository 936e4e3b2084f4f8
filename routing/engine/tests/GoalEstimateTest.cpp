// The lower-bound factor of the goal-directed modes, the distance bands and the potentials.

#include "routing/engine/search/GoalEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

namespace {

using namespace rtg;

CLinkDesc Waypoint(double x, double y) {
    CLinkDesc desc;
    desc.m_nLinkCount = 1;
    desc.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    desc.m_pLinkList[0].m_pLocationCoordinate = std::make_unique<LinkPoint>(LinkPoint{x, y});
    return desc;
}

struct Leg {
    CLinkDesc start = Waypoint(1000.0, 1000.0);
    CLinkDesc destination = Waypoint(61000.0, 1000.0);
};

double FactorOf(const RouterParameter& parameters, const EstimateBounds& bounds = {}) {
    const PrecomputedRouterParameter p(parameters);
    GoalEstimate estimate;
    const Leg leg;
    estimate.Prepare(p, bounds, leg.start, leg.destination);
    return estimate.Factor();
}

TEST(GoalEstimate, FactorFromTheFastestUsableClassAndSpeed) {
    // Only class 0 at speed category 0 is usable: 100 km/h gives 36 s/km.
    RouterParameter only;
    for (auto& row : only.m_speedTable.Speeds) {
        for (uint8_t& speed : row) {
            speed = 0;
        }
    }
    only.m_speedTable.Speeds[0][0] = 100;
    only.NetworkClassMalus[0] = 20;
    only.DistanceTimeWeighting = 80;
    only.AstarAggressiveness = 1.0;
    const PrecomputedRouterParameter p(only);
    GoalEstimate estimate;
    const Leg leg;
    estimate.Prepare(p, {}, leg.start, leg.destination);
    EXPECT_EQ(estimate.SmallestTimePerKm(), 36U * 120U / 100U);
    EXPECT_EQ(estimate.SmallestClassMalus(), 0); // no negative class malus
    EXPECT_DOUBLE_EQ(estimate.Factor(), (100.0 * 20 + 80.0 * 43) * 0.001);
}

TEST(GoalEstimate, ANegativeTimeWeightCountsAsNoTime) {
    // Class malus -99 and a general sum of -99 weight every time by (-99 - 99 + 100) / 100:
    // the smallest time is 0, never a wrapped unsigned value that would overestimate.
    RouterParameter parameters;
    for (int16_t& malus : parameters.NetworkClassMalus) {
        malus = -99;
    }
    parameters.FerryMalus = -99;
    const PrecomputedRouterParameter p(parameters);
    GoalEstimate estimate;
    const Leg leg;
    estimate.Prepare(p, {}, leg.start, leg.destination);
    EXPECT_EQ(estimate.GeneralMalusSum(), -99);
    EXPECT_EQ(estimate.SmallestTimePerKm(), 0U);
    EXPECT_EQ(estimate.SmallestClassMalus(), -99);
    EXPECT_GE(estimate.Factor(), 0.0);
}

TEST(GoalEstimate, FactorBounds) {
    RouterParameter blocked;
    for (int16_t& malus : blocked.NetworkClassMalus) {
        malus = 2501;
    }
    EXPECT_EQ(FactorOf(blocked), 1.0);

    // Weighting below 30 ignores the aggressiveness; from 30 on it scales the factor.
    RouterParameter low;
    low.DistanceTimeWeighting = 20;
    RouterParameter lowAggressive = low;
    lowAggressive.AstarAggressiveness = 1.3;
    EXPECT_EQ(FactorOf(low), FactorOf(lowAggressive));
    RouterParameter high;
    high.DistanceTimeWeighting = 80;
    RouterParameter highAggressive = high;
    highAggressive.AstarAggressiveness = 1.3;
    EXPECT_DOUBLE_EQ(FactorOf(highAggressive), 1.3 * FactorOf(high));

    // A negative street-name malus bounds the factor only while the preference is active and
    // its cost is negative.
    RouterParameter names = high;
    names.StreetNameSegmentsMalus = -50;
    names.StreetNameSegmentsCost = -1;
    EXPECT_DOUBLE_EQ(FactorOf(names, {.streetNamePreference = true}), 0.5 * FactorOf(high));
    EXPECT_DOUBLE_EQ(FactorOf(names, {.streetNamePreference = false}), FactorOf(high));
}

TEST(GoalEstimate, GeneralMalusSum) {
    struct Case {
        int16_t toll;
        int16_t ferry;
        int16_t urban;
        int16_t sum;
    };
    for (const Case& c : {Case{-10, -20, 5, -30}, Case{-10, -99, -50, -99}, Case{-60, 0, -60, -99},
                          Case{0, 0, 0, 0}}) {
        RouterParameter parameters;
        parameters.TollSegmentsMalus = c.toll;
        parameters.FerryMalus = c.ferry;
        parameters.UrbanSegmentsMalus = c.urban;
        parameters.ForbiddenGreenZoneSegmentsMalus = 0;
        const PrecomputedRouterParameter p(parameters);
        GoalEstimate estimate;
        const Leg leg;
        estimate.Prepare(p, {}, leg.start, leg.destination);
        EXPECT_EQ(estimate.GeneralMalusSum(), c.sum) << c.toll << " " << c.ferry << " " << c.urban;
    }
}

TEST(GoalEstimate, DistanceUsesTheBandOrTheEquatorFactor) {
    const std::vector<double> table{2.0, 3.0};
    GoalEstimate estimate;
    estimate.SetDistanceTable(&table, 5); // bands 5 and 6: y 60000 .. 83999
    EXPECT_DOUBLE_EQ(estimate.Distance({0, 61000}, {30, 61040}), 2.0 * 50.0);
    EXPECT_DOUBLE_EQ(estimate.Distance({0, 73000}, {0, 73100}), 3.0 * 100.0);
    EXPECT_DOUBLE_EQ(estimate.Distance({0, 1000}, {0, 1100}), 4.809543 * 100.0);
    EXPECT_DOUBLE_EQ(estimate.Distance({0, 90000}, {0, 90100}), 4.809543 * 100.0);
}

TEST(GoalEstimate, TwoSidedPotentialsMeetAtOneConstant) {
    RouterParameter parameters;
    const PrecomputedRouterParameter p(parameters);
    GoalEstimate estimate;
    estimate.SetMode(true, false);
    const Leg leg;
    estimate.Prepare(p, {}, leg.start, leg.destination);
    const MapPoint s = estimate.StartPoint();
    const MapPoint t = estimate.DestinationPoint();
    // A forward label at v is the seed potential at s plus the terms along s .. v; a backward
    // label the seed potential at t plus the terms along t .. v. Their sum must not depend on v.
    const int32_t seeds = estimate.SeedPotential(s, 0) + estimate.SeedPotential(t, 1);
    int32_t constant = 0;
    bool first = true;
    for (const MapPoint v : {MapPoint{5000, 3000}, MapPoint{30000, -9000}, MapPoint{61000, 1000}}) {
        const int32_t forward = GoalEstimate::LinkTerm(estimate.At(s), estimate.At(v), 0, true);
        const int32_t backward = GoalEstimate::LinkTerm(estimate.At(t), estimate.At(v), 1, true);
        const int32_t sum = seeds + forward + backward;
        if (!first) {
            EXPECT_EQ(sum, constant);
        }
        constant = sum;
        first = false;
    }
    // One-sided backward search: the goal is the start, and the backward seed gets a plus.
    estimate.SetMode(false, false);
    estimate.SetCurrentSide(1);
    EXPECT_EQ(estimate.TowardGoal(s), 0);
    EXPECT_GT(estimate.SeedPotential(t, 1), 0);
    estimate.SetCurrentSide(0);
    EXPECT_LT(estimate.SeedPotential(s, 1), 0); // towards the destination, negated
}

// A two-sided estimate is half the difference of the weighted distances to the destination and
// to the start, each truncated, then rounded to the cost unit: the same value at every point as
// Distance gives it, whichever band (or none of the table's) the point and either end share.
// With one factor for every band it changes between two points by no more than the weighted
// distance between them (and the roundings), so that no link's term is cheaper than the link.
TEST(GoalEstimate, TwoSidedEstimateIsTheDistancesOwnAndBoundedByTheWayBetween) {
    const std::vector<double> table{4.1, 3.9, 3.6, 3.2};
    RouterParameter parameters;
    const PrecomputedRouterParameter p(parameters);
    const struct {
        double startX, startY, destinationX, destinationY;
    } legs[] = {
        {1000.0, 1000.0, 61000.0, 1000.0},       // in the first band, below the table
        {30000.0, 70000.0, 35000.0, 118000.0},   // across the table's bands
        {-52000.0, 100000.0, 90000.0, 20000.0},  // from beyond the table's end
        {254000.0, 254000.0, 254000.0, 254000.0} // start and destination at one point
    };
    const MapPoint points[] = {
        {0, 0},          {1000, 1000},      {61000, 1000},  {30000, 59999},
        {30000, 60000},  {35000, 83999},    {35000, 84000}, {-52000, 100000},
        {90000, 20000},  {254000, 254000},  {-1, -1},       {2000000, -700000},
        {123457, 65432}, {-254000, 107999}, {7, 120000},    {61000, 1001}};
    for (const std::vector<double>* bands :
         {&table, static_cast<const std::vector<double>*>(nullptr)}) {
        for (const bool kBest : {false, true}) {
            for (const auto& leg : legs) {
                SCOPED_TRACE(testing::Message()
                             << (bands ? "bands" : "one factor") << ", k-best " << kBest << ", leg "
                             << leg.startX << "," << leg.startY << " to " << leg.destinationX << ","
                             << leg.destinationY);
                GoalEstimate estimate;
                estimate.SetDistanceTable(bands, 5); // bands 5 to 8: y 60000 .. 107999
                estimate.SetMode(true, kBest);
                estimate.Prepare(p, {}, Waypoint(leg.startX, leg.startY),
                                 Waypoint(leg.destinationX, leg.destinationY));
                const MapPoint s = estimate.StartPoint();
                const MapPoint t = estimate.DestinationPoint();
                const double factor = estimate.Factor();
                for (const MapPoint& v : points) {
                    const auto toDestination =
                        static_cast<int32_t>(estimate.Distance(v, t) * factor);
                    const auto toStart = static_cast<int32_t>(estimate.Distance(v, s) * factor);
                    EXPECT_EQ(estimate.At(v), ((toDestination - toStart) / 2 + 5) / 10)
                        << v.x << "," << v.y;
                    for (const MapPoint& w :
                         bands == nullptr ? points : std::span<const MapPoint>{}) {
                        const double dx = double(v.x) - w.x;
                        const double dy = double(v.y) - w.y;
                        const double between =
                            4.809543 * std::sqrt(dx * dx + dy * dy) * factor / 10;
                        EXPECT_LE(std::abs(estimate.At(v) - estimate.At(w)), between + 2)
                            << v.x << "," << v.y << " and " << w.x << "," << w.y;
                    }
                }
            }
        }
    }
}

// The estimate keeps the band of the last point's halfway y to each end: points met one after
// the other, up and down across band edges (and below 0, where no band is kept), get what
// Distance gives each of them alone, through legs and tables that change on one estimate.
TEST(GoalEstimate, PointsInTurnGetTheBandOfTheirOwnHalfwayY) {
    const std::vector<double> table{4.1, 3.9, 3.6, 3.2};
    const std::vector<double> other{3.0, 4.4, 2.9, 4.0};
    RouterParameter parameters;
    const PrecomputedRouterParameter p(parameters);
    const struct {
        double startY, destinationY;
    } legs[] = {{60000.0, 107999.0}, {71001.0, 96000.0}, {-30000.0, 84000.0}, {60000.0, 107999.0}};
    GoalEstimate estimate;
    for (const std::vector<double>* bands : {&table, &other}) {
        estimate.SetDistanceTable(bands, 5); // bands 5 to 8: y 60000 .. 107999
        for (const bool kBest : {false, true}) {
            for (const auto& leg : legs) {
                SCOPED_TRACE(testing::Message()
                             << "table " << (bands == &table ? 1 : 2) << ", k-best " << kBest
                             << ", start y " << leg.startY << ", destination y "
                             << leg.destinationY);
                estimate.SetMode(true, kBest);
                estimate.Prepare(p, {}, Waypoint(1000.0, leg.startY),
                                 Waypoint(90000.0, leg.destinationY));
                const MapPoint s = estimate.StartPoint();
                const MapPoint t = estimate.DestinationPoint();
                const double factor = estimate.Factor();
                const auto expected = [&](const MapPoint& v) {
                    const auto toDestination =
                        static_cast<int32_t>(estimate.Distance(v, t) * factor);
                    const auto toStart = static_cast<int32_t>(estimate.Distance(v, s) * factor);
                    return ((toDestination - toStart) / 2 + 5) / 10;
                };
                // Steps of 1 around each edge of a halfway band, and of 7 between them.
                const auto nearEdge = [](int64_t sum) {
                    const int64_t within = (sum + 24000 * 4) % 24000;
                    return within < 3 || within > 23997;
                };
                std::vector<int32_t> ys;
                for (int32_t y = -60000; y <= 170000;) {
                    ys.push_back(y);
                    y += nearEdge(int64_t{y} + s.y) || nearEdge(int64_t{y} + t.y) ? 1 : 7;
                }
                // Up, down, and a point of the table's bands at either end, so that the next
                // leg begins where this one ended (the last leg is the first one again, for the
                // next table).
                const size_t count = ys.size();
                std::vector<int32_t> order{70000};
                for (size_t k = 0; k < 2 * count; ++k) {
                    order.push_back(ys[k < count ? k : 2 * count - 1 - k]);
                }
                order.push_back(70000);
                for (const int32_t y : order) {
                    const MapPoint v{20000, y};
                    ASSERT_EQ(estimate.At(v), expected(v)) << "y " << y;
                }
            }
        }
    }
}

TEST(GoalEstimate, KBestWorksPerTile) {
    RouterParameter parameters;
    const PrecomputedRouterParameter p(parameters);
    GoalEstimate estimate;
    estimate.SetMode(true, true);
    const Leg leg;
    estimate.Prepare(p, {}, leg.start, leg.destination);
    EXPECT_EQ(estimate.StartPoint().x, 1000 / 254 * 254);
    const auto bound = static_cast<uint32_t>(std::sqrt(2.0) * 4.809543 * 254 * estimate.Factor());
    EXPECT_EQ(estimate.KBestOffset(), static_cast<int32_t>((bound + 6) / 10));
    const uint32_t tile = (40U << 16) | 2U;
    EXPECT_EQ(estimate.AtNode(tile, 3, 200), estimate.AtNode(tile, 250, 7));
    EXPECT_EQ(estimate.AtNode(tile, 3, 200), estimate.At(GoalEstimate::NodePoint(tile, 0, 0)));
    EXPECT_EQ(estimate.AtTile(tile), estimate.AtNode(tile, 3, 200));

    estimate.SetMode(true, false);
    estimate.Prepare(p, {}, leg.start, leg.destination);
    EXPECT_EQ(estimate.KBestOffset(), 0);
    EXPECT_NE(estimate.AtNode(tile, 0, 0), estimate.AtNode(tile, 253, 0));
}

TEST(GoalEstimate, SmallestAttributeMalus) {
    AttributeValueTable table;
    EXPECT_EQ(SmallestAttributeMalus(table), 2501);
    table.segments[10] = {.active = true, .malus1 = 40, .malus2 = -20};
    EXPECT_EQ(SmallestAttributeMalus(table), -20);
    table.ferries[3] = {.active = true, .malus1 = -99, .malus2 = 0};
    EXPECT_EQ(SmallestAttributeMalus(table), -99);
    AttributeValueTable blocking;
    blocking.segments[45] = {.active = true, .malus1 = -50, .malus2 = -50};
    EXPECT_EQ(SmallestAttributeMalus(blocking), 2501);
}

} // namespace
