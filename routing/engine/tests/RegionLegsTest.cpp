// Routes across the generated small region (testing/builders/RegionMap.h), written once for the
// program: with the default parameters the router finds the routes between places far apart
// in each country and across the border, at most a few per cent dearer than the exact route
// (levelling off), since far from both ends levelling keeps the main roads and those run on
// through the towns and villages. Listed by the engine's route lister, a route shows the
// region's speed limits and bridges.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/lister/RouteListerImpl.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/RegionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace rtg;

// The region's folder and what the builder wrote, once per program.
struct WrittenSmallRegion {
    ScratchFolder folder{"regionlegs"};
    mapfixture::WrittenRegion written =
        mapfixture::WriteRegionMap(folder.Path(), 1, mapfixture::RegionSize::Small);
};
const WrittenSmallRegion& SmallRegion() {
    static const WrittenSmallRegion region;
    return region;
}

class RegionLegs : public ::testing::Test {
protected:
    void SetUp() override {
        const WrittenSmallRegion& region = SmallRegion();
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((region.folder.Path() + "/none.ini").c_str()));
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(m_manager.get(), WideString::FromUtf8(region.folder.Path().c_str())),
                  0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        m_router.TakeCountryData();
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    // A waypoint on the network node of the country at the grid position.
    static CLinkDesc AtNode(uint16_t country, std::pair<int32_t, int32_t> at, int32_t type) {
        CLinkDesc waypoint;
        waypoint.m_nWaypointType = type;
        for (const mapfixture::BuiltCountry& c : SmallRegion().written.map.countries) {
            for (const mapfixture::BuiltNode& node : c.nodes) {
                if (c.code != country || node.x != at.first || node.y != at.second) {
                    continue;
                }
                waypoint.m_nLinkCount = 1;
                waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
                CStandardLinkDesc& link = waypoint.m_pLinkList[0];
                link.m_nLinkType = CLocation::ltMainNode;
                link.m_nNodeCount = 1;
                link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
                link.m_pRtgNodeIds[0] = CUniqueID(c.code, node.tile, node.index);
                link.m_pLinkPoint =
                    std::make_unique<LinkPoint>(LinkPoint{double(at.first), double(at.second)});
                return waypoint;
            }
        }
        ADD_FAILURE() << "no node at " << at.first << ", " << at.second;
        return waypoint;
    }

    // The cost of the route from one place to another with the parameters; -1: not found.
    int64_t Cost(const mapfixture::RegionTown& from, const mapfixture::RegionTown& to,
                 const RouterParameter& parameters) {
        EXPECT_EQ(m_router.SetParams(parameters), 0);
        const Continuation none;
        CEngineRoute leg;
        const int32_t result = m_router.Calc1To1Intern(
            none, AtNode(from.country, At(from), 0), none, AtNode(to.country, At(to), 2), leg, {});
        return result == 0 ? leg.m_nRouteCost : -1;
    }

    // Where a place's roads meet: a town's or a village's centre, one of the capital's streets
    // (its centre is the roundabout's middle).
    static std::pair<int32_t, int32_t> At(const mapfixture::RegionTown& place) {
        return place.capital ? SmallRegion().written.region.capitalStreets.front().from : place.at;
    }

    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    CRouterImpl m_router;
};

TEST_F(RegionLegs, DefaultParametersFindTheRoutesBetweenFarPlacesWithinAFewPerCent) {
    const std::vector<mapfixture::RegionTown>& places = SmallRegion().written.region.towns;
    const auto metres = [](const mapfixture::RegionTown& a, const mapfixture::RegionTown& b) {
        return std::hypot(double(a.at.first - b.at.first), double(a.at.second - b.at.second)) *
               mapfixture::kRegionMapOptions.lengthScale;
    };
    // The places farthest apart in each country and across the border, and from the capital
    // to the farthest place of the other country.
    struct Pair {
        const mapfixture::RegionTown* from = nullptr;
        const mapfixture::RegionTown* to = nullptr;
    };
    std::vector<Pair> pairs(4);
    const auto farther = [&](Pair& best, const mapfixture::RegionTown& a,
                             const mapfixture::RegionTown& b) {
        if (best.from == nullptr || metres(a, b) > metres(*best.from, *best.to)) {
            best = {&a, &b};
        }
    };
    for (const mapfixture::RegionTown& a : places) {
        for (const mapfixture::RegionTown& b : places) {
            if (a.country == b.country) {
                farther(pairs[a.country == places.front().country ? 0 : 1], a, b);
            } else {
                farther(pairs[2], a, b);
                if (a.capital) {
                    farther(pairs[3], a, b);
                }
            }
        }
    }
    RouterParameter exact;
    exact.RoutingMode = routingmode::Uni;
    for (int16_t& scope : exact.NetworkClassLevellingScope) {
        scope = -1;
    }
    for (const Pair& pair : pairs) {
        ASSERT_NE(pair.from, nullptr);
        SCOPED_TRACE(pair.from->name + " -> " + pair.to->name + ", " +
                     std::to_string(std::lround(metres(*pair.from, *pair.to))) + " m");
        const int64_t optimum = Cost(*pair.from, *pair.to, exact);
        ASSERT_GT(optimum, 0);
        // The default parameters, and their scopes cut to a fifth: the small region is a
        // fifth of the country size across, so these keep to the main roads as far from the
        // ends of the route, relative to its length, as the defaults do on a country.
        for (const bool scaled : {false, true}) {
            for (const int32_t mode : {routingmode::Uni, routingmode::Kbistar}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << (scaled ? ", scaled" : ""));
                RouterParameter defaults;
                defaults.RoutingMode = mode;
                for (int16_t& scope : defaults.NetworkClassLevellingScope) {
                    scope = scaled && scope > 0 ? static_cast<int16_t>(scope / 5) : scope;
                }
                const int64_t cost = Cost(*pair.from, *pair.to, defaults);
                ASSERT_GT(cost, 0) << "not found";
                EXPECT_GE(cost, optimum);
                EXPECT_LE(cost, optimum + optimum / 20) << "optimum " << optimum;
            }
        }
    }
}

// The same region opened with its map data, for routes listed by the engine's route lister.
class RegionRouteList : public RegionLegs {
protected:
    void SetUp() override {
        const WrittenSmallRegion& region = SmallRegion();
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((region.folder.Path() + "/none.ini").c_str()));
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        ASSERT_EQ(m_set->Open(m_manager.get(),
                              WideString::FromUtf8((region.folder.Path() + "/").c_str())),
                  0);
        RtgMapData::SetCurrent(m_set.get());
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        ASSERT_EQ(m_lister.Init(m_set.get()), 0);
    }

    // Routes from one place to another and lists the route.
    void RouteAndList(const mapfixture::RegionTown& from, const mapfixture::RegionTown& to,
                      const lister::ListerDetailParameter& parameters) {
        C1To1RouteRequest request;
        request.m_nWaypointCount = 2;
        request.m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
        request.m_pWaypoints[0] = AtNode(from.country, At(from), 0);
        request.m_pWaypoints[1] = AtNode(to.country, At(to), 2);
        ASSERT_EQ(m_router.CalcRoute(&request, &m_route, 0), 0);
        m_lister.SetParameters(parameters);
        RouteListRequest list;
        list.route = &m_route;
        ASSERT_EQ(m_lister.Calc(&list, &m_list), 0);
    }
    std::string Name(const lister::RouteListSegment& segment) const {
        return segment.name < 0 ? std::string()
                                : m_list.stringAt(static_cast<size_t>(segment.name)).CStr();
    }

    lister::CRouteListerImpl m_lister;
    C1To1RouteResponse m_route;
    CRouteListResponse m_list;
};

// From the capital to the town east of it across the river: the capital's streets list their
// limit of 30 km/h and the town's through road its 50 where the speed limits of their classes
// are wanted, and the road over the river is read as a bridge, for as long as the bridge.
TEST_F(RegionRouteList, ARouteOverTheRiverListsTheBridgeAndTheStreetsSpeedLimits) {
    const mapfixture::WrittenRegion& written = SmallRegion().written;
    const mapfixture::Region& region = written.region;
    std::set<std::string> capitalStreets;
    for (const mapfixture::RegionStreet& street : region.capitalStreets) {
        capitalStreets.insert(street.name);
    }
    lister::ListerDetailParameter parameters;
    parameters.detailLevel = 255;
    parameters.maximumNetworkClassForSpeedLimits = 4;
    RouteAndList(region.towns.front(), region.towns.at(2), parameters);
    size_t inCapital = 0;
    size_t limitedTo50 = 0;
    size_t bridges = 0;
    std::string listing;
    for (const lister::RouteListSegment& segment : m_list.segments) {
        listing += Name(segment) + " class " + std::to_string(segment.networkClass) +
                   " structure " + std::to_string(segment.attributes.structureType) + " to " +
                   std::to_string(segment.length) + " m\n";
    }
    int32_t before = 0; // a segment's length is the route's length to its end
    for (const lister::RouteListSegment& segment : m_list.segments) {
        const std::string name = Name(segment);
        if (capitalStreets.contains(name)) {
            ++inCapital;
            EXPECT_EQ(segment.attributes.speedLimits,
                      (std::vector<lister::SpeedLimitEntry>{{30, 0, 0}}))
                << name;
        }
        for (const lister::SpeedLimitEntry& limit : segment.attributes.speedLimits) {
            limitedTo50 += limit.speed == 50 ? 1 : 0;
        }
        if (segment.attributes.structureType == 8) {
            ++bridges;
            // A bridge spans the river, not the land beside it: a step of the lattice.
            EXPECT_LT(segment.length - before, 400) << listing;
        }
        before = segment.length;
    }
    EXPECT_GT(inCapital, 0U) << listing;
    EXPECT_GT(limitedTo50, 0U) << listing;
    EXPECT_EQ(bridges, 1U) << listing;
    // Without the classes of the streets, their limits are not listed.
    parameters.maximumNetworkClassForSpeedLimits = 2;
    RouteAndList(region.towns.front(), region.towns.at(2), parameters);
    for (const lister::RouteListSegment& segment : m_list.segments) {
        if (capitalStreets.contains(Name(segment))) {
            EXPECT_TRUE(segment.attributes.speedLimits.empty()) << Name(segment);
        }
    }
}

} // namespace
