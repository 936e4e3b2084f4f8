#pragma once
// The pass-through rule as the tests read it, link by link in list order through a link cursor,
// to hold the search's test against, and the walk over every node of a generated network entered
// by each of its links from either side.

#include "routing/engine/RouterImpl.h"

#include "routing/base/MalusValue.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "testing/builders/RoadNetworkGenerator.h"

#include <cstdint>
#include <vector>

namespace passthrough {

using rtg::CalcField;
using rtg::MalusValue;

// The rule read in list order: a U-turn field never passes, a connection node never does, a
// node with at most one continuation always does; else a continuation that reads counts unless
// the side's access rules block it (with both one-ways and closures blocked) or the levelling
// test (in a level-0 tile) rejects it, which ends the look with true; two that count: false.
inline bool RuleInListOrder(rtg::CRouterImpl& router, rtg::RouterNodeCursor& node,
                            const CalcField& field, uint8_t levelByte,
                            const rtg::LevellingTest& levelling) {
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

// A reached field of the side that entered its node through the list entry's reference.
inline CalcField FieldEntering(uint16_t reference, uint16_t side) {
    CalcField field;
    field.SetLinkWord(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0));
    field.SetLinkReference(reference & CalcField::kLinkIndexMask,
                           static_cast<uint8_t>(reference >> 14));
    return field;
}

// Calls visit(node, field) for every node of the network entered by each of its list entries from
// either side, in the network's node order or the reverse.
template <typename Visit>
void ForEachEntry(const rtg::SearchContext& context, const fixtures::GeneratedNetwork& net,
                  bool reverse, Visit&& visit) {
    const size_t count = net.nodes.size();
    for (size_t i = 0; i < count; ++i) {
        const fixtures::GeneratedNode& n = net.nodes[reverse ? count - 1 - i : i];
        rtg::RouterNodeCursor node(context, CUniqueID(n.country, n.tile, n.index));
        for (uint8_t entering = 0; node.IsValid() && entering < node.LinkCount(); ++entering) {
            const uint16_t reference = node.LinkReference(entering);
            for (const uint16_t side : {0, 1}) {
                visit(n, node, FieldEntering(reference, side));
            }
        }
    }
}

} // namespace passthrough
