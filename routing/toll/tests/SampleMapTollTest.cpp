// The toll cost of a route over the sample map's toll road "Mautstraße". The toll locations lie
// where the network's toll links begin and end. The route list is the sample map's ways from a
// street before the toll road to its end at the ferry port, one entry per way between two
// network nodes, its entries on toll links carrying the toll bits of their attribute word.

#include "routing/toll/CountryInfo.h"
#include "routing/toll/TollText.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Environment.h"
#include "platform/fs/tests/TempTree.h"
#include "testing/SampleMap.h"
#include "testing/SampleMapToll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace toll {
namespace {

constexpr uint32_t kTollBits = routeattribute::kCarToll | routeattribute::kTruckToll;
constexpr int32_t kMetresPerSecond = 14; // 50 km/h

TollNodePosition PositionOf(const UniqueGeoID& node) {
    return {static_cast<uint16_t>(node.level),
            static_cast<uint16_t>(node.tileNumber & 0xFFFF),
            static_cast<uint16_t>(node.tileNumber >> 16),
            node.offset.x,
            node.offset.y,
            node.offset.n};
}

int32_t Metres(const UniqueGeoID& a, const UniqueGeoID& b) {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    a.GetXY(ax, ay);
    b.GetXY(bx, by);
    return fixtures::SampleGridMetres({ax, ay}, {bx, by});
}

// The sample map's German network as the routing module reads it.
class SampleNetwork {
public:
    SampleNetwork(CDataAccessManager_Impl& manager, const std::string& folder,
                  const mapfixture::BuiltMap& map)
        : m_set(RtgMapData::modeRoutingOnly) {
        EXPECT_EQ(m_set.Open(&manager, WideString::FromUtf8(folder.c_str())), 0);
        EXPECT_EQ(m_net.SetMapData(&m_set), 0);
        for (const mapfixture::BuiltCountry& country : map.countries) {
            if (country.code == 49) {
                m_country = country;
            }
        }
    }
    ~SampleNetwork() { m_set.Close(); }
    SampleNetwork(const SampleNetwork&) = delete;
    SampleNetwork& operator=(const SampleNetwork&) = delete;

    // The network node at a sketch node.
    UniqueGeoID Node(char id) const {
        const auto [x, y] = fixtures::SampleNodePosition(id);
        UniqueGeoID position;
        for (const mapfixture::BuiltNode& node : m_country.nodes) {
            if (node.x == x && node.y == y) {
                EXPECT_EQ(m_net.GetNodePosition({49, node.tile, node.index}, position), 0);
            }
        }
        return position;
    }
    // The ends of the toll links that meet no other toll link, and the toll links' length.
    void TollRoad(std::vector<UniqueGeoID>& ends, int32_t& metres) {
        std::map<UniqueGeoID, int32_t> touching;
        metres = 0;
        for (uint32_t tile : m_country.tiles) {
            for (uint16_t index = 0;; ++index) {
                const CUniqueID link(49, tile, index);
                UniqueGeoID a;
                UniqueGeoID b;
                if (m_net.GetSegmentEnds(link, a, b) != 0) {
                    break;
                }
                SegmentInfo info;
                ASSERT_EQ(m_net.GetSegmentInfo(link, info), 0);
                if (info.toll != 0) {
                    ++touching[a];
                    ++touching[b];
                    metres += Metres(a, b);
                }
            }
        }
        for (const auto& [node, count] : touching) {
            if (count == 1) {
                ends.push_back(node);
            }
        }
    }
    // Whether the link between two network nodes carries toll flags.
    bool IsToll(const UniqueGeoID& a, const UniqueGeoID& b) {
        SegmentInfo info;
        return m_net.GetSegmentInfo(a, b, info, nullptr) == 0 && info.toll != 0;
    }

private:
    RtgMapData m_set;
    NetAccess m_net;
    mapfixture::BuiltCountry m_country;
};

// The route through the sketch nodes in order; the pieces listed as toll pieces carry the toll
// bits.
struct SampleRoute {
    SampleRoute(SampleNetwork& network, const std::string& path) {
        int32_t distance = 0;
        std::vector<UniqueGeoID> along;
        for (char id : path) {
            along.push_back(network.Node(id));
            nodes.push_back(PositionOf(along.back()));
        }
        for (size_t k = 1; k < along.size(); ++k) {
            distance += Metres(along[k - 1], along[k]);
            TollRouteListEntry entry;
            entry.firstNode = static_cast<int32_t>(k) - 1;
            entry.nodeCount = 2;
            entry.country = 49;
            entry.cumulativeDistance = distance;
            entry.cumulativeTime = distance / kMetresPerSecond;
            entry.networkClass = 2;
            entry.streetNameIndex = static_cast<int32_t>(k);
            // A way between two sketch nodes is one network link or a chain of them.
            entry.attributes = network.IsToll(along[k - 1], along[k]) ? kTollBits : 0;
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
        m_network = std::make_unique<SampleNetwork>(m_manager, m_tree.Root() + "/", map);
        std::vector<UniqueGeoID> ends;
        m_network->TollRoad(ends, m_road.lengthMetres);
        ASSERT_EQ(ends.size(), 2u);
        // The entry is the end nearer to the road's start i.
        const UniqueGeoID start = m_network->Node('i');
        if (Metres(ends[1], start) < Metres(ends[0], start)) {
            std::swap(ends[0], ends[1]);
        }
        m_road.entry = {ends[0].tileNumber, ends[0].offset.x, ends[0].offset.y, ends[0].offset.n};
        m_road.exit = {ends[1].tileNumber, ends[1].offset.x, ends[1].offset.y, ends[1].offset.n};
        fixtures::WriteSampleMapTollData(m_tree.Root(), m_road);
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
    std::unique_ptr<SampleNetwork> m_network;
    fixtures::SampleTollRoad m_road;
};

TEST_F(SampleMapToll, RouteOverTheTollRoadCostsTheVehiclesPrice) {
    // Berliner Allee (c g h i), then Mautstraße (i k p) to the ferry port.
    const SampleRoute route(*m_network, "cghikp");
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
    std::vector<SCountry> countries = Calculate(SampleRoute(*m_network, "abcgh"));
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].tollCosts, 0);
    EXPECT_EQ(countries[0].tollSectionCount, 0);
}

} // namespace
} // namespace toll
