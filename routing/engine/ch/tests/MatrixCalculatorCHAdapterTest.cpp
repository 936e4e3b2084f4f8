#include "routing/engine/ch/MatrixCalculatorCHAdapter.h"
#include "routing/engine/ch/tests/ChAdapterFakes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kx {
namespace {
using namespace testfakes;

// Every start enters the graph at node 0 (graph node 100), every destination at node 4
// (graph node 104); same-segment candidates are given by the test.
class MatrixNetwork : public LineNetworkOf<ChMatrixNetwork> {
public:
    int32_t BuildMatrixTable(const rtg::CMatrixRequest& request, ChWaypointTable& table,
                             std::multimap<int32_t, ChDirectConnection>& same) const override {
        ChWaypointTable::Entry entry;
        entry.node = N(0);
        table.starts.assign(request.m_Starts.size(), {entry});
        entry.node = N(4);
        table.destinations.assign(request.m_Destinations.size(), {entry});
        table.destinationsAtNode = destinationsAtNode;
        same = sameSegment;
        return 0;
    }
    std::multimap<uint64_t, ChWaypointTable::DestinationEntry> destinationsAtNode;
    std::multimap<int32_t, ChDirectConnection> sameSegment;
};

// The program's matrix: cell (r, j) is {1000 r + j m, r + j s, 10 (r + j) + 5}, sent in
// sections of 50 rows.
class MatrixQuery : public RecordingQuery {
public:
    int32_t PrepareMatrix(int32_t rows) override {
        prepared = rows;
        return 0;
    }
    int32_t CalcMatrixQuery(int32_t rows) override {
        queried = rows;
        return queryCode;
    }
    int32_t GetStartCount() override { return static_cast<int32_t>(starts.size()); }
    int32_t GetDestCount() override { return static_cast<int32_t>(destinations.size()); }
    int32_t FillMatrixSection(int32_t offset) override {
        offsets.push_back(offset);
        if (offset == failAt) {
            return -3730;
        }
        m_offset = offset;
        section.assign(50 * destinations.size(), ChResultCell{});
        for (size_t i = 0; i < 50 && offset + i < starts.size(); ++i) {
            for (size_t j = 0; j < destinations.size(); ++j) {
                const auto r = static_cast<int32_t>(offset + i);
                const auto c = static_cast<int32_t>(j);
                if (unreached.count({r, c}) == 0U) {
                    section[i * destinations.size() + j] =
                        ChResultCell{1000 * r + c, r + c, 10 * (r + c) + 5};
                }
            }
        }
        return 0;
    }
    const ChResultCell* GetMatrixElement(int32_t row, int32_t column) override {
        ++reads[m_offset];
        const size_t k =
            static_cast<size_t>(row) * destinations.size() + static_cast<size_t>(column);
        return k < section.size() ? &section[k] : nullptr;
    }
    int32_t EndMatrix() override {
        ++ended;
        return 0;
    }

    int32_t prepared = 0;
    int32_t queried = 0;
    int32_t queryCode = 0;
    int32_t failAt = -1;
    int32_t ended = 0;
    std::vector<int32_t> offsets;
    std::map<int32_t, int32_t> reads;
    std::set<std::pair<int32_t, int32_t>> unreached; // cells the program leaves at -3211
    std::vector<ChResultCell> section;

private:
    int32_t m_offset = 0;
};

class MatrixAdapter : public ::testing::Test {
protected:
    MatrixAdapter() {
        for (uint16_t k = 0; k < 4; ++k) {
            net.Add(k, static_cast<uint16_t>(k + 1));
        }
        mapper.graph = {{0, {100}}, {4, {104}}};
    }
    void Sizes(size_t starts, size_t destinations) {
        request.m_Starts.resize(starts);
        request.m_Destinations.resize(destinations);
    }
    int32_t Run(const rtg::CMatrixRowSink* sink = nullptr) {
        MatrixCalculatorCHAdapter adapter(net, mapper, query, false);
        return adapter.calcMatrix(&request, &result, sink);
    }

    MatrixNetwork net;
    TableMapper mapper;
    MatrixQuery query;
    rtg::CMatrixRequest request;
    rtg::CMatrixResult result;
};

TEST_F(MatrixAdapter, ReadsTheMatrixFiftyRowsAtATime) {
    Sizes(120, 2);
    request.m_bWithCost = true;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(query.prepared, 50);
    EXPECT_EQ(query.queried, 50);
    EXPECT_EQ(query.offsets, (std::vector<int32_t>{0, 50, 100}));
    EXPECT_EQ(query.reads, (std::map<int32_t, int32_t>{{0, 100}, {50, 100}, {100, 40}}));
    EXPECT_EQ(query.ended, 1);
    ASSERT_EQ(result.Rows(), 120U);
    for (const uint32_t r : {0U, 49U, 50U, 119U}) {
        const rtg::CMatrixTriple cell = result.At(r, 1);
        EXPECT_EQ(cell.distance, static_cast<int32_t>(1000 * r + 1));
        EXPECT_EQ(cell.time, static_cast<int32_t>(r + 1));
        EXPECT_EQ(cell.cost, static_cast<int32_t>(10 * (r + 1) + 5));
    }
    EXPECT_EQ(query.starts.size(), 120U);
}

TEST_F(MatrixAdapter, CandidatesWithoutTheQueryWinOnlyWhenCheaper) {
    Sizes(2, 3);
    request.m_bWithCost = true;
    // Start 0: destination 0 on its segment for 3 (cheaper than the query's 5), destination 1
    // for 15 (equal to the query's 15: the candidate stays), destination 2 passed on the walk
    // for 50 (dearer than 25), then once more for 3 on the same segment; equal costs keep the
    // first.
    net.sameSegment.emplace(0, ChDirectConnection{0, 3, 40, 2999});
    net.sameSegment.emplace(0, ChDirectConnection{1, 15, 41, 1000});
    net.sameSegment.emplace(0, ChDirectConnection{1, 15, 42, 1000});
    net.sameSegment.emplace(0, ChDirectConnection{2, 50, 43, 1000});
    // Start 1 reaches destination 2 only on its segment: the program's empty cell does not
    // replace it.
    net.sameSegment.emplace(1, ChDirectConnection{2, 1000, 44, 1000});
    query.unreached = {{1, 2}};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(result.At(1, 2).cost, 1000);
    const rtg::CMatrixTriple d0 = result.At(0, 0);
    EXPECT_EQ(std::make_tuple(d0.distance, d0.time, d0.cost), std::make_tuple(40, 2, 3));
    EXPECT_EQ(result.At(0, 1).distance, 41);
    EXPECT_EQ(result.At(0, 2).distance, 2);
    EXPECT_EQ(result.At(1, 0).distance, 1000);
}

TEST_F(MatrixAdapter, DestinationsPassedOnAStartWalkAreCandidates) {
    // Node 0 leaves the graph: the start walks 0 -> 4 and passes node 2 (cost 30, 200 m,
    // 2000 ms), where destination 3 is registered {cost 1, 7 m, 500 ms}. 31 beats the query's
    // 35 for column 3; column 2 keeps the query's 25.
    Sizes(1, 4);
    request.m_bWithCost = true;
    mapper.graph.erase(0);
    net.destinationsAtNode.emplace(ChWaypointTable::Key(N(2)),
                                   ChWaypointTable::DestinationEntry{3, -1, 1, 7, 500});
    ASSERT_EQ(Run(), 0);
    const rtg::CMatrixTriple cell = result.At(0, 3);
    EXPECT_EQ(std::make_tuple(cell.distance, cell.time, cell.cost), std::make_tuple(207, 2, 31));
    EXPECT_EQ(result.At(0, 2).cost, 25);
}

TEST_F(MatrixAdapter, RowsGoToTheSinkAndTheResultStaysEmpty) {
    Sizes(3, 2);
    std::vector<rtg::CMatrixRow> rows;
    const rtg::CMatrixRowSink sink(true,
                                   [&rows](const rtg::CMatrixRow& row) { rows.push_back(row); });
    ASSERT_EQ(Run(&sink), 0);
    EXPECT_TRUE(result.Empty());
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[2].index, 2U);
    EXPECT_EQ(rows[2].pairs[1].distance, 2001);
    EXPECT_TRUE(rows[2].costs.empty());
}

TEST_F(MatrixAdapter, FailuresEndTheClientsMatrix) {
    Sizes(0, 2);
    EXPECT_EQ(Run(), -3207);
    Sizes(120, 2);
    query.queryCode = -3731;
    EXPECT_EQ(Run(), -3731);
    EXPECT_EQ(query.ended, 1);
    EXPECT_TRUE(query.offsets.empty());
    query.queryCode = 0;
    query.failAt = 50;
    EXPECT_EQ(Run(), -3730);
    EXPECT_EQ(query.ended, 2);
    EXPECT_EQ(query.offsets, (std::vector<int32_t>{0, 50}));
    // The rows before the failed section are filled.
    EXPECT_EQ(result.At(49, 0).distance, 49000);
    EXPECT_EQ(result.At(50, 0).distance, -3211);
}

TEST_F(MatrixAdapter, MemoryEstimate) {
    Sizes(2, 3);
    request.m_Starts[0].m_nLinkCount = 4;
    request.m_Starts[1].m_nLinkCount = 1;
    for (auto& destination : request.m_Destinations) {
        destination.m_nLinkCount = 2;
    }
    MatrixCalculatorCHAdapter adapter(net, mapper, query, false);
    ASSERT_EQ(adapter.calcMatrix(&request, &result, nullptr), 0);
    // m = 8, destinations 12, starts 10.
    EXPECT_EQ(adapter.MemoryEstimate(), (8 + 12 + 10) * 16 + 3 * 612);
}

} // namespace
} // namespace kx
