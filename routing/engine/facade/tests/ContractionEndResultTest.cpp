// Mode 6 end to end on the sample map: the data tool's building step writes the map folder's
// ".chData" file, the session's router hands its queries to the query program, and a route
// between two addresses, a 100 x 100 matrix and an isochrone around the first address equal
// what the engine's exact search finds. The addresses' positions are read off the sketch as the
// house-number ranges of their streets place them (the address search engine is another
// module, which the routing tests do not link). The route (totals, the lister's manoeuvres and
// the segments), the matrix and the isochrone's polygons are written to the artefact folder
// (CARTAVION_TEST_ARTEFACTS, else "cartavion-artefacts" in the temporary folder).

#include "routing/engine/facade/EngineFacade.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/base/Environment.h"
#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/ch/ChRouter.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <tuple>

namespace rtg {
namespace {

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};
constexpr uint32_t kMatrixSide = 100;
constexpr uint32_t kPositionSeed = 84;
constexpr int32_t kShortHorizon = 80; // seconds
constexpr int32_t kLongHorizon = 300;

// The exact parameter set that the data is built with and both modes run with.
RouterParameter Exact(int32_t mode) {
    RouterParameter parameters;
    parameters.RoutingMode = mode;
    for (int16_t& scope : parameters.NetworkClassLevellingScope) {
        scope = -1;
    }
    parameters.ConsiderBannedTurns = false;
    return parameters;
}

std::filesystem::path ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

class ContractionEndResult : public ::testing::Test {
protected:
    void SetUp() override {
        m_mapFolder = m_folder.Path() + "/sample/";
        std::filesystem::create_directories(m_mapFolder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        m_built = mapfixture::BuildMap(m_sketch, m_mapFolder,
                                       *RoutingDataAccess().Get()->GetFileCache(), kEquator);
        BuildData();
        EngineFactories factories;
        factories.router = [this] {
            std::unique_ptr<Router> router = CreateSessionRouter();
            m_router = router.get();
            return router;
        };
        m_facade = std::make_unique<EngineFacade>(std::move(factories));
        ASSERT_TRUE(m_facade->InitSession(WideString::FromUtf8(m_mapFolder.c_str())));
        ASSERT_NE(m_router, nullptr);
    }
    void TearDown() override {
        m_facade.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    void BuildData() {
        RtgMapData set(RtgMapData::modeWithMapData);
        ASSERT_EQ(set.Open(RoutingDataAccess().Get(), WideString::FromUtf8(m_mapFolder.c_str())),
                  0);
        kx::ChRouter builder;
        ASSERT_EQ(builder.Init(&set), 0);
        ASSERT_EQ(
            chtools::BuildChData(builder, Exact(routingmode::Uni), m_mapFolder + "sample.chData"),
            0);
        builder.Exit();
        RtgMapData::SetCurrent(nullptr);
    }

    LinkPoint At(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {double(x), double(y)};
    }
    // The point at the fraction of a way's drawn length, from its first node.
    LinkPoint Along(const std::string& nodes, double fraction) const {
        std::vector<LinkPoint> points;
        double total = 0;
        for (const char id : nodes) {
            points.push_back(At(id));
            if (points.size() > 1) {
                total += std::hypot(points.back().x - points[points.size() - 2].x,
                                    points.back().y - points[points.size() - 2].y);
            }
        }
        double left = fraction * total;
        for (size_t i = 1; i < points.size(); ++i) {
            const double dx = points[i].x - points[i - 1].x;
            const double dy = points[i].y - points[i - 1].y;
            const double step = std::hypot(dx, dy);
            if (left <= step || i + 1 == points.size()) {
                const double t = step > 0 ? std::min(1.0, left / step) : 0.0;
                return {std::round(points[i - 1].x + t * dx), std::round(points[i - 1].y + t * dy)};
            }
            left -= step;
        }
        return points.back();
    }
    // Where an odd house number of a way's left side lies, interpolated over its range.
    LinkPoint HouseNumber(const std::string& nodes, int32_t number) const {
        for (const mapfixture::SketchWay& way : m_sketch.ways) {
            if (way.nodes == nodes) {
                const double span = way.left.last - way.left.first;
                return Along(nodes, (number - way.left.first) / span);
            }
        }
        ADD_FAILURE() << "no way " << nodes;
        return {};
    }
    // Hauptstraße 7, 10115 Berlin, and Lindenweg 3, 14467 Potsdam.
    LinkPoint FirstAddress() const { return HouseNumber("abc", 7); }
    LinkPoint SecondAddress() const { return HouseNumber("jk", 3); }

    // Positions spread over the map's roads by a seeded generator: a way's piece between two
    // of its nodes and a point on it (the ferry is not a road).
    std::vector<LinkPoint> SpreadPositions(uint32_t count) const {
        std::vector<std::string> pieces;
        for (const mapfixture::SketchWay& way : m_sketch.ways) {
            if (way.roadClass == mapfixture::RoadClass::Ferry) {
                continue;
            }
            for (size_t i = 0; i + 1 < way.nodes.size(); ++i) {
                pieces.push_back(way.nodes.substr(i, 2));
            }
        }
        std::mt19937 random(kPositionSeed);
        std::vector<LinkPoint> positions;
        while (positions.size() < count) {
            const std::string& piece = pieces[random() % pieces.size()];
            positions.push_back(Along(piece, double(random() % 1000 + 1) / 1002.0));
        }
        return positions;
    }

    std::vector<CLinkDesc> Linked(const std::vector<LinkPoint>& points) {
        m_facade->ResetLinkRequest(static_cast<uint32_t>(points.size()));
        for (uint32_t i = 0; i < points.size(); ++i) {
            m_facade->SetWaypoint(i, points[i].x, points[i].y, 1, 1000, false);
        }
        EXPECT_TRUE(m_facade->LinkWaypoints(false));
        uint32_t count = 0;
        std::unique_ptr<CLinkDesc[]> array = m_facade->TakeLinkedWaypoints(count);
        std::vector<CLinkDesc> linked;
        for (uint32_t i = 0; i < count; ++i) {
            linked.push_back(std::move(array[i]));
        }
        return linked;
    }
    CMatrixResult Matrix(const RouterParameter& parameters, const std::vector<LinkPoint>& from,
                         const std::vector<LinkPoint>& to) {
        return Matrix(parameters, from, [&] { return Linked(to); });
    }
    // The facade's matrix call sets the parameters and loads the mode-6 data; its cells carry
    // no costs, so the same request runs again through the router with costs.
    template <typename Destinations>
    CMatrixResult Matrix(const RouterParameter& parameters, const std::vector<LinkPoint>& from,
                         const Destinations& to) {
        m_facade->RouterParams() = parameters;
        EXPECT_EQ(m_facade->CalcMatrix(Linked(from), to(), 0, 0), 0);
        CMatrixRequest request;
        request.m_Starts = Linked(from);
        request.m_Destinations = to();
        request.m_bWithCost = true;
        CMatrixResult result;
        EXPECT_EQ(m_router->CalcMatrix(&request, &result, 0), 0);
        return result;
    }
    struct Routed {
        RouteSummary summary;
        int32_t cost = 0;
        std::vector<CRouteLink> routeLinks;
    };
    Routed Route(const RouterParameter& parameters, const LinkPoint& from, const LinkPoint& to) {
        m_facade->ResetLinkRequest(2);
        m_facade->SetWaypoint(0, from.x, from.y, 1, 1000, false);
        m_facade->SetWaypoint(1, to.x, to.y, 1, 1000, false);
        EXPECT_TRUE(m_facade->LinkWaypoints(false));
        EXPECT_EQ(m_facade->CalcRoute(0, true, &parameters), 0);
        const CEngineRoute& route = *m_facade->RouteResult().m_pRoute;
        return {m_facade->GetRoute(), route.m_nRouteCost, route.m_RouteLinks};
    }

    // Every network node of the map as a destination at the node itself.
    std::vector<CLinkDesc> AtNodes() const {
        std::vector<CLinkDesc> waypoints;
        for (const mapfixture::BuiltCountry& country : m_built.countries) {
            for (const mapfixture::BuiltNode& node : country.nodes) {
                CLinkDesc& waypoint = waypoints.emplace_back();
                waypoint.m_nWaypointType = 2;
                waypoint.m_nLinkCount = 1;
                waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
                CStandardLinkDesc& link = waypoint.m_pLinkList[0];
                link.m_nLinkType = CLocation::ltMainNode;
                link.m_nNodeCount = 1;
                link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
                link.m_pRtgNodeIds[0] = CUniqueID(country.code, node.tile, node.index);
                const LinkPoint at{double(node.x), double(node.y)};
                link.m_pLinkPoint = std::make_unique<LinkPoint>(at);
                link.m_pLocationCoordinate = std::make_unique<LinkPoint>(at);
            }
        }
        return waypoints;
    }

    ScratchFolder m_folder{"chendresult"};
    std::string m_mapFolder;
    mapfixture::Sketch m_sketch;
    mapfixture::BuiltMap m_built;
    Router* m_router = nullptr; // owned by the facade
    std::unique_ptr<EngineFacade> m_facade;
};

// The route from Hauptstraße 7 to Lindenweg 3: mode 6 costs, measures and times what the exact
// one-to-many search finds between the same linked waypoints (both price the approaches alike;
// the route rounds its total milliseconds, the matrix truncates them), and the exact
// bidirectional search agrees up to its own pricing of the partly driven end segments.
TEST_F(ContractionEndResult, RouteBetweenTwoAddresses) {
    const LinkPoint from = FirstAddress();
    const LinkPoint to = SecondAddress();
    const CMatrixTriple optimum = Matrix(Exact(routingmode::Bi), {from}, {to}).At(0, 0);
    ASSERT_GT(optimum.cost, 0);
    const Routed contracted = Route(Exact(routingmode::ContractionHierarchies), from, to);
    EXPECT_EQ(contracted.cost, optimum.cost);
    EXPECT_EQ(contracted.summary.totalLength, optimum.distance);
    const int32_t seconds = contracted.summary.totalTime / 10;
    EXPECT_GE(seconds, optimum.time);
    EXPECT_LE(seconds, optimum.time + 1);

    // The route lister lists the mode-6 route segment by segment, with its manoeuvres.
    std::vector<LinkPoint> polygon;
    m_facade->CalcRouteList(polygon);
    const CRouteListResponse listed = m_facade->RouteListResponse();
    EXPECT_EQ(listed.segments.size(), contracted.summary.links.size());
    EXPECT_FALSE(polygon.empty());
    // The last waypoint lies at the end of the route: its length and time are the sums of the
    // route's segments.
    int32_t length = 0;
    int32_t time = 0;
    for (const CRouteSegment& segment : contracted.summary.links) {
        length += segment.length;
        time += segment.time;
    }
    ASSERT_EQ(listed.waypoints.size(), 2U);
    EXPECT_EQ(listed.waypoints.back().length, length);
    EXPECT_EQ(listed.waypoints.back().time, time);
    EXPECT_GT(listed.waypoints.back().segmentIndex, 0);

    const Routed exact = Route(Exact(routingmode::Bi), from, to);
    EXPECT_NEAR(exact.cost, optimum.cost, 2);
    // Both routes tie the waypoints to the network alike: linked point, location, approach and
    // the segment each waypoint lies on.
    ASSERT_EQ(contracted.routeLinks.size(), 2U);
    ASSERT_EQ(exact.routeLinks.size(), 2U);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(::testing::Message() << "route link " << k);
        const CRouteLink& a = contracted.routeLinks[k];
        const CRouteLink& b = exact.routeLinks[k];
        EXPECT_EQ(a.linkedX, b.linkedX);
        EXPECT_EQ(a.linkedY, b.linkedY);
        EXPECT_EQ(a.waypointX, b.waypointX);
        EXPECT_EQ(a.waypointY, b.waypointY);
        EXPECT_EQ(a.approachLength, b.approachLength);
        EXPECT_EQ(a.approachTime, b.approachTime);
        EXPECT_EQ(a.approachCost, b.approachCost);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.segmentIndex, b.segmentIndex);
    }
    EXPECT_EQ(exact.summary.totalLength, contracted.summary.totalLength);
    EXPECT_NEAR(exact.summary.totalTime, contracted.summary.totalTime,
                10.0 * (1 + exact.summary.links.size() / 2.0));
    // With the defaults (aggressive bidirectional k-best search with levelling) the route is
    // found and is not cheaper than the optimum.
    RouterParameter defaults;
    const Routed fast = Route(defaults, from, to);
    EXPECT_GE(fast.cost + 2, optimum.cost);

    std::ofstream out(ArtefactFolder() / "ContractionEndResult.route.txt");
    out << std::fixed << std::setprecision(0) << "from " << from.x << ' ' << from.y << " to "
        << to.x << ' ' << to.y << '\n'
        << "length_m " << contracted.summary.totalLength << '\n'
        << "time_s " << seconds << '\n'
        << "cost " << contracted.cost << '\n';
    out << "manoeuvre,kind,segment,angle,side\n";
    for (size_t i = 0; i < listed.manoeuvres.size(); ++i) {
        const lister::Manoeuvre& m = listed.manoeuvres[i];
        out << i << ',' << m.kind << ',' << m.segment << ',' << m.angle << ',' << m.side << '\n';
    }
    out << "segment,country,tile,link,flags,length_m,time_s,cost\n";
    for (size_t i = 0; i < contracted.summary.links.size(); ++i) {
        const CRouteSegment& segment = contracted.summary.links[i];
        out << i << ',' << segment.id.country << ',' << segment.id.tile << ',' << segment.id.index
            << ',' << int32_t(segment.flags) << ',' << segment.length << ',' << segment.time << ','
            << segment.cost << '\n';
    }
}

// A 100 x 100 matrix over positions spread over the map: every cell of mode 6 equals the exact
// one-to-many matrix in cost, distance and time, pairs without a route included.
TEST_F(ContractionEndResult, HundredByHundredMatrix) {
    std::vector<LinkPoint> positions = SpreadPositions(kMatrixSide - 2);
    positions.insert(positions.begin(), SecondAddress());
    positions.insert(positions.begin(), FirstAddress());
    const CMatrixResult exact = Matrix(Exact(routingmode::Bi), positions, positions);
    const CMatrixResult contracted =
        Matrix(Exact(routingmode::ContractionHierarchies), positions, positions);
    ASSERT_EQ(exact.Rows(), kMatrixSide);
    ASSERT_EQ(contracted.Rows(), kMatrixSide);
    ASSERT_EQ(contracted.Columns(), kMatrixSide);
    int32_t routed = 0;
    std::ofstream out(ArtefactFolder() / "ContractionEndResult.matrix.csv");
    out << "row,column,cost,distance_m,time_s\n";
    for (uint32_t r = 0; r < kMatrixSide; ++r) {
        for (uint32_t c = 0; c < kMatrixSide; ++c) {
            SCOPED_TRACE(::testing::Message() << r << " -> " << c);
            const CMatrixTriple a = contracted.At(r, c);
            const CMatrixTriple b = exact.At(r, c);
            EXPECT_EQ(a.cost, b.cost);
            EXPECT_EQ(a.distance, b.distance);
            EXPECT_EQ(a.time, b.time);
            routed += a.cost > 0 ? 1 : 0;
            out << r << ',' << c << ',' << a.cost << ',' << a.distance << ',' << a.time << '\n';
        }
    }
    // Most pairs are joined (a one-way street and the motorway's ramps leave some without).
    EXPECT_GT(routed, int32_t(kMatrixSide * kMatrixSide / 2));
}

// The isochrone of 120 and 300 s around Hauptstraße 7, calculated by the router in mode 6:
// a node counts as reached within a horizon exactly when the exact one-to-many search, priced
// by time alone, reaches it in that time, and there is one polygon per horizon.
TEST_F(ContractionEndResult, IsochroneAroundTheFirstAddress) {
    const LinkPoint centre = FirstAddress();
    // The session's router takes mode 6 from this route's parameters, data loaded.
    Route(Exact(routingmode::ContractionHierarchies), centre, SecondAddress());

    CIsochroneRouteRequest request;
    std::vector<CLinkDesc> linked = Linked({centre});
    ASSERT_EQ(linked.size(), 1U);
    request.m_nWaypointCount = 1;
    request.m_pWaypoints = std::make_unique<CLinkDesc[]>(1);
    request.m_pWaypoints[0] = std::move(linked[0]);
    request.m_Horizons = {kShortHorizon, kLongHorizon};
    request.m_nLimitType = 0;
    request.m_bCreatePolygons = true;
    request.m_bCreateNodes = true;
    CIsochroneRouteResponse response;
    ASSERT_EQ(m_router->CalcIsochrone(&request, &response), 0);
    ASSERT_EQ(response.m_Polygons.size(), 2U);
    EXPECT_EQ(response.m_Polygons[0].horizon, 0);
    EXPECT_EQ(response.m_Polygons[1].horizon, 1);

    // The reference: travel times from the centre to every network node of the map.
    RouterParameter byTime = Exact(routingmode::Bi);
    // The crawl of a time isochrone prices a link by its time alone, without class maluses.
    byTime.DistanceTimeWeighting = 100;
    for (int16_t& malus : byTime.NetworkClassMalus) {
        malus = 0;
    }
    std::vector<std::tuple<uint16_t, uint32_t, uint16_t>> keys;
    for (const mapfixture::BuiltCountry& country : m_built.countries) {
        for (const mapfixture::BuiltNode& node : country.nodes) {
            keys.emplace_back(country.code, node.tile, node.index);
        }
    }
    const CMatrixResult reference = Matrix(byTime, {centre}, [this] { return AtNodes(); });
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, const CIsochroneNode*> reached;
    for (const CIsochroneNode& node : response.m_Nodes) {
        reached[{static_cast<uint16_t>(node.country), node.tile,
                 static_cast<uint16_t>(node.node)}] = &node;
    }
    int32_t perHorizon[2] = {0, 0};
    for (size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(::testing::Message()
                     << "node " << std::get<1>(keys[k]) << '/' << std::get<2>(keys[k]));
        const CMatrixTriple cell = reference.At(0, static_cast<uint32_t>(k));
        const auto found = reached.find(keys[k]);
        const bool reachedIn = found != reached.end() && found->second->horizon >= 0;
        if (cell.cost < 0 || cell.time > kLongHorizon) {
            EXPECT_FALSE(reachedIn);
            continue;
        }
        ASSERT_TRUE(reachedIn);
        ++perHorizon[cell.time <= kShortHorizon ? 0 : 1];
        // The crawl's milliseconds, truncated to the matrix's whole seconds.
        EXPECT_EQ(int32_t(found->second->value / 1000), cell.time);
        EXPECT_EQ(found->second->horizon, cell.time <= kShortHorizon ? 0 : 1);
    }
    // Each horizon adds nodes (the long one reaches the whole map).
    EXPECT_GT(perHorizon[0], 3);
    EXPECT_GT(perHorizon[1], 3);

    std::ofstream out(ArtefactFolder() / "ContractionEndResult.isochrone.csv");
    out << "horizon_s,point,x,y\n";
    for (const IsochronePolygon& polygon : response.m_Polygons) {
        for (size_t i = 0; i < polygon.points.size(); ++i) {
            out << request.m_Horizons[static_cast<size_t>(polygon.horizon)] << ',' << i << ','
                << polygon.points[i].x << ',' << polygon.points[i].y << '\n';
        }
    }
}

} // namespace
} // namespace rtg
