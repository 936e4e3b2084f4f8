#pragma once
// Emission calculator doubles, a factory double and a lister fixture with map, data and height
// folders for the route lister's emission tests.

#include "routing/lister/emission/EmissionSetup.h"
#include "testing/ListerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace emissiontest {

using Kind = rtg::EmissionCalculatorFactory::Kind;

// A calculator double: writes value into the total of the result set, or fails.
class CalculatorDouble final : public emissions::EmissionCalculator {
public:
    CalculatorDouble(double value, bool fails) : m_value(value), m_fails(fails) {}
    bool CalculateRoute(const emissions::VehicleList&, const routing::RouteListResponse&,
                        emissions::RouteEmissionResult& result) override {
        if (m_fails) {
            return false;
        }
        if (auto* total = result.GetTotalValues()) {
            (*total)[0] = m_value;
        }
        return true;
    }

private:
    double m_value;
    bool m_fails;
};

// Records every creation with its folders; kinds in failInit are not created, kinds in
// failCalc fail their calculation.
class FactoryDouble final : public rtg::EmissionCalculatorFactory {
public:
    struct Made {
        Kind kind;
        std::string emissionFolder;
        std::string heightFolder;
    };
    std::vector<Made> made;
    std::vector<Kind> failInit;
    std::vector<Kind> failCalc;
    std::mutex lock;
    std::string vehicleRefusal; // CheckVehicle refuses with this text when not empty

    bool CheckVehicle(const emissions::Vehicle&, std::string& message) override {
        message = vehicleRefusal;
        return vehicleRefusal.empty();
    }
    bool VehicleEmissions(emissions::EmissionCalculator&, const emissions::Vehicle&,
                          emissions::EmissionValues& out) override {
        out[0] = 42.0;
        return true;
    }
    // Refuses a bio-fuel ratio with a fuel other than super and diesel.
    bool Factors(emissions::EmissionCalculator&, int32_t fuelType, int32_t bioRatio,
                 emissions::EmissionValues& out) override {
        if (bioRatio != 0 && fuelType > 1) {
            return false;
        }
        out[0] = 7.0;
        return true;
    }

    std::unique_ptr<emissions::EmissionCalculator>
    Create(Kind kind, const std::string& emissionFolder, const std::string& heightFolder) override {
        const std::lock_guard guard(lock);
        made.push_back({kind, emissionFolder, heightFolder});
        if (std::find(failInit.begin(), failInit.end(), kind) != failInit.end()) {
            return nullptr;
        }
        const bool fails = std::find(failCalc.begin(), failCalc.end(), kind) != failCalc.end();
        return std::make_unique<CalculatorDouble>(static_cast<double>(kind) + 1.0, fails);
    }
    bool CalculateFromHbefa31(emissions::EmissionCalculator& cen,
                              const emissions::VehicleList& vehicles,
                              const routing::RouteListResponse& route,
                              emissions::EmissionResultSet&,
                              emissions::EmissionResultSet& result) override {
        return cen.Calculate(vehicles, route, result);
    }
};

class EmissionSetupTest : public listerfakes::ListerTest {
protected:
    void SetUp() override {
        ListerTest::SetUp();
        rtg::SetEmissionCalculatorFactory(factory);
        m_root = std::filesystem::temp_directory_path() /
                 ("rl91-emission-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "map");
        std::filesystem::create_directories(m_root / "data");
        std::filesystem::create_directories(m_root / "heights");
        ASSERT_EQ(lister->put_Path(ExtBSTR((m_root / "map").string().c_str()).Get()), S_OK);
    }
    void TearDown() override {
        ListerTest::TearDown();
        rtg::SetEmissionCalculatorFactory(nullptr);
        std::filesystem::remove_all(m_root);
    }
    std::string Folder(const char* name) const { return (m_root / name).string(); }
    // A folder as the lister stores an emission folder.
    std::string Stored(const char* name) const {
        std::string path = Folder(name);
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        return path;
    }
    HRESULT SetDataPath(const std::string& path) {
        return rtg::PutEmissionDataPath(*lister, ExtBSTR(path.c_str()).Get());
    }
    std::string DataPath() {
        BSTR path = nullptr;
        EXPECT_EQ(rtg::GetEmissionDataPath(*lister, &path), S_OK);
        const std::string text = ExtBSTR(path).ToNarrow();
        SysFreeString(path);
        return text;
    }
    // A route that wants emissions with an engine route list of segments segments.
    rtg::CRoute& EmissionRoute() {
        m_route = NewRoute(2);
        rtg::CRoute& route = RouteObject(m_route.Get());
        route.m_General.UseEmissionCalculation = true;
        return route;
    }
    static routing::RouteListResponse Response(int segments) {
        routing::RouteListResponse response;
        response.segments.resize(static_cast<size_t>(segments));
        response.stationSegments = {0, segments - 1};
        return response;
    }

    std::shared_ptr<FactoryDouble> factory = std::make_shared<FactoryDouble>();
    ComPtr<IRoute> m_route;
    std::filesystem::path m_root;
};

} // namespace emissiontest
