/*
 * Tests the HBEFA 2.1 calculator from the table text up to the emissions of a route. The first
 * tests feed text straight to LoadText() and check the stored values and the accepted forms. The
 * next one checks the two parts of a table key, which is KeyBase() × 10 plus RoadGroup(). The last
 * test joins both: it writes the table as an archive, loads it from a folder and sends one lorry
 * over two segments, then changes one condition after another until the calculation or the load
 * has to fail.
 */
#include "routing/emissions/Hbefa21Calculator.h"

#include "testing/TempTree.h"
#include "testing/writers/EmissionArchiveWriter.h"
#include "testing/writers/Hbefa21TableText.h"

#include <gtest/gtest.h>

#include <limits>

namespace emissions {
namespace {

using fixtures::Hbefa21Row;
using fixtures::Hbefa21TableText;

// Adds a different amount to base for each value, so two swapped columns cannot pass unseen. Fuel
// and CO2 are written a thousandfold: with base 0.5 they stand as 3500 and 5500 in the row and
// have to come out as 3.5 and 5.5.
Hbefa21Row Row(int32_t key, double base) {
    Hbefa21Row r;
    r.key = key;
    r.hc = base;
    r.co = base + 1;
    r.nox = base + 2;
    r.fuel = 1000 * (base + 3);
    r.pm = base + 4;
    r.co2 = 1000 * (base + 5);
    r.ch4 = base + 6;
    r.nmhc = base + 7;
    r.pb = base + 8;
    r.so2 = base + 9;
    r.n2o = base + 10;
    r.nh3 = base + 11;
    r.benzene = base + 12;
    r.toluene = base + 13;
    r.xylene = base + 14;
    return r;
}

TEST(Hbefa21CalculatorTest, LineFieldsGoToTheirValues) {
    Hbefa21Calculator calculator;
    ASSERT_TRUE(calculator.LoadText(Hbefa21TableText({Row(1112400, 0.5)})));
    const EmissionValues2_1* v = calculator.Find(1112400);
    ASSERT_NE(v, nullptr);
    // HC, CO, NOx, PM, CH4, NMHC, Pb, SO2, N2O, NH3, benzene, toluene, xylene, FC, CO2
    const std::vector<double> expected{0.5,  1.5,  2.5,  4.5,  6.5,  7.5, 8.5, 9.5,
                                       10.5, 11.5, 12.5, 13.5, 14.5, 3.5, 5.5};
    EXPECT_EQ(v->Values(), expected);
}

TEST(Hbefa21CalculatorTest, TableTextForms) {
    const std::string line = fixtures::Hbefa21Line(Row(10, 1));
    // text, loads, table size after
    const std::tuple<std::string, bool, size_t> cases[] = {
        {line + "\r\n" + fixtures::Hbefa21Line(Row(20, 2)), true, 2},
        {line + "\n", false, 1},
        {line + ";extra", false, 0},
        {"", true, 0},
        {"1;2;3", false, 0},
    };
    // Size() is checked apart from the result because a failed load can leave rows behind: the
    // text with a closing line break is refused, yet its one row stays in the table. Empty text
    // counts as a loaded table without rows.
    for (const auto& [text, loads, size] : cases) {
        Hbefa21Calculator calculator;
        EXPECT_EQ(calculator.LoadText(text), loads) << text;
        EXPECT_EQ(calculator.IsLoaded(), loads) << text;
        EXPECT_EQ(calculator.Size(), size) << text;
    }
}

TEST(Hbefa21CalculatorTest, KeyBases) {
    auto vehicle = [](int32_t kind, int32_t fuel, uint16_t capacity, int32_t cls, int32_t weight,
                      int32_t trailer) {
        Vehicle v;
        v.vehicleType = kind;
        v.fuelType = fuel;
        v.cylinderCapacity = capacity;
        v.emissionClass = cls;
        v.totalWeight = weight;
        v.trailerFlag = trailer;
        return v;
    };
    // In the car cases the hundreds digit is the capacity step (1399 gives 1, 1400 gives 2, 2001
    // gives 3) and the tens digit is the emission class. For lorries the class is added to a
    // weight step first: 12000 kg and class 3 give 3 + 320, hence 1423230. With a trailer the
    // steps here lie in the five hundreds.
    const std::pair<Vehicle, int32_t> cases[] = {
        {vehicle(1, 0, 1400, 4, 0, 0), 111240},
        {vehicle(1, 0, 1399, 4, 0, 0), 111140},
        {vehicle(1, 1, 2001, 5, 0, 0), 121350},
        {vehicle(128, 0, 0, 3, 0, 0), 212230},
        {vehicle(2, 1, 0, 2, 0, 0), 222120},
        {vehicle(4, 1, 0, 3, 12000, 0), 142 * 10000 + (3 + 320) * 10},
        {vehicle(512, 1, 0, 5, 32000, 0), 142 * 10000 + (5 + 370) * 10},
        {vehicle(4, 1, 0, 5, 34001, 1), 142 * 10000 + (5 + 530) * 10},
        {vehicle(4, 1, 0, 5, 19999, 1), 142 * 10000 + (5 + 510) * 10},
        {vehicle(8, 1, 0, 2, 0, 0), 1420020},
        {vehicle(8, 0, 0, 2, 0, 0), 20},
    };
    for (const auto& [v, base] : cases) {
        EXPECT_EQ(Hbefa21Calculator::KeyBase(v), base) << v.vehicleType << " " << v.totalWeight;
    }
    // Two neighbouring road classes share a group, and the group becomes the last digit of the
    // table key.
    const std::pair<uint8_t, int32_t> groups[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1},
                                                  {4, 2}, {5, 2}, {6, 3}, {7, 3}};
    for (const auto& [roadClass, group] : groups) {
        EXPECT_EQ(Hbefa21Calculator::RoadGroup(roadClass), group);
    }
}

TEST(Hbefa21CalculatorTest, RouteFromAnArchiveFolder) {
    TempTree tree;
    fixtures::ScopedEmissionKeys keys(tree.Root());
    Vehicle lorry;
    lorry.vehicleType = 4;
    lorry.fuelType = 1;
    lorry.emissionClass = 3;
    lorry.totalWeight = 12000;
    const int32_t base = 142 * 10000 + (3 + 320) * 10;
    // The route below has road classes 5 and 1, which are groups 2 and 0, so it asks for exactly
    // these two keys.
    ASSERT_TRUE(fixtures::WriteEmissionArchive(
        tree / Hbefa21Calculator::kArchiveName,
        Hbefa21TableText({Row(base * 10 + 2, 4), Row(base * 10 + 0, 8)}, "\r\n"), 2,
        fixtures::TestEmissionKeys()));
    Hbefa21Calculator calculator;
    ASSERT_TRUE(calculator.Load(tree.Root()));

    routing::RouteListResponse route;
    route.segments.resize(2);
    route.segments[0].cumulativeDistance = 250;
    route.segments[0].roadClass = 5;
    route.segments[1].cumulativeDistance = 1250;
    route.segments[1].roadClass = 1;
    route.stationSegments = {0, 1};
    RouteEmissionResult result;
    ASSERT_TRUE(result.Init(1, 2, 2));
    ASSERT_TRUE(calculator.CalculateRoute({lorry}, route, result));
    EXPECT_DOUBLE_EQ((*result.GetSegmentValues(0))[0], 1.0); // a quarter of 4
    EXPECT_DOUBLE_EQ((*result.GetSegmentValues(1))[0], 8.0);
    EXPECT_DOUBLE_EQ((*result.GetStationValues(1))[0], 9.0);
    // Row() makes fuel base + 3, so the rows hold 7 and 11 per kilometre; the first counts for 250
    // m, the second for 1000 m.
    EXPECT_DOUBLE_EQ((*result.GetTotalValues())[EmissionValues2_1::FC], 0.25 * 7 + 11);

    route.segments[1].roadClass = 7; // key missing from the table
    ASSERT_TRUE(result.Init(1, 2, 2));
    // Road class 7 asks for group 3. One segment without a key is enough to fail the whole route.
    EXPECT_FALSE(calculator.CalculateRoute({lorry}, route, result));

    // A host's emission class far outside 0..8 matches no key instead of overflowing it.
    route.segments[1].roadClass = 1;
    for (int32_t cls : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        Vehicle odd = lorry;
        odd.emissionClass = cls;
        ASSERT_TRUE(result.Init(1, 2, 2));
        EXPECT_FALSE(calculator.CalculateRoute({odd}, route, result)) << cls;
    }

    // The archive that loaded above is still in the folder, so this load fails for want of the
    // keys and not of the file.
    fixtures::ScopedNoEmissionKeys none;
    Hbefa21Calculator withoutKey;
    EXPECT_FALSE(withoutKey.Load(tree.Root()));
}

} // namespace
} // namespace emissions
