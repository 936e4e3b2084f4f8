/*
 * Runs CreateIsochrones of the engine facade against a small map built in a scratch folder, with
 * the route search replaced by a mock. The fixture builds the map, opens the session on it and
 * takes node 'a' as the centre. A test then tells the mock what polygons or error code to answer,
 * makes the call, and looks at the result variant, the thrown KXError or the input log. The
 * linking of the centre is not mocked, so the map must exist before the session opens.
 */
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "platform/com/SafeArray.h"
#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/facade/EngineFacade.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rtg {
namespace {

using ::testing::_;
using testing::MockRouteLister;
using testing::MockRouter;
using ::testing::NiceMock;
using ::testing::Return;

// The map and the centre must use the same origin, or the centre would not lie on the roads that
// were built.
constexpr mapfixture::BuildOptions kEquator{.originColumn = 16384, .originRow = 16384};

// A variant holding an array of int32 variants.
struct Limits {
    explicit Limits(const std::vector<int32_t>& values) {
        VariantInit(&variant);
        // The array lives in the variant itself, so the destructor's VariantClear frees it; a
        // Limits object must outlive the call that reads it.
        auto array = VariantArray::CreateArray(variant, static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = values[i];
            array->SetAt(v, static_cast<int32_t>(i));
        }
    }
    ~Limits() { VariantClear(&variant); }
    VARIANT variant;
};

// The 2 x n points of a variant holding an int32 array.
std::vector<std::pair<int32_t, int32_t>> PointsOf(const VARIANT& v) {
    std::vector<std::pair<int32_t, int32_t>> points;
    // Any other type, VT_EMPTY included, gives no points, so a caller's size check fails instead
    // of reading a null array.
    if (v.vt != (VT_ARRAY | VT_I4)) {
        return points;
    }
    // Dimensions count from 1 here and the bound is inclusive: three points give an upper bound of
    // 2, hence the <= in the loop.
    LONG upper = 0;
    SafeArrayGetUBound(v.parray, 2, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        // The first index picks the coordinate, 0 for x and 1 for y; the second picks the point.
        LONG ix[2] = {0, i};
        LONG iy[2] = {1, i};
        SafeArrayGetElement(v.parray, ix, &x);
        SafeArrayGetElement(v.parray, iy, &y);
        points.emplace_back(x, y);
    }
    return points;
}

IsochronePolygon Polygon(int8_t horizon, std::vector<IsochronePoint> points) {
    IsochronePolygon polygon;
    polygon.horizon = horizon;
    polygon.points = std::move(points);
    return polygon;
}

class IsochroneTest : public ::testing::Test {
protected:
    IsochroneTest()
        : m_facade(EngineFactories{[this] {
                                       // The facade owns the mock; router_ only borrows it and is
                                       // valid as long as the facade keeps that router.
                                       auto router = std::make_unique<NiceMock<MockRouter>>();
                                       router_ = router.get();
                                       return router;
                                   },
                                   [] { return std::make_unique<NiceMock<MockRouteLister>>(); }}) {
        const std::string folder = m_folder.Path() + "/sample";
        std::filesystem::create_directories(folder);
        m_sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
        mapfixture::BuildMap(m_sketch, folder + "/", *RoutingDataAccess().Get()->GetFileCache(),
                             kEquator);
        m_facade.InitSession(WideString::FromUtf8((folder + "/").c_str()));
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode('a'), kEquator);
        // The conversion works in place on doubles, so the grid position is copied first.
        double mx = x;
        double my = y;
        BriskUnitsToMercator(mx, my);
        m_centre = {mx, my};
        VariantInit(&m_result);
    }
    ~IsochroneTest() override { VariantClear(&m_result); }

    // Expects exactly one search, so call it once right before each CreateIsochrones. Of several
    // expectations gMock tries the newest first, and a used one still matches: two scripts set
    // ahead of two calls would fail on the second call.
    void Script(std::vector<IsochronePolygon> polygons, int32_t code = 0) {
        EXPECT_CALL(*router_, CalcIsochrone(_, _))
            .WillOnce([polygons, code](const CIsochroneRouteRequest* request,
                                       CIsochroneRouteResponse* response) {
                EXPECT_EQ(1u, request->m_nWaypointCount);
                response->m_Polygons = polygons;
                return code;
            });
    }

    // Declared before the facade, so the folder is destroyed after it.
    ScratchFolder m_folder{"isochrone"};
    MockRouter* router_ = nullptr;
    EngineFacade m_facade;
    mapfixture::Sketch m_sketch;
    LinkPoint m_centre;
    VARIANT m_result;
};

// A single limit gives the point array directly, not an array of variants. Checking x of the first
// point and y of the second would reveal swapped coordinates or points.
TEST_F(IsochroneTest, OneHorizonFillsTheResultItself) {
    Script({Polygon(1, {{1000, 2000}, {1001, 2002}})});
    Limits limits({600});
    m_facade.CreateIsochrones(m_centre, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result);
    const auto points = PointsOf(m_result);
    ASSERT_EQ(2u, points.size());
    EXPECT_EQ(static_cast<int32_t>(1000 * kBriskUnitFactor - kBriskUnitOffset), points[0].first);
    EXPECT_EQ(static_cast<int32_t>(2002 * kBriskUnitFactor - kBriskUnitOffset), points[1].second);
}

// Horizons count from 1, elements from 0. In the second case horizon 4 does not fit three limits,
// so only element 0 is filled, although the third polygon's horizon 3 would fit.
TEST_F(IsochroneTest, ElementKHoldsPolygonKAndTheWalkStops) {
    const struct {
        std::vector<IsochronePolygon> polygons;
        size_t filled;
    } cases[] = {
        {{Polygon(1, {{1, 1}}), Polygon(2, {{2, 2}, {2, 3}}), Polygon(3, {{3, 3}})}, 3},
        {{Polygon(1, {{1, 1}}), Polygon(4, {{2, 2}}), Polygon(3, {{3, 3}})}, 1},
        {{Polygon(1, {{1, 1}}), Polygon(-1, {{2, 2}})}, 1},
        {{Polygon(1, {{1, 1}})}, 1}, // fewer polygons than horizons
    };
    for (const auto& c : cases) {
        Script(c.polygons);
        Limits limits({300, 600, 900});
        // Frees the array of the previous round before the variant is used again.
        VariantClear(&m_result);
        m_facade.CreateIsochrones(m_centre, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result);
        VariantArray array(m_result);
        ASSERT_EQ(3, array.Rows());
        for (int32_t k = 0; k < 3; ++k) {
            const VARIANT element = array.GetAt(k, -1);
            if (static_cast<size_t>(k) < c.filled) {
                EXPECT_EQ(c.polygons[k].points.size(), PointsOf(element).size()) << k;
            } else {
                EXPECT_EQ(VT_EMPTY, element.vt) << k;
            }
        }
    }
}

TEST_F(IsochroneTest, ParametersReachTheRouter) {
    // The parameters are checked inside the action, while the pointer is certain to be valid.
    EXPECT_CALL(*router_, SetIsochronParams(_)).WillOnce([](const CIsochroneRoutingParam* p) {
        EXPECT_EQ(3, p->Filter);
        EXPECT_DOUBLE_EQ(0.5, p->Smoothe1);
        EXPECT_DOUBLE_EQ(20.0, p->MaxEmptyAngle);
        EXPECT_EQ(1, p->PolyCalcMode);
        return 0;
    });
    // The search fills only what the request asks for: without polygons the host got nothing.
    EXPECT_CALL(*router_, CalcIsochrone(_, _))
        .WillOnce([](const CIsochroneRouteRequest* request, CIsochroneRouteResponse*) {
            EXPECT_TRUE(request->m_bCreatePolygons);
            EXPECT_EQ(1, request->m_nLimitType);
            EXPECT_EQ(std::vector<int32_t>{600}, request->m_Horizons);
            return 0;
        });
    Limits limits({600});
    m_facade.CreateIsochrones(m_centre, 1, limits.variant, 3, 0.5, 0.25, 1, &m_result);
}

TEST_F(IsochroneTest, FailuresAreLocatedAtCreateIsochrones) {
    Limits limits({600});
    // Far enough from the sample map that linking fails, so no search needs to be scripted.
    const LinkPoint far{m_centre.x, m_centre.y - 5.0e6};
    try {
        m_facade.CreateIsochrones(far, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result);
        FAIL();
    } catch (const KXError& error) {
        // The linker answers a single waypoint's own code: no segment within reach.
        EXPECT_EQ(-3122, error.Code());
        ExtBSTR location(error.Location());
        EXPECT_EQ("CreateIsochrones", std::string(location.ToNarrow()));
    }
    // Here linking succeeds and the search itself fails; its code must also surface as a KXError.
    Script({}, -3211);
    EXPECT_THROW(m_facade.CreateIsochrones(m_centre, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result),
                 KXError);
}

TEST_F(IsochroneTest, InputLogGetsOneBlockPerCall) {
    Limits limits({600});
    Script({});
    // Made before a log file is set, so this call must leave no block: three calls, two blocks.
    m_facade.CreateIsochrones(m_centre, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result);
    m_facade.SetInputLogFile(m_folder.File("input.log"));
    for (int i = 0; i < 2; ++i) {
        Script({});
        m_facade.CreateIsochrones(m_centre, 0, limits.variant, 0, 0.0, 0.0, 0, &m_result);
    }
    // The facade is still alive here, so each block must have reached the file by the time its
    // call returns.
    std::ifstream in(m_folder.File("input.log"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(0u, log.find("m_RoutingParam:\n"));
    EXPECT_NE(std::string::npos, log.find("m_RoutingParam:\n", 1));
    // Each search starts one past the previous hit. If the second block were absent, npos + 1
    // would wrap to 0 and find the first block, so this check would fail too.
    EXPECT_EQ(std::string::npos,
              log.find("m_RoutingParam:\n", log.find("m_RoutingParam:\n", 1) + 1));
}

} // namespace
} // namespace rtg
