// The pass-through test on two threads at once over one map that no search met yet: both fill
// in the kept blocks' summaries of the neighbouring tiles' links as they go, and each answers
// on every node as the rule does.
#include "routing/engine/tests/PassThroughRule.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/search/TileRecordPool.h"
#include "routing/engine/tests/MultiThreadedProcess.h"
#include "testing/builders/GeneratedRoutingFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using routetests::MultiThreadedProcess;

using rtg::CalcField;
using rtg::MalusValue;

TEST(PassThroughThreads, TwoThreadsFillingTheSummariesAnswerAsTheRule) {
    const fixtures::GeneratedNetwork net =
        fixtures::GenerateRoadNetwork({.seed = 31, .nodeCount = 3000});
    const MultiThreadedProcess process;
    rtgtest::GeneratedRoutingFiles files(net);
    ASSERT_EQ(files.Set().Adjacency().Tiles(), 0U);
    rtg::RouterParameter parameters;
    parameters.AgainstOneWayMalus = MalusValue::kBlocked;
    parameters.BlockedSegmentsMalus = MalusValue::kBlocked;
    constexpr int kThreads = 2;
    std::vector<std::unique_ptr<rtg::CRouterImpl>> routers;
    for (int t = 0; t < kThreads; ++t) {
        routers.push_back(std::make_unique<rtg::CRouterImpl>());
        ASSERT_EQ(routers.back()->Init(&files.Set()), 0);
        ASSERT_EQ(routers.back()->SetParams(parameters), 0);
    }
    int looks[kThreads] = {};
    int wrong[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            rtg::CRouterImpl& router = *routers[t];
            rtg::SegmentMalusMemo memo;
            const rtg::TileRecordPool::Scope scope(*router.Context().pool);
            rtg::RoadEditorLinkCursor passLink(false, nullptr);
            // The second thread walks the nodes the other way round; each looks twice, the
            // second time with what both kept meanwhile.
            for (int pass = 0; pass < 2; ++pass) {
                passthrough::ForEachEntry(
                    router.Context(), net, t == 1,
                    [&](const fixtures::GeneratedNode&, rtg::RouterNodeCursor& node,
                        const CalcField& field) {
                        ++looks[t];
                        wrong[t] += router.PassesThrough(node, field, 7, {}, passLink, &memo) !=
                                            passthrough::RuleInListOrder(router, node, field, 7, {})
                                        ? 1
                                        : 0;
                    });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_GT(looks[t], 0);
        EXPECT_EQ(wrong[t], 0);
        routers[t]->Exit();
    }
    EXPECT_GT(files.Set().Adjacency().Tiles(), 0U);
}

} // namespace
