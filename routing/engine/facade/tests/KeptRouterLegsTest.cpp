// One facade's router kept over many routes, as a session keeps it: the same and overlapping legs
// asked again in several rounds, the settings changed one at a time between rounds, and another
// map opened and the first one again. The router keeps what its leg searches expanded and
// replays it in later legs; every route must still be the one a newly made facade (whose router
// has nothing kept) finds with the same map and settings: the same length, time and links, each
// link's cost included. A kept record that outlived a change of prices would give the old route.

#include "routing/engine/facade/EngineFacade.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/facade/EngineError.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace rtg {
namespace {

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// A town's grid of roads of every class, one toll road and one residential street. The second
// map is the same grid with its middle road a motorway: the same points link, the prices differ.
std::string GridSketch(const char* middleClass) {
    return std::string(R"(map:
  a-------b-----c---------d---e
  |       |     |         |   |
  |       |     |         |   |
  f-------g-----h---------i---j
  |       |     |         |   |
  k-------l-----m---------n---o
  |       |     |         |   |
  |       |     |         |   |
  p-------q-----r---------s---t
ways:
  abcde "Nordring" class=primary toll=all
  fghij "Mittelweg" class=)") +
           middleClass + R"(
  klmno "Parkstraße" class=residential
  pqrst "Südring" class=secondary
  afkp "Westweg" class=local
  bglq "Lindenallee" class=secondary
  chmr "Kirchweg" class=local
  dins "Bahnhofstraße" class=residential
  ejot "Ostweg" class=primary
countries:
  49 "Germany" deu columns=0-40
)";
}

// What an application reads of a route: found or not, its length and time, and its links.
struct Answer {
    bool found = false;
    int32_t length = 0;
    int32_t time = 0;
    std::vector<std::tuple<uint16_t, uint32_t, uint16_t, int32_t, uint16_t, int32_t>> links;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    out << (answer.found ? "route " : "no route ") << answer.length << " m, " << answer.time
        << " ds, " << answer.links.size() << " links:";
    for (const auto& [country, tile, index, time, length, cost] : answer.links) {
        out << " " << country << "/" << tile << "/" << index << " (" << length << " m, " << time
            << " s, cost " << cost << ")";
    }
    return out;
}

using Setting = std::function<void(EngineFacade&)>;

// The same leg again, its reverse, legs that share its start, its end or a stretch.
constexpr std::pair<char, char> kLegs[] = {{'a', 't'}, {'a', 't'}, {'t', 'a'}, {'a', 'o'},
                                           {'f', 't'}, {'g', 's'}, {'k', 'e'}, {'a', 't'},
                                           {'p', 'e'}, {'h', 'n'}};

class KeptRouterLegs : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, middleClass] :
             {std::pair{"grid", "local"}, std::pair{"motorwaygrid", "motorway"}}) {
            const std::string folder = m_scratch.Path() + "/" + name + "/";
            std::filesystem::create_directories(folder);
            m_sketch = mapfixture::ParseSketch(GridSketch(middleClass));
            mapfixture::BuildMap(m_sketch, folder, *RoutingDataAccess().Get()->GetFileCache(),
                                 kEquator);
            m_maps.push_back(folder);
        }
    }

    static void Open(EngineFacade& facade, const std::string& folder) {
        ASSERT_TRUE(facade.InitSession(WideString::FromUtf8(folder.c_str())));
    }

    LinkPoint At(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {double(x), double(y)};
    }

    Answer Route(EngineFacade& facade, char from, char to) const {
        facade.ResetLinkRequest(2);
        const LinkPoint a = At(from);
        const LinkPoint b = At(to);
        facade.SetWaypoint(0, a.x, a.y, 1, 1000, false);
        facade.SetWaypoint(1, b.x, b.y, 1, 1000, false);
        Answer answer;
        if (!facade.LinkWaypoints(true)) {
            ADD_FAILURE() << "the points do not link";
            return answer;
        }
        try {
            answer.found = facade.CalcRoute(0, true, nullptr) == 0;
        } catch (const RtgException&) {
            return answer;
        }
        const RouteSummary route = facade.GetRoute();
        answer.length = route.totalLength;
        answer.time = route.totalTime;
        for (const CRouteSegment& link : route.links) {
            answer.links.emplace_back(link.id.country, link.id.tile, link.id.index, link.time,
                                      link.length, link.cost);
        }
        return answer;
    }

    // The route of a facade made for this one leg, on the map with the settings given.
    Answer Fresh(int32_t mode, size_t map, const std::vector<Setting>& settings, char from,
                 char to) {
        const auto key = std::make_tuple(mode, map, settings.size(), from, to);
        if (const auto known = m_fresh.find(key); known != m_fresh.end()) {
            return known->second;
        }
        EngineFacade facade;
        Open(facade, m_maps[map]);
        facade.RouterParams().RoutingMode = mode;
        for (const Setting& setting : settings) {
            setting(facade);
        }
        const Answer answer = Route(facade, from, to);
        m_fresh.emplace(key, answer);
        return answer;
    }

    // Two rounds of the legs on the kept facade, each against a fresh facade's answer. Legs
    // that end on a blocked road class find no route, on both; most legs find one.
    void ExpectRoundsAsFresh(EngineFacade& kept, int32_t mode, size_t map,
                             const std::vector<Setting>& settings) {
        size_t found = 0;
        for (int round = 0; round < 2; ++round) {
            for (const auto& [from, to] : kLegs) {
                SCOPED_TRACE(::testing::Message()
                             << "round " << round << ", leg " << from << " -> " << to);
                const Answer expected = Fresh(mode, map, settings, from, to);
                found += expected.found ? 1 : 0;
                EXPECT_EQ(Route(kept, from, to), expected);
            }
        }
        EXPECT_GE(found, 2 * std::size(kLegs) - 6);
    }

    ScratchFolder m_scratch{"keptlegs"};
    mapfixture::Sketch m_sketch;
    std::vector<std::string> m_maps;
    std::map<std::tuple<int32_t, size_t, size_t, char, char>, Answer> m_fresh;
};

// Each change of a setting that prices the links, one after the other (each kept for the
// next), and at the end the defaults back. The router keeps its legs' expansions only under
// unlimited levelling (set first, with the defaults too) and without special segments' maluses
// (the residential malus, last before the defaults).
const std::vector<std::pair<const char*, Setting>>& PriceChanges() {
    static const std::vector<std::pair<const char*, Setting>> changes = {
        {"toll malus", [](EngineFacade& f) { f.SetTollMalus(400); }},
        {"distance over time",
         [](EngineFacade& f) { f.RouterParams().DistanceTimeWeighting = 20; }},
        {"class maluses",
         [](EngineFacade& f) {
             uint8_t factors[kRoadSpeedTypes];
             std::fill(std::begin(factors), std::end(factors), uint8_t{40});
             factors[2] = 200;
             f.SetNetworkClassMalusFromFactors(factors);
         }},
        {"road class 4 slower",
         [](EngineFacade& f) { f.RouterParams().SetSpeedTableRow(4, 25, 10); }},
        {"highest speed", [](EngineFacade& f) { f.RouterParams().m_speedTable.MaximumSpeed = 40; }},
        {"u-turn cost", [](EngineFacade& f) { f.RouterParams().UTurnCost = 100; }},
        {"turn bans not considered",
         [](EngineFacade& f) { f.RouterParams().ConsiderBannedTurns = false; }},
        // Class 5: the legs whose points link onto its streets (the residential ones) find no
        // route, on the kept and on a fresh router.
        {"a road class blocked",
         [](EngineFacade& f) { f.RouterParams().SetSpeedTableRow(5, 0, 0); }},
        {"shortest route", [](EngineFacade& f) { f.RouterParams().EnforceShortestRoute = true; }},
        {"fastest route again",
         [](EngineFacade& f) { f.RouterParams().EnforceShortestRoute = false; }},
        {"residential malus", [](EngineFacade& f) { f.SetResidentialMalus(900); }},
        {"defaults", [](EngineFacade& f) {
             f.RouterParams().Reset();
             f.SetLevellingScope(false, true);
         }}};
    return changes;
}

TEST_F(KeptRouterLegs, EveryLegIsAFreshRoutersAfterEachChangeOfPricesAndOfMap) {
    for (const int32_t mode :
         {routingmode::Uni, routingmode::Bi, routingmode::Kstar, routingmode::Kbistar}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        m_fresh.clear();
        EngineFacade kept;
        ASSERT_NO_FATAL_FAILURE(Open(kept, m_maps[0]));
        std::vector<Setting> settings = {[mode](EngineFacade& f) {
            f.SetLevellingScope(false, true);
            f.RouterParams().RoutingMode = mode;
        }};
        settings.front()(kept);
        ExpectRoundsAsFresh(kept, mode, 0, settings);
        for (const auto& [name, change] : PriceChanges()) {
            SCOPED_TRACE(name);
            change(kept);
            kept.RouterParams().RoutingMode = mode;
            settings.push_back([change = change, mode](EngineFacade& f) {
                change(f);
                f.RouterParams().RoutingMode = mode;
            });
            ExpectRoundsAsFresh(kept, mode, 0, settings);
        }
        // Another map, then the first map again: a session opens with the default settings,
        // and the application sets its own again.
        for (const size_t map : {size_t{1}, size_t{0}}) {
            SCOPED_TRACE(m_maps[map]);
            ASSERT_NO_FATAL_FAILURE(Open(kept, m_maps[map]));
            for (const Setting& setting : settings) {
                setting(kept);
            }
            ExpectRoundsAsFresh(kept, mode, map, settings);
        }
        // The motorway grid routes some legs otherwise: a record of the first map replayed on
        // it would show.
        int differing = 0;
        for (const auto& [from, to] : kLegs) {
            differing +=
                Fresh(mode, 0, settings, from, to) == Fresh(mode, 1, settings, from, to) ? 0 : 1;
        }
        EXPECT_GT(differing, 0);
    }
}

} // namespace
} // namespace rtg
