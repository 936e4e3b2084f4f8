#include "routing/lister/emission/EmissionSetup.h"

#include "routing/lister/core/tests/ListerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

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

TEST_F(EmissionSetupTest, DataFoldersAreStoredWithBackslashes) {
    std::string given = Folder("data");
    for (char& c : given) {
        c = c == '\\' ? '/' : c;
    }
    ASSERT_EQ(SetDataPath(given + "/"), S_OK);
    std::string expected = given;
    for (char& c : expected) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(DataPath(), expected);
    EXPECT_EQ(SetDataPath(Folder("missing")), E_INVALIDARG);
    EXPECT_EQ(DataPath(), expected) << "the old folder stays";
    EXPECT_EQ(SetDataPath(""), S_OK);
    EXPECT_EQ(DataPath(), "");
}

TEST_F(EmissionSetupTest, VersionsNeedTheirCalculators) {
    EXPECT_EQ(rtg::EmissionVersionToValuesType(0), 1);
    EXPECT_EQ(rtg::EmissionVersionToValuesType(9), 0);
    EXPECT_EQ(rtg::EmissionResultSetForVersion(16), 4U);
    EXPECT_EQ(rtg::EmissionResultSetForVersion(9), 0U);

    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 32), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(3)).Length(), 0);
    EXPECT_TRUE(factory->made.empty());
    for (const auto& set : route.Alternative(0).Emissions) {
        EXPECT_EQ(set.Type(), 0);
    }
}

TEST_F(EmissionSetupTest, WithoutHeightFolderBothFoldersBecomeTheMapFolder) {
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(2)).Length(), 0);
    ASSERT_EQ(factory->made.size(), 1U);
    EXPECT_EQ(factory->made[0].kind, Kind::Hbefa31);
    EXPECT_EQ(factory->made[0].emissionFolder, Folder("map"));
    EXPECT_EQ(factory->made[0].heightFolder, Folder("map"));
    EXPECT_EQ(DataPath(), Folder("map"));
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 2);
}

TEST_F(EmissionSetupTest, VersionNineFillsBothSetsAndKeepsHbefaOnACenFailure) {
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    ASSERT_EQ(lister->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 9), S_OK);
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, Response(2)).Length(), 0);
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 2);
    EXPECT_EQ(route.Alternative(0).Emissions[3].Type(), 4);
    EXPECT_EQ(factory->made[0].emissionFolder, Stored("data"));
    EXPECT_EQ(factory->made[0].heightFolder, Folder("heights"));
    EXPECT_FALSE(lister->EmissionState().hbefa) << "the step clears the calculators";

    factory->failCalc = {Kind::Cen2012};
    rtg::CRoute& second = EmissionRoute();
    const ExtBSTR error = rtg::EmissionStep(*lister, second, 0, Response(2));
    EXPECT_EQ(std::u16string(error.Get()), u"Failed to calc emissions CEN 2012");
    EXPECT_EQ(std::u16string(second.Alternative(0).EmissionError.Get()),
              u"Failed to calc emissions CEN 2012");
    EXPECT_EQ(second.Alternative(0).Emissions[0].Type(), 2) << "HBEFA stays";

    factory->failInit = {Kind::Hbefa31};
    rtg::CRoute& third = EmissionRoute();
    EXPECT_EQ(std::u16string(rtg::EmissionStep(*lister, third, 0, Response(2)).Get()),
              u"Failed to prepare emission calculation");
}

TEST_F(EmissionSetupTest, AnAlternativeWithoutSegmentsGetsNothing) {
    rtg::CRoute& route = EmissionRoute();
    EXPECT_EQ(rtg::EmissionStep(*lister, route, 0, routing::RouteListResponse()).Length(), 0);
    EXPECT_EQ(route.Alternative(0).Emissions[0].Type(), 0);
    EXPECT_EQ(route.Alternative(0).EmissionError.Length(), 0);
}

TEST_F(EmissionSetupTest, PreparationsReuseTheirCalculatorsUntilTheConfigurationChanges) {
    ASSERT_EQ(SetDataPath(Folder("data")), S_OK);
    ASSERT_EQ(lister->put_HeightDataPath(ExtBSTR(Folder("heights").c_str()).Get()), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 1U) << "reused";
    ASSERT_EQ(rtg::PutEmissionVersion(*lister, 0), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    ASSERT_EQ(factory->made.size(), 2U);
    EXPECT_EQ(factory->made[1].kind, Kind::Hbefa21);
    ASSERT_EQ(SetDataPath(Folder("heights")), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 3U) << "a new folder";
    std::filesystem::create_directories(m_root / "map2");
    ASSERT_EQ(lister->put_Path(ExtBSTR((m_root / "map2").string().c_str()).Get()), S_OK);
    {
        rtg::EmissionSession session(*lister);
        ASSERT_TRUE(session.InitEmissionCalc());
    }
    EXPECT_EQ(factory->made.size(), 4U) << "a new map folder";
}

TEST_F(EmissionSetupTest, TwoListersPrepareAndRunSafelyAtOnce) {
    ComPtr<rtg::CRouteLister> other(new rtg::CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    ASSERT_EQ(other->put_Path(ExtBSTR(Folder("data").c_str()).Get()), S_OK);
    ComPtr<IRoute> otherRoute;
    ASSERT_EQ(other->CreateNewRoute(otherRoute.ReleaseAndGetAddressOf()), S_OK);
    rtg::CRoute& mine = EmissionRoute();
    rtg::CRoute& theirs = *other->FindRouteInList(otherRoute.Get());
    theirs.m_General.UseEmissionCalculation = true;
    const auto work = [](rtg::CRouteLister& which, rtg::CRoute& route) {
        for (int i = 0; i < 50; ++i) {
            route.Alternative(0).Emissions[0].Reset();
            EXPECT_EQ(rtg::EmissionStep(which, route, 0, Response(2)).Length(), 0);
        }
    };
    std::thread first(work, std::ref(*lister), std::ref(mine));
    std::thread second(work, std::ref(*other), std::ref(theirs));
    first.join();
    second.join();
    EXPECT_EQ(factory->made.size(), 100U);
}

} // namespace
