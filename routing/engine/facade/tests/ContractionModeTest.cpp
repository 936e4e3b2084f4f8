// Routing mode 6 through the facade: the session's router starts the query program beside the
// test programs, loads the ".chData" file of the map folder at the first mode-6 calculation,
// and its routes and matrices over the sample map equal those of the exact network search.

#include "routing/engine/facade/EngineFacade.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/ContractionHierarchiesTools/ChDataBuilder.h"
#include "routing/engine/ch/ChRouter.h"
#include "routing/engine/facade/EngineError.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace rtg {
namespace {

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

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

class FacadeContractionMode : public ::testing::Test {
protected:
    void SetUp() override {
        m_mapFolder = m_folder.Path() + "/sample/";
        std::filesystem::create_directories(m_mapFolder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(m_sketch, m_mapFolder, *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
    }
    void TearDown() override { RtgMapData::SetCurrent(nullptr); }

    // The data tool's building step over the map folder, into name (inside the folder).
    void BuildData(const std::string& name) {
        RtgMapData set(RtgMapData::modeWithMapData);
        ASSERT_EQ(set.Open(RoutingDataAccess().Get(), WideString::FromUtf8(m_mapFolder.c_str())),
                  0);
        kx::ChRouter builder;
        ASSERT_EQ(builder.Init(&set), 0);
        ASSERT_EQ(chtools::BuildChData(builder, Exact(routingmode::Uni), m_mapFolder + name), 0);
        builder.Exit();
        RtgMapData::SetCurrent(nullptr);
    }
    void Open(EngineFacade& facade) {
        ASSERT_TRUE(facade.InitSession(WideString::FromUtf8(m_mapFolder.c_str())));
    }
    LinkPoint At(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {double(x), double(y)};
    }
    static void LinkPair(EngineFacade& facade, const LinkPoint& from, const LinkPoint& to) {
        facade.ResetLinkRequest(2);
        facade.SetWaypoint(0, from.x, from.y, 1, 1000, false);
        facade.SetWaypoint(1, to.x, to.y, 1, 1000, false);
        ASSERT_TRUE(facade.LinkWaypoints(false));
    }
    static std::vector<CLinkDesc> Linked(EngineFacade& facade,
                                         const std::vector<LinkPoint>& points) {
        facade.ResetLinkRequest(static_cast<uint32_t>(points.size()));
        for (uint32_t i = 0; i < points.size(); ++i) {
            facade.SetWaypoint(i, points[i].x, points[i].y, 1, 1000, false);
        }
        EXPECT_TRUE(facade.LinkWaypoints(false));
        uint32_t count = 0;
        std::unique_ptr<CLinkDesc[]> array = facade.TakeLinkedWaypoints(count);
        std::vector<CLinkDesc> linked;
        for (uint32_t i = 0; i < count; ++i) {
            linked.push_back(std::move(array[i]));
        }
        return linked;
    }

    ScratchFolder m_folder{"facadech"};
    std::string m_mapFolder;
    mapfixture::Sketch m_sketch;
};

// Routes between the sample map's points, across the ferry too: mode 6 gives the exact
// search's cost, its length on land, and its time up to the rounding of the segments' seconds.
TEST_F(FacadeContractionMode, RoutesEqualTheExactSearch) {
    BuildData("sample.CHDATA");
    EngineFacade facade;
    Open(facade);
    // u lies across the ferry, in the second country.
    const std::vector<char> ids = {'a', 'h', 'k', 'u'};
    int32_t compared = 0;
    for (const char from : ids) {
        for (const char to : ids) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << from << " -> " << to);
            LinkPair(facade, At(from), At(to));
            const RouterParameter bi = Exact(routingmode::Bi);
            ASSERT_EQ(facade.CalcRoute(0, true, &bi), 0);
            const RouteSummary exact = facade.GetRoute();
            const int32_t exactCost = facade.RouteResult().m_pRoute->m_nRouteCost;
            LinkPair(facade, At(from), At(to));
            const RouterParameter ch = Exact(routingmode::ContractionHierarchies);
            ASSERT_EQ(facade.CalcRoute(0, true, &ch), 0);
            const RouteSummary contracted = facade.GetRoute();
            // The two modes price the partly driven end segments by their own formulas, which
            // round apart by at most one per end.
            EXPECT_NEAR(facade.RouteResult().m_pRoute->m_nRouteCost, exactCost, 2);
            // The network search counts no length for a ferry segment; mode 6 counts the
            // ferry's evaluated length.
            bool ferry = false;
            for (const CRouteSegment& link : exact.links) {
                ferry = ferry || (link.flags & segmentflag::Ferry) != 0;
            }
            if (!ferry) {
                EXPECT_EQ(contracted.totalLength, exact.totalLength);
            }
            EXPECT_NEAR(contracted.totalTime, exact.totalTime,
                        10.0 * (1 + exact.links.size() / 2.0));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 12);
}

// The 5 x 5 matrix in mode 6 equals the exact one-to-many matrix cell by cell, the pair
// without route included.
TEST_F(FacadeContractionMode, MatrixEqualsTheOneToManyMatrix) {
    BuildData("sample.chData");
    EngineFacade facade;
    Open(facade);
    std::vector<LinkPoint> points;
    for (const char id : {'a', 'h', 'e', 'k', 'u'}) {
        points.push_back(At(id));
    }
    facade.RouterParams() = Exact(routingmode::Bi);
    ASSERT_EQ(facade.CalcMatrix(Linked(facade, points), Linked(facade, points), 0, 0), 0);
    const CMatrixResult exact = facade.MatrixResult();
    facade.RouterParams() = Exact(routingmode::ContractionHierarchies);
    ASSERT_EQ(facade.CalcMatrix(Linked(facade, points), Linked(facade, points), 0, 0), 0);
    const CMatrixResult& contracted = facade.MatrixResult();
    ASSERT_EQ(contracted.Rows(), 5U);
    ASSERT_EQ(contracted.Columns(), 5U);
    for (uint32_t r = 0; r < 5; ++r) {
        for (uint32_t c = 0; c < 5; ++c) {
            SCOPED_TRACE(::testing::Message() << r << " -> " << c);
            EXPECT_EQ(contracted.At(r, c).distance, exact.At(r, c).distance);
            EXPECT_EQ(contracted.At(r, c).time, exact.At(r, c).time);
        }
    }
}

// Without a ".chData" file in the map folder a mode-6 route reports the missing data, and a
// file that is not an archive fails its load with the data's code.
TEST_F(FacadeContractionMode, MissingOrBrokenDataIsReported) {
    const RouterParameter ch = Exact(routingmode::ContractionHierarchies);
    const auto codeOfRoute = [&](EngineFacade& facade) {
        LinkPair(facade, At('a'), At('h'));
        try {
            facade.CalcRoute(0, true, &ch);
        } catch (const RtgException& error) {
            return error.Code();
        }
        return 0;
    };
    {
        EngineFacade facade;
        Open(facade);
        EXPECT_EQ(codeOfRoute(facade), -3281);
    }
    std::ofstream(m_mapFolder + "broken.chData") << "not an archive";
    EngineFacade facade;
    Open(facade);
    EXPECT_EQ(codeOfRoute(facade), -3506);
}

} // namespace
} // namespace rtg
