// The matcher on the small maps of its special cases: a link closed forward, a banned turn, a
// roundabout, a tunnel, a link of the long-link table and a road along a tile border.

#include "routing/mapmatching/MapMatchLinker.h"
#include "routing/mapmatching/MapMatchRouter.h"
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"

#include <gtest/gtest.h>

namespace {

using mapmatch::DirectedLink;

std::vector<mapmatch::GeoLinkSegment> LinksNear(mapmatch::MapMatchLinker& linker, double x,
                                                double y) {
    std::vector<mapmatch::GeoLinkSegment> links;
    EXPECT_EQ(linker.LinkArea({x, y, 40.0}, links), 0);
    return links;
}

// ab is closed in its own direction for vehicle type 0 (drivable from b to a only).
TEST(MapMatcherFixtures, LinkClosedForwardGivesOnlyItsBackwardCandidate) {
    mmtest::TestMap map(R"(map:
  a-----------b
ways:
  ab "Gegen" class=local closed=1
countries:
  49 "Germany" deu columns=0-20
)");
    ASSERT_EQ(map.Opened(), 0);
    MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatchNetwork network(map.Set());
    mapmatch::MapMatchLinker linker(network, config);
    const auto [ax, ay] = map.Grid('a');
    const auto [bx, by] = map.Grid('b');
    std::vector<mapmatch::GeoLinkSegment> links = LinksNear(linker, (ax + bx) / 2.0, ay);
    ASSERT_EQ(links.size(), 1U);
    EXPECT_TRUE(links[0].link.reversed);
    EXPECT_EQ(links[0].link.FromKey(), map.Key('b'));
    // The closure is the first vehicle type's; the second type and blocking off see both.
    config.m_eVehicleType = 1;
    EXPECT_EQ(LinksNear(linker, (ax + bx) / 2.0, ay).size(), 2U);
    config.m_eVehicleType = 0;
    config.m_bUseBlockingInfo = false;
    EXPECT_EQ(LinksNear(linker, (ax + bx) / 2.0, ay).size(), 2U);
}

// At the junction b the turn from ab into bd is banned, the way on to c is not.
const char* const kBannedTurn = R"(map:
  a-----b-----c
        |
        d
ways:
  ab "West" class=local
  bc "Ost" class=local
  bd "Süd" class=local
countries:
  49 "Germany" deu columns=0-20
turns:
  abd
)";

TEST(MapMatcherFixtures, BannedTurnsAreNotCrawledUnlessSwitchedOff) {
    mmtest::TestMap map(kBannedTurn);
    ASSERT_EQ(map.Opened(), 0);
    MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatchNetwork network(map.Set());
    mapmatch::MapMatchRouter router(network, config);
    mapmatch::MapMatchLinker linker(network, config);
    const auto [ax, ay] = map.Grid('a');
    std::vector<mapmatch::GeoLinkSegment> start = LinksNear(linker, ax + 1.0, ay);
    ASSERT_FALSE(start.empty());
    const auto startLink = std::find_if(start.begin(), start.end(),
                                        [](const auto& link) { return !link.link.reversed; });
    ASSERT_NE(startLink, start.end());
    const auto reaches = [&](char from, char to) {
        mapmatch::CrawlingRequest request;
        mapmatch::MapMatchPosition position;
        position.key = mapmatch::KeyOf(startLink->link);
        request.starts = {position};
        request.maxLinkingDistance = 1e9;
        request.window = {500, 0, 3000};
        mapmatch::CrawlingResponse response;
        EXPECT_EQ(router.Crawl(request, response), 0);
        return std::any_of(response.begin(), response.end(), [&](const auto& candidate) {
            return candidate.link.FromKey() == map.Key(from) &&
                   candidate.link.ToKey() == map.Key(to);
        });
    };
    EXPECT_TRUE(reaches('b', 'c'));
    EXPECT_FALSE(reaches('b', 'd'));
    config.m_bUseBannedTurnInfo = false;
    EXPECT_TRUE(reaches('b', 'd'));
}

// Just past a crossing the heading decides: driving east only the east-west road is a
// candidate, in its eastward direction; near the crossing the link before it competes.
TEST(MapMatcherFixtures, HeadingPicksTheRoadAtACrossing) {
    mmtest::TestMap map(R"(map:
  .     n
        |
  w-----x-----e
        |
        s
ways:
  wxe "Quer" class=local
  nxs "Längs" class=local
countries:
  49 "Germany" deu columns=0-20
)");
    ASSERT_EQ(map.Opened(), 0);
    const MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(map.Set(), &config), 0);
    const auto [x, y] = map.Grid('x');
    MapMatcherOutput output;
    ASSERT_EQ(matcher.MatchPosition(mmtest::InputAt(x + 10.0, y + 1.0, 85, 10, 1), output), 0);
    ASSERT_EQ(output.records.size(), 1U);
    EXPECT_EQ(output.records[0].segment.from, map.Key('x'));
    EXPECT_EQ(output.records[0].segment.to, map.Key('e'));
    mapmatch::MapMatcherImpl near;
    ASSERT_EQ(near.Init(map.Set(), &config), 0);
    EXPECT_EQ(near.MatchPosition(mmtest::InputAt(x + 2.0, y + 1.0, 85, 10, 1), output), 0);
    EXPECT_TRUE(output.records.empty());
    for (const Candidate& candidate : near.Current().candidates) {
        EXPECT_NE(candidate.edge.to, map.Key('w'));
        EXPECT_NE(candidate.edge.to, map.Key('s'));
        EXPECT_NE(candidate.edge.to, map.Key('n'));
    }
    EXPECT_EQ(near.Current().candidates.size(), 2U);
}

// A roundabout entered from the west and left to the north.
const char* const kRoundabout = R"(map:
  .       n
          |
          p
         / \
  w-----q   r
         \ /
          s
ways:
  wq "Zufahrt" class=local
  qsrpq "Kreisel" class=local oneway
  pn "Nord" class=local
countries:
  49 "Germany" deu columns=0-20
)";

TEST(MapMatcherFixtures, RoundaboutTraceFollowsTheRingOnItsOneWayDirection) {
    mmtest::TestMap map(kRoundabout);
    ASSERT_EQ(map.Opened(), 0);
    gpstrace::Options options;
    options.speed = 8.0;
    options.positionNoise = 2.0;
    options.seed = 3;
    const gpstrace::Trace trace = gpstrace::Generate(map.Path("wqsrpn"), options);
    const MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatcherImpl matcher;
    ASSERT_EQ(matcher.Init(map.Set(), &config), 0);
    MapMatcherOutput output;
    std::vector<std::pair<UniqueGeoID, UniqueGeoID>> matched;
    for (const gpstrace::Fix& fix : trace.fixes) {
        EXPECT_EQ(matcher.MatchPosition(mmtest::InputOf(fix), output), 0);
        for (const MatchedRecord& record : output.records) {
            for (const TraversedSegment& traversed : record.traversed) {
                matched.emplace_back(traversed.from, traversed.to);
            }
            if (matched.empty() || matched.back().first != record.segment.from ||
                matched.back().second != record.segment.to) {
                matched.emplace_back(record.segment.from, record.segment.to);
            }
        }
    }
    ASSERT_EQ(matched.size(), trace.links.size());
    for (size_t i = 0; i < matched.size(); ++i) {
        EXPECT_EQ(matched[i].first, trace.links[i].from);
        EXPECT_EQ(matched[i].second, trace.links[i].to);
    }
}

// A tunnel (form of way 8) and a link long enough for the long-link table (lengths scaled
// tenfold), and a road along the border between two tile rows.
TEST(MapMatcherFixtures, TunnelFormLongLinkAndTileBorderRoadDecode) {
    mapfixture::BuildOptions options = mmtest::kEquator;
    options.lengthScale = 48.09543;
    mmtest::TestMap map(R"(map:
  a-------------b
  c-------------d
ways:
  ab "Tunnel" class=local tunnel fow=8
  cd "Lang" class=local
countries:
  49 "Germany" deu columns=0-20
)",
                        options);
    ASSERT_EQ(map.Opened(), 0);
    MapMatcherConfig config = RoadMatchingConfig();
    mapmatch::MapMatchNetwork network(map.Set());
    mapmatch::MapMatchLinker linker(network, config);
    const auto [ax, ay] = map.Grid('a');
    const auto [cx, cy] = map.Grid('c');
    std::vector<mapmatch::GeoLinkSegment> tunnel = LinksNear(linker, ax + 10.0, ay);
    ASSERT_EQ(tunnel.size(), 2U);
    EXPECT_EQ(tunnel[0].link.Data().formOfWay, 8);
    std::vector<mapmatch::GeoLinkSegment> along = LinksNear(linker, cx + 10.0, cy);
    ASSERT_FALSE(along.empty());
    // 14 columns of 16 units, about 1077 m, stored ten times as long: from the long-link table.
    EXPECT_EQ(along[0].link.Data().length, static_cast<uint16_t>(std::lround(224 * 48.09543)));
    EXPECT_GT(along[0].link.Data().length, 2047);

    // On the border between two tile rows (y a multiple of 254) the road is found from both.
    const mapfixture::BuildOptions border{
        .originColumn = 16384, .originRow = 16383, .lengthScale = 4.809543};
    mmtest::TestMap edge(R"(map:
  e-------------f
ways:
  ef "Grenzweg" class=local
countries:
  49 "Germany" deu columns=0-20
)",
                         border);
    ASSERT_EQ(edge.Opened(), 0);
    mapmatch::MapMatchNetwork edgeNetwork(edge.Set());
    mapmatch::MapMatchLinker edgeLinker(edgeNetwork, config);
    const auto [ex, ey] = edge.Grid('e');
    ASSERT_EQ(ey % 254, 0);
    EXPECT_EQ(LinksNear(edgeLinker, ex + 20.0, ey + 1.0).size(), 2U);
    EXPECT_EQ(LinksNear(edgeLinker, ex + 20.0, ey - 1.0).size(), 2U);
}

} // namespace
