// The toll cost of a route over the sample map's toll road "Mautstraße". The route list is the
// sample map's ways from a street before the toll road to its end at the ferry port, one entry
// per way piece, its entries on the toll road carrying the toll bits of their attribute word.

#include "routing/toll/CountryInfo.h"
#include "routing/toll/TollText.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/DataAccessManager.h"
#include "platform/base/Environment.h"
#include "platform/fs/tests/TempTree.h"
#include "testing/SampleMap.h"
#include "testing/SampleMapToll.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace toll {
namespace {

constexpr uint32_t kTollBits = routeattribute::kCarToll | routeattribute::kTruckToll;
constexpr int32_t kMetresPerSecond = 14; // 50 km/h

TollNodePosition NodeOf(char id) {
    const auto [x, y] = fixtures::SampleNodePosition(id);
    return {49,
            static_cast<uint16_t>(y / 254),
            static_cast<uint16_t>(x / 254),
            static_cast<uint8_t>(x % 254),
            static_cast<uint8_t>(y % 254),
            0};
}

// The route through the sketch nodes in order; the pieces listed as toll pieces carry the toll
// bits.
struct SampleRoute {
    SampleRoute(const std::string& path, const std::string& tollPieces) {
        int32_t distance = 0;
        for (size_t k = 0; k < path.size(); ++k) {
            nodes.push_back(NodeOf(path[k]));
            if (k == 0) {
                continue;
            }
            distance += fixtures::SampleGridMetres(fixtures::SampleNodePosition(path[k - 1]),
                                                   fixtures::SampleNodePosition(path[k]));
            TollRouteListEntry entry;
            entry.firstNode = static_cast<int32_t>(k) - 1;
            entry.nodeCount = 2;
            entry.country = 49;
            entry.cumulativeDistance = distance;
            entry.cumulativeTime = distance / kMetresPerSecond;
            entry.networkClass = 2;
            entry.streetNameIndex = static_cast<int32_t>(k);
            const std::string piece = path.substr(k - 1, 2);
            for (size_t t = 0; t + 1 < tollPieces.size(); t += 2) {
                if (tollPieces.substr(t, 2) == piece) {
                    entry.attributes = kTollBits;
                }
            }
            entries.push_back(entry);
        }
        waypoints = {0, static_cast<int32_t>(nodes.size()) - 1};
    }
    int16_t Set(CCountryInfo& info) const {
        return info.SetRouteList(start, nodes.data(), entries.data(),
                                 static_cast<uint32_t>(entries.size()), waypoints.data(),
                                 static_cast<uint32_t>(waypoints.size()), nullptr, 0, nullptr, 0);
    }

    int64_t start = 1704182400; // 2024-01-02
    std::vector<TollNodePosition> nodes;
    std::vector<TollRouteListEntry> entries;
    std::vector<int32_t> waypoints;
};

class SampleMapToll : public ::testing::Test {
protected:
    void SetUp() override {
        const mapfixture::BuiltMap map =
            mapfixture::BuildSampleMap(m_tree.Root() + "/", *m_manager.GetFileCache());
        m_road = fixtures::WriteSampleMapTollData(m_tree.Root(), map);
        ASSERT_EQ(m_info.SetDataAccessMgr(&m_manager), 0);
        SCIOptions options;
        options.m_Language = static_cast<uint16_t>(LanguageIdOf("ENG"));
        options.m_MapRootPath = m_tree.Root();
        options.m_CommonPath = m_tree.Root();
        options.m_Logging = true;
        options.m_LogPath = m_tree / "trace";
        ASSERT_EQ(m_info.SetOptions(options), 0);
        ASSERT_EQ(m_info.SetVehicleParameters(TollVehicleParameter()), 0) << Error();
    }
    std::string Error() {
        TollError error;
        m_info.GetLastError(error);
        return error.message + " | " + error.location;
    }
    std::vector<SCountry> Calculate(const SampleRoute& route) {
        EXPECT_EQ(route.Set(m_info), 0) << Error();
        uint16_t count = 0;
        EXPECT_EQ(m_info.CalculateCountryInfo(count, false), 0) << Error();
        std::vector<SCountry> countries(count);
        if (count > 0) {
            EXPECT_EQ(m_info.GetCountryList(countries.data()), 0);
        }
        return countries;
    }
    // Keeps the trace of the last calculation in the artefact folder.
    void KeepTrace() {
        const std::optional<std::string> setting =
            platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
        const std::filesystem::path folder =
            setting ? std::filesystem::path(*setting)
                    : std::filesystem::temp_directory_path() / "cartavion-artefacts";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string& trace = m_info.Toll()->TraceFileNames()[0];
        std::filesystem::copy_file(trace, folder / "SampleMapToll.trace.log",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }

    TempTree m_tree;
    CDataAccessManager_Impl m_manager{
        WideString(Utf8String::FromUtf8((m_tree / "none.ini").c_str()).ToWide().get())};
    CCountryInfo m_info;
    fixtures::SampleTollRoad m_road;
};

TEST_F(SampleMapToll, RouteOverTheTollRoadCostsTheVehiclesPrice) {
    // Berliner Allee (c g h i), then Mautstraße (i k p) to the ferry port.
    const SampleRoute route("cghikp", "ikkp");
    std::vector<SCountry> countries = Calculate(route);
    KeepTrace();
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].countryCode, 49);
    EXPECT_EQ(countries[0].currency, 1);
    EXPECT_EQ(countries[0].tollCosts, m_road.carPrice);
    ASSERT_EQ(countries[0].tollSectionCount, 1);
    TollSectionResult section;
    ASSERT_EQ(m_info.Toll()->GetTollPerCountry(0, &section), 0);
    EXPECT_EQ(section.fromId, 1);
    EXPECT_EQ(section.fromName, m_road.entryName);
    EXPECT_EQ(section.toId, 2);
    EXPECT_EQ(section.toName, m_road.exitName);
    EXPECT_EQ(section.sectionName, m_road.sectionName);
    EXPECT_EQ(section.streetName, m_road.streetName);
    EXPECT_EQ(section.fromManoeuvre, 4);
    EXPECT_EQ(section.toManoeuvre, 5);
    EXPECT_EQ(section.type, 9);
    EXPECT_EQ(section.distance, m_road.lengthMetres);
    EXPECT_EQ(section.price, m_road.carPrice);
    EXPECT_EQ(section.entryRouteListIndex, 3); // the piece h - i ends at the first location
    EXPECT_EQ(section.exitRouteListIndex, 5);

    TollVehicleParameter lorry;
    lorry.vehicleType = 4;
    lorry.totalWeight = 18000;
    ASSERT_EQ(m_info.SetVehicleParameters(lorry), 0);
    countries = Calculate(route);
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].tollCosts, m_road.lorryPrice);
}

TEST_F(SampleMapToll, RouteBesideTheTollRoadCostsNothing) {
    // Hauptstraße (a b c) and Berliner Allee (c g h).
    std::vector<SCountry> countries = Calculate(SampleRoute("abcgh", ""));
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].tollCosts, 0);
    EXPECT_EQ(countries[0].tollSectionCount, 0);
}

} // namespace
} // namespace toll
