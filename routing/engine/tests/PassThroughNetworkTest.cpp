// The pass-through test over a generated network read from its routing files: on every node,
// entered by each of its links from either side, the search's test (inside a record pool's
// scope, so that nodes and links come from the kept blocks) answers what the rule gives when
// the node's continuations are read one by one in list order through a link cursor, for
// parameter sets with and without blocked one-ways and closures, with and without a levelling
// test, in level-0 tiles and in tiles with levels, with and without the kept access states.

#include "routing/engine/RouterImpl.h"

#include "routing/base/MalusValue.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/TileRecordPool.h"
#include "testing/GeneratedRoutingFiles.h"
#include "testing/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using rtg::CalcField;
using rtg::MalusValue;
using rtg::RouterParameter;

constexpr uint8_t kRejectedFrom = 3; // the levelling test below rejects classes 3 and up

// The rule read in list order: a U-turn field never passes, a connection node never does, a
// node with at most one continuation always does; else a continuation that reads counts unless
// the side's access rules block it (with both one-ways and closures blocked) or the levelling
// test (in a level-0 tile) rejects it, which ends the look with true; two that count: false.
bool RuleInListOrder(rtg::CRouterImpl& router, rtg::RouterNodeCursor& node, const CalcField& field,
                     uint8_t levelByte, const rtg::LevellingTest& levelling) {
    const rtg::PrecomputedRouterParameter& p = router.Params();
    if (field.IsUTurnPermitted() || (node.FlagByte() & 0x20) != 0) {
        return false;
    }
    if ((node.FlagByte() & 0x0F) == 0x0F) {
        return true;
    }
    std::vector<uint8_t> continuations;
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        const uint16_t reference = node.LinkReference(k);
        const bool entering = (reference & CalcField::kLinkIndexMask) == field.LinkIndex() &&
                              (reference >> 14) == field.TileOffset();
        if ((reference & 0x3FFF) != 0x3FFF && !entering) {
            continuations.push_back(k);
        }
    }
    if (continuations.size() < 2) {
        return true;
    }
    const bool bothBlocked = p.AgainstOneWayMalus == MalusValue::kBlocked &&
                             p.BlockedSegmentsMalus == MalusValue::kBlocked;
    int counting = 0;
    for (const uint8_t k : continuations) {
        rtg::RoadEditorLinkCursor link(p.m_bEnableRoadEditor, router.Layer());
        bool along = false;
        if (!node.LinkAt(k, link, along)) {
            continue;
        }
        if ((levelByte & 7) == 0 && link.Link().NetworkClass() >= 1 && levelling &&
            !levelling(link)) {
            return true;
        }
        const uint8_t direction = along ? 0 : 1;
        if (bothBlocked && rtg::AccessAddsBlocking(p, rtg::LinkMalusInputOf(link, false),
                                                   field.Side(), direction)) {
            continue;
        }
        if (++counting >= 2) {
            return false;
        }
    }
    return true;
}

struct Case {
    const char* name;
    int16_t againstOneWay;
    int16_t closed;
    uint8_t levelByte;
    bool levelling;
    bool keptAccess;
};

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
        const rtg::TileRecordPool::Scope scope;
        rtg::RoadEditorLinkCursor passLink(router.Params().m_bEnableRoadEditor, router.Layer());
        int answers[2] = {};
        int settledByLinks = 0; // true with two or more continuations
        int fromBlocks = 0;
        for (const fixtures::GeneratedNode& n : net.nodes) {
            rtg::RouterNodeCursor node(CUniqueID(n.country, n.tile, n.index));
            ASSERT_TRUE(node.IsValid());
            fromBlocks += node.Tile().Adjacency() != nullptr ? 1 : 0;
            for (uint8_t entering = 0; entering < node.LinkCount(); ++entering) {
                const uint16_t reference = node.LinkReference(entering);
                for (const uint16_t side : {0, 1}) {
                    CalcField field;
                    field.SetLinkWord(CalcField::kReachedBit |
                                      (side != 0 ? CalcField::kSideBit : 0));
                    field.SetLinkReference(reference & CalcField::kLinkIndexMask,
                                           static_cast<uint8_t>(reference >> 14));
                    const bool expected =
                        RuleInListOrder(router, node, field, c.levelByte, levelling);
                    const bool answer =
                        router.PassesThrough(node, field, c.levelByte, levelling, passLink,
                                             c.keptAccess ? &memo : nullptr);
                    ASSERT_EQ(answer, expected)
                        << "node " << n.index << " of tile " << n.tile << " entered by "
                        << int{entering} << " from side " << side;
                    ++answers[answer ? 1 : 0];
                    settledByLinks += answer && node.LinkCount() > 2 ? 1 : 0;
                }
            }
        }
        // Both answers come up, some true ones only after reading links, and the nodes were
        // read from kept blocks.
        EXPECT_GT(answers[0], 0);
        EXPECT_GT(answers[1], 0);
        const bool linksCanSettle = (c.againstOneWay == blocked && c.closed == blocked) ||
                                    (c.levelling && c.levelByte == 0);
        EXPECT_EQ(settledByLinks > 0, linksCanSettle);
        EXPECT_EQ(fromBlocks, static_cast<int>(net.nodes.size()));
    }
}

} // namespace
