// The toll cost of a route over the sample map's toll road "Mautstraße". The toll locations lie
// where the network's toll links begin and end. The routes are calculated by the routing
// engine's router and listed by its route lister; the listed segments are handed to the toll
// calculation as the lister gives them: their flag words with the toll bits, and the nodes by
// their geographic node ids.

#include "routing/toll/CountryInfo.h"
#include "routing/toll/TollText.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "interfaces/routing/RouteListFields.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/NetworkError.h"
#include "kernel/network/RtgMapData.h"
#include "platform/base/Environment.h"
#include "platform/com/SafeArray.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/PathrelRouteHost.h"
#include "testing/ScratchFolder.h"
#include "testing/TempTree.h"
#include "testing/builders/SampleMap.h"
#include "testing/builders/SampleMapToll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace toll {
namespace {

constexpr uint32_t kTollBits = routeattribute::kCarToll | routeattribute::kTruckToll;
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
    // A waypoint of the engine linked to the network node at a sketch node.
    CLinkDesc Waypoint(char id, int32_t type) const {
        const auto [x, y] = fixtures::SampleNodePosition(id);
        CLinkDesc waypoint;
        waypoint.m_nWaypointType = type;
        waypoint.m_nLinkCount = 1;
        waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
        CStandardLinkDesc& link = waypoint.m_pLinkList[0];
        link.m_nLinkType = CLocation::ltMainNode;
        link.m_nNodeCount = 1;
        link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
        for (const mapfixture::BuiltNode& node : m_country.nodes) {
            if (node.x == x && node.y == y) {
                link.m_pRtgNodeIds[0] = CUniqueID(49, node.tile, node.index);
            }
        }
        link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
        link.m_pLocationCoordinate = std::make_unique<LinkPoint>(LinkPoint{double(x), double(y)});
        return waypoint;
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

private:
    RtgMapData m_set;
    NetAccess m_net;
    mapfixture::BuiltCountry m_country;
};

// The toll calculation's view of a listed route: the lister's node ids, its segments with
// their running times and lengths and their flag words, and the waypoints' nodes.
struct EngineTollRoute {
    explicit EngineTollRoute(const rtg::lister::RouteListResponse& list) {
        for (const rtg::RouteGeoNodeId& node : list.geoNodeIds) {
            nodes.push_back({node.country, static_cast<uint16_t>(node.tile & 0xFFFF),
                             static_cast<uint16_t>(node.tile >> 16), node.x, node.y, node.n});
        }
        for (const rtg::lister::RouteListSegment& segment : list.segments) {
            TollRouteListEntry entry;
            entry.firstNode = segment.firstNode;
            entry.nodeCount = segment.nodeCount;
            entry.country = segment.country;
            entry.cumulativeTime = segment.time;
            entry.cumulativeDistance = segment.length;
            entry.networkClass = segment.networkClass;
            entry.attributes = segment.attributes.flags;
            entry.streetNameIndex = segment.name;
            entries.push_back(entry);
        }
        for (const rtg::lister::Waypoint& waypoint : list.waypoints) {
            waypoints.push_back(waypoint.nodeIndex);
        }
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
        RtgMapData::SetCurrent(nullptr);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(m_set->Open(&m_manager, WideString::FromUtf8((m_tree.Root() + "/").c_str())), 0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        ASSERT_EQ(m_lister.Init(m_set.get()), 0);
        // The toll calculation reads the route's nodes by their positions in their tiles.
        rtg::lister::ListerDetailParameter parameters;
        parameters.nodeIds = true;
        parameters.geoNodeIds = true;
        ASSERT_EQ(m_lister.SetParameters(parameters), 0);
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
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    // The engine's route from one sketch node to another, listed.
    EngineTollRoute Route(char from, char to) {
        rtg::C1To1RouteRequest request;
        request.m_nWaypointCount = 2;
        request.m_bGeoNodeIDsWanted = true;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        request.m_pWaypoints[0] = m_network->Waypoint(from, 0);
        request.m_pWaypoints[1] = m_network->Waypoint(to, 2);
        rtg::C1To1RouteResponse route;
        EXPECT_EQ(m_router.CalcRoute(&request, &route, 0), 0);
        rtg::RouteListRequest listRequest;
        listRequest.route = &route;
        rtg::CRouteListResponse list;
        EXPECT_EQ(m_lister.Calc(&listRequest, &list), 0);
        EXPECT_EQ(list.geoNodeIds.size(), list.nodeIds.size());
        return EngineTollRoute(list);
    }
    std::string Error() {
        TollError error;
        m_info.GetLastError(error);
        return error.message + " | " + error.location;
    }
    std::vector<SCountry> Calculate(const EngineTollRoute& route) {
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
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
    rtg::lister::CRouteListerImpl m_lister;
    fixtures::SampleTollRoad m_road;
};

// The 1-based route list index of the entry that ends at the node, 0 when none does.
int32_t EntryEndingAt(const EngineTollRoute& route, const fixtures::SampleTollNode& node) {
    for (size_t i = 0; i < route.entries.size(); ++i) {
        const TollRouteListEntry& entry = route.entries[i];
        const TollNodePosition& last =
            route.nodes[static_cast<size_t>(entry.firstNode + entry.nodeCount - 1)];
        if (last.TileId() == node.tile && last.x == node.x && last.y == node.y &&
            last.n == node.n) {
            return static_cast<int32_t>(i) + 1;
        }
    }
    return 0;
}

TEST_F(SampleMapToll, RouteOverTheTollRoadCostsTheVehiclesPrice) {
    // From Berliner Allee at g to the ferry port at the end of Mautstraße.
    const EngineTollRoute route = Route('g', 'p');
    ASSERT_FALSE(route.entries.empty());
    int32_t tollEntries = 0;
    for (const TollRouteListEntry& entry : route.entries) {
        tollEntries += (entry.attributes & kTollBits) == kTollBits ? 1 : 0;
    }
    EXPECT_GT(tollEntries, 0);
    const int32_t entryIndex = EntryEndingAt(route, m_road.entry);
    const int32_t exitIndex = EntryEndingAt(route, m_road.exit);
    ASSERT_GT(entryIndex, 0);
    ASSERT_GT(exitIndex, entryIndex);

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
    EXPECT_EQ(section.entryRouteListIndex, entryIndex);
    EXPECT_EQ(section.exitRouteListIndex, exitIndex);

    TollVehicleParameter lorry;
    lorry.vehicleType = 4;
    lorry.totalWeight = 18000;
    ASSERT_EQ(m_info.SetVehicleParameters(lorry), 0);
    countries = Calculate(route);
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].tollCosts, m_road.lorryPrice);
}

TEST_F(SampleMapToll, RouteBesideTheTollRoadCostsNothing) {
    // From Hauptstraße at a to Potsdam's Lindenweg at j, over Berliner Allee.
    const EngineTollRoute route = Route('a', 'j');
    ASSERT_FALSE(route.entries.empty());
    for (const TollRouteListEntry& entry : route.entries) {
        EXPECT_EQ(entry.attributes & kTollBits, 0u);
    }
    std::vector<SCountry> countries = Calculate(route);
    ASSERT_EQ(countries.size(), 1u);
    EXPECT_EQ(countries[0].countryCode, 49);
    EXPECT_EQ(countries[0].tollCosts, 0);
    EXPECT_EQ(countries[0].tollSectionCount, 0);
}

// The map position of a sketch node (its grid position in map units).
std::pair<int32_t, int32_t> MapPoint(char id) {
    const auto [x, y] = fixtures::SampleNodePosition(id);
    return {static_cast<int32_t>(std::lround(x * 4.809543)) - 20015087,
            static_cast<int32_t>(std::lround(y * 4.809543)) - 20015087};
}

// One cell of a country list (first index the country, second the column) as a number.
double CountryCell(const VARIANT& list, LONG country, LONG column) {
    LONG at[2] = {country, column};
    VARIANT value;
    VariantInit(&value);
    double number = -1.0;
    if (SUCCEEDED(SafeArrayGetElement(list.parray, at, &value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_R8))) {
        number = value.dblVal;
    }
    VariantClear(&value);
    return number;
}

// A host's route over the toll road, calculated by a route lister made by its class id on the
// map with the toll data, has the road's car price in its extended country list, read first
// or after the route list; a route beside the road costs nothing there.
TEST_F(SampleMapToll, ACalculatedRouteHasTheTollRoadsPriceInItsCountryList) {
    for (const bool listFirst : {false, true}) {
        for (const auto& [to, price] : {std::pair<char, double>{'p', m_road.carPrice / 100.0},
                                        std::pair<char, double>{'j', 0.0}}) {
            SCOPED_TRACE(::testing::Message()
                         << "to " << to << (listFirst ? ", listed first" : ""));
            testing_host::PathrelRouteHost host(m_tree.Root() + "/");
            ASSERT_NE(host.Route(), nullptr);
            const auto options = host.Query<IRouteOptions>(host.Route());
            const auto driving = host.Query<IDrivingOptions>(host.Route());
            ASSERT_TRUE(options && driving);
            ASSERT_TRUE(SUCCEEDED(options->AddCountryInfo(VARIANT_TRUE)));
            ASSERT_TRUE(SUCCEEDED(driving->put_UseTollCostExtension(VARIANT_TRUE)));
            const int32_t distance =
                host.Calculate({MapPoint(to == 'p' ? 'g' : 'a'), MapPoint(to)});
            ASSERT_GT(distance, 0);
            const auto lister = host.Query<IRouteLister2>(host.Lister());
            if (listFirst) {
                VARIANT entries;
                VariantInit(&entries);
                EXPECT_EQ(host.Lister()->GetRoute(host.Route(), 0, 3, VARIANT_FALSE, &entries),
                          S_OK);
                VariantClear(&entries);
            }
            VARIANT list;
            VariantInit(&list);
            ASSERT_EQ(lister->GetCountryListSingle(host.Route(), 0, &list), S_OK);
            ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
            LONG first = 0;
            LONG last = -1;
            SafeArrayGetLBound(list.parray, 1, &first);
            SafeArrayGetUBound(list.parray, 1, &last);
            ASSERT_EQ(last, first) << "one country";
            EXPECT_EQ(CountryCell(list, first, eclCountryCode), 49.0);
            EXPECT_NEAR(CountryCell(list, first, eclDistance), distance, 1.0);
            EXPECT_DOUBLE_EQ(CountryCell(list, first, eclStandardTollCosts), price);
            VariantClear(&list);
            if (to != 'p' || listFirst) {
                continue;
            }
            // Saved to a route file and loaded again, the route keeps its costed countries.
            const ScratchFolder files("tollroute");
            const ExtBSTR folder(files.Path().c_str());
            const auto store = host.Query<IRouteLister3>(host.Lister());
            BSTR name = nullptr;
            ASSERT_EQ(store->SaveRoute(folder.Get(), 1, 1, 0x1F, host.Route(), &name), S_OK);
            ASSERT_EQ(host.Lister()->DestroyRoute(host.Route(), TRUE, 0), S_OK);
            ComPtr<IRoute> loaded;
            ASSERT_EQ(
                store->LoadRoute(folder.Get(), 1, 1, 0, name, loaded.ReleaseAndGetAddressOf()),
                S_OK);
            SysFreeString(name);
            VARIANT again;
            VariantInit(&again);
            ASSERT_EQ(lister->GetCountryListSingle(loaded.Get(), 0, &again), S_OK);
            EXPECT_DOUBLE_EQ(CountryCell(again, first, eclStandardTollCosts), price);
            VariantClear(&again);
        }
    }
}

} // namespace
} // namespace toll
