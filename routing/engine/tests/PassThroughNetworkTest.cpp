// The pass-through test over a generated network read from its routing files: on every node,
// entered by each of its links from either side, the search's test (inside a record pool's
// scope, so that nodes and links come from the kept blocks) answers what the rule gives when
// the node's continuations are read one by one in list order through a link cursor, for
// parameter sets with and without blocked one-ways and closures, with and without a levelling
// test, in level-0 tiles and in tiles with levels, with and without the kept access states;
// on a map whose blocks know nothing yet of their neighbours' links and once they do.

#include "routing/engine/tests/PassThroughRule.h"

#include "kernel/network/TileAdjacency.h"
#include "routing/engine/search/TileRecordPool.h"
#include "testing/builders/GeneratedRoutingFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using passthrough::RuleInListOrder;
using rtg::CalcField;
using rtg::MalusValue;
using rtg::RouterParameter;

constexpr uint8_t kRejectedFrom = 3; // the levelling test below rejects classes 3 and up

struct Case {
    const char* name;
    int16_t againstOneWay;
    int16_t closed;
    uint8_t levelByte;
    bool levelling;
    bool keptAccess;
};

// The list entries of the network's nodes that name a link in a neighbouring tile: how many
// there are and how many of them the nodes' blocks know.
struct NeighbourEntries {
    int total = 0;
    int known = 0;
};

NeighbourEntries CountNeighbourEntries(const rtg::SearchContext& context,
                                       const fixtures::GeneratedNetwork& net) {
    NeighbourEntries out;
    const rtg::TileRecordPool::Scope scope(*context.pool);
    for (const fixtures::GeneratedNode& n : net.nodes) {
        rtg::RouterNodeCursor node(context, CUniqueID(n.country, n.tile, n.index));
        const TileAdjacency* block = node.Tile().Adjacency();
        for (uint8_t k = 0; block != nullptr && k < node.LinkCount(); ++k) {
            const uint16_t reference = node.LinkReference(k);
            if (IsEmptyReference(reference) || (reference >> 14) == 0) {
                continue;
            }
            ++out.total;
            out.known += block->LinkSummary(uint32_t{node.FirstLinkEntry()} + k).load() !=
                                 linksummary::kUnknown
                             ? 1
                             : 0;
        }
    }
    return out;
}

TEST(PassThroughNetwork, EveryNodeAnswersAsTheRuleInListOrder) {
    const fixtures::GeneratedNetwork net =
        fixtures::GenerateRoadNetwork({.seed = 23, .nodeCount = 3000});
    rtgtest::GeneratedRoutingFiles files(net);
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    const int16_t blocked = MalusValue::kBlocked;
    const Case cases[] = {
        {"both blocked, kept access", blocked, blocked, 7, false, true},
        {"both blocked, access rules", blocked, blocked, 7, false, false},
        {"one-ways priced", 150, blocked, 7, false, true},
        {"closures priced", blocked, 400, 7, false, false},
        {"levelling in a level-0 tile", blocked, blocked, 0, true, true},
        {"levelling in a level-0 tile, one-ways priced", 150, blocked, 0, true, false},
        {"levelling test in a tile with levels", blocked, blocked, 2, true, true},
        {"level-0 tile without a levelling test", blocked, blocked, 0, false, true},
    };
    const auto rejectHigh = [](const rtg::RouterLinkCursor& l) {
        return l.Link().NetworkClass() < kRejectedFrom;
    };
    // Cold: no block knows a neighbouring tile's link yet (the first case fills them in as it
    // goes); warm: the same cases with what the cold round kept.
    for (const char* round : {"cold", "warm"}) {
        SCOPED_TRACE(round);
        const NeighbourEntries before = CountNeighbourEntries(router.Context(), net);
        ASSERT_GT(before.total, 0) << "the network should have links across tiles";
        if (std::string(round) == "cold") {
            EXPECT_EQ(before.known, 0);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RouterParameter parameters;
            parameters.AgainstOneWayMalus = c.againstOneWay;
            parameters.BlockedSegmentsMalus = c.closed;
            ASSERT_EQ(router.SetParams(parameters), 0);
            ASSERT_FALSE(router.Params().SpecialSegments());
            const rtg::LevellingTest levelling =
                c.levelling ? rtg::LevellingTest(rejectHigh) : rtg::LevellingTest();
            rtg::SegmentMalusMemo memo;
            const rtg::TileRecordPool::Scope scope(*router.Context().pool);
            rtg::RoadEditorLinkCursor passLink(router.Params().m_bEnableRoadEditor, router.Layer());
            int answers[2] = {};
            int settledByLinks = 0; // true with two or more continuations
            int elsewhere = 0;      // nodes not read from a kept block
            int wrong = 0;
            std::string firstWrong;
            passthrough::ForEachEntry(
                router.Context(), net, false,
                [&](const fixtures::GeneratedNode& n, rtg::RouterNodeCursor& node,
                    const CalcField& field) {
                    elsewhere += node.Tile().Adjacency() == nullptr ? 1 : 0;
                    const bool expected =
                        RuleInListOrder(router, node, field, c.levelByte, levelling);
                    const bool answer =
                        router.PassesThrough(node, field, c.levelByte, levelling, passLink,
                                             c.keptAccess ? &memo : nullptr);
                    if (answer != expected && wrong++ == 0) {
                        firstWrong = "node " + std::to_string(n.index) + " of tile " +
                                     std::to_string(n.tile) + " entered by " +
                                     std::to_string(field.LinkIndex()) + " from side " +
                                     std::to_string(field.Side());
                    }
                    ++answers[answer ? 1 : 0];
                    settledByLinks += answer && node.LinkCount() > 2 ? 1 : 0;
                });
            EXPECT_EQ(wrong, 0) << "first at " << firstWrong;
            // Both answers come up, some true ones only after reading links, and the nodes were
            // read from kept blocks.
            EXPECT_GT(answers[0], 0);
            EXPECT_GT(answers[1], 0);
            const bool linksCanSettle = (c.againstOneWay == blocked && c.closed == blocked) ||
                                        (c.levelling && c.levelByte == 0);
            EXPECT_EQ(settledByLinks > 0, linksCanSettle);
            EXPECT_EQ(elsewhere, 0);
        }
        // The searches kept what they read of the neighbours' links (not every one: a look
        // that its known entries settle reads no further).
        EXPECT_GT(CountNeighbourEntries(router.Context(), net).known, 0);
    }
}

// A block whose summary says something else than its link does is seen: each fault planted
// in one entry at a time changes some node's answer against the rule.
TEST(PassThroughNetwork, APlantedSummaryFaultChangesAnAnswer) {
    const fixtures::GeneratedNetwork net =
        fixtures::GenerateRoadNetwork({.seed = 29, .nodeCount = 1500});
    rtgtest::GeneratedRoutingFiles files(net);
    rtg::CRouterImpl router;
    ASSERT_EQ(router.Init(&files.Set()), 0);
    RouterParameter parameters;
    parameters.AgainstOneWayMalus = MalusValue::kBlocked;
    parameters.BlockedSegmentsMalus = MalusValue::kBlocked;
    ASSERT_EQ(router.SetParams(parameters), 0);
    struct Fault {
        const char* name;
        std::function<uint8_t(uint8_t)> plant;
    };
    const Fault faults[] = {
        {"wrong along bit",
         [](uint8_t s) { return static_cast<uint8_t>(s ^ linksummary::kAlong); }},
        {"stale access nibble", [](uint8_t s) { return static_cast<uint8_t>(s ^ 0x03); }},
        {"link taken as unreadable", [](uint8_t) { return linksummary::kNoLink; }},
    };
    rtg::SegmentMalusMemo memo;
    const rtg::TileRecordPool::Scope scope(*router.Context().pool);
    rtg::RoadEditorLinkCursor passLink(false, nullptr);
    const auto mismatches = [&](rtg::RouterNodeCursor& node) {
        int out = 0;
        for (uint8_t entering = 0; entering < node.LinkCount(); ++entering) {
            const uint16_t reference = node.LinkReference(entering);
            for (const uint16_t side : {0, 1}) {
                const CalcField field = passthrough::FieldEntering(reference, side);
                out += router.PassesThrough(node, field, 7, {}, passLink, &memo) !=
                               RuleInListOrder(router, node, field, 7, {})
                           ? 1
                           : 0;
            }
        }
        return out;
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        int seen = 0;
        for (const fixtures::GeneratedNode& n : net.nodes) {
            rtg::RouterNodeCursor node(router.Context(), CUniqueID(n.country, n.tile, n.index));
            const TileAdjacency* block = node.Tile().Adjacency();
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(mismatches(node), 0) << "without a fault (and warm from here on)";
            for (uint8_t k = 0; k < node.LinkCount(); ++k) {
                std::atomic<uint8_t>& entry =
                    block->LinkSummary(uint32_t{node.FirstLinkEntry()} + k);
                const uint8_t kept = entry.load();
                if ((kept & linksummary::kReads) == 0) {
                    continue;
                }
                entry.store(f.plant(kept));
                seen += mismatches(node) > 0 ? 1 : 0;
                entry.store(kept);
            }
        }
        EXPECT_GT(seen, 0);
    }
}

} // namespace
