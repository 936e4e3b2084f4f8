#include "routing/emissions/EmissionCalculator.h"

#include <gtest/gtest.h>

#include <tuple>

namespace emissions {
namespace {

// A calculator whose per-kilometre value k is the vehicle's fuel consumption times k + 1, and
// whose segment values are those scaled by the length in kilometres.
class LinearCalculator : public EmissionCalculator {
public:
    explicit LinearCalculator(int32_t type) : m_type(type) {}
    bool CalculateRoute(const VehicleList& vehicles, const routing::RouteListResponse& route,
                        RouteEmissionResult& result) override {
        if (!Accepts(vehicles, route, result, m_type, m_type)) {
            return false;
        }
        auto vehicleStep = [](const Vehicle& v, EmissionValues& perKm) {
            for (int32_t k = 0; k < perKm.Count(); ++k) {
                perKm[k] = v.fuelConsumption * (k + 1);
            }
            return v.fuelConsumption >= 0;
        };
        auto segmentStep = [](const Vehicle& v, const EmissionValues&, size_t,
                              const routing::RouteListSegment&, double length,
                              EmissionValues& out) {
            for (int32_t k = 0; k < out.Count(); ++k) {
                out[k] = v.fuelConsumption * (k + 1) * length * 0.001;
            }
            return true;
        };
        if (m_type == kResultHbefa21) {
            return WalkHbefa21(vehicles, route, result, vehicleStep, segmentStep);
        }
        return WalkPerKilometre(vehicles, route, result, vehicleStep, segmentStep);
    }

private:
    int32_t m_type;
};

routing::RouteListResponse Route(std::vector<int32_t> cumulative, std::vector<int32_t> stations) {
    routing::RouteListResponse route;
    for (int32_t d : cumulative) {
        routing::RouteListSegment s;
        s.cumulativeDistance = d;
        route.segments.push_back(s);
    }
    route.stationSegments = std::move(stations);
    return route;
}

VehicleList Vehicles(std::vector<double> consumptions) {
    VehicleList list;
    for (double c : consumptions) {
        Vehicle v;
        v.fuelConsumption = c;
        list.push_back(v);
    }
    return list;
}

// First value of a record (the others are multiples of it).
double First(EmissionValues* values) {
    return values == nullptr ? -1.0 : (*values)[0];
}

TEST(EmissionVersionTest, MasksChooseCalculatorsAndResultTypes) {
    EXPECT_TRUE(NeedsHbefa21(0));
    EXPECT_FALSE(NeedsHbefa31(0) || NeedsCen2011(0) || NeedsCen2012(0));
    // mask, HBEFA 2.1, HBEFA 3.1, CEN 2011, CEN 2012
    const std::tuple<int32_t, bool, bool, bool, bool> cases[] = {
        {eve31, false, true, false, false},
        {eveCEN2011, false, false, true, false},
        {eveCEN2011fc31, false, true, true, false},
        {eveCEN2012, false, false, false, true},
        {eveCEN2012fc31, false, true, false, true},
        {eveCEN2011 | eveCEN2012, false, false, true, true},
    };
    for (const auto& [mask, h21, h31, c11, c12] : cases) {
        EXPECT_EQ(NeedsHbefa21(mask), h21) << mask;
        EXPECT_EQ(NeedsHbefa31(mask), h31) << mask;
        EXPECT_EQ(NeedsCen2011(mask), c11) << mask;
        EXPECT_EQ(NeedsCen2012(mask), c12) << mask;
    }
    EXPECT_EQ(ResultTypeOf(eve21), 1);
    EXPECT_EQ(ResultTypeOf(eve31), 2);
    EXPECT_EQ(ResultTypeOf(eveCEN2011), 3);
    EXPECT_EQ(ResultTypeOf(eveCEN2011fc31), 3);
    EXPECT_EQ(ResultTypeOf(eveCEN2012), 4);
    EXPECT_EQ(ResultTypeOf(eveCEN2012fc31), 4);
}

TEST(RouteEmissionResultTest, InitCreatesTheRecordsOfItsTypeAndResetDropsThem) {
    // type, value count, declared count, has vehicle record
    const std::tuple<int32_t, int32_t, int32_t, bool> cases[] = {
        {1, 15, 15, false}, {2, 16, 16, true}, {3, 5, 8, true}, {4, 5, 8, true}};
    for (const auto& [type, count, declared, hasVehicle] : cases) {
        RouteEmissionResult result;
        ASSERT_TRUE(result.Init(type, 3, 2));
        EXPECT_EQ(result.Type(), type);
        EXPECT_EQ(result.GetVehicleValues() != nullptr, hasVehicle);
        ASSERT_NE(result.GetTotalValues(), nullptr);
        EXPECT_EQ(result.GetTotalValues()->Count(), count);
        EXPECT_EQ(result.GetTotalValues()->DeclaredCount(), declared);
        EXPECT_EQ(result.GetSegmentValues(2)->Type(), type);
        EXPECT_EQ(result.GetStationValues(1)->Type(), type);
        EXPECT_EQ(result.GetSegmentValues(3), nullptr);
        result.Reset();
        EXPECT_EQ(result.Type(), 0);
        EXPECT_EQ(result.GetTotalValues(), nullptr);
        EXPECT_EQ(result.SegmentCount(), 0);
        EXPECT_EQ(result.StationCount(), 0);
    }
}

TEST(RouteEmissionResultTest, SettersCopyOnlyFromTheirKind) {
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(4, 1, 1));
    EmissionValuesCEN cen2011(3);
    cen2011[0] = 7.0;
    EXPECT_TRUE(result.SetTotalValues(cen2011));
    EXPECT_EQ(First(result.GetTotalValues()), 7.0);
    EmissionValues3_1 other;
    other[0] = 9.0;
    EXPECT_FALSE(result.SetTotalValues(other));
    EXPECT_FALSE(result.SetSegmentValues(1, cen2011));
    EXPECT_EQ(First(result.GetTotalValues()), 7.0);
}

TEST(EmissionWalkTest, PreconditionsFailWithoutWriting) {
    LinearCalculator calculator(3);
    const auto route = Route({1000, 2000, 3000}, {0, 1, 2});
    struct Case {
        int32_t type, segments, stations;
        size_t vehicles;
    };
    const Case cases[] = {{4, 3, 3, 1}, {3, 2, 3, 1}, {3, 3, 4, 1}, {3, 3, 3, 0}};
    for (const Case& c : cases) {
        RouteEmissionResult result;
        ASSERT_TRUE(result.Init(c.type, c.segments, c.stations));
        EXPECT_FALSE(calculator.CalculateRoute(Vehicles(std::vector<double>(c.vehicles, 5.0)),
                                               route, result));
        EXPECT_EQ(First(result.GetVehicleValues()), 0.0);
        EXPECT_EQ(First(result.GetSegmentValues(0)), 0.0);
    }
    EmissionCalculator base;
    RouteEmissionResult result;
    result.Init(3, 3, 3);
    EXPECT_FALSE(base.CalculateRoute(Vehicles({5.0}), route, result));
}

TEST(EmissionWalkTest, ThreeSegmentsWithAVehicleChangeAtEveryStation) {
    LinearCalculator calculator(3);
    const auto route = Route({1000, 3000, 6000}, {0, 1, 2});
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(3, 3, 3));
    ASSERT_TRUE(calculator.CalculateRoute(Vehicles({4, 10, 20}), route, result));
    // Vehicle 1 becomes current at station 1 (segment 1) and drives from segment 2 on.
    EXPECT_DOUBLE_EQ(First(result.GetVehicleValues()), 4.0);
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(0)), 4.0);  // 1 km × 4
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(1)), 8.0);  // 2 km × 4
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(2)), 30.0); // 3 km × 10
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(0)), 0.0);
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(1)), 4.0);
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(2)), 12.0);
    EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 42.0);
    EXPECT_DOUBLE_EQ((*result.GetTotalValues())[4], 5 * 42.0);
}

TEST(EmissionWalkTest, HbefaTwoOneStationsTakeTheTotalIncludingTheirSegment) {
    LinearCalculator calculator(1);
    const auto route = Route({1000, 3000, 6000}, {0, 1, 2});
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(1, 3, 3));
    ASSERT_TRUE(calculator.CalculateRoute(Vehicles({4, 10, 20}), route, result));
    EXPECT_EQ(result.GetVehicleValues(), nullptr);
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(2)), 30.0);
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(0)), 0.0);
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(1)), 12.0);
    EXPECT_DOUBLE_EQ(First(result.GetStationValues(2)), 42.0);
    EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 42.0);
}

TEST(EmissionWalkTest, SingleSegmentGivesEveryFurtherStationTheTotal) {
    for (int32_t type : {1, 3}) {
        LinearCalculator calculator(type);
        const auto route = Route({2500}, {0, 0, 0});
        RouteEmissionResult result;
        ASSERT_TRUE(result.Init(type, 1, 3));
        ASSERT_TRUE(calculator.CalculateRoute(Vehicles({2}), route, result));
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(0)), 0.0);
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(1)), 5.0);
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(2)), 5.0);
        EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 5.0);
    }
}

TEST(EmissionWalkTest, TwoStationsAtOneSegmentGetTheSameValues) {
    // type, value at stations 1 and 2 (before segment 1, or including it), at station 3
    const std::tuple<int32_t, double, double> cases[] = {{3, 1.0, 2.0}, {1, 2.0, 4.0}};
    for (const auto& [type, atStation, atLast] : cases) {
        LinearCalculator calculator(type);
        const auto route = Route({1000, 2000, 3000}, {0, 1, 1, 2});
        RouteEmissionResult result;
        ASSERT_TRUE(result.Init(type, 3, 4));
        ASSERT_TRUE(calculator.CalculateRoute(Vehicles({1, 2, 2, 2}), route, result)) << type;
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(1)), atStation) << type;
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(2)), atStation) << type;
        // Vehicle 2 (the one of the second station) drives segment 2.
        EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(2)), 2.0) << type;
        EXPECT_DOUBLE_EQ(First(result.GetStationValues(3)), atLast) << type;
        EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 4.0) << type;
    }
}

TEST(EmissionWalkTest, LastVehicleStaysCurrentWithMoreStationsThanVehicles) {
    LinearCalculator calculator(3);
    const auto route = Route({1000, 2000, 3000, 4000}, {0, 1, 2, 3});
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(3, 4, 4));
    ASSERT_TRUE(calculator.CalculateRoute(Vehicles({1, 3}), route, result));
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(1)), 1.0);
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(2)), 3.0);
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(3)), 3.0);
    EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 8.0);
}

TEST(EmissionWalkTest, AFailingVehicleEndsTheWalkKeepingWhatWasWritten) {
    LinearCalculator calculator(3);
    const auto route = Route({1000, 2000, 3000}, {0, 1, 2});
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(3, 3, 3));
    EXPECT_FALSE(calculator.CalculateRoute(Vehicles({1, -1}), route, result));
    EXPECT_DOUBLE_EQ(First(result.GetSegmentValues(1)), 1.0);
    EXPECT_DOUBLE_EQ(First(result.GetTotalValues()), 0.0);
}

} // namespace
} // namespace emissions
