// The distance matrix over the road network: cells against the reference Dijkstra for the
// forward and the transposed order, the number and direction of the one-to-many searches,
// progress and cancel, the automatic search rectangle, delivery of rows to a sink, and the
// matrix records themselves.

#include "routing/engine/MatrixCalculator.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/SupportRecords.h"
#include "testing/ReferenceParametersOf.h"
#include "testing/ReferenceRouting.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using fixtures::GeneratedNetwork;
using fixtures::GeneratedNode;
using rtg::CMatrixRequest;
using rtg::CMatrixResult;
using rtg::CMatrixRow;
using rtg::CMatrixRowSink;
using rtg::RouterParameter;

constexpr int32_t kNotReached = -3211;

// A waypoint linked to a generated node; the node's position is its link point.
CLinkDesc NodeWaypoint(const GeneratedNode& node) {
    CLinkDesc waypoint;
    waypoint.m_nLinkCount = 1;
    waypoint.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = waypoint.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltMainNode;
    link.m_nNodeCount = 1;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(1);
    link.m_pRtgNodeIds[0] = CUniqueID(node.country, node.tile, node.index);
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{double(node.x), double(node.y)});
    return waypoint;
}

RouterParameter Exact() {
    RouterParameter r;
    r.RoutingMode = 0;
    for (int16_t& scope : r.NetworkClassLevellingScope) {
        scope = -1;
    }
    r.ConsiderBannedTurns = false;
    return r;
}

class MatrixCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenNetwork(fixtures::GenerateRoadNetwork({.seed = 84, .nodeCount = 1500}), "mx");
    }
    void OpenNetwork(GeneratedNetwork network, const std::string& prefix) {
        if (m_set) {
            m_router.Exit();
        }
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = std::move(network);
        std::vector<fixtures::StoredEdge> stored;
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, stored)) {
            std::string name(prefix + std::to_string(file.code));
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
        ASSERT_EQ(m_router.SetParams(Exact()), 0);
    }
    void TearDown() override {
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }
    std::vector<uint32_t> Pick(uint32_t count, uint32_t seed) const {
        std::mt19937 random(seed);
        std::uniform_int_distribution<uint32_t> pick(0, uint32_t(m_network.nodes.size() - 1));
        std::vector<uint32_t> nodes;
        for (uint32_t i = 0; i < count; ++i) {
            nodes.push_back(pick(random));
        }
        return nodes;
    }
    CMatrixRequest Request(const std::vector<uint32_t>& starts,
                           const std::vector<uint32_t>& destinations, bool withCost) const {
        CMatrixRequest request;
        for (const uint32_t s : starts) {
            request.m_Starts.push_back(NodeWaypoint(m_network.nodes[s]));
        }
        for (const uint32_t d : destinations) {
            request.m_Destinations.push_back(NodeWaypoint(m_network.nodes[d]));
        }
        request.m_bWithCost = withCost;
        return request;
    }
    // The cell holds the reference's cost from `from` to `to`, and its distance and time
    // where the optimum is unique.
    void ExpectReference(const rtg::CMatrixTriple& cell, uint32_t from, uint32_t to,
                         bool withCost) const {
        const fixtures::ReferencePath path = fixtures::ReferenceShortestPath(
            m_network, rtgtest::ReferenceOf(Exact()), {{from, 0}}, {{to, 0}}, false);
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        if (!path.found) {
            EXPECT_EQ(cell.distance, kNotReached);
            EXPECT_EQ(cell.time, kNotReached);
            EXPECT_EQ(cell.cost, kNotReached);
            return;
        }
        EXPECT_EQ(cell.cost, withCost ? path.cost : kNotReached);
        if (path.unique) {
            EXPECT_EQ(cell.distance, path.length);
            EXPECT_EQ(cell.time, path.timeMs / 1000);
        }
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    GeneratedNetwork m_network;
    std::unique_ptr<RtgMapData> m_set;
    rtg::CRouterImpl m_router;
};

// The shorter list is iterated: 3 starts run 3 forward searches, 3 destinations 3 backward
// ones; either way the result has a row per start and a column per destination and every
// cell is the reference's. The caller's one-to-many direction is left as it was.
TEST_F(MatrixCalculatorTest, ShorterSideIsIteratedAndCellsAreTheReferences) {
    const std::vector<uint32_t> few = Pick(3, 1);
    const std::vector<uint32_t> many = Pick(1000, 2);
    rtg::C1ToNRoutingParam backward;
    backward.RoutingDir = rtg::C1ToNRoutingParam::kBackward;
    ASSERT_EQ(m_router.Set1ToNParams(&backward), 0);
    for (const bool transposed : {false, true}) {
        for (const bool withCost : {true, false}) {
            SCOPED_TRACE(testing::Message() << "transposed " << transposed << " cost " << withCost);
            const auto& starts = transposed ? many : few;
            const auto& destinations = transposed ? few : many;
            const CMatrixRequest request = Request(starts, destinations, withCost);
            CMatrixResult result;
            const uint32_t before = m_router.OneToMany().requests;
            ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
            EXPECT_EQ(m_router.OneToMany().requests - before, 3U);
            ASSERT_EQ(result.Rows(), starts.size());
            ASSERT_EQ(result.Columns(), destinations.size());
            EXPECT_EQ(result.WithCost(), withCost);
            int32_t reached = 0;
            for (uint32_t r = 0; r < starts.size(); r += transposed ? 37 : 1) {
                for (uint32_t c = 0; c < destinations.size(); c += transposed ? 1 : 37) {
                    ExpectReference(result.At(r, c), starts[r], destinations[c], withCost);
                    reached += result.At(r, c).distance != kNotReached ? 1 : 0;
                }
            }
            EXPECT_GT(reached, 0);
            rtg::C1ToNRoutingParam now;
            m_router.Get1ToNParams(now);
            EXPECT_EQ(now.RoutingDir, rtg::C1ToNRoutingParam::kBackward);
        }
    }
}

// The rows handed to a sink are the result's rows (columns when transposed, with the flag),
// costs only when asked; the result record of the sink call stays empty.
TEST_F(MatrixCalculatorTest, RowsReachTheSink) {
    const std::vector<uint32_t> a = Pick(4, 3);
    const std::vector<uint32_t> b = Pick(6, 4);
    for (const bool transposed : {false, true}) {
        for (const bool withCost : {true, false}) {
            SCOPED_TRACE(testing::Message() << "transposed " << transposed << " cost " << withCost);
            const auto& starts = transposed ? b : a;
            const auto& destinations = transposed ? a : b;
            const CMatrixRequest request = Request(starts, destinations, withCost);
            CMatrixResult whole;
            ASSERT_EQ(m_router.CalcMatrix(&request, &whole, 0), 0);
            std::vector<CMatrixRow> rows;
            const CMatrixRowSink sink(true,
                                      [&rows](const CMatrixRow& row) { rows.push_back(row); });
            ASSERT_EQ(m_router.CalcMatrix(&request, &sink, 0), 0);
            ASSERT_EQ(rows.size(), 4U);
            for (uint32_t k = 0; k < rows.size(); ++k) {
                EXPECT_EQ(rows[k].index, k);
                EXPECT_EQ(rows[k].transposed, transposed);
                ASSERT_EQ(rows[k].pairs.size(), 6U);
                ASSERT_EQ(rows[k].costs.size(), withCost ? 6U : 0U);
                for (uint32_t j = 0; j < 6; ++j) {
                    const rtg::CMatrixTriple cell = transposed ? whole.At(j, k) : whole.At(k, j);
                    EXPECT_EQ(rows[k].pairs[j].distance, cell.distance);
                    EXPECT_EQ(rows[k].pairs[j].time, cell.time);
                    if (withCost) {
                        EXPECT_EQ(rows[k].costs[j], cell.cost);
                    }
                }
            }
        }
    }
    // A sink without the deliver-rows flag has nowhere to put the cells.
    const CMatrixRequest request = Request(a, b, false);
    const CMatrixRowSink quiet;
    EXPECT_EQ(m_router.CalcMatrix(&request, &quiet, 0), -3231);
    EXPECT_EQ(m_router.CalcMatrix(static_cast<const CMatrixRequest*>(nullptr),
                                  static_cast<CMatrixResult*>(nullptr), 0),
              -3231);
}

// The rows of one matrix call reuse what the expansions of the rows before found; each row must
// still be exactly the one-to-many search of its own waypoint: every cell (cost, time,
// distance) and the row's counts equal a separate one-to-many call's, on networks with
// ferries, one-ways, turn bans with u-turns at their nodes and destinations inside chains of
// nodes with two links, in both directions; costs are the reference's where it is exact.
TEST_F(MatrixCalculatorTest, RowsOfOneCallAreTheSeparateSearchesOfTheirWaypoints) {
    // Nodes with exactly two links lie inside chains that the search walks without the heap.
    std::vector<uint32_t> links(m_network.nodes.size(), 0);
    for (const fixtures::GeneratedEdge& edge : m_network.edges) {
        if (edge.kind == fixtures::edgekind::Link) {
            ++links[edge.from];
            ++links[edge.to];
        }
    }
    std::vector<uint32_t> inChains;
    for (uint32_t v = 0; v < links.size() && inChains.size() < 12; ++v) {
        if (links[v] == 2) {
            inChains.push_back(v);
        }
    }
    ASSERT_GE(inChains.size(), 6U);
    struct Case {
        const char* name;
        bool bans;
        int32_t uTurnCost;
        bool levelling; // the defaults' levelling: every row expands fully
        bool rectangle; // a custom rectangle over the middle of the network
    };
    const Case cases[] = {
        {"no bans", false, 5000, false, false},
        {"bans", true, 5000, false, false},
        {"bans, cheap u-turns", true, 700, false, false},
        {"bans, levelling", true, 5000, true, false},
        {"bans, custom rectangle", true, 5000, false, true},
    };
    // The middle half of the network both ways: the rows record and replay only the links and
    // chain walks that stay inside it.
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MAX;
    int32_t top = INT32_MIN;
    for (const GeneratedNode& node : m_network.nodes) {
        left = std::min(left, node.x);
        right = std::max(right, node.x);
        bottom = std::min(bottom, node.y);
        top = std::max(top, node.y);
    }
    rtg::RouterRectangle middle;
    middle.left = left + (right - left) / 4;
    middle.right = right - (right - left) / 4;
    middle.bottom = bottom + (top - bottom) / 4;
    middle.top = top - (top - bottom) / 4;
    std::vector<uint32_t> few = Pick(6, 11);
    std::vector<uint32_t> many = Pick(40, 12);
    many.insert(many.end(), inChains.begin(), inChains.end());
    for (const Case& c : cases) {
        RouterParameter r = Exact();
        r.ConsiderBannedTurns = c.bans;
        r.UTurnCost = c.uTurnCost;
        if (c.levelling) {
            r.NetworkClassLevellingScope[1] = 3;
            r.NetworkClassLevellingScope[2] = 2;
        }
        if (c.rectangle) {
            r.RectangleRestrictionMode = rtg::rectanglemode::Custom;
            r.m_rectangle = middle;
        }
        ASSERT_EQ(m_router.SetParams(r), 0);
        const fixtures::ReferenceParameters reference = rtgtest::ReferenceOf(r);
        fixtures::ReferenceTurnRules rules;
        rules.considerBans = c.bans;
        rules.uTurnCost = m_router.Params().EffectiveUTurnCost();
        for (const bool transposed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << ", transposed " << transposed);
            const auto& starts = transposed ? many : few;
            const auto& destinations = transposed ? few : many;
            const CMatrixRequest request = Request(starts, destinations, true);
            std::vector<rtg::OneToManyStatistics> rowCounts;
            std::vector<CMatrixRow> rows;
            const CMatrixRowSink collect(true, [&](const CMatrixRow& row) {
                rows.push_back(row);
                rowCounts.push_back(m_router.OneToMany().statistics);
            });
            ASSERT_EQ(m_router.CalcMatrix(&request, &collect, 0), 0);
            // Each row again as a separate call, which starts with nothing recorded.
            const auto& iterated = transposed ? request.m_Destinations : request.m_Starts;
            const auto& other = transposed ? request.m_Starts : request.m_Destinations;
            rtg::C1ToNRoutingParam direction;
            direction.RoutingDir =
                transposed ? rtg::C1ToNRoutingParam::kBackward : rtg::C1ToNRoutingParam::kForward;
            ASSERT_EQ(m_router.Set1ToNParams(&direction), 0);
            ASSERT_EQ(rows.size(), iterated.size());
            int32_t reached = 0;
            int32_t unreached = 0;
            for (uint32_t k = 0; k < iterated.size(); ++k) {
                rtg::C1ToNRouteRequest search;
                search.m_pStart = std::make_unique<CLinkDesc>(rtg::CopyLinkDesc(iterated[k]));
                search.m_nDestinationCount = static_cast<uint32_t>(other.size());
                search.m_pDestinations = std::make_unique<CLinkDesc[]>(other.size());
                for (size_t j = 0; j < other.size(); ++j) {
                    search.m_pDestinations[j] = rtg::CopyLinkDesc(other[j]);
                }
                rtg::C1ToNRouteResponse alone;
                ASSERT_EQ(m_router.Calc1ToNRoute(&search, &alone, 0), 0);
                const rtg::OneToManyStatistics& counts = m_router.OneToMany().statistics;
                SCOPED_TRACE(testing::Message() << "row " << k);
                EXPECT_EQ(rowCounts[k].expandedNodes, counts.expandedNodes);
                EXPECT_EQ(rowCounts[k].pops, counts.pops);
                EXPECT_EQ(rowCounts[k].stalePops, counts.stalePops);
                for (uint32_t j = 0; j < other.size(); ++j) {
                    ASSERT_EQ(rows[k].pairs[j].distance, alone.m_pLengths[j]) << j;
                    ASSERT_EQ(rows[k].pairs[j].time, alone.m_pTimes[j]) << j;
                    ASSERT_EQ(rows[k].costs[j], alone.m_pCosts[j]) << j;
                    reached += alone.m_pCosts[j] != kNotReached ? 1 : 0;
                    unreached += alone.m_pCosts[j] == kNotReached ? 1 : 0;
                }
                if (c.levelling || c.rectangle) {
                    continue;
                }
                // The reference for a few cells of the row.
                for (uint32_t j = k % 5; j < other.size(); j += 5) {
                    const uint32_t from = transposed ? starts[j] : starts[k];
                    const uint32_t to = transposed ? destinations[k] : destinations[j];
                    const fixtures::ReferencePath free = fixtures::ReferenceShortestPath(
                        m_network, reference, {{from, 0}}, {{to, 0}}, false);
                    const fixtures::ReferencePath path =
                        c.bans ? fixtures::ReferenceShortestPathWithTurns(
                                     m_network, reference, rules, {{from, 0}}, {{to, 0}}, false)
                               : free;
                    if (!path.found) {
                        EXPECT_EQ(rows[k].costs[j], kNotReached) << from << " -> " << to;
                        continue;
                    }
                    EXPECT_GE(rows[k].costs[j], path.cost) << from << " -> " << to;
                    if (free.cost == path.cost) {
                        EXPECT_EQ(rows[k].costs[j], path.cost) << from << " -> " << to;
                    }
                }
            }
            EXPECT_GT(reached, 0);
            if (c.rectangle) {
                EXPECT_GT(unreached, 0); // the waypoints outside the rectangle
            }
        }
    }
}

// A road of 5000 nodes, each of which passes the search on, is one chain walk longer than the
// matrix memo records: every row walks it in full, and each row holds the lengths of the road
// up to its destinations, the same as the row's search alone.
TEST_F(MatrixCalculatorTest, AChainTooLongToRecordIsWalkedInEveryRow) {
    constexpr uint32_t kNodes = 5000;
    constexpr uint32_t kLength = 300;
    GeneratedNetwork road;
    for (uint32_t i = 0; i < kNodes; ++i) {
        GeneratedNode node;
        node.country = 49;
        node.x = static_cast<int32_t>(2000 * 254 + 100 + 254 * i);
        node.y = 1800 * 254 + 100;
        node.tile = static_cast<uint32_t>(node.x / 254) << 16 | static_cast<uint32_t>(node.y / 254);
        road.nodes.push_back(node);
    }
    for (uint32_t i = 0; i + 1 < kNodes; ++i) {
        fixtures::GeneratedEdge edge;
        edge.from = i;
        edge.to = i + 1;
        edge.networkClass = 4;
        edge.category = 2;
        edge.length = kLength;
        road.edges.push_back(edge);
    }
    OpenNetwork(std::move(road), "chain");
    ASSERT_EQ(m_router.SetParams(Exact()), 0);
    // The first row records its start's expansion and finds the walk on too long; the second
    // records another start's; the third replays the first's.
    const std::vector<uint32_t> starts = {0, 10, 0};
    const std::vector<uint32_t> destinations = {1, 2500, kNodes - 1, 5};
    const CMatrixRequest request = Request(starts, destinations, true);
    std::vector<CMatrixRow> rows;
    std::vector<rtg::OneToManyStatistics> rowCounts;
    const CMatrixRowSink collect(true, [&](const CMatrixRow& row) {
        rows.push_back(row);
        rowCounts.push_back(m_router.OneToMany().statistics);
    });
    ASSERT_EQ(m_router.CalcMatrix(&request, &collect, 0), 0);
    ASSERT_EQ(rows.size(), starts.size());
    for (uint32_t k = 0; k < starts.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k);
        // The road's nodes pass the search on: only the ends of the walks reach the heap.
        EXPECT_LT(rowCounts[k].expandedNodes, 5);
        rtg::C1ToNRouteRequest search;
        search.m_pStart = std::make_unique<CLinkDesc>(rtg::CopyLinkDesc(request.m_Starts[k]));
        search.m_nDestinationCount = static_cast<uint32_t>(destinations.size());
        search.m_pDestinations = std::make_unique<CLinkDesc[]>(destinations.size());
        for (size_t j = 0; j < destinations.size(); ++j) {
            search.m_pDestinations[j] = rtg::CopyLinkDesc(request.m_Destinations[j]);
        }
        rtg::C1ToNRouteResponse alone;
        ASSERT_EQ(m_router.Calc1ToNRoute(&search, &alone, 0), 0);
        for (uint32_t j = 0; j < destinations.size(); ++j) {
            const auto along = static_cast<int32_t>(kLength * (destinations[j] > starts[k]
                                                                   ? destinations[j] - starts[k]
                                                                   : starts[k] - destinations[j]));
            EXPECT_EQ(rows[k].pairs[j].distance, along) << j;
            EXPECT_EQ(rows[k].pairs[j].distance, alone.m_pLengths[j]) << j;
            EXPECT_EQ(rows[k].pairs[j].time, alone.m_pTimes[j]) << j;
            EXPECT_EQ(rows[k].costs[j], alone.m_pCosts[j]) << j;
        }
    }
}

// Parameters changed while a matrix runs (here from its progress callback) hold for the rows
// after the change: nothing recorded under the old ones is replayed.
TEST_F(MatrixCalculatorTest, RowsAfterAChangeOfParametersSearchWithTheNewOnes) {
    const CMatrixRequest request = Request(Pick(4, 21), Pick(30, 22), true);
    RouterParameter changed = Exact();
    changed.UTurnCost = 300;
    changed.ConsiderBannedTurns = true;
    ASSERT_EQ(m_router.SetProgressCallback(1,
                                           [&](int32_t percentage) {
                                               if (percentage == 25) {
                                                   m_router.SetParams(changed);
                                               }
                                               return true;
                                           }),
              0);
    CMatrixResult result;
    ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
    ASSERT_EQ(m_router.ClearProgressCallback(), 0);
    int32_t differs = 0;
    for (uint32_t k = 0; k < request.m_Starts.size(); ++k) {
        ASSERT_EQ(m_router.SetParams(k == 0 ? Exact() : changed), 0);
        rtg::C1ToNRouteRequest search;
        search.m_pStart = std::make_unique<CLinkDesc>(rtg::CopyLinkDesc(request.m_Starts[k]));
        search.m_nDestinationCount = static_cast<uint32_t>(request.m_Destinations.size());
        search.m_pDestinations = std::make_unique<CLinkDesc[]>(request.m_Destinations.size());
        for (size_t j = 0; j < request.m_Destinations.size(); ++j) {
            search.m_pDestinations[j] = rtg::CopyLinkDesc(request.m_Destinations[j]);
        }
        rtg::C1ToNRouteResponse alone;
        ASSERT_EQ(m_router.Calc1ToNRoute(&search, &alone, 0), 0);
        for (uint32_t j = 0; j < request.m_Destinations.size(); ++j) {
            SCOPED_TRACE(testing::Message() << "cell " << k << "," << j);
            EXPECT_EQ(result.At(k, j).cost, alone.m_pCosts[j]);
            EXPECT_EQ(result.At(k, j).distance, alone.m_pLengths[j]);
            EXPECT_EQ(result.At(k, j).time, alone.m_pTimes[j]);
        }
        if (k > 0) {
            // The same row under the first parameters, to show that the change matters.
            ASSERT_EQ(m_router.SetParams(Exact()), 0);
            rtg::C1ToNRouteResponse before;
            ASSERT_EQ(m_router.Calc1ToNRoute(&search, &before, 0), 0);
            for (uint32_t j = 0; j < request.m_Destinations.size(); ++j) {
                differs += before.m_pCosts[j] != alone.m_pCosts[j] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(differs, 0);
}

// Progress per iterated waypoint; a callback answering false stops with -3503, and a failing
// search with its code, each keeping the rows finished before.
TEST_F(MatrixCalculatorTest, ProgressAndCancel) {
    std::vector<int32_t> seen;
    int32_t stopAt = -1;
    ASSERT_EQ(m_router.SetProgressCallback(1,
                                           [&](int32_t percentage) {
                                               seen.push_back(percentage);
                                               return percentage != stopAt;
                                           }),
              0);
    const CMatrixRequest request = Request(Pick(4, 5), Pick(7, 6), false);
    CMatrixResult result;
    ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{25, 50, 75, 100}));
    seen.clear();
    stopAt = 50;
    CMatrixResult stopped;
    EXPECT_EQ(m_router.CalcMatrix(&request, &stopped, 0), -3503);
    EXPECT_EQ(seen, (std::vector<int32_t>{25, 50}));
    ASSERT_EQ(stopped.Rows(), 4U);
    for (uint32_t c = 0; c < 7; ++c) {
        for (uint32_t r = 0; r < 4; ++r) {
            const rtg::CMatrixTriple expected =
                r < 2 ? result.At(r, c) : rtg::CMatrixTriple{kNotReached, kNotReached, kNotReached};
            EXPECT_EQ(stopped.At(r, c).distance, expected.distance) << r << "," << c;
            EXPECT_EQ(stopped.At(r, c).time, expected.time) << r << "," << c;
        }
    }
    // A failing search ends the matrix with its code; the rows before it stay.
    seen.clear();
    stopAt = -1;
    CMatrixRequest broken = Request(Pick(3, 5), Pick(7, 6), false);
    broken.m_Starts[1].m_pLinkList[0].m_pRtgNodeIds[0] = CUniqueID(999, 1, 1);
    CMatrixResult failed;
    EXPECT_EQ(m_router.CalcMatrix(&broken, &failed, 0), -3202);
    EXPECT_EQ(seen, (std::vector<int32_t>{33}));
    for (uint32_t c = 0; c < 7; ++c) {
        EXPECT_EQ(failed.At(0, c).distance, result.At(0, c).distance) << c;
        EXPECT_EQ(failed.At(1, c).distance, kNotReached) << c;
    }
    // Empty lists: nothing to search, an empty result and no progress.
    seen.clear();
    const CMatrixRequest none = Request({}, Pick(3, 7), false);
    ASSERT_EQ(m_router.CalcMatrix(&none, &result, 0), 0);
    EXPECT_EQ(result.Rows(), 0U);
    EXPECT_TRUE(seen.empty());
}

// AUTO rectangle restriction: the matrix's searches keep to the box of the waypoints' first
// link points, widened by the extension in tiles of 254 map units, so its cells are those of
// the matrix with that box as a custom rectangle (and some differ from the unrestricted ones);
// the router's own rectangle is left as it was.
TEST_F(MatrixCalculatorTest, AutoRectangleIsTheWaypointsBoxWidened) {
    const std::vector<uint32_t> starts = Pick(2, 8);
    const std::vector<uint32_t> destinations = Pick(3, 9);
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const uint32_t n :
         {starts[0], starts[1], destinations[0], destinations[1], destinations[2]}) {
        minX = std::min<int32_t>(minX, m_network.nodes[n].x);
        maxX = std::max<int32_t>(maxX, m_network.nodes[n].x);
        minY = std::min<int32_t>(minY, m_network.nodes[n].y);
        maxY = std::max<int32_t>(maxY, m_network.nodes[n].y);
    }
    const CMatrixRequest request = Request(starts, destinations, true);
    const auto cells = [&](const RouterParameter& parameters) {
        EXPECT_EQ(m_router.SetParams(parameters), 0);
        CMatrixResult result;
        EXPECT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
        RouterParameter now;
        EXPECT_EQ(m_router.GetParams(now), 0);
        EXPECT_TRUE(now == parameters) << "the router's parameters as they were";
        std::vector<int32_t> out;
        for (uint32_t r = 0; r < starts.size(); ++r) {
            for (uint32_t c = 0; c < destinations.size(); ++c) {
                out.insert(out.end(),
                           {result.At(r, c).distance, result.At(r, c).time, result.At(r, c).cost});
            }
        }
        return out;
    };
    RouterParameter parameters = Exact();
    parameters.m_RectangleExtension = 1;
    parameters.RectangleRestrictionMode = rtg::rectanglemode::Auto;
    const std::vector<int32_t> automatic = cells(parameters);
    RouterParameter custom = parameters;
    custom.RectangleRestrictionMode = rtg::rectanglemode::Custom;
    custom.m_rectangle.left = minX - 254;
    custom.m_rectangle.right = maxX + 254;
    custom.m_rectangle.bottom = minY - 254;
    custom.m_rectangle.top = maxY + 254;
    EXPECT_EQ(automatic, cells(custom));
    RouterParameter none = parameters;
    none.RectangleRestrictionMode = rtg::rectanglemode::None;
    EXPECT_NE(automatic, cells(none)) << "the box restricts these searches";
}

// The levelling scopes change between matrices over the same destinations (the facade sets
// the parameters before every calculation): each matrix is levelled with the scopes in force,
// equal to that of a router that never saw other scopes, and the unlevelled one between them
// equals the reference.
TEST_F(MatrixCalculatorTest, AChangeOfScopesLevelsTheNextMatrixWithTheNewScopes) {
    const std::vector<uint32_t> starts = Pick(4, 11);
    const std::vector<uint32_t> destinations = Pick(60, 12);
    const CMatrixRequest request = Request(starts, destinations, true);
    const auto levelled = [](int16_t scope) {
        RouterParameter r = Exact();
        for (int c = 1; c < rtg::kNetworkClasses; ++c) {
            r.NetworkClassLevellingScope[c] = scope;
        }
        return r;
    };
    const auto alone = [&](const RouterParameter& parameters) {
        rtg::CRouterImpl fresh;
        EXPECT_EQ(fresh.Init(m_set.get()), 0);
        EXPECT_EQ(fresh.SetParams(parameters), 0);
        CMatrixResult result;
        EXPECT_EQ(fresh.CalcMatrix(&request, &result, 0), 0);
        fresh.Exit();
        RtgMapData::SetCurrent(m_set.get());
        return result;
    };
    const RouterParameter wide = levelled(40);
    const RouterParameter narrow = levelled(1);
    const CMatrixResult wideAlone = alone(wide);
    const CMatrixResult narrowAlone = alone(narrow);
    // The two scopes must level differently, or the sequence below shows nothing.
    int32_t differing = 0;
    for (uint32_t r = 0; r < starts.size(); ++r) {
        for (uint32_t c = 0; c < destinations.size(); ++c) {
            differing += wideAlone.At(r, c).cost != narrowAlone.At(r, c).cost ? 1 : 0;
        }
    }
    ASSERT_GT(differing, 0);
    const RouterParameter sequence[] = {wide, Exact(), narrow, wide};
    for (size_t step = 0; step < std::size(sequence); ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(m_router.SetParams(sequence[step]), 0);
        CMatrixResult result;
        ASSERT_EQ(m_router.CalcMatrix(&request, &result, 0), 0);
        const bool exact = sequence[step].NetworkClassLevellingScope[1] < 0;
        const CMatrixResult& expected =
            sequence[step].NetworkClassLevellingScope[1] == 40 ? wideAlone : narrowAlone;
        for (uint32_t r = 0; r < starts.size(); ++r) {
            for (uint32_t c = 0; c < destinations.size(); ++c) {
                if (exact) {
                    ExpectReference(result.At(r, c), starts[r], destinations[c], true);
                    continue;
                }
                SCOPED_TRACE(testing::Message() << r << "," << c);
                EXPECT_EQ(result.At(r, c).cost, expected.At(r, c).cost);
                EXPECT_EQ(result.At(r, c).distance, expected.At(r, c).distance);
                EXPECT_EQ(result.At(r, c).time, expected.At(r, c).time);
            }
        }
    }
}

// The records: every cell starts unreached; a pair in the triple form keeps the cost
// unreached until it is set; writes outside the matrix are ignored.
TEST(MatrixRecordsTest, CellsAndForms) {
    CMatrixResult result;
    EXPECT_TRUE(result.Empty());
    for (const bool withCost : {false, true}) {
        SCOPED_TRACE(withCost);
        result.Reset(2, 3, withCost);
        EXPECT_EQ(result.Rows(), 2U);
        EXPECT_EQ(result.Columns(), 3U);
        EXPECT_EQ(result.At(1, 2).distance, kNotReached);
        result.SetPair(1, 2, 700, 42);
        EXPECT_EQ(result.At(1, 2).distance, 700);
        EXPECT_EQ(result.At(1, 2).time, 42);
        EXPECT_EQ(result.At(1, 2).cost, kNotReached);
        result.SetCost(1, 2, 99);
        EXPECT_EQ(result.At(1, 2).cost, withCost ? 99 : kNotReached);
        result.SetPair(2, 0, 1, 1);
        result.SetPair(0, 3, 1, 1);
        EXPECT_EQ(result.At(2, 0).distance, kNotReached);
        EXPECT_EQ(result.At(0, 3).distance, kNotReached);
        EXPECT_EQ(result.At(1, 0).distance, kNotReached);
        EXPECT_EQ((withCost ? result.Triples().size() : result.Pairs().size()), 6U);
    }
    result.Clear();
    EXPECT_TRUE(result.Empty());
    EXPECT_EQ(result.Rows(), 0U);
}

} // namespace
