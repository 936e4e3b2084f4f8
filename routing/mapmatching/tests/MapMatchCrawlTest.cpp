/*
 * Draws small road maps as text, builds a network from them and checks the crawl window, the
 * routes a crawl keeps and the grouping of reached links. The crawl tests open the map, put a
 * network on it and a router on that, then look up links by their end nodes with FindLink. The
 * grouping tests skip the router and assemble a response by hand with ResponseOf. A DirectedLink
 * points into a tile handed out by the network, so the network has to outlive the links found in
 * it.
 */
#include "routing/mapmatching/MapMatchNetwork.h"
#include "routing/mapmatching/MapMatchRouter.h"
#include "testing/MapMatchTestSupport.h"

#include <gtest/gtest.h>

namespace {

using mapmatch::CrawlingRequest;
using mapmatch::CrawlingResponse;
using mapmatch::DirectedLink;

// The directed link between two node keys (null tile when there is none).
DirectedLink FindLink(mapmatch::MapMatchNetwork& network, const mmtest::TestMap& map,
                      const UniqueGeoID& from, const UniqueGeoID& to) {
    // Tries each country index of the network with the tiles of every built country and returns
    // the first match, so a test need not know which tile holds a link.
    for (uint16_t country = 0; country < network.Data()->CountryCount(); ++country) {
        for (const mapfixture::BuiltCountry& built : map.Built().countries) {
            for (const uint32_t tile : built.tiles) {
                const mapmatch::NetTile& decoded = network.Tile(country, tile);
                for (uint16_t i = 0; i < decoded.links.size(); ++i) {
                    if (!decoded.valid[i]) {
                        continue;
                    }
                    const mapmatch::NetLinkData& link = decoded.links[i];
                    // The same stored link answers for both directions: asked from keyA to keyB it
                    // comes back as stored, asked from keyB to keyA it comes back with reversed
                    // set.
                    if (link.keyA == from && link.keyB == to) {
                        return {&decoded, i, false};
                    }
                    if (link.keyB == from && link.keyA == to) {
                        return {&decoded, i, true};
                    }
                }
            }
        }
    }
    return {};
}

mapmatch::MapMatchPosition StartOn(const DirectedLink& link, int32_t offset) {
    mapmatch::MapMatchPosition start;
    start.key = mapmatch::KeyOf(link);
    start.offset = offset;
    return start;
}

// Compares whole keys, direction included, so a link reached only the other way round counts as
// not reached. The pointer refers into the response and must not be used after that changes.
const mapmatch::CrawlingCandidate* Reached(const CrawlingResponse& response,
                                           const DirectedLink& link) {
    for (const mapmatch::CrawlingCandidate& candidate : response) {
        if (candidate.key == mapmatch::KeyOf(link)) {
            return &candidate;
        }
    }
    return nullptr;
}

// The start link and the reached link count as passed too, since a route lists both.
bool Passes(const CrawlingPath& route, const DirectedLink& link) {
    return std::any_of(route.links.begin(), route.links.end(),
                       [&](const PathLink& passed) { return passed.key == mapmatch::KeyOf(link); });
}

// The expected bounds lie 40 either side of a moved distance of 0 or 30, 50 either side of 100 and
// 100 either side of 300. The lower bound stops at zero: 30 - 40 gives 0. At 3000 the upper bound
// is capped at 2000 and the lower one is 0.
TEST(MapMatchCrawl, WindowFollowsMovedDistanceMarginAndCap) {
    const MapMatcherConfig config = RoadMatchingConfig();
    const struct {
        double movD;
        int32_t minCrD, maxCrD;
    } cases[] = {{0, 0, 40}, {30, 0, 70}, {100, 50, 150}, {300, 200, 400}, {3000, 0, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movD);
        const mapmatch::CrawlWindow window = mapmatch::ComputeWindow(c.movD, config);
        EXPECT_EQ(window.minCrD, c.minCrD);
        EXPECT_EQ(window.maxCrD, c.maxCrD);
    }
}

// From s, two ways lead to d: north over b (about 2.2 km) and south over c (about 600 m).
const char* const kTwoRoutes = R"(map:
  s---a---------------b
      |
      |
      c---d-e
ways:
  sa "Start" class=local
  ab "Nord" class=local
  bd "Nord" class=local
  ac "Süd" class=local
  cd "Süd" class=local
  de "Ziel" class=local
countries:
  49 "Germany" deu columns=0-30
)";

TEST(MapMatchCrawl, OfTwoRoutesToALinkTheOneWhoseWindowHoldsMovedDistanceStays) {
    mmtest::TestMap map(kTwoRoutes);
    ASSERT_EQ(map.Opened(), 0);
    const MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatchNetwork network(map.Set());
    mapmatch::MapMatchRouter router(network, config);
    const DirectedLink start = FindLink(network, map, map.Key('s'), map.Key('a'));
    const DirectedLink target = FindLink(network, map, map.Key('d'), map.Key('e'));
    // Path also lists the points where a way is cut at tile borders. Taking its first two nodes
    // gives a real link even if b-d consists of several.
    const std::vector<UniqueGeoID> northPath = map.Path("bd");
    const DirectedLink north = FindLink(network, map, northPath[0], northPath[1]);
    ASSERT_NE(start.tile, nullptr);
    ASSERT_NE(target.tile, nullptr);
    ASSERT_NE(north.tile, nullptr);
    // Both runs share one router, so the second also shows that nothing left over from the first
    // crawl decides the route.
    for (const bool viaNorth : {true, false}) {
        SCOPED_TRACE(viaNorth);
        CrawlingRequest request;
        request.starts = {StartOn(start, 0)};
        // Set far above the window, so that the window alone decides what is kept.
        request.maxLinkingDistance = 1e9;
        // The bounds 0 to 3000 leave room for both routes; only the moved distance differs. 2560
        // suits the long way north and 950 the short way south.
        request.window = {viaNorth ? 2560 : 950, 0, 3000};
        CrawlingResponse response;
        ASSERT_EQ(router.Crawl(request, response), 0);
        const mapmatch::CrawlingCandidate* reached = Reached(response, target);
        ASSERT_NE(reached, nullptr);
        // Both ways reach the target, yet a single route may remain; the link from b towards d
        // tells which one it is.
        ASSERT_EQ(reached->routes.size(), 1U);
        EXPECT_EQ(Passes(reached->routes[0], north), viaNorth);
        EXPECT_EQ(reached->routes[0].links.front().key, mapmatch::KeyOf(start));
        EXPECT_EQ(reached->routes[0].links.back().key, mapmatch::KeyOf(target));
    }
}

// A straight way over three tiles (cut twice at tile borders), and the same with a junction.
const char* const kChain = R"(map:
  a---------------------------------------b
ways:
  ab "Lang" class=local
countries:
  49 "Germany" deu columns=0-50
)";
const char* const kChainWithJunction = R"(map:
  a-------------------m-------------------b
                      |
                      x
ways:
  amb "Lang" class=local
  mx "Quer" class=local
countries:
  49 "Germany" deu columns=0-50
)";

// Makes a response without crawling: one candidate for each pair of neighbouring path nodes, plus
// the extra links. A path of four nodes gives three candidates, an empty path only the extras.
// Each link must exist, because its network class is read.
CrawlingResponse ResponseOf(mapmatch::MapMatchNetwork& network, const mmtest::TestMap& map,
                            const std::vector<UniqueGeoID>& path,
                            std::vector<DirectedLink> extra = {}) {
    CrawlingResponse response;
    for (size_t i = 1; i < path.size(); ++i) {
        // Inserting at i - 1 keeps the path's links in travel order ahead of the extras.
        extra.insert(extra.begin() + static_cast<ptrdiff_t>(i - 1),
                     FindLink(network, map, path[i - 1], path[i]));
    }
    for (const DirectedLink& link : extra) {
        mapmatch::CrawlingCandidate candidate;
        candidate.link = link;
        candidate.key = mapmatch::KeyOf(link);
        candidate.networkClass = link.Data().networkClass;
        response.push_back(candidate);
    }
    // Sorting by key discards the travel order, so BuildGroups has to find the chains from the
    // links' end nodes and not from their positions.
    std::sort(response.begin(), response.end(),
              [](const auto& a, const auto& b) { return a.key < b.key; });
    return response;
}

TEST(MapMatchCrawl, LinksWithoutJunctionFormOneGroupAndAJunctionSplitsThem) {
    {
        mmtest::TestMap map(kChain);
        ASSERT_EQ(map.Opened(), 0);
        mapmatch::MapMatchNetwork network(map.Set());
        const std::vector<UniqueGeoID> path = map.Path("ab");
        ASSERT_EQ(path.size(), 4U); // two tile cuts
        const CrawlingResponse response = ResponseOf(network, map, path);
        const std::vector<mapmatch::CandidateGroup> groups = mapmatch::BuildGroups(response);
        ASSERT_EQ(groups.size(), 1U);
        ASSERT_EQ(groups[0].size(), 3U);
        for (size_t i = 0; i < 3; ++i) {
            // A group holds indices into the response. Following them must give the links in
            // travel order, each starting at the matching path node.
            EXPECT_EQ(response[groups[0][i]].link.FromKey(), path[i]);
        }
    }
    mmtest::TestMap map(kChainWithJunction);
    ASSERT_EQ(map.Opened(), 0);
    mapmatch::MapMatchNetwork network(map.Set());
    const std::vector<UniqueGeoID> path = map.Path("amb");
    // The nodes are a, m, b and two tile cuts, which makes four links; with m-x the response has
    // five. The junction at m splits them into a to m with two links, m to b with two, and m-x
    // alone.
    ASSERT_EQ(path.size(), 5U);
    const DirectedLink side = FindLink(network, map, map.Key('m'), map.Key('x'));
    const CrawlingResponse response = ResponseOf(network, map, path, {side});
    const std::vector<mapmatch::CandidateGroup> groups = mapmatch::BuildGroups(response);
    ASSERT_EQ(groups.size(), 3U);
    std::vector<size_t> sizes;
    for (const auto& group : groups) {
        sizes.push_back(group.size());
        // Every chain runs in travel order.
        for (size_t i = 1; i < group.size(); ++i) {
            EXPECT_EQ(response[group[i]].link.FromKey(), response[group[i - 1]].link.ToKey());
        }
    }
    // The order of the groups themselves is not part of the check, so the sizes are sorted before
    // comparing.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 2}));

    // The two directions of one link meet at both ends but never form a chain: each stays a
    // candidate of its own.
    const DirectedLink there = FindLink(network, map, map.Key('m'), map.Key('x'));
    const DirectedLink back = FindLink(network, map, map.Key('x'), map.Key('m'));
    // The empty path leaves just the two directions of m-x in the response.
    const CrawlingResponse both = ResponseOf(network, map, {}, {there, back});
    EXPECT_EQ(mapmatch::BuildGroups(both).size(), 2U);
}

// A one-way street (drivable from b to c only) and a ramp-like way of form 4 between two
// local roads.
const char* const kRules = R"(map:
  s---a-------------------b---c
              |
              f
ways:
  sa "Start" class=local
  ab "Rampe" class=local fow=4
  bc "Einbahn" class=local oneway
  af "Neben" class=local
countries:
  49 "Germany" deu columns=0-40
)";

TEST(MapMatchCrawl, SpecialFormsOfWayCountOneAndClosedDirectionsAreNotCrawled) {
    mmtest::TestMap map(kRules);
    ASSERT_EQ(map.Opened(), 0);
    const MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatchNetwork network(map.Set());
    mapmatch::MapMatchRouter router(network, config);
    const std::vector<UniqueGeoID> ramp = map.Path("ab");
    const DirectedLink start = FindLink(network, map, map.Key('s'), map.Key('a'));
    // The ramp may be cut at tile borders, so its first link is looked up through the path's first
    // two nodes.
    const DirectedLink rampFirst = FindLink(network, map, ramp[0], ramp[1]);
    const DirectedLink oneWay = FindLink(network, map, map.Key('b'), map.Key('c'));
    const DirectedLink against = FindLink(network, map, map.Key('c'), map.Key('b'));
    ASSERT_NE(rampFirst.tile, nullptr);
    // Makes sure the map really carries the form of way that the distance checks below depend on.
    EXPECT_EQ(rampFirst.Data().formOfWay, 4);
    CrawlingRequest request;
    request.starts = {StartOn(start, 0)};
    request.maxLinkingDistance = 1e9;
    // s-a is about 300 m, the ramp more than 1.5 km: counted with length 1 it stays inside.
    request.window = {350, 0, 400};
    CrawlingResponse response;
    ASSERT_EQ(router.Crawl(request, response), 0);
    const mapmatch::CrawlingCandidate* reached = Reached(response, oneWay);
    ASSERT_NE(reached, nullptr);
    const CrawlingPath& route = reached->routes[0];
    // Both figures describe the same route up to the beginning of b-c. The crawl distance counts
    // the ramp as almost nothing and stays under the window's 400, while the real distance
    // includes its full length.
    EXPECT_LT(route.crawlDistance, 400);
    EXPECT_GT(route.realDistance, 1500);
    // The link c to b is the closed direction of the one-way street, so it must not appear
    // although b to c was reached.
    EXPECT_EQ(Reached(response, against), nullptr);

    // Starting on the one-way street's far end, the crawl cannot go back against it.
    CrawlingRequest back;
    const DirectedLink beyond = FindLink(network, map, map.Key('b'), map.Key('c'));
    back.starts = {StartOn(beyond, 0)};
    back.maxLinkingDistance = 1e9;
    // The window is wide enough for a way back over b-c, so distance is not what keeps the closed
    // direction out.
    back.window = {100, 0, 3000};
    CrawlingResponse none;
    ASSERT_EQ(router.Crawl(back, none), 0);
    for (const mapmatch::CrawlingCandidate& candidate : none) {
        EXPECT_NE(candidate.key, mapmatch::KeyOf(against));
    }
}

} // namespace
