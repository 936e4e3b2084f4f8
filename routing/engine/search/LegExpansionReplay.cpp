// The leg search's side of the router's record of leg expansions: a node the record holds is
// expanded from its recorded relaxations, with the estimate, the meetings and the pushes the
// full expansion gives, in the same order, so that the labels, the heap and the meeting come
// out as they would.

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/LinkExpansion.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/memo/ExpansionMemo.h"
#include "routing/engine/search/memo/LegExpansionMemo.h"

#include <new>
#include <vector>

namespace rtg {

using namespace expansion;

namespace {

// A kept relaxation's reference: the link's index in its low bits, its offset in the top two.
constexpr uint32_t kReferenceOffsetShift = 14;
constexpr uint32_t kReferenceLinkAndOffset =
    CalcField::kLinkIndexMask | (uint32_t{3} << kReferenceOffsetShift);
// Above every reference.
constexpr uint32_t kNoReference = 0x10000;

} // namespace

int32_t OneToOneSearch::FirstMemoEstimate(uint8_t side, uint32_t tile) {
    LegExpansionMemo::Estimates& estimates = m_pLegMemo->SearchEstimates(side);
    // Every node of a tile has the estimate of the tile's origin (k-best).
    const int32_t estimate = m_Estimate.AtTile(m_pMemo->KeyOf(tile).tile);
    estimates.values[tile] = static_cast<uint32_t>(estimate) + 1;
    estimates.tiles.push_back(tile); // within the room reserved
    return estimate;
}

int32_t OneToOneSearch::ReadMemoEstimate(uint8_t side, uint32_t tile) {
    LegExpansionMemo::Estimates& estimates = m_pLegMemo->SearchEstimates(side);
    if (tile >= estimates.values.size()) {
        try {
            const size_t size = size_t{tile} + 1 + tile / 2;
            estimates.tiles.reserve(size);
            estimates.values.resize(size, 0U);
        } catch (const std::bad_alloc&) {
            // Read again each time.
            return m_Estimate.AtTile(m_pMemo->KeyOf(tile).tile);
        }
    }
    if (const uint32_t value = estimates.values[tile]; value != 0) {
        return static_cast<int32_t>(value - 1);
    }
    return FirstMemoEstimate(side, tile);
}

void OneToOneSearch::OfferReplayedMeeting(uint32_t tile, uint16_t node, bool restricted,
                                          const CalcField& s, uint32_t fi, uint32_t own,
                                          uint32_t other, MeetingRecord& meeting) {
    if (restricted) {
        OfferMeeting(MemoNode(tile, node), s, fi, own, other, meeting);
        return;
    }
    // Without turn chains only the other side's field of the node can meet s, and only once
    // that side has reached it: the node's tile need not be positioned for that.
    CalcField* otherFirst = m_Agency.Field(other + node);
    if (otherFirst == nullptr || !otherFirst->IsReached()) {
        return;
    }
    const TileKey key = m_pMemo->KeyOf(tile);
    UpdateMeeting(MeetingNode{key.country, key.tile, node}, s, static_cast<int16_t>(fi - own),
                  false, otherFirst, m_Agency.Field(other), nullptr,
                  m_Prices.Params().EffectiveUTurnCost(), meeting);
}

bool OneToOneSearch::ExpandFromLegMemo(const PriorityQueueElement& element, CalcField& t,
                                       uint8_t side, uint8_t levelByte, Heap& heap,
                                       MeetingRecord& meeting, int32_t& result) {
    using Relaxation = ExpansionMemo::Relaxation;
    if (++m_nLegMemoExpansions > m_pLegMemo->MostExpansionsPerSearch()) {
        // A long search: its further nodes are expanded fully, as they would be without the
        // record (a replayed push carries no more than the full one reads).
        m_pLegMemo = nullptr;
        m_pMemo = nullptr;
        return false;
    }
    // A replayed push names the node's expansion (its tile in the record beside it), or else its
    // tile in the record.
    const bool named = element.memo != 0 && (element.memo & ExpansionMemo::kTileBit) == 0;
    uint32_t entry = named ? element.memo : ExpansionMemo::kUnknown;
    uint32_t uTile = 0;
    bool record = false;
    try {
        m_pMemo = &m_pLegMemo->Side(side);
        if (!named || m_Config.estimate) {
            if (element.memo != 0 && !named) {
                uTile = (element.memo & ~ExpansionMemo::kTileBit) - 1;
            } else if (const uint32_t pushed = element.tile.MemoTile(); pushed != 0) {
                uTile = pushed - 1; // a replayed push of this side's record
            } else if (const TileKey key{t.CountryIndex(), TileNumber(element)};
                       m_pLegMemo->Records()) {
                uTile = m_pMemo->TileOf(key);
            } else if (uTile = m_pMemo->FindTile(key); uTile == ExpansionMemo::kNoTile) {
                // A full record takes no new tiles.
                m_pLegMemo->CountMissed();
                return false;
            }
        }
        if (!named) {
            entry = m_pMemo->NodeEntry(uTile, element.nodeIndex);
        }
        if (entry == ExpansionMemo::kNotRecorded) {
            return false;
        }
        if (entry == ExpansionMemo::kUnknown) {
            if (!m_pLegMemo->Records()) {
                m_pLegMemo->CountMissed();
                return false;
            }
            record = true;
        }
    } catch (const std::bad_alloc&) {
        // Without room for the record the search expands every node fully.
        m_pLegMemo->Forget();
        m_pLegMemo = nullptr;
        m_pMemo = nullptr;
        return false;
    }
    if (record) {
        return ExpandAndRecord(element, t, uTile, side, levelByte, heap, meeting, result);
    }
    m_pLegMemo->CountReplayed();
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    result = 0;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const int32_t tCost = t.Cost();
    // The reference of the link the node was entered by, as a relaxation keeps it (the link's
    // index and, in the top two bits, its offset); none when entered otherwise.
    const uint32_t entered =
        t.EntryKind() == EEntryKind::eekLink
            ? uint32_t{t.LinkIndex()} | (uint32_t{t.TileOffset()} << kReferenceOffsetShift)
            : kNoReference;
    const bool uTurnPermitted = p.ConsiderBannedTurns && t.IsUTurnPermitted();
    const int32_t eu = MemoEstimate(side, uTile);
    // Read once a node: the stores into the labels below could otherwise have them read again
    // at every relaxation.
    const bool estimate = m_Config.estimate;
    const bool bidirectional = m_Config.bidirectional;
    const std::vector<uint32_t>& estimates = m_pLegMemo->SearchEstimates(side).values;
    bool noRoom = false;
    // Held through the loop: no call in it sets m_pMemo (only the search's own steps do, before
    // and after a node's expansion, and ExpandAndRecord, which is not reached from here).
    ExpansionMemo& memo = *m_pMemo;
    const ExpansionMemo::Replay replay(memo);
    ExpansionMemo::KeptRelaxation* r = memo.Expansion(entry);
    // Only a node without relaxations has the mark, on its one (last) record.
    const bool none = (r->flags & Relaxation::kNone) != 0;
    for (; !none; ++r) {
        const bool last = (r->flags & Relaxation::kLast) != 0;
        const bool uTurn = (r->reference & kReferenceLinkAndOffset) == entered;
        if (!uTurn || uTurnPermitted) {
            if (r->cost <= ExpansionMemo::kUndrivableCost) [[unlikely]] {
                if (const PricedUTurn priced = PriceRecordedUTurn(element, t, side, *r);
                    priced != PricedUTurn::Priced) {
                    if (priced == PricedUTurn::NoRoom) {
                        noRoom = true;
                        break;
                    }
                    if (last) {
                        break;
                    }
                    continue;
                }
            }
            uint32_t own = 0;
            uint32_t other = 0;
            if (const int32_t error = MemoRunInLoop(memo, r->tile, side, own, other); error != 0) {
                result = error;
                return true;
            }
            if ((r->flags & Relaxation::kListed) != 0) {
                uint32_t fi = own + r->node;
                CalcField* f = m_Agency.Field(fi);
                if ((r->flags & Relaxation::kRestricted) != 0) {
                    OntoEntryLabel(fi, f, r->link, r->offset);
                }
                int32_t c = r->cost;
                if (estimate) {
                    c += GoalEstimate::LinkTerm(eu, MemoEstimateIn(estimates, side, r->tile), side,
                                                bidirectional);
                }
                if (uTurn) {
                    c += p.EffectiveUTurnCost();
                }
                const int64_t n = static_cast<int64_t>(c) + tCost;
                if (n > CalcField::kMaxCost) {
                    LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
                    result = routererr::MaximumCostExceeded;
                    return true;
                }
                // A relaxation that improves no label (about two in five of a two-sided
                // search's) is told here, without the call.
                const bool improves = f != nullptr && (!f->IsReached() || n < f->Cost());
                if (improves && Relax(f, fi, static_cast<int32_t>(n), r->link, r->offset,
                                      EEntryKind::eekLink, side, r->country,
                                      (r->flags & Relaxation::kAgainst) != 0, false, r->timeMs)) {
                    if (other != 0) {
                        OfferReplayedMeeting(r->tile, r->node,
                                             (r->flags & Relaxation::kRestricted) != 0, *f, fi, own,
                                             other, meeting);
                    }
                    if ((r->flags & Relaxation::kPassesUnknown) != 0) {
                        if (RelaxedPasses(MemoNode(r->tile, r->node), side, r->link, r->offset,
                                          levelByte)) {
                            r->flags |= Relaxation::kPasses;
                        }
                        r->flags &= static_cast<uint8_t>(~Relaxation::kPassesUnknown);
                    }
                    if ((r->flags & Relaxation::kPasses) == 0) {
                        result = PushMemo(heap, r->tile, r->node, fi, f->Cost(), r->target);
                    } else {
                        if (r->chain == ExpansionMemo::kChainUnknown && m_pLegMemo->Records()) {
                            r->chain = RecordChain(MemoNode(r->tile, r->node), r->link, r->offset,
                                                   side, levelByte);
                        }
                        if (r->chain == ExpansionMemo::kChainUnknown ||
                            r->chain == ExpansionMemo::kChainNotRecorded) {
                            uint8_t level = levelByte; // unlimited: never read
                            result = ExpandChain<ExpansionKind::Plain>(
                                MemoNode(r->tile, r->node), fi, side, level, heap, meeting);
                        } else {
                            result = ReplayLegChain(r->chain, fi, r->tile, side, heap, meeting);
                        }
                    }
                    if (result != 0) {
                        return true;
                    }
                }
            }
        }
        if (last) {
            break;
        }
    }
    // Without memory to price a relaxation the node is expanded fully this time: the
    // relaxations replayed so far relax nothing again, and the full expansion gives what the
    // rest of the replay would have.
    return !noRoom;
}

OneToOneSearch::PricedUTurn OneToOneSearch::PriceRecordedUTurn(const PriorityQueueElement& element,
                                                               const CalcField& t, uint8_t side,
                                                               ExpansionMemo::KeptRelaxation& r) {
    using Relaxation = ExpansionMemo::Relaxation;
    if (r.cost == ExpansionMemo::kUndrivableCost) {
        return PricedUTurn::Undrivable;
    }
    const auto undrivable = [&r] {
        r.cost = ExpansionMemo::kUndrivableCost;
        return PricedUTurn::Undrivable;
    };
    RouterNodeCursor& u = m_ExpandedNode;
    if (!PositionExpanded(element, t)) {
        return undrivable();
    }
    // The link's tests and price as ForEachLink gives them to an entry that takes it: the node
    // has no turn restrictions and the levelling is unlimited, so only the u-turn depends on the
    // entry, and this entry takes it.
    TakenLink found;
    uint8_t level = 0; // unlimited: never read
    const int32_t taken = ForEachLink<ExpansionKind::Plain>(
        u, nullptr, side, level, 0,
        [&found](const TakenLink& candidate) {
            found = candidate;
            return 1;
        },
        [reference = r.reference](uint16_t listed) { return listed == reference; });
    if (taken == 0) {
        return undrivable();
    }
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    const bool uIsFirst = found.uIsFirst;
    const int32_t cost = found.cost;
    const int32_t timeMs = found.timeMs;
    const bool nameMatched = found.nameMatched;
    const bool chains = Chains();
    const TileKey vKey{v.Tile().CountryIndex(), v.Tile().TileNumber()};
    uint32_t vTile = r.tile; // the expanded node's
    if (!(vKey == m_pMemo->KeyOf(vTile))) {
        try {
            const uint32_t tiles = m_pMemo->TileCount();
            vTile = m_pMemo->TileOf(vKey);
            if (m_pMemo->TileCount() != tiles) {
                m_pMemo->SetFreshRunSize(vTile, FreshRunSizeOf(v.Tile(), chains));
            }
        } catch (const std::bad_alloc&) {
            return PricedUTurn::NoRoom;
        }
    }
    const uint8_t vOffset = uIsFirst ? link.Link().StepB() : link.Link().StepA();
    uint8_t flags = r.flags & Relaxation::kLast;
    if (chains && TurnRestricted(v.FlagByte())) {
        flags |= Relaxation::kRestricted;
    }
    if (!uIsFirst) {
        flags |= Relaxation::kAgainst;
    }
    if (Lists(v, link.LinkIndex(), vOffset)) {
        flags |= Relaxation::kListed | Relaxation::kPassesUnknown;
    }
    Relaxation priced;
    priced.tile = vTile;
    priced.cost = nameMatched ? PreferredStreetCost(true, cost) : cost;
    priced.timeMs = timeMs;
    priced.node = v.NodeIndex();
    priced.reference = r.reference;
    priced.offset = vOffset;
    priced.link = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
    priced.length = link.Length();
    priced.country = vKey.country;
    priced.target = ExpansionMemo::kUnknown;
    priced.chain = ExpansionMemo::kChainUnknown;
    priced.flags = flags;
    // A link whose fields the record cannot keep is left unpriced: this entry expands the
    // node fully, as every entry that takes the link will.
    if (!ExpansionMemo::KeptRelaxation::Fits(priced)) {
        return PricedUTurn::NoRoom;
    }
    r = ExpansionMemo::KeptRelaxation::Of(priced);
    return PricedUTurn::Priced;
}

bool OneToOneSearch::ExpandAndRecord(const PriorityQueueElement& element, CalcField& t,
                                     uint32_t uTile, uint8_t side, uint8_t levelByte, Heap& heap,
                                     MeetingRecord& meeting, int32_t& result) {
    using Relaxation = ExpansionMemo::Relaxation;
    RouterNodeCursor& u = m_ExpandedNode;
    if (!PositionExpanded(element, t)) {
        return false;
    }
    ExpansionMemo& memo = *m_pMemo;
    // What a turn-restricted node allows depends on the link it was entered by, and a
    // connection node's ferries are priced by their own records: expanded fully every time.
    const bool chains = Chains();
    if ((chains && TurnRestricted(u.FlagByte())) || (u.FlagByte() & kConnectionNode) != 0 ||
        memo.Full()) {
        try {
            memo.SetNodeEntry(uTile, element.nodeIndex, ExpansionMemo::kNotRecorded);
        } catch (const std::bad_alloc&) {
            m_pLegMemo->Forget();
            m_pLegMemo = nullptr;
            m_pMemo = nullptr;
        }
        return false;
    }
    m_pLegMemo->CountReplayed();
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const TileKey uKey{u.Tile().CountryIndex(), u.Tile().TileNumber()};
    const int32_t eu = EstimateAt(u);
    const int32_t tCost = t.Cost();
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    // The expansion as ExpandNodeLinks makes it for a node without turn restrictions, static
    // prices, unlimited levelling and no callback, each link taken written to the record as
    // well; the u-turn this entry may not take is written unpriced, unread (another entry may
    // take it: the first replay that does prices it).
    // Without room for the record the expansion goes on and the record is forgotten after it.
    bool recording = true;
    memo.BeginNode();
    uint8_t level = levelByte; // unlimited: never read
    result = ForEachLink<ExpansionKind::PlainRecording>(
        u, &t, side, level, 0, [&](const TakenLink& taken) __attribute__((always_inline)) {
            Relaxation r;
            if (taken.barred) {
                if (recording) {
                    r.cost = ExpansionMemo::kUnpricedCost;
                    r.tile = uTile;
                    r.reference = taken.reference;
                    try {
                        memo.Add(r);
                    } catch (const std::bad_alloc&) {
                        recording = false;
                    }
                }
                return 0;
            }
            const uint8_t vOffset = taken.uIsFirst ? link.Link().StepB() : link.Link().StepA();
            const auto vLink = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
            const TileKey vKey{v.Tile().CountryIndex(), v.Tile().TileNumber()};
            const bool vRestricted = chains && TurnRestricted(v.FlagByte());
            if (recording) {
                try {
                    if (vKey == uKey) {
                        r.tile = uTile;
                    } else {
                        bool made = false;
                        r.tile = memo.TileOf(vKey, made);
                        if (made) {
                            // A new tile: the size of its fresh runs is read while the cursor
                            // is on it, so that a replay allocates them without reading it.
                            memo.SetFreshRunSize(r.tile, FreshRunSizeOf(v.Tile(), chains));
                        }
                    }
                } catch (const std::bad_alloc&) {
                    recording = false;
                }
                r.cost = taken.nameMatched ? PreferredStreetCost(true, taken.cost) : taken.cost;
                r.timeMs = taken.timeMs;
                r.node = v.NodeIndex();
                r.reference = taken.reference;
                r.offset = vOffset;
                r.link = vLink;
                r.length = link.Length();
                r.country = vKey.country;
                if (vRestricted) {
                    r.flags |= Relaxation::kRestricted;
                }
                if (!taken.uIsFirst) {
                    r.flags |= Relaxation::kAgainst;
                }
            }
            const auto add = [&] {
                if (recording) {
                    try {
                        memo.Add(r);
                    } catch (const std::bad_alloc&) {
                        recording = false;
                    }
                }
            };
            uint32_t own = 0;
            uint32_t other = 0;
            if (const int32_t error = RunOf(v, side, own, other); error != 0) {
                return error;
            }
            if (!Lists(v, link.LinkIndex(), vOffset)) {
                add();
                return 0;
            }
            r.flags |= Relaxation::kListed;
            uint32_t fi = own + v.NodeIndex();
            CalcField* f = m_Agency.Field(fi);
            if (vRestricted) {
                OntoEntryLabel(fi, f, vLink, vOffset);
            }
            int32_t c = taken.cost;
            if (m_Config.estimate) {
                c += GoalEstimate::LinkTerm(eu, EstimateAt(v), side, m_Config.bidirectional);
            }
            if (taken.nameMatched) {
                c = PreferredStreetCost(true, c);
            }
            if (taken.uTurn) {
                c += p.EffectiveUTurnCost();
            }
            c += taken.turnCost;
            const int64_t n = static_cast<int64_t>(c) + tCost;
            if (n > CalcField::kMaxCost) {
                LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
                return routererr::MaximumCostExceeded;
            }
            if (!Relax(f, fi, static_cast<int32_t>(n), vLink, vOffset, EEntryKind::eekLink, side,
                       vKey.country, !taken.uIsFirst, false, taken.timeMs)) {
                // Looked at by the first replay that improves a label.
                r.flags |= Relaxation::kPassesUnknown;
                add();
                return 0;
            }
            if (other != 0) {
                OfferMeeting(v, *f, fi, own, other, meeting);
            }
            const LevellingTest& levelling = PassLevelling(vKey.tile, level);
            if (m_Router.PassesThrough(m_Prices.Params(), v, *f, level, levelling, m_PassLink,
                                       &m_SegmentMaluses)) {
                r.flags |= Relaxation::kPasses;
                if (recording) {
                    r.chain = RecordChain(v, vLink, vOffset, side, level);
                }
                add();
                if (!recording || r.chain == ExpansionMemo::kChainUnknown ||
                    r.chain == ExpansionMemo::kChainNotRecorded) {
                    return ExpandChain<ExpansionKind::Plain>(v, fi, side, level, heap, meeting);
                }
                return ReplayLegChain(r.chain, fi, r.tile, side, heap, meeting);
            }
            add();
            // Pushed with its tile in the record: its pop finds the tile without the table.
            PriorityQueueElement pushed;
            pushed.nodeIndex = v.NodeIndex();
            pushed.tile.position32 = static_cast<int32_t>(vKey.tile);
            if (const SharedTileRecord* shared = v.Tile().Shared(); shared != nullptr) {
                pushed.tile.record = shared;
                pushed.tile.scope = shared->scope;
            }
            pushed.key = f->Cost();
            pushed.calcFieldIndex = fi;
            if (recording) {
                pushed.memo = ExpansionMemo::TileWord(r.tile);
            }
            return heap.Push(pushed);
        });
    if (recording && result == 0) {
        try {
            memo.SetNodeEntry(uTile, element.nodeIndex, memo.EndNode());
            return true;
        } catch (const std::bad_alloc&) {
            recording = false;
        }
    }
    // A node whose record did not end is met again as a new one.
    memo.DropNode();
    if (!recording) {
        m_pLegMemo->Forget();
        m_pLegMemo = nullptr;
        m_pMemo = nullptr;
    }
    return true;
}

int32_t OneToOneSearch::ReplayLegChain(uint32_t chain, uint32_t startIndex, uint32_t startTile,
                                       uint8_t side, Heap& heap, MeetingRecord& meeting) {
    using ChainStep = ExpansionMemo::ChainStep;
    // The leg's: the recorded costs with the estimate's terms between the tiles, the arrival
    // times the labels keep, and the meetings at the record's nodes.
    struct LegChain {
        OneToOneSearch& search;
        ExpansionMemo& memo;
        uint8_t side;
        MeetingRecord& meeting;

        int32_t Cost(const ChainStep& step, uint32_t fromTile) {
            int32_t c = step.cost;
            if (search.m_Config.estimate) {
                c += GoalEstimate::LinkTerm(search.MemoEstimate(side, fromTile),
                                            search.MemoEstimate(side, step.tile), side,
                                            search.m_Config.bidirectional);
            }
            return c;
        }
        int32_t Run(uint32_t tile, uint32_t& own, uint32_t& other) {
            return search.MemoRunInLoop(memo, tile, side, own, other);
        }
        static int64_t ArrivalMs(const ChainStep& step) { return step.timeMs; }
        static int32_t Relaxed(uint32_t /*fi*/, uint32_t /*ni*/, const ChainStep& /*step*/) {
            return 0;
        }
        void Meet(const ChainStep& step, uint32_t ni, uint32_t own, uint32_t other) {
            if (const CalcField* s = search.m_Agency.Field(ni); s != nullptr) {
                search.OfferReplayedMeeting(step.tile, step.node,
                                            (step.flags & ChainStep::kRestricted) != 0, *s, ni, own,
                                            other, meeting);
            }
        }
    };
    // Held through the loop, as in ExpandFromLegMemo: no call in it sets m_pMemo.
    ExpansionMemo& memo = *m_pMemo;
    LegChain replay{*this, memo, side, meeting};
    return ReplayChainSteps(memo, chain, startIndex, startTile, side, heap, replay);
}

} // namespace rtg
