/*
 * Runs a ChRouter in mode 6 against fakes: TableNetwork replaces the road network and ProgramQuery
 * answers for the query program, so the expected numbers are fixed here. LoadData writes a small
 * archive to a scratch folder and has the router load it, and Mode6 then sets the routing mode.
 * Tests that expect results attach the query with SetQuery before they load data, then calculate
 * and compare. The others leave out the client or the data and check which error comes back.
 */
#include "routing/engine/ch/ChRouter.h"
#include "routing/engine/ch/tests/ChAdapterFakes.h"

#include "testing/ScratchFolder.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kx {
namespace {
using namespace testfakes;

// One start and one destination at node 0, nothing on their segments.
class TableNetwork : public LineNetworkOf<ChRouterNetwork> {
public:
    int32_t BuildTable(const rtg::C1To1RouteRequest& /*request*/, ChWaypointTable& table,
                       bool& directOnSegment) const override {
        table.starts = {{ChWaypointTable::Entry{}}};
        table.destinations = {{ChWaypointTable::Entry{}}};
        // Start and destination share node 0 but are not reported as joined directly on a segment;
        // the totals the route test reads are the query's.
        directOnSegment = false;
        return 0;
    }
    int32_t BuildMatrixTable(const rtg::CMatrixRequest& request, ChWaypointTable& table,
                             std::multimap<int32_t, ChDirectConnection>& /*same*/) const override {
        // One default element per requested start and destination keeps the table in the request's
        // shape: 2 starts and 3 destinations give lists of 2 and 3.
        table.starts.assign(request.m_Starts.size(), {});
        table.destinations.assign(request.m_Destinations.size(), {});
        return 0;
    }
    ChLinkPrice PricePart(const ChNetLink&, bool, int32_t) const override { return {}; }
    uint8_t SpeedOf(const ChNetLink&) const override { return 0; }
    bool FindTeleporter(const ChKxNode&, const ChKxNode&, ChTeleporter&) const override {
        return false;
    }
    rtg::RouteGeoNodeId GeoNodeId(const ChKxNode&) const override { return {}; }
    void FillRouteLink(const rtg::C1To1RouteRequest&, int32_t, int32_t,
                       rtg::CRouteLink&) const override {}
};

// The program's side: the graph loads, a route of 1000 m in 1500 ms, a matrix of 7 m cells.
class ProgramQuery : public RecordingQuery {
public:
    int32_t GetResult(ChResultCell& triple, int32_t& /*status*/) override {
        triple = ChResultCell{1000, 1500, 42};
        return 0;
    }
    int32_t GetStartCount() override { return static_cast<int32_t>(starts.size()); }
    int32_t GetDestCount() override { return static_cast<int32_t>(destinations.size()); }
    // Each row and column gets the same cell, and its address stays valid as long as this object
    // lives.
    const ChResultCell* GetMatrixElement(int32_t, int32_t) override { return &cell; }
    int32_t EndMatrix() override {
        ++ended;
        return 0;
    }
    ChResultCell cell{7, 1, 9};
    int32_t ended = 0;
};

class ChRouterTest : public ::testing::Test {
protected:
    ChRouterTest()
        : router([](ChRouter&) -> std::unique_ptr<ChRouterNetwork> {
              return std::make_unique<TableNetwork>();
          }) {}

    // Data built with a U-turn cost of 1234 (or the one given) and banned turns not considered.
    void LoadData(int32_t uTurnCost = 1234) {
        // Each call rewrites the files at the same paths, so a later call replaces the data of an
        // earlier one. The ASSERT at the end returns from this helper only: a failed load is
        // recorded, but the calling test runs on.
        ChMetaInfo info;
        info.routerParameterString =
            "ConsiderBannedTurns = 0\nUTurnCost = " + std::to_string(uTurnCost);
        info.rtgGuidList = {GUID{1, 2, 3, {4}}};
        const std::vector<uint8_t> meta = info.write();
        CompressedMapper mapper;
        mapper.AddTile(49, 10, 3);
        const std::string mappingPath = m_folder.File("mapping");
        // ExportMappings writes to a path while the archive builder takes strings, so the mapping
        // goes through a file of its own and is read back as bytes.
        mapper.ExportMappings(mappingPath);
        std::ifstream in(mappingPath, std::ios::binary);
        const std::string mapping{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
        // The strings are built from iterator pairs, so zero bytes in the binary contents are
        // kept; a C string would end at the first one.
        const std::vector<uint8_t> bytes =
            fixtures::BuildKxArchive({{"MetaInfo", std::string(meta.begin(), meta.end())},
                                      {"MapChKx", mapping},
                                      {"SearchGraph", "g"}});
        const std::string path = m_folder.File("map.chData");
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before load() reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        router.Data().setDataPath(path);
        ASSERT_EQ(router.Data().load(), 0);
    }
    // Sets the mode and the totals flag and leaves the other parameters at their defaults, so a
    // U-turn cost of 1234 read back later has come from the loaded data.
    void Mode6(bool onlyTotals) {
        rtg::RouterParameter parameters;
        parameters.RoutingMode = rtg::routingmode::ContractionHierarchies;
        parameters.OnlyCostDistTimeForCH = onlyTotals;
        ASSERT_EQ(router.SetParams(parameters), 0);
    }

    // Declared first and so destroyed last: the folder is still there while the router and its
    // data go away.
    ScratchFolder m_folder{"chrouter"};
    ProgramQuery query; // outlives the router, which releases the graph through it
    ChRouter router;
};

TEST_F(ChRouterTest, WithoutAProgramTheDataHasNoClient) {
    // A folder without the program still gives the router's own data object rather than null. Just
    // the client is missing, and CalcRoute is what reports it.
    ChData* data = router.getChData(m_folder.File("no-program-here"));
    ASSERT_EQ(data, &router.Data());
    EXPECT_FALSE(router.HasQueryClient());
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
    Mode6(false);
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), rtg::routererr::QueryClientMissing);
}

TEST_F(ChRouterTest, Mode6WithoutLoadedDataGives3281) {
    router.SetQuery(&query);
    Mode6(false);
    rtg::C1To1RouteRequest request;
    request.m_nWaypointCount = 2;
    rtg::C1To1RouteResponse response;
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), -3281);
    // The matrix request is left empty, and the missing data is still the error that comes back.
    rtg::CMatrixRequest matrix;
    rtg::CMatrixResult result;
    EXPECT_EQ(router.CalcMatrix(&matrix, &result, 0), -3281);
}

TEST_F(ChRouterTest, Mode6RouteGivesTheProgramsTotals) {
    router.SetQuery(&query);
    LoadData();
    Mode6(true);
    rtg::C1To1RouteRequest request;
    request.m_nWaypointCount = 2;
    rtg::C1To1RouteResponse response;
    ASSERT_EQ(router.CalcRoute(&request, &response, 0), 0);
    ASSERT_TRUE(response.m_pRoute);
    EXPECT_EQ(response.m_pRoute->m_nTotalLength, 1000);
    // The query's 1500 ms come out as 2 s; cutting off the fraction would give 1.
    EXPECT_EQ(response.m_pRoute->m_nTotalTime, 2);
    EXPECT_EQ(response.m_pRoute->m_nRouteCost, 42);
    // Three waypoints are refused, and the router does not search the network instead.
    request.m_nWaypointCount = 3;
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), -3207);
}

TEST_F(ChRouterTest, Mode6MatrixTakesTheDatasParameters) {
    router.SetQuery(&query);
    LoadData();
    Mode6(true);
    rtg::CMatrixRequest request;
    request.m_Starts.resize(2);
    request.m_Destinations.resize(3);
    rtg::CMatrixResult result;
    ASSERT_EQ(router.CalcMatrix(&request, &result, 0), 0);
    EXPECT_EQ(result.At(1, 2).distance, 7);
    EXPECT_EQ(query.ended, 1);
    rtg::RouterParameter after;
    ASSERT_EQ(router.GetParams(after), 0);
    // Mode6 set neither of these two, so they show the data's parameter string taking effect,
    // while the mode and the totals flag below keep what Mode6 gave.
    EXPECT_EQ(after.UTurnCost, 1234);
    EXPECT_FALSE(after.ConsiderBannedTurns);
    EXPECT_EQ(after.RoutingMode, rtg::routingmode::ContractionHierarchies);
    EXPECT_TRUE(after.OnlyCostDistTimeForCH);
}

// The parsed build parameters are kept between matrices: data of other parameters in the same
// file is parsed again.
TEST_F(ChRouterTest, EachMatrixTakesTheParametersOfTheDataAsItIsNow) {
    router.SetQuery(&query);
    rtg::CMatrixRequest request;
    request.m_Starts.resize(1);
    request.m_Destinations.resize(1);
    // The repeated 1234 covers unchanged parameters, 4321 a change and the last 1234 a change
    // back. Both costs have four digits, so the parameter string keeps its length and a comparison
    // by size alone would miss the change.
    for (const int32_t uTurnCost : {1234, 1234, 4321, 1234}) {
        LoadData(uTurnCost);
        // Sets the parameters afresh after each load, so the cost taken over in the round before
        // cannot pass for this round's.
        Mode6(false);
        rtg::CMatrixResult result;
        ASSERT_EQ(router.CalcMatrix(&request, &result, 0), 0);
        rtg::RouterParameter after;
        ASSERT_EQ(router.GetParams(after), 0);
        EXPECT_EQ(after.UTurnCost, uTurnCost);
    }
}

} // namespace
} // namespace kx
