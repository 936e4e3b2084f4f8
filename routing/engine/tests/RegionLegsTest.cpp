// Routes across the generated small region (testing/RegionMap.h), written once for the
// program: with the default parameters the router finds the routes between places far apart
// in each country and across the border, at most a few per cent dearer than the exact route
// (levelling off), since far from both ends levelling keeps the main roads and those run on
// through the towns and villages.

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterImpl.h"
#include "testing/RegionMap.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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

} // namespace
