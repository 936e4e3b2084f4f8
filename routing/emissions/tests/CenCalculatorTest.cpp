#include "routing/emissions/CenCalculator.h"

#include "testing/TempTree.h"
#include "testing/writers/CenFactorText.h"
#include "testing/writers/EmissionArchiveWriter.h"

#include <gtest/gtest.h>

namespace emissions {
namespace {

using fixtures::CenFactorIniText;
using fixtures::SampleCenFactors;

Vehicle Car(int32_t fuel, double consumption, uint8_t bio = 0) {
    Vehicle v;
    v.fuelType = fuel;
    v.fuelConsumption = consumption;
    v.bioFuelRatio = bio;
    return v;
}

class CenCalculatorTest : public ::testing::Test {
protected:
    TempTree m_tree;
    fixtures::ScopedEmissionKeys m_keys{m_tree.Root()};

    template <class Calculator> std::unique_ptr<Calculator> Loaded(const std::string& text) {
        m_tree.File("factors.ini", text);
        auto calculator = std::make_unique<Calculator>();
        EXPECT_TRUE(calculator->Load(m_tree / "factors.ini"));
        return calculator;
    }
};

TEST_F(CenCalculatorTest, LoadPrecedence) {
    // Each case builds a folder and loads a path in it; the factor of BENZIN tells which file
    // was read (1 the ini file, 2 the archive, 3 a file loaded as ini itself).
    auto ini = [](double mark) { return CenFactorIniText("CEN2012", {{"BENZIN", {mark, 1}}}); };
    const auto keys = fixtures::TestEmissionKeys();
    struct Case {
        const char* name;
        std::vector<std::string> files; // created in the folder
        std::string load;               // relative to the folder ("" for the folder)
        double expected;                // 0: Load fails
    };
    const Case cases[] = {
        {"ini file path", {"ZAVAZ2012.ini"}, "ZAVAZ2012.ini", 1},
        {"archive in capitals", {"DATA.QOR"}, "DATA.QOR", 2},
        {"other file as ini", {"factors.txt"}, "factors.txt", 3},
        {"folder with both", {"ZAVAZ2012.ini", "zavaz2012.qor"}, "", 1},
        {"folder with the archive", {"zavaz2012.qor"}, "", 2},
        {"nothing found", {"unrelated.ini"}, "", 0},
    };
    for (const Case& c : cases) {
        TempTree folder;
        for (const std::string& name : c.files) {
            if (name.find(".ini") != std::string::npos) {
                folder.File(name, ini(1));
            } else if (name.find(".txt") != std::string::npos) {
                folder.File(name, ini(3));
            } else {
                ASSERT_TRUE(fixtures::WriteEmissionArchive(folder / name, ini(2), 2, keys));
            }
        }
        Cen2012Calculator calculator;
        const std::string path = c.load.empty() ? folder.Root() : folder / c.load;
        EXPECT_EQ(calculator.Load(path), c.expected != 0) << c.name;
        EXPECT_EQ(calculator.IsLoaded(), c.expected != 0) << c.name;
        if (c.expected != 0) {
            EmissionValuesCEN out(kResultCen2012);
            ASSERT_TRUE(calculator.GetFactors(eftEUROSUPER, 0, out)) << c.name;
            EXPECT_EQ(out[0], c.expected) << c.name;
        }
    }
}

TEST_F(CenCalculatorTest, ArchiveWithoutKeySettingFailsTheLoad) {
    const auto keys = fixtures::TestEmissionKeys();
    ASSERT_TRUE(fixtures::WriteEmissionArchive(
        m_tree / "zavaz2012.qor", CenFactorIniText("CEN2012", SampleCenFactors()), 1, keys));
    Cen2012Calculator withKey;
    EXPECT_TRUE(withKey.Load(m_tree.Root() + "/"));
    fixtures::ScopedNoEmissionKeys none;
    Cen2012Calculator calculator;
    EXPECT_FALSE(calculator.Load(m_tree.Root()));
}

TEST_F(CenCalculatorTest, ShortListsAndZeroDensity) {
    auto calculator = Loaded<Cen2012Calculator>(
        CenFactorIniText("CEN2012", {{"BENZIN", {30, 40}}, {"DIESEL", {35, 42, 2.6, 3.0, 0}}}));
    EmissionValuesCEN out(kResultCen2012);
    ASSERT_TRUE(calculator->GetFactors(eftEUROSUPER, 0, out));
    EXPECT_EQ(out.Values(), (std::vector<double>{30, 40, 0, 0, 0}));
    EXPECT_TRUE(calculator->ComputeVehicleValues(Car(eftEUROSUPER, 6), out));
    EXPECT_TRUE(calculator->GetFactors(eftDIESEL, 0, out));
    EXPECT_FALSE(calculator->ComputeVehicleValues(Car(eftDIESEL, 6), out));
    EXPECT_FALSE(calculator->ComputeVehicleValues(Car(eftLIQUEFIED_PETROLEUM_GAS, 6), out));
}

TEST_F(CenCalculatorTest, FuelTypeAndBioShareChecks) {
    auto calculator = Loaded<Cen2012Calculator>(CenFactorIniText("CEN2012", SampleCenFactors()));
    EmissionValuesCEN out(kResultCen2012);
    // fuel type, bio share, succeeds
    const std::tuple<int32_t, int32_t, bool> cases[] = {
        {eftCOMPRESSED_NATURAL_GAS, 0, true},
        {eftCOMPRESSED_NATURAL_GAS, 1, false},
        {eftDIESEL, 100, true},
        {eftDIESEL, 101, false},
        {eftDIESEL, -5, false},
        {eftE85, 0, false},
        {-1, 0, false},
    };
    for (const auto& [fuel, bio, ok] : cases) {
        EXPECT_EQ(calculator->GetFactors(fuel, bio, out), ok) << fuel << " " << bio;
        EXPECT_EQ(calculator->ComputeVehicleValues(Car(fuel, 5, static_cast<uint8_t>(bio)), out),
                  ok && bio <= 100)
            << fuel << " " << bio;
    }
    EXPECT_EQ(calculator->GetDensity(eftE85, 0), 0.0);
    EmissionValues3_1 wrongKind;
    EXPECT_FALSE(calculator->GetFactors(eftDIESEL, 0, wrongKind));
}

TEST_F(CenCalculatorTest, BioShareOfTheTwoEditions) {
    const auto factors = SampleCenFactors();
    const auto& diesel = factors[1].list;
    const auto& bio = factors[5].list;
    auto mix = [](double f, double b) { return 0.7 * f + 0.3 * b; };
    auto cen2011 = Loaded<Cen2011Calculator>(CenFactorIniText("CEN2011", factors));
    EmissionValuesCEN out(kResultCen2011);
    ASSERT_TRUE(cen2011->GetFactors(eftDIESEL, 30, out));
    EXPECT_DOUBLE_EQ(out[0], diesel[0]);
    EXPECT_DOUBLE_EQ(out[1], mix(diesel[1], bio[1]));
    EXPECT_DOUBLE_EQ(out[2], diesel[2]);
    EXPECT_DOUBLE_EQ(out[3], mix(diesel[3], bio[3]));
    EXPECT_DOUBLE_EQ(cen2011->GetDensity(eftDIESEL, 30), bio[4]);

    auto cen2012 = Loaded<Cen2012Calculator>(CenFactorIniText("CEN2012", factors));
    ASSERT_TRUE(cen2012->GetFactors(eftDIESEL, 30, out));
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(out[k], mix(diesel[static_cast<size_t>(k)], bio[static_cast<size_t>(k)]));
    }
    EXPECT_DOUBLE_EQ(cen2012->GetDensity(eftDIESEL, 30), mix(diesel[4], bio[4]));
}

TEST_F(CenCalculatorTest, PerKilometreValues) {
    auto calculator = Loaded<Cen2012Calculator>(CenFactorIniText("CEN2012", SampleCenFactors()));
    // 4.5 l/100 km of diesel: 35.9 MJ/l × 0.045 l/km, 2.64 kg/l × 45 g/kg·km, 0.832 kg/l.
    EmissionValuesCEN out(kResultCen2012);
    ASSERT_TRUE(calculator->ComputeVehicleValues(Car(eftDIESEL, 4.5), out));
    EXPECT_NEAR(out[0], 1.6155, 1e-12);
    EXPECT_NEAR(out[1], 1.9215, 1e-12);
    EXPECT_NEAR(out[2], 118.8, 1e-9);
    EXPECT_NEAR(out[3], 138.15, 1e-9);
    EXPECT_NEAR(out[4], 37.44, 1e-9);
    // From an HBEFA 3.1 record of 41.6 g fuel: 0.05 l.
    EmissionValues3_1 hbefa;
    hbefa[EmissionValues3_1::FC] = 41.6;
    ASSERT_TRUE(calculator->ComputeVehicleValuesFromHbefa31(Car(eftDIESEL, 4.5), hbefa, out));
    EXPECT_NEAR(out[0], 35.9 * 0.05, 1e-12);
    EXPECT_NEAR(out[1], 42.7 * 0.05, 1e-12);
    EXPECT_NEAR(out[2], 2.64 * 50, 1e-9);
    EXPECT_NEAR(out[3], 3.07 * 50, 1e-9);
    EXPECT_DOUBLE_EQ(out[4], 41.6);
}

TEST_F(CenCalculatorTest, RoutesFromDeclaredConsumptionAndFromHbefa) {
    auto calculator = Loaded<Cen2012Calculator>(CenFactorIniText("CEN2012", SampleCenFactors()));
    routing::RouteListResponse route;
    route.segments.resize(2);
    route.segments[0].cumulativeDistance = 2000;
    route.segments[1].cumulativeDistance = 5000;
    route.stationSegments = {0, 1};
    const VehicleList vehicles{Car(eftDIESEL, 4.5)};

    RouteEmissionResult declared;
    ASSERT_TRUE(declared.Init(4, 2, 2));
    ASSERT_TRUE(calculator->CalculateRoute(vehicles, route, declared));
    EXPECT_NEAR((*declared.GetSegmentValues(1))[4], 37.44 * 3, 1e-9);
    EXPECT_NEAR((*declared.GetStationValues(1))[4], 37.44 * 2, 1e-9);
    EXPECT_NEAR((*declared.GetTotalValues())[4], 37.44 * 5, 1e-9);

    RouteEmissionResult hbefa;
    ASSERT_TRUE(hbefa.Init(2, 2, 2));
    EmissionValues3_1 values;
    values[EmissionValues3_1::FC] = 40.0; // per km of the vehicle
    hbefa.SetVehicleValues(values);
    values[EmissionValues3_1::FC] = 83.2; // segment 0: 0.1 l
    hbefa.SetSegmentValues(0, values);
    values[EmissionValues3_1::FC] = 166.4; // segment 1: 0.2 l
    hbefa.SetSegmentValues(1, values);
    RouteEmissionResult fromHbefa;
    ASSERT_TRUE(fromHbefa.Init(4, 2, 2));
    ASSERT_TRUE(calculator->CalculateRouteFromHbefa31(vehicles, route, hbefa, fromHbefa));
    EXPECT_NEAR((*fromHbefa.GetSegmentValues(0))[0], 35.9 * 0.1 * 0.001 * 1000, 1e-9);
    EXPECT_NEAR((*fromHbefa.GetSegmentValues(1))[2], 2.64 * 200, 1e-9);
    EXPECT_DOUBLE_EQ((*fromHbefa.GetSegmentValues(1))[4], 166.4);
    EXPECT_DOUBLE_EQ((*fromHbefa.GetVehicleValues())[4], 40.0);
    EXPECT_DOUBLE_EQ((*fromHbefa.GetStationValues(1))[4], 83.2);
    EXPECT_NEAR((*fromHbefa.GetTotalValues())[4], 249.6, 1e-9);

    RouteEmissionResult wrongType;
    ASSERT_TRUE(wrongType.Init(3, 2, 2));
    EXPECT_FALSE(calculator->CalculateRouteFromHbefa31(vehicles, route, wrongType, fromHbefa));
}

} // namespace
} // namespace emissions
