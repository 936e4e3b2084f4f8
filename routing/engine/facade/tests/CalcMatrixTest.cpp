// The facade's distance matrix: what it hands the router (no search rectangle, the
// one-to-many limits, the waypoints), how it answers the router's codes, and one matrix over
// the sample map with the real engine, each cell the length and time of the route the
// facade's own route calculation finds between the two points.

#include "routing/engine/facade/EngineFacade.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "routing/engine/facade/EngineError.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace rtg {
namespace {

using ::testing::_;
using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;
using ::testing::Return;

constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

class FacadeMatrix : public ::testing::Test {
protected:
    // The sample map near the equator, opened by the facade.
    void Open(EngineFacade& facade) {
        const std::string folder = m_folder.Path() + "/sample";
        std::filesystem::create_directories(folder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        ASSERT_TRUE(facade.InitSession(WideString::FromUtf8((folder + "/").c_str())));
    }
    LinkPoint At(char id) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(id), kEquator);
        return {double(x), double(y)};
    }
    // The points linked by the facade's linker.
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

    ScratchFolder m_folder{"facadematrix"};
    mapfixture::Sketch m_sketch;
};

class ScriptedMatrix : public FacadeMatrix {
protected:
    ScriptedMatrix()
        : m_facade(EngineFactories{[this] {
                                       auto router = std::make_unique<NiceMock<MockRouter>>();
                                       router_ = router.get();
                                       return router;
                                   },
                                   [] { return std::make_unique<NiceMock<MockRouteLister>>(); }}) {}
    void SetUp() override { Open(m_facade); }

    MockRouter* router_ = nullptr;
    EngineFacade m_facade;
};

// The router gets the facade's parameters without a rectangle, the limits that are above 0,
// and the waypoints; its cells land in the facade's matrix result.
TEST_F(ScriptedMatrix, ParametersLimitsAndWaypointsReachTheRouter) {
    m_facade.RouterParams().RectangleRestrictionMode = rectanglemode::Auto;
    m_facade.RouterParams().m_RectangleExtension = 3;
    struct Case {
        int32_t distance, time;
        uint32_t wantDistance, wantTime;
    };
    for (const Case& c : {Case{1000, 600, 1000U, 600U},
                          Case{0, -5, C1ToNRoutingParam::kNoLimit, C1ToNRoutingParam::kNoLimit}}) {
        SCOPED_TRACE(c.distance);
        ::testing::InSequence order;
        EXPECT_CALL(*router_, Set1ToNParams(_)).WillOnce([&c](const C1ToNRoutingParam* p) {
            EXPECT_TRUE(p->PrecomputeDestinationScopes);
            EXPECT_EQ(p->RoutingDir, C1ToNRoutingParam::kForward);
            EXPECT_EQ(p->SearchLimitByDistance, c.wantDistance);
            EXPECT_EQ(p->SearchLimitByTravelTime, c.wantTime);
            return 0;
        });
        EXPECT_CALL(*router_, SetParams(_)).WillOnce([](const RouterParameter* p) {
            EXPECT_EQ(p->RectangleRestrictionMode, rectanglemode::None);
            EXPECT_EQ(p->m_RectangleExtension, 50);
            return 0;
        });
        EXPECT_CALL(*router_, CalcMatrix(_, ::testing::An<CMatrixResult*>(), _))
            .WillOnce([](const CMatrixRequest* request, CMatrixResult* result, int32_t) {
                EXPECT_EQ(request->m_Starts.size(), 2U);
                EXPECT_EQ(request->m_Destinations.size(), 3U);
                EXPECT_EQ(request->m_Starts[1].m_nUserValue, 7);
                result->Reset(2, 3, false);
                result->SetPair(1, 2, 1234, 56);
                return 0;
            });
        std::vector<CLinkDesc> sources(2);
        sources[1].m_nUserValue = 7;
        EXPECT_EQ(
            m_facade.CalcMatrix(std::move(sources), std::vector<CLinkDesc>(3), c.distance, c.time),
            0);
        EXPECT_EQ(m_facade.MatrixResult().At(1, 2).distance, 1234);
        EXPECT_EQ(m_facade.MatrixResult().At(1, 2).time, 56);
    }
}

// Codes: a cancel throws the cancel exception, any other failure a KXError located at the
// matrix call, and an exception inside the router counts as -3000.
TEST_F(ScriptedMatrix, RouterCodesBecomeExceptions) {
    EXPECT_CALL(*router_, CalcMatrix(_, ::testing::An<CMatrixResult*>(), _))
        .WillOnce(Return(enginecode::UserAborted));
    EXPECT_THROW(m_facade.CalcMatrix({}, {}, 0, 0), RtgCancelException);
    EXPECT_CALL(*router_, CalcMatrix(_, ::testing::An<CMatrixResult*>(), _))
        .WillOnce(Return(-3211));
    try {
        m_facade.CalcMatrix({}, {}, 0, 0);
        FAIL();
    } catch (const RtgException& error) {
        EXPECT_EQ(-9, error.Code());
        ExtBSTR location(error.Location());
        EXPECT_EQ(std::string("KX:R:DoCalcMatrix()"), location.ToNarrow());
    }
    EXPECT_CALL(*router_, CalcMatrix(_, ::testing::An<CMatrixResult*>(), _))
        .WillOnce([](auto, auto, auto) -> int32_t { throw std::runtime_error("broken"); });
    try {
        m_facade.CalcMatrix({}, {}, 0, 0);
        FAIL();
    } catch (const RtgCancelException&) {
        FAIL();
    } catch (const RtgException& error) {
        ExtBSTR message(error.Message());
        EXPECT_NE(std::string(message.ToNarrow()).find("KX Error"), std::string::npos);
    }
}

// The real engine on the sample map: every cell is the length of the facade's route between
// the two points and its time up to the rounding of the route's segments, a point to itself is 0,
// and a pair without route (out of the end of the one-way Friedrichstraße) is -3211 where the route
// calculation finds none.
TEST_F(FacadeMatrix, SampleMapCellsAreTheRoutes) {
    EngineFacade facade;
    Open(facade);
    const std::vector<char> ids = {'a', 'h', 'e', 'k'};
    std::vector<LinkPoint> points;
    for (const char id : ids) {
        points.push_back(At(id));
    }
    facade.RouterParams().RoutingMode = routingmode::Bi;
    for (int16_t& scope : facade.RouterParams().NetworkClassLevellingScope) {
        scope = -1;
    }
    ASSERT_EQ(facade.CalcMatrix(Linked(facade, points), Linked(facade, points), 0, 0), 0);
    const CMatrixResult& matrix = facade.MatrixResult();
    ASSERT_EQ(matrix.Rows(), 4U);
    ASSERT_EQ(matrix.Columns(), 4U);
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            SCOPED_TRACE(::testing::Message() << ids[r] << " -> " << ids[c]);
            const CMatrixTriple cell = matrix.At(r, c);
            if (r == c) {
                EXPECT_EQ(cell.distance, 0);
                EXPECT_EQ(cell.time, 0);
                continue;
            }
            facade.ResetLinkRequest(2);
            facade.SetWaypoint(0, points[r].x, points[r].y, 1, 1000, false);
            facade.SetWaypoint(1, points[c].x, points[c].y, 1, 1000, false);
            ASSERT_TRUE(facade.LinkWaypoints(false));
            if (ids[r] == 'e') {
                EXPECT_THROW(facade.CalcRoute(0, true, nullptr), RtgException);
                EXPECT_EQ(cell.distance, -3211);
                EXPECT_EQ(cell.time, -3211);
                continue;
            }
            ASSERT_EQ(facade.CalcRoute(0, true, nullptr), 0);
            const RouteSummary route = facade.GetRoute();
            EXPECT_GT(cell.distance, 0);
            EXPECT_EQ(cell.distance, route.totalLength);
            // The matrix keeps the engine's seconds and the route hands out tenths; the route
            // sums its segments' rounded seconds, the matrix truncates the total.
            EXPECT_NEAR(cell.time * 10.0, route.totalTime, 10.0 * (1 + route.links.size() / 2.0));
        }
    }
}

} // namespace
} // namespace rtg
