/*
 * Tests the HBEFA 3.1 calculator, first its static helpers and then whole routes. The helpers turn
 * a vehicle into a subsegment id, a load fraction and a check message, and a road into a traffic
 * situation and shares over the four levels of service. The route tests write small data files and
 * a heights file into a temporary folder, load them and compare the results with ExpectedHc(),
 * which repeats the calculation from the same stored numbers. The heights file has to exist before
 * Load(), so Route() is called first.
 */
#include "routing/emissions/Hbefa31Calculator.h"

#include "kernel/geoaccess/cache/FileCache.h"
#include "testing/TempTree.h"
#include "testing/writers/Hb31FileWriter.h"
#include "testing/writers/HeightsFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace emissions {
namespace {

// The defaults describe a vehicle that needs no more than kind, fuel and class. Capacity 1999 lets
// petrol and diesel cars pass CheckVehicle(), which refuses 0; technology -1 counts as none and is
// refused for lorries of the classes EURO_4, EURO_5 and EURO_EEV.
Vehicle Make(int32_t kind, int32_t fuel, int32_t cls, uint16_t capacity = 1999, int32_t total = 0,
             uint32_t empty = 0, int32_t trailer = 0, int32_t technology = -1) {
    Vehicle v;
    v.vehicleType = kind;
    v.fuelType = fuel;
    v.emissionClass = cls;
    v.cylinderCapacity = capacity;
    v.totalWeight = total;
    v.emptyWeight = empty;
    v.trailerFlag = trailer;
    v.emissionTechnology = technology;
    return v;
}

TEST(Hbefa31VehicleTest, SubsegmentIds) {
    // Id 0 means that the vehicle has no subsegment, as with class 0 or kind 8. The lorry id is
    // built from groups of digits: 40000 kg with a trailer gives 53, 12000 kg without one gives
    // 32. The last digit depends on class and technology together: class 4 has 1 for technology 0
    // and 0 for technology 1, while class 5 has 2 for technology 1.
    const std::pair<Vehicle, uint32_t> cases[] = {
        {Make(1, 0, 4), 111240},
        {Make(1, 1, 4), 121240},
        {Make(4, 1, 5, 0, 40000, 0, 1, 1), 14 * 100000 + 2 * 10000 + 53 * 100 + 52},
        {Make(4, 1, 4, 0, 12000, 0, 0, 0), 1423241},
        {Make(512, 1, 4, 0, 12000, 0, 0, 1), 1423240},
        {Make(2, 1, 1, 0, 0, 1701), 222310},
        {Make(128, 0, 3, 0, 0, 1701), 212230},
        {Make(1, 4, 5), 192403},
        {Make(1, 4, 1), 0},
        {Make(1, 0, 0), 0},
        {Make(8, 1, 4), 0},
        {Make(1, 7, 4), 0},
    };
    for (const auto& [v, id] : cases) {
        EXPECT_EQ(Hbefa31Calculator::SubsegmentId(v), id)
            << v.vehicleType << " " << v.fuelType << " " << v.emissionClass;
    }
}

TEST(Hbefa31VehicleTest, TrafficSituationsAndShares) {
    // The last argument, the level of service from 1 to 4, becomes the last digit of the id. The
    // route fixture relies on this when it stores the situations 110111 to 110114 for road class 0
    // and speed category 2.
    EXPECT_EQ(Hbefa31Calculator::TrafficSituation(0, 2, 3), 110113u);
    EXPECT_EQ(Hbefa31Calculator::TrafficSituation(1, 5, 1), 220071u);
    EXPECT_EQ(Hbefa31Calculator::TrafficSituation(7, 0, 4), 150034u);
    EXPECT_EQ(Hbefa31Calculator::ShareGroup(3, 5), 2);
    EXPECT_EQ(Hbefa31Calculator::ShareGroup(3, 1), 1);
    EXPECT_EQ(Hbefa31Calculator::ShareGroup(2, 4), 2);
    EXPECT_EQ(Hbefa31Calculator::ShareGroup(1, 6), 0);
    // A combination without a group gives -1, which must not be used as an index.
    EXPECT_EQ(Hbefa31Calculator::ShareGroup(0, 9), -1);
    const auto* lorryWithTrailer = Hbefa31Calculator::Shares(evcLorryWithTrailer, 1);
    ASSERT_NE(lorryWithTrailer, nullptr);
    // Comparing the pointers shows that lorries with and without a trailer share one table, not
    // just equal numbers.
    EXPECT_EQ(lorryWithTrailer, Hbefa31Calculator::Shares(evcLorry, 1));
    EXPECT_DOUBLE_EQ((*lorryWithTrailer)[0], 0.885725262);
    EXPECT_EQ(Hbefa31Calculator::Shares(evcNone, 1), nullptr);
}

TEST(Hbefa31VehicleTest, LoadFractions) {
    auto lorry = [](int32_t total, uint32_t empty, uint32_t load) {
        Vehicle v = Make(4, 1, 5, 0, total, empty, 0, 1);
        v.loadWeight = load;
        return v;
    };
    // The fraction is the load divided by total minus empty weight: 2000 / (12000 - 8000) = 0.5.
    // More load than that room is capped at 1. If total and empty weight are equal there is no
    // room to divide by, so no load gives 0 and any load here gives 1.
    const std::pair<Vehicle, double> cases[] = {
        {lorry(12000, 8000, 0), 0.0},
        {lorry(12000, 8000, 2000), 0.5},
        {lorry(12000, 8000, 4000), 1.0},
        {lorry(12000, 8000, 9000), 1.0},
        {lorry(8000, 8000, 0), 0.0},
        {lorry(8000, 8000, 10), 1.0},
        {lorry(7000, 8000, 500), 500.0 / 4294966296.0},
    };
    for (const auto& [v, x] : cases) {
        EXPECT_DOUBLE_EQ(Hbefa31Calculator::LoadFraction(v), x)
            << v.totalWeight << " " << v.loadWeight;
    }
    // This car has total and empty weight 0, which would give 1.0 for a loaded lorry, as in the
    // case of equal weights above. The result 0 therefore comes from the vehicle kind.
    Vehicle car = Make(1, 0, 4);
    car.loadWeight = 500;
    EXPECT_EQ(Hbefa31Calculator::LoadFraction(car), 0.0);
}

TEST(Hbefa31VehicleTest, VehicleCheckMessages) {
    // A null text marks a vehicle that passes, and its message must stay empty. Technology is not
    // demanded of the EURO_3 lorry, and kind 16 passes even with fuel 7, a fuel for which a car
    // gets no subsegment id.
    const std::pair<Vehicle, const char*> cases[] = {
        {Make(1, 0, 0), "Emission class EURO_0 not supported"},
        {Make(1, 1, 4, 0), "CAR: cylinder capacity must be set for DIESEL and EUROSUPER"},
        {Make(1, 2, 1), "CAR: EURO_1 supports only DIESEL and EUROSUPER"},
        {Make(1, 4, 3),
         "CAR: EURO_2 and EURO_3 support only DIESEL, EUROSUPER, COMPRESSED_NATURAL_GAS, and "
         "LIQUEFIED_PETROLEUM_GAS"},
        {Make(2, 2, 4), "VAN: only fuel type DIESEL and EUROSUPER is supported"},
        {Make(4, 0, 4, 0, 12000, 0, 1, 0), "TRUCK: only fuel type DIESEL is supported"},
        {Make(512, 1, 6, 0, 12000),
         "TRUCK: EURO_4, EURO_5, and EURO_EEV need emission technology != NONE"},
        {Make(1, 2, 2), nullptr},
        {Make(4, 1, 3, 0, 12000), nullptr},
        {Make(16, 7, 4), nullptr},
    };
    for (const auto& [v, text] : cases) {
        std::string message;
        EXPECT_EQ(Hbefa31Calculator::CheckVehicle(v, message), text == nullptr) << v.vehicleType;
        EXPECT_EQ(message, text == nullptr ? "" : text);
    }
}

// Data files whose stored HC tells level of service, gradient code, load and speed row:
// HC = 1000 × LOS + 100 × (gradient code 62) + 10 × load step + row number (HC scale 10^-3).
constexpr uint32_t kCar = 111240;
// Has to equal the id that SubsegmentId() builds for the lorry of the route test, or the lookup
// would not find the vehicle in the files.
constexpr uint32_t kLorry = 1423252; // kind 4, 12000 kg, EURO_5, SCR
const uint8_t kRowSpeeds[] = {50, 80, 120};

// Each input has its own decimal place, so a wrong result shows which one was mistaken: LOS 3,
// code 62, load 50 and row 1 store 3000 + 100 + 10 + 1 = 3111, read back as 3.111.
uint64_t StoredHc(uint32_t los, uint32_t gradientCode, uint32_t load, size_t row) {
    return 1000 * los + (gradientCode == 62 ? 100 : 0) + 10 * (load / 50) + row;
}

fixtures::Hb31Vehicle FixtureVehicle(uint32_t subsegment, uint32_t load, bool withVehicleValues) {
    fixtures::Hb31Vehicle vehicle{subsegment, load, {}};
    // Situation 0 holds the values of the vehicle itself and is written on request. Its slowest
    // row at code 30 and load 0 stores 0, whereas another row, gradient, load or situation stores
    // at least 1, so reading the wrong one is noticed.
    for (uint32_t los = withVehicleValues ? 0 : 1; los <= 4; ++los) {
        for (uint32_t gradient : {30u, 62u}) {
            fixtures::Hb31Situation situation{los == 0 ? 0 : 110110 + los, gradient, {}};
            for (size_t r = 0; r < 3; ++r) {
                fixtures::Hb31SpeedRow row;
                row.speed = kRowSpeeds[r];
                row.stored[0] = StoredHc(los, gradient, load, r);
                row.stored[3] = row.stored[0] * 10; // FC, scale 10^-1: 1000 times HC
                situation.rows.push_back(row);
            }
            vehicle.situations.push_back(situation);
        }
    }
    return vehicle;
}

class Hbefa31RouteTest : public ::testing::Test {
protected:
    TempTree m_tree;
    // Declared after m_tree and therefore destroyed before it, so the cache is gone when the
    // folder is removed. The calculators of a test share it by pointer.
    FileCache m_cache;

    void SetUp() override {
        for (const auto& [name, own, list] :
             {std::tuple<const char*, int32_t, int32_t>{"de.hb31", 49, 49},
              std::tuple<const char*, int32_t, int32_t>{"zz.hb31", 99, 97}}) {
            fixtures::Hb31File file;
            file.countryCode = own;
            file.countryList = {list};
            // Vehicle values go into the file of country 99 alone, so a route in country 49 must
            // take its segments from one file and its vehicle values from the other.
            file.vehicles.push_back(FixtureVehicle(kCar, 0, own == 99));
            for (uint32_t load : {0u, 50u, 100u}) {
                file.vehicles.push_back(FixtureVehicle(kLorry, load, own == 99));
            }
            ASSERT_TRUE(fixtures::WriteHb31File(m_tree / name, file));
        }
    }

    // Heights after each segment of 100 m: 0 %, 3 %, 3 %, 0 % (classes 0, 2, 2, 0); the tunnel
    // kinds replace them by bridged heights.
    routing::RouteListResponse Route(const std::vector<int32_t>& kinds) {
        // Five points enclose four segments: heights[0] is the start and heights[j + 1] the height
        // after segment j. Every point gets a tile of its own, so its height does not depend on
        // its place within the tile.
        const std::vector<int32_t> heights{100, 100, 103, 106, 106};
        fixtures::HeightsFileLayout layout;
        routing::RouteListResponse route;
        for (size_t p = 0; p < heights.size(); ++p) {
            const uint32_t column = 3800 + static_cast<uint32_t>(p);
            layout.tiles.push_back({column, 2600, heights[p], 0, {0}});
            route.points.push_back(fixtures::PointInTile(column, 2600));
        }
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(fixtures::WriteHeightsFile(m_tree / "heights.bin", layout));
        // Chosen for the row search: 70 lies between two rows and takes 80, 50 hits a row exactly,
        // 130 is above the last row and takes 120, and 0 takes the slowest row.
        const uint8_t speeds[] = {70, 50, 130, 0};
        for (size_t j = 0; j < 4; ++j) {
            routing::RouteListSegment segment;
            segment.cumulativeDistance = 100 * static_cast<int32_t>(j + 1);
            segment.countryCode = 49;
            segment.roadClass = 0;
            segment.speedCategory = 2;
            segment.kind = kinds[j];
            segment.speed = speeds[j];
            segment.pointIndex = static_cast<int32_t>(j + 1);
            route.segments.push_back(segment);
        }
        route.stationSegments = {0, 2};
        return route;
    }

    // HC of a segment recomputed from the fixture's tables: shares × rows × length.
    static double ExpectedHc(const std::array<double, 4>& shares, uint8_t speed,
                             uint32_t gradientCode, double loadFraction) {
        // The start value covers speeds above the fastest row. The loop takes the first row that
        // is at least as fast, which needs kRowSpeeds in ascending order.
        size_t row = 2;
        for (size_t r = 0; r < 3; ++r) {
            if (kRowSpeeds[r] >= speed) {
                row = r;
                break;
            }
        }
        auto e = [&](uint32_t load) {
            double sum = 0;
            for (uint32_t los = 1; los <= 4; ++los) {
                sum += shares[los - 1] * StoredHc(los, gradientCode, load, row) / 1000.0;
            }
            return sum;
        };
        // The files hold the loads 0, 50 and 100, so a value in between is interpolated within its
        // half. Fraction 0.25 lies midway between 0 and 50: e(0) + 0.5 × (e(50) - e(0)). The
        // factor 2 stretches a half to the range 0 to 1.
        double value = e(0);
        if (loadFraction >= 0.5) {
            value = e(50) + 2 * (loadFraction - 0.5) * (e(100) - e(50));
        } else if (loadFraction > 0) {
            value = e(0) + 2 * loadFraction * (e(50) - e(0));
        }
        return value * 100 * 0.001;
    }
};

TEST_F(Hbefa31RouteTest, LoadNeedsDataAndHeights) {
    Hbefa31Calculator without(&m_cache);
    // The data files are there since SetUp(); what is missing is the heights file, which the call
    // of Route() below writes.
    EXPECT_FALSE(without.Load(m_tree.Root(), ""));
    Route({0, 0, 0, 0});
    Hbefa31Calculator calculator(&m_cache);
    EXPECT_TRUE(calculator.Load(m_tree.Root(), ""));
    EXPECT_TRUE(calculator.IsLoaded());
    TempTree empty;
    Hbefa31Calculator noData(&m_cache);
    // The second folder holds both data files and heights, yet it does not replace missing data
    // files in the first one.
    EXPECT_FALSE(noData.Load(empty.Root(), m_tree.Root()));
}

TEST_F(Hbefa31RouteTest, FourSegmentsWithTunnelsForCarAndLorry) {
    struct Case {
        const char* name;
        std::vector<int32_t> kinds;
        // One code per segment, 30 for level and 62 for a rise of 2 % or 3 %. In the middle case
        // the bridged heights after segments 0 to 3 are 100, 102, 104 and 106, so the last segment
        // gets 62 although it is no tunnel itself.
        std::vector<uint32_t> gradientCodes;
    };
    // Heights after the segments 100, 103, 106, 106 from 100: a tunnel at the start takes the
    // height after the segment that follows it (103); the middle tunnel rises 2 % per segment
    // from 100 to 106; one at the end keeps 106.
    const Case cases[] = {
        {"no tunnel", {0, 0, 0, 0}, {30, 62, 62, 30}},
        {"tunnel at the start", {7, 0, 0, 0}, {30, 30, 62, 30}},
        {"tunnel in the middle", {0, 7, 8, 0}, {30, 62, 62, 62}},
        {"tunnel at the end", {0, 0, 0, 8}, {30, 62, 62, 30}},
    };
    Vehicle car = Make(1, 0, 4);
    Vehicle lorry = Make(4, 1, 5, 0, 12000, 8000, 0, 1);
    lorry.loadWeight = 1000; // a quarter: between load 0 and 50
    for (const Case& c : cases) {
        const auto route = Route(c.kinds);
        Hbefa31Calculator calculator(&m_cache);
        ASSERT_TRUE(calculator.Load(m_tree.Root(), m_tree.Root())) << c.name;
        for (const auto& [vehicle, fraction] : {std::pair{car, 0.0}, std::pair{lorry, 0.25}}) {
            RouteEmissionResult result;
            ASSERT_TRUE(result.Init(2, 4, 2));
            ASSERT_TRUE(calculator.CalculateRoute({vehicle}, route, result)) << c.name;
            // Group 0 is the share group of road class 0 in country 49, which all segments of
            // Route() have.
            const auto* shares =
                Hbefa31Calculator::Shares(Hbefa31Calculator::CategoryOf(vehicle), 0);
            double total = 0;
            for (size_t j = 0; j < 4; ++j) {
                const double expected =
                    ExpectedHc(*shares, route.segments[j].speed, c.gradientCodes[j], fraction);
                EXPECT_NEAR((*result.GetSegmentValues(static_cast<int32_t>(j)))[0], expected, 1e-9)
                    << c.name << " segment " << j << " vehicle " << vehicle.vehicleType;
                // FC is a thousand times HC in the fixture, so the tolerance is a thousand times
                // wider too.
                EXPECT_NEAR(
                    (*result.GetSegmentValues(static_cast<int32_t>(j)))[EmissionValues3_1::FC],
                    1000 * expected, 1e-6);
                // Must come before the addition below: station 1 lies at segment 2 and its value
                // covers segments 0 and 1, not the segment that starts there.
                if (j == 2) {
                    EXPECT_NEAR((*result.GetStationValues(1))[0], total, 1e-9);
                }
                total += expected;
            }
            EXPECT_NEAR((*result.GetTotalValues())[0], total, 1e-9);
            // Vehicle values: situation 0 of the default file, slowest row, gradient 0.
            EXPECT_NEAR((*result.GetVehicleValues())[0], StoredHc(0, 30, 0, 0) / 1000.0, 1e-12);
        }
    }
}

TEST_F(Hbefa31RouteTest, UnbuildableVehiclesAndMissingDataFail) {
    const auto route = Route({0, 0, 0, 0});
    Hbefa31Calculator calculator(&m_cache);
    ASSERT_TRUE(calculator.Load(m_tree.Root(), ""));
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(2, 4, 2));
    // Class 0 leads to subsegment id 0, so the vehicle fails before its data could matter.
    EXPECT_FALSE(calculator.CalculateRoute({Make(1, 0, 0)}, route, result));
    EmissionValues3_1 out;
    EXPECT_FALSE(calculator.ComputeVehicleValues(Make(1, 1, 4), out)); // diesel car not in data
    EXPECT_TRUE(calculator.ComputeVehicleValues(Make(1, 0, 4), out));
    auto other = route;
    // A single changed segment makes the route fail; the other three would still find their data.
    other.segments[1].speedCategory = 5; // traffic situations missing from the files
    ASSERT_TRUE(result.Init(2, 4, 2));
    EXPECT_FALSE(calculator.CalculateRoute({Make(1, 0, 4)}, other, result));
}

} // namespace
} // namespace emissions
