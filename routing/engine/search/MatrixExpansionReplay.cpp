// The matrix memo's side of the one-to-one search in a matrix row: the record of a node's
// expansion and of the chain walks from the nodes it reaches, and their replay in the later rows
// of the same calculation, with the labels, totals and meetings a full expansion gives.

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/LinkExpansion.h"
#include "routing/engine/search/NodeSearch.h"
#include "routing/engine/search/memo/ExpansionMemo.h"

#include <new>

namespace rtg {

using namespace expansion;

namespace {

// The steps of a recorded chain walk whose labels are asked for before the walk.
constexpr int kChainStepsAhead = 8;

// The fields of a fresh run of the tile when it needs nothing written into it: one per node,
// where no node has turn chains to write (or the search takes no turns into account); else 0.
[[gnu::always_inline]] inline uint32_t FreshRunSize(const RouterTileCursor& tile, bool chains) {
    if (const SharedTileRecord* shared = tile.Shared();
        shared != nullptr && shared->adjacency != nullptr) {
        const KeptChainSource source{shared->kept, shared->adjacency->Bytes()};
        for (uint16_t node = 0; chains && node < source.NodeCount(); ++node) {
            if (HasTurnChain(source.NodeFlags(node))) {
                return 0;
            }
        }
        return source.NodeCount();
    }
    const NetworkTileRecord& record = tile.Record();
    const RecordChainSource source(record);
    for (uint16_t node = 0; chains && node < record.NodeCount(); ++node) {
        if (HasTurnChain(source.NodeFlags(node))) {
            return 0;
        }
    }
    return record.NodeCount();
}

// Asks for a label that a replay is about to reach and for its totals, for writing.
inline void PrefetchLabel(BucketCalcFieldAgency& agency, uint32_t index) {
    __builtin_prefetch(agency.Field(index), 1);
    // The totals lie side by side: the first and the last bound them.
    const BucketCalcFieldAgency::Totals to = agency.TotalsOf(index);
    __builtin_prefetch(to.time, 1);
    __builtin_prefetch(to.destination, 1);
}

} // namespace

uint32_t NodeSearch::FreshRunSizeOf(const RouterTileCursor& tile, bool chains) {
    return FreshRunSize(tile, chains);
}

bool NodeSearch::SetExpansionMemo(ExpansionMemo* memo) {
    const bool usable = memo != nullptr && m_pOneToMany != nullptr &&
                        !m_pOneToMany->HasCorridor() && m_pCrawl == nullptr && m_bStaticPrices &&
                        m_bLevellingUnlimited && !m_Config.estimate &&
                        !m_Prices.Params().m_bEnableDynamic && !m_Callback;
    m_pMemo = usable ? memo : nullptr;
    return usable;
}

bool NodeSearch::ExpandFromMemo(const PriorityQueueElement& element, CalcField& t, uint8_t side,
                                uint8_t& levelByte, Heap& heap, MeetingRecord& meeting,
                                int32_t& result) {
    uint32_t entry = (element.memo & ExpansionMemo::kTileBit) == 0 ? element.memo : 0U;
    if (entry == ExpansionMemo::kUnknown) {
        try {
            const uint32_t tile =
                element.memo != 0 ? (element.memo & ~ExpansionMemo::kTileBit) - 1
                                  : m_pMemo->TileOf(TileKey{t.CountryIndex(), TileNumber(element)});
            entry = m_pMemo->NodeEntry(tile, element.nodeIndex);
            if (entry == ExpansionMemo::kNotRecorded) {
                return false;
            }
            if (entry == ExpansionMemo::kUnknown &&
                !RecordNode(element, t, tile, side, levelByte, entry)) {
                return false;
            }
        } catch (const std::bad_alloc&) {
            // Without room for the memo the row expands every node fully, as a search
            // outside a matrix does.
            m_pMemo->Forget();
            m_pMemo = nullptr;
            return false;
        }
    }
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    result = ReplayExpansion(entry, t, side, levelByte, heap, meeting);
    return true;
}

bool NodeSearch::RecordNode(const PriorityQueueElement& element, const CalcField& t, uint32_t tile,
                            uint8_t side, uint8_t levelByte, uint32_t& entry) {
    RouterNodeCursor& u = m_ExpandedNode;
    if (!PositionExpanded(element, t)) {
        return false;
    }
    // What a turn-restricted node allows depends on the link it was entered by, and a
    // connection node's ferries are priced by their own records: expanded fully.
    if ((Chains() && TurnRestricted(u.FlagByte())) || (u.FlagByte() & kConnectionNode) != 0 ||
        m_pMemo->Full()) {
        m_pMemo->SetNodeEntry(tile, element.nodeIndex, ExpansionMemo::kNotRecorded);
        return false;
    }
    entry = RecordExpansion(u, side, levelByte);
    m_pMemo->SetNodeEntry(tile, element.nodeIndex, entry);
    // A node with a link the memo cannot keep is expanded fully.
    return entry != ExpansionMemo::kNotRecorded;
}

uint32_t NodeSearch::RecordExpansion(RouterNodeCursor& u, uint8_t side, uint8_t levelByte) {
    using Relaxation = ExpansionMemo::Relaxation;
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    m_pMemo->BeginNode();
    // Every link that can be taken from some entry, as the expansion's own link tests take it:
    // the u-turn test is left to the replay. Levelling is unlimited and takes every link.
    ForEachLink<ExpansionKind::Record>(u, nullptr, side, levelByte, 0, [&](const TakenLink& taken) {
        Relaxation r;
        r.cost = PreferredStreetCost(taken.nameMatched, taken.cost);
        r.timeMs = taken.timeMs;
        r.tile = m_pMemo->TileOf(TileKey{v.Tile().CountryIndex(), v.Tile().TileNumber()});
        r.node = v.NodeIndex();
        r.reference = taken.reference;
        r.offset = taken.uIsFirst ? link.Link().StepB() : link.Link().StepA();
        r.link = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
        r.length = link.Length();
        r.country = v.Tile().CountryIndex();
        if (Lists(v, link.LinkIndex(), r.offset)) {
            r.flags |= Relaxation::kListed;
            if (m_pOneToMany == nullptr) {
                // A leg's replay looks at the pass-through as the full expansion does, once the
                // relaxation improves a label: most never do, and the look reads the far
                // node's links and their tiles.
                r.flags |= Relaxation::kPassesUnknown;
            } else if (RelaxedPasses(v, side, r.link, r.offset, levelByte)) {
                r.flags |= Relaxation::kPasses;
            }
        }
        if (Chains() && TurnRestricted(v.FlagByte())) {
            r.flags |= Relaxation::kRestricted;
        }
        if (m_pOneToMany != nullptr && m_pOneToMany->LinkCounts(link)) {
            r.flags |= Relaxation::kCounts;
        }
        if (!taken.uIsFirst) {
            r.flags |= Relaxation::kAgainst;
        }
        m_pMemo->Add(r);
        return 0;
    });
    return m_pMemo->EndNode();
}

bool NodeSearch::RelaxedPasses(RouterNodeCursor& v, uint8_t side, uint16_t link, uint8_t offset,
                               uint8_t levelByte) {
    // The pass-through test reads of the reached field only what the relaxation writes: its
    // side, its entering link and no u-turn permission.
    CalcField entered;
    entered.SetLinkWord(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0));
    entered.SetLinkReference(link, offset);
    entered.SetChainWord(0);
    const LevellingTest& levelling = PassLevelling(v.Tile().TileNumber(), levelByte);
    return m_Router.PassesThrough(m_Prices.Params(), v, entered, levelByte, levelling, m_PassLink,
                                  &m_SegmentMaluses);
}

int32_t NodeSearch::ReplayExpansion(uint32_t expansion, CalcField& t, uint8_t side,
                                    uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    using Relaxation = ExpansionMemo::Relaxation;
    const ReplayedEntry entered{t.Cost(),
                                m_Agency.TotalsOf(m_nExpandedIndex),
                                t.EntryKind() == EEntryKind::eekLink,
                                t.LinkIndex(),
                                t.TileOffset(),
                                m_Prices.Params().ConsiderBannedTurns && t.IsUTurnPermitted()};
    __builtin_prefetch(entered.totals.time);
    __builtin_prefetch(entered.totals.distance);
    // The labels the relaxations reach in runs the row knows, their totals, and the chains
    // they walk on, are asked for at once: their first touches then overlap.
    for (const ExpansionMemo::KeptRelaxation* r = m_pMemo->Expansion(expansion);
         (r->flags & Relaxation::kNone) == 0; ++r) {
        if (const uint32_t own = m_pMemo->RowRun(r->tile); own != 0) {
            PrefetchLabel(m_Agency, own + r->node);
        }
        if ((r->flags & Relaxation::kPasses) != 0 && r->chain != ExpansionMemo::kChainUnknown &&
            r->chain != ExpansionMemo::kChainNotRecorded) {
            __builtin_prefetch(m_pMemo->Chain(r->chain));
        }
        if ((r->flags & Relaxation::kLast) != 0) {
            break;
        }
    }
    // The node expanded next is mostly the heap's top now: the chain walks of its expansion,
    // whose relaxations were asked for when it was pushed, are asked for an expansion ahead.
    if (const PriorityQueueElement* top = heap.Top();
        top != nullptr && top->memo != 0 && (top->memo & ExpansionMemo::kTileBit) == 0) {
        m_pMemo->PrefetchChains(top->memo);
    }
    // The memo takes no relaxations while a replay runs: the pointer holds to the last.
    const ExpansionMemo::Replay replay(*m_pMemo);
    for (ExpansionMemo::KeptRelaxation* next = m_pMemo->Expansion(expansion);;) {
        ExpansionMemo::KeptRelaxation& r = *next++;
        if ((r.flags & Relaxation::kNone) != 0) {
            break;
        }
        if ((r.flags & Relaxation::kLast) != 0) {
            next = nullptr;
        }
        if (const int32_t error = ReplayRelaxation(r, entered, side, levelByte, heap, meeting);
            error != 0) {
            return error;
        }
        if (next == nullptr) {
            break;
        }
    }
    return 0;
}

int32_t NodeSearch::ReplayRelaxation(ExpansionMemo::KeptRelaxation& r, const ReplayedEntry& entered,
                                     uint8_t side, uint8_t& levelByte, Heap& heap,
                                     MeetingRecord& meeting) {
    using Relaxation = ExpansionMemo::Relaxation;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const bool chains = Chains();
    const int32_t tCost = entered.cost;
    const BucketCalcFieldAgency::Totals& tTotals = entered.totals;
    const bool uTurn = entered.byLink &&
                       (r.reference & CalcField::kLinkIndexMask) == entered.link &&
                       (r.reference >> 14) == entered.offset;
    if (uTurn && !entered.uTurnPermitted) {
        return 0;
    }
    uint32_t own = 0;
    uint32_t other = 0;
    if (const int32_t error = MemoRun(r.tile, side, own, other); error != 0) {
        return error;
    }
    if ((r.flags & Relaxation::kListed) == 0) {
        return 0;
    }
    uint32_t fi = own + r.node;
    CalcField* f = m_Agency.Field(fi);
    if ((r.flags & Relaxation::kRestricted) != 0) {
        OntoEntryLabel(fi, f, r.link, r.offset);
    }
    int32_t c = r.cost;
    if (uTurn) {
        c += p.EffectiveUTurnCost();
    }
    const int64_t n = static_cast<int64_t>(c) + tCost;
    if (n > CalcField::kMaxCost) {
        LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
        return routererr::MaximumCostExceeded;
    }
    if (!Relax(f, fi, static_cast<int32_t>(n), r.link, r.offset, EEntryKind::eekLink, side,
               r.country, (r.flags & Relaxation::kAgainst) != 0, false, 0)) {
        return 0;
    }
    // The totals as CarryTotals carries them without time-dependent costs.
    const bool counts = (r.flags & Relaxation::kCounts) != 0;
    const BucketCalcFieldAgency::Totals to = m_Agency.TotalsOf(fi);
    if (to.time != nullptr && tTotals.time != nullptr) {
        *to.time = *tTotals.time + (counts ? static_cast<uint32_t>(r.timeMs) : 0U);
    }
    if (to.distance != nullptr && tTotals.distance != nullptr) {
        *to.distance = *tTotals.distance + (counts ? uint32_t{r.length} : 0U);
    }
    if (to.destination != nullptr && *to.destination >= 0) {
        const RouterNodeCursor& v = MemoNode(r.tile, r.node);
        if (const int32_t error =
                m_pOneToMany->FieldImproved(fi, v, chains && TurnRestricted(v.FlagByte()));
            error != 0) {
            return error;
        }
    }
    if (other != 0) {
        OfferMeeting(MemoNode(r.tile, r.node), *f, fi, own, other, meeting);
    }
    if ((r.flags & Relaxation::kPasses) == 0) {
        return PushMemo(heap, r.tile, r.node, fi, f->Cost(), r.target);
    }
    if (r.chain == ExpansionMemo::kChainUnknown) {
        r.chain = RecordChain(MemoNode(r.tile, r.node), r.link, r.offset, side, levelByte);
    }
    if (r.chain == ExpansionMemo::kChainNotRecorded) {
        return ExpandChain<ExpansionKind::OneToMany>(MemoNode(r.tile, r.node), fi, side, levelByte,
                                                     heap, meeting);
    }
    return ReplayChain(r.chain, fi, side, heap, meeting);
}

uint32_t NodeSearch::RecordChain(RouterNodeCursor& start, uint16_t enteredLink,
                                 uint8_t enteredOffset, uint8_t side, uint8_t levelByte) {
    if (m_pMemo->Full()) {
        return ExpansionMemo::kChainNotRecorded;
    }
    m_ChainCurrent.Tile().Assign(start.Tile());
    m_ChainCurrent.SetNode(start.NodeIndex());
    const uint32_t chain = m_pMemo->BeginChain();
    try {
        if (RecordChainSteps(enteredLink, enteredOffset, side, levelByte)) {
            return chain;
        }
    } catch (const std::bad_alloc&) {
        // No room for the walk: walked fully every time, as a long one.
    }
    m_pMemo->DropChain(chain);
    return ExpansionMemo::kChainNotRecorded;
}

bool NodeSearch::RecordChainSteps(uint16_t enteredLink, uint8_t enteredOffset, uint8_t side,
                                  uint8_t levelByte) {
    using ChainStep = ExpansionMemo::ChainStep;
    const RouterNodeCursor& current = m_ChainCurrent;
    RoadEditorLinkCursor& link = m_ChainLink;
    RouterNodeCursor& next = m_ChainNext;
    // ExpandChain's walk without the labels: every node of it was entered by the link of the
    // step before, so every step is fixed; the replay stops where a label does not improve.
    size_t steps = 0;
    bool recorded = true;
    const auto enter = [&](uint8_t& enteringPosition, int64_t& /*arrival*/, int32_t& /*result*/) {
        if (steps++ == ExpansionMemo::kLongestChain) {
            // A walk this long may be a ring of nodes that all pass on: walked fully every
            // time.
            recorded = false;
            return false;
        }
        enteringPosition = PositionOf(current, enteredLink, enteredOffset);
        return true;
    };
    const auto ends = [&] {
        ChainStep step;
        step.flags = ChainStep::kEndsBefore;
        m_pMemo->AddStep(step);
        return 0;
    };
    const auto take = [&](const ChainMove& move, int32_t& /*result*/) {
        ChainStep step;
        step.cost = PreferredStreetCost(move.nameMatched, move.cost) + move.turnCost;
        step.timeMs = move.timeMs;
        step.length = link.Length();
        step.tile = m_pMemo->TileOf(TileKey{next.Tile().CountryIndex(), next.Tile().TileNumber()});
        step.node = next.NodeIndex();
        const uint8_t position = next.LinkPosition(link);
        if (position >= next.LinkCount()) {
            step.flags = ChainStep::kEndsUnlisted;
            m_pMemo->AddStep(step);
            return false;
        }
        const uint16_t reference = next.LinkReference(position);
        step.link = static_cast<uint16_t>(reference & CalcField::kLinkIndexMask);
        step.offset = static_cast<uint8_t>(reference >> 14);
        if (Chains() && TurnRestricted(next.FlagByte())) {
            step.flags |= ChainStep::kRestricted;
        }
        if (move.restricted) {
            step.flags |= ChainStep::kUTurn;
        }
        if (!move.uIsFirst) {
            step.flags |= ChainStep::kAgainst;
        }
        if (m_pOneToMany != nullptr && m_pOneToMany->CountsTowardsTotals(link)) {
            step.flags |= ChainStep::kCounts;
        }
        // The next field as the step's relaxation writes it.
        CalcField entered;
        entered.SetLinkWord(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0));
        entered.SetLinkReference(step.link, step.offset);
        entered.SetChainWord(move.restricted ? CalcField::kUTurnPermitted : 0);
        const LevellingTest& levelling = PassLevelling(next.Tile().TileNumber(), levelByte);
        const bool passes = m_Router.PassesThrough(m_Prices.Params(), next, entered, levelByte,
                                                   levelling, m_PassLink, &m_SegmentMaluses);
        if (passes) {
            step.flags |= ChainStep::kPasses;
        }
        m_pMemo->AddStep(step);
        enteredLink = step.link;
        enteredOffset = step.offset;
        return passes;
    };
    WalkChain(side, levelByte, enter, ends, take);
    return recorded;
}

int32_t NodeSearch::ReplayChain(uint32_t chain, uint32_t startIndex, uint8_t side, Heap& heap,
                                MeetingRecord& meeting) {
    using ChainStep = ExpansionMemo::ChainStep;
    const bool chains = Chains();
    // The labels and totals of the walk's first nodes in runs the row knows are asked for at
    // once.
    const ChainStep* at = m_pMemo->Chain(chain);
    for (int ahead = 0; ahead < kChainStepsAhead &&
                        (at->flags & (ChainStep::kEndsBefore | ChainStep::kEndsUnlisted)) == 0;
         ++ahead, ++at) {
        if (const uint32_t own = m_pMemo->RowRun(at->tile); own != 0) {
            PrefetchLabel(m_Agency, own + at->node);
        }
        if ((at->flags & ChainStep::kPasses) == 0) {
            break;
        }
    }
    // The one-to-many tree's: the recorded costs alone, the totals as CarryTotals carries them
    // without time-dependent costs, and the destinations.
    struct MatrixChain {
        NodeSearch& search;
        uint8_t side;
        bool chains;
        MeetingRecord& meeting;

        static int32_t Cost(const ChainStep& step, uint32_t /*fromTile*/) { return step.cost; }
        int32_t Run(uint32_t tile, uint32_t& own, uint32_t& other) {
            return search.MemoRun(tile, side, own, other);
        }
        static int64_t ArrivalMs(const ChainStep& /*step*/) { return 0; }
        int32_t Relaxed(uint32_t fi, uint32_t ni, const ChainStep& step) {
            BucketCalcFieldAgency& agency = search.m_Agency;
            const bool counts = (step.flags & ChainStep::kCounts) != 0;
            const BucketCalcFieldAgency::Totals from = agency.TotalsOf(fi);
            const BucketCalcFieldAgency::Totals to = agency.TotalsOf(ni);
            if (to.time != nullptr && from.time != nullptr) {
                *to.time = *from.time + (counts ? static_cast<uint32_t>(step.timeMs) : 0U);
            }
            if (to.distance != nullptr && from.distance != nullptr) {
                *to.distance = *from.distance + (counts ? uint32_t{step.length} : 0U);
            }
            if (to.destination != nullptr && *to.destination >= 0) {
                const RouterNodeCursor& v = search.MemoNode(step.tile, step.node);
                return search.m_pOneToMany->FieldImproved(ni, v,
                                                          chains && TurnRestricted(v.FlagByte()));
            }
            return 0;
        }
        void Meet(const ChainStep& step, uint32_t ni, uint32_t own, uint32_t other) {
            search.OfferMeeting(search.MemoNode(step.tile, step.node), ni, own, other, meeting);
        }
    };
    MatrixChain replay{*this, side, chains, meeting};
    return ReplayChainSteps(*m_pMemo, chain, startIndex, 0, side, heap, replay);
}

int32_t NodeSearch::LookUpMemoRun(uint32_t tile, uint8_t side, uint32_t& own, uint32_t& other) {
    const TileKey key = m_pMemo->KeyOf(tile);
    if (const uint32_t size = m_pMemo->FreshRunSize(tile); size != 0) {
        // The side's run, or a new one of the size an earlier row's took, with nothing to
        // write into it.
        if (const int32_t error = m_Agency.FindOrAllocateTile(key, size, side, own, other);
            error != 0) {
            return error;
        }
    } else {
        m_Agency.FindTile(key, side, own, other);
        if (own == 0) {
            m_ReplayNode.Tile().MoveTo(key.tile, key.country);
            if (const int32_t error = RunOf(m_ReplayNode, side, own, other); error != 0) {
                return error;
            }
            m_pMemo->SetFreshRunSize(tile, FreshRunSize(m_ReplayNode.Tile(), Chains()));
        }
    }
    // A tile with a block of the other side is looked up every time, for its meetings.
    if (other == 0) {
        m_pMemo->SetRowRun(tile, own);
    }
    return 0;
}

RouterNodeCursor& NodeSearch::MemoNode(uint32_t tile, uint16_t node) {
    const TileKey key = m_pMemo->KeyOf(tile);
    m_ReplayNode.Tile().MoveTo(key.tile, key.country);
    m_ReplayNode.SetNode(node);
    return m_ReplayNode;
}

} // namespace rtg
