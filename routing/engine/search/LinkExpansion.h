#pragma once
// The link tests and prices the node expansions of NodeSearch share: the node and link
// reference helpers, the static pricing of a link, the lookup of a tile's run of fields, the
// relaxation of a label and the replays' push and label run, inline where every expansion
// (plain, one-to-many, crawl, the matrix memo's record and replay, the leg record's replay)
// uses them. Included by the search's own sources alone.

#include "common/log/LogClient.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/NodeSearch.h"

#include <algorithm>
#include <cstdint>

namespace rtg::expansion {

// Whether the tile (column << 16 | row) lies outside the search's tile rectangle.
inline bool Outside(const TileRectangle& r, uint32_t tile) {
    const auto column = static_cast<int32_t>(tile >> 16);
    const auto row = static_cast<int32_t>(tile & 0xFFFF);
    return column < r.left || column > r.right || row < r.bottom || row > r.top;
}

constexpr const char* kChannel = "Router";
constexpr uint8_t kRestrictedNode = 0x10;
constexpr uint8_t kConnectionNode = 0x20;
constexpr uint16_t kEmptyReference = 0x3FFF;
constexpr uint16_t kLinkCallbackCode = 99;
constexpr int32_t kImpassableCost = 2147483647;

inline bool TurnRestricted(uint8_t flags) {
    return (flags & kRestrictedNode) != 0 && (flags & kConnectionNode) == 0;
}

inline bool IsEmpty(uint16_t reference) {
    return (reference & kEmptyReference) == kEmptyReference;
}

// The direction argument of the static malus: whether the move runs the way the side grows.
inline uint8_t DirectionArg(uint8_t side, bool drivingAlong) {
    return side == 0 ? (drivingAlong ? 0 : 1) : (drivingAlong ? 1 : 0);
}

// The position of the link reference (index, tile offset) in the node's list; the count when
// it is not listed.
inline uint8_t PositionOf(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        const uint16_t reference = node.LinkReference(k);
        if (!IsEmpty(reference) && (reference & CalcField::kLinkIndexMask) == linkIndex &&
            (reference >> 14) == tileOffset) {
            return k;
        }
    }
    return node.LinkCount();
}

// Whether the node's list holds the link reference (index, tile offset).
inline bool Lists(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    return node.Lists(static_cast<uint16_t>((linkIndex & 0x3FFF) | (tileOffset & 3) << 14));
}

constexpr int16_t kBlocked = 2501;
// A teleporter costs the same wherever its two nodes lie.
constexpr int32_t kTeleporterCost = 1;

inline int32_t Seconds(int64_t ms) {
    return static_cast<int32_t>((ms + 500) / 1000);
}

inline uint16_t Metres16(int64_t metres) {
    return static_cast<uint16_t>(std::clamp<int64_t>(metres, 0, 65535));
}

// The node cursor on the node, the link cursor on the segment, and the identifiers of a node
// and of an element, as the seeding and the reconstruction name them.
bool PositionNode(const SearchContext& context, RouterNodeCursor& node, uint16_t countryIndex,
                  uint32_t tile, uint16_t index);
bool PositionLink(const SearchContext& context, RouterLinkCursor& link, const CUniqueID& segment);
CUniqueID IdOf(const RouterNodeCursor& node);
RouteElementId ElementOf(const SearchContext& context, uint16_t countryIndex, uint32_t tile,
                         uint16_t index);
// The fields of a tile's block, with chains when asked, and the writing of the chains of the
// tile's block just allocated: from the decoded block that the tile's pool record carries, else
// from the record.
uint32_t FieldCountOf(const RouterTileCursor& tile, bool chains);
void BuildChainsOf(BucketCalcFieldAgency& agency, const RouterTileCursor& tile, uint32_t first,
                   uint8_t side);

// The banned turns of a turn-restricted node.
class NodeTurns final : public MeetingTurnTest {
public:
    // needed: whether the turns are asked for at all (a search that ignores banned turns
    // leaves the record unread).
    NodeTurns(const PrecomputedRouterParameter& p, const RouterNodeCursor& node, bool needed = true)
        : m_P(p), m_Node(node) {
        // Only a node whose byte says so has banned turns: the others leave the record unread.
        if (needed && node.IsValid() && (node.FlagByte() & netrecord::kNodeBannedTurns) != 0) {
            node.Tile().Record().BannedTurnsOf(node.NodeIndex(), m_List);
        }
    }

    // Whether the turn key is listed and, when it is, its exemption bits.
    bool Listed(uint8_t key, uint8_t& exemptions) const {
        for (uint8_t i = 0; m_List.turns != nullptr && i < m_List.count; ++i) {
            if (m_List.turns[i] == key) {
                exemptions = m_List.flags != nullptr ? m_List.flags[i] : 0;
                return true;
            }
        }
        return false;
    }
    // Whether the turn from the entering to the leaving position may be taken.
    bool TurnAllowed(uint8_t entering, uint8_t leaving, int32_t& extraCost) const {
        extraCost = 0;
        uint8_t exemptions = 0;
        if (!Listed(TurnKey(entering, leaving), exemptions)) {
            return true;
        }
        return BannedTurnPassable(m_P, exemptions, extraCost);
    }
    bool Allowed(const CalcField& forward, const CalcField& backward,
                 int32_t& extraCost) const override {
        extraCost = 0;
        if (forward.EntryKind() != EEntryKind::eekLink ||
            backward.EntryKind() != EEntryKind::eekLink) {
            return true;
        }
        const uint8_t entering = PositionOf(m_Node, forward.LinkIndex(), forward.TileOffset());
        const uint8_t leaving = PositionOf(m_Node, backward.LinkIndex(), backward.TileOffset());
        if (entering >= m_Node.LinkCount() || leaving >= m_Node.LinkCount()) {
            return true;
        }
        return TurnAllowed(entering, leaving, extraCost);
    }

private:
    const PrecomputedRouterParameter& m_P;
    const RouterNodeCursor& m_Node;
    BannedTurnList m_List;
};

} // namespace rtg::expansion

namespace rtg {

[[gnu::always_inline]] inline bool NodeSearch::PositionExpanded(const PriorityQueueElement& element,
                                                                const CalcField& t) {
    RouterNodeCursor& u = m_ExpandedNode;
    const SharedTileRecord* before = nullptr;
    uint64_t scope = 0;
    if (const TileRecordPool* pool = m_Router.Context().pool;
        pool != nullptr && pool->Active() && element.tile.record != nullptr &&
        static_cast<uint32_t>(pool->ScopeSerial()) == element.tile.scope) {
        before = static_cast<const SharedTileRecord*>(element.tile.record);
        scope = pool->ScopeSerial();
    }
    u.Tile().MoveTo(TileNumber(element), t.CountryIndex(), before, scope);
    return u.SetNode(element.nodeIndex);
}

[[gnu::always_inline]] int32_t NodeSearch::RunOf(const RouterNodeCursor& node, uint8_t side,
                                                 uint32_t& own, uint32_t& other) {
    if (const SharedTileRecord* shared = node.Tile().Shared(); shared != nullptr) {
        if (TileRecordState* state = StateOf(*shared); state != nullptr) {
            // The tile cursor's country and tile number, read from the record it stands on.
            m_Agency.FindTile(TileKey{shared->country, shared->loaded ? shared->tile : 0}, side,
                              own, other, state->runs);
            if (own != 0) {
                return 0;
            }
        }
    }
    return FindOrAllocateRun(node, side, own, other);
}

// Inline where the expansions and replays relax their links: the call cost about as much as
// the relaxation.
inline bool NodeSearch::Relax(CalcField* f, uint32_t fi, int32_t n, uint16_t linkIndex,
                              uint8_t tileOffset, EEntryKind kind, uint8_t side,
                              uint16_t countryIndex, bool against, bool uTurnPermitted,
                              int64_t arrivalMs) {
    if (f == nullptr || (f->IsReached() && n >= f->Cost())) {
        return false;
    }
    f->SetCost(n);
    f->SetSeed(false);
    uint16_t word = CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0);
    f->SetLinkWord(word);
    f->SetLinkReference(linkIndex, tileOffset);
    uint16_t chain = f->ChainStep();
    if (against) {
        chain |= CalcField::kAgainstDirection;
    }
    if (uTurnPermitted) {
        chain |= CalcField::kUTurnPermitted;
    }
    f->SetChainWord(chain);
    f->SetEntryKind(kind);
    f->SetCountryIndex(countryIndex);
    if (m_Prices.Params().m_bEnableDynamic) {
        if (uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
            *time = static_cast<uint32_t>(arrivalMs);
        }
    }
    return true;
}

inline bool NodeSearch::Relax(uint32_t fi, int32_t n, uint16_t linkIndex, uint8_t tileOffset,
                              EEntryKind kind, uint8_t side, uint16_t countryIndex, bool against,
                              bool uTurnPermitted, int64_t arrivalMs) {
    return Relax(m_Agency.Field(fi), fi, n, linkIndex, tileOffset, kind, side, countryIndex,
                 against, uTurnPermitted, arrivalMs);
}

inline int32_t NodeSearch::PushMemo(Heap& heap, uint32_t tile, uint16_t node, uint32_t fi,
                                    int32_t key, uint32_t& target) {
    // The target's expansion, once recorded, is kept with the relaxation: the pop then finds
    // it without the tile's table.
    if (target == ExpansionMemo::kUnknown) {
        target = m_pMemo->NodeEntry(tile, node);
    }
    PriorityQueueElement element;
    element.nodeIndex = node;
    element.tile.position32 = static_cast<int32_t>(m_pMemo->KeyOf(tile).tile);
    element.tile.scope = tile + 1; // no record: the tile in the memo
    element.key = key;
    element.calcFieldIndex = fi;
    const bool known = target != ExpansionMemo::kUnknown && target != ExpansionMemo::kNotRecorded;
    element.memo = known ? ExpansionMemo::ExpansionWord(target) : ExpansionMemo::TileWord(tile);
    if (known) {
        // The front of a search is small enough for the outer caches to keep the expansions
        // of its nodes until they are popped.
        m_pMemo->PrefetchFar(target);
    }
    return heap.Push(element);
}

// The replays' label run of a memo tile: mostly the row's own, kept in the memo's row table.
inline int32_t NodeSearch::MemoRun(uint32_t tile, uint8_t side, uint32_t& own, uint32_t& other) {
    own = m_pMemo->RowRun(tile);
    other = 0;
    return own != 0 ? 0 : LookUpMemoRun(tile, side, own, other);
}

// MemoRun where a node's relaxations or a chain are replayed: a tile whose run size an earlier row
// found gets its run here, without the call's frame; a tile first met goes to LookUpMemoRun. memo
// is *m_pMemo, held by the caller through its loop.
[[gnu::always_inline]] inline int32_t NodeSearch::MemoRunInLoop(ExpansionMemo& memo, uint32_t tile,
                                                                uint8_t side, uint32_t& own,
                                                                uint32_t& other) {
    own = memo.RowRun(tile);
    other = 0;
    if (own != 0) {
        return 0;
    }
    const uint32_t size = memo.FreshRunSize(tile);
    if (size == 0) {
        return LookUpMemoRun(tile, side, own, other);
    }
    if (const int32_t error = m_Agency.FindOrAllocateTile(memo.KeyOf(tile), size, side, own, other);
        error != 0) {
        return error;
    }
    // A tile with a block of the other side is looked up every time, for its meetings.
    if (other == 0) {
        memo.SetRowRun(tile, own);
    }
    return 0;
}

// The replay of a recorded chain walk, one loop for the matrix memo's and the leg record's: the
// label of every step's node is relaxed by the step's cost, pushed where the walk stops and
// offered to the meeting where the other side has a run of the tile. The replay object says what
// differs, inline in the loop: Cost(step, fromTile), the step's cost from the memo's tile
// fromTile; Run(tile, own, other), the side's label run of the memo's tile; ArrivalMs(step), the
// arrival time the relaxed label keeps; Relaxed(fi, ni, step), what the step carries on from
// label fi to ni once it improved ni (0 or an error); Meet(step, ni, own, other), the offer to
// the meeting.
template <typename Replay>
[[gnu::always_inline]] inline int32_t
NodeSearch::ReplayChainSteps(ExpansionMemo& memo, uint32_t chain, uint32_t startIndex,
                             uint32_t startTile, uint8_t side, Heap& heap, Replay& replay) {
    using ChainStep = ExpansionMemo::ChainStep;
    uint32_t fi = startIndex;
    uint32_t tile = startTile;
    // The memo takes no steps while a replay runs: the pointer holds to the walk's end.
    for (ChainStep* step = memo.Chain(chain);; ++step) {
        CalcField* f = m_Agency.Field(fi);
        if (f == nullptr) {
            return routererr::InternalError;
        }
        f->SetSettled(true);
        if ((step->flags & ChainStep::kEndsBefore) != 0) {
            return 0;
        }
        const int64_t n = static_cast<int64_t>(replay.Cost(*step, tile)) + f->Cost();
        if (n > CalcField::kMaxCost) {
            LogText(expansion::kChannel, loglevel::Error, "Exceeded maximum cost.");
            return routererr::MaximumCostExceeded;
        }
        uint32_t own = 0;
        uint32_t other = 0;
        if (const int32_t error = replay.Run(step->tile, own, other); error != 0) {
            return error;
        }
        if ((step->flags & ChainStep::kEndsUnlisted) != 0) {
            return 0;
        }
        uint32_t ni = own + step->node;
        if ((step->flags & ChainStep::kRestricted) != 0) {
            CalcField* label = m_Agency.Field(ni);
            OntoEntryLabel(ni, label, step->link, step->offset);
        }
        if (!Relax(ni, static_cast<int32_t>(n), step->link, step->offset, EEntryKind::eekLink, side,
                   memo.KeyOf(step->tile).country, (step->flags & ChainStep::kAgainst) != 0,
                   (step->flags & ChainStep::kUTurn) != 0, replay.ArrivalMs(*step))) {
            return 0;
        }
        if (const int32_t error = replay.Relaxed(fi, ni, *step); error != 0) {
            return error;
        }
        const bool passes = (step->flags & ChainStep::kPasses) != 0;
        if (!passes) {
            if (const int32_t error =
                    PushMemo(heap, step->tile, step->node, ni, m_Agency.CostOf(ni), step->target);
                error != 0) {
                return error;
            }
        }
        if (other != 0) {
            replay.Meet(*step, ni, own, other);
        }
        if (!passes) {
            return 0;
        }
        fi = ni;
        tile = step->tile;
    }
}

[[gnu::always_inline]] inline int16_t
NodeSearch::StaticSegmentMalus(const RouterLinkCursor& link, uint8_t side, bool drivingAlong) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const NetLink& record = link.Link();
    // The kept maluses know no segment attributes: a toll or vignette segment is priced whole
    // while a toll, vignette or extra-toll malus is in force, and every link while the
    // green-zone malus is.
    const bool whole = (p.TollAttributes() && record.Toll()) || p.GreenZones();
    const uint8_t direction = expansion::DirectionArg(side, drivingAlong);
    // side == direction exactly when the move drives along the link's stored direction.
    return whole ? SegmentMalus(p, LinkMalusInputOf(link, p), side, direction)
                 : m_SegmentMaluses.MalusAlong(p, record.b4, record.w1, record.w2,
                                               side <= 1 && drivingAlong, side, direction);
}

// Inline, as the expansions ask these once a node; every file that calls them includes this one.
inline bool SearchTree::Chains() const {
    return m_Prices.Params().ConsiderBannedTurns;
}

inline bool NodeSearch::RectangleRestricts() const {
    const int32_t mode = m_Prices.Params().RectangleRestrictionMode;
    // The one-to-many search restricts in the automatic mode too.
    return mode == rectanglemode::Custom ||
           (m_pOneToMany != nullptr && m_pCrawl == nullptr && mode == rectanglemode::Auto);
}

// Inline whole where the expansions price their links: most searches take the static path.
[[gnu::always_inline]] bool NodeSearch::PriceLink(RoadEditorLinkCursor& link, bool uIsFirst,
                                                  uint8_t side, int64_t fromMs, int32_t& cost,
                                                  int32_t& timeMs, bool& nameMatched) {
    const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
    if (!m_bStaticPrices) {
        // Priced into locals, so that the caller's own are not handed out of line: the
        // expansions keep them in registers.
        int32_t fullCost = 0;
        int32_t fullTimeMs = 0;
        bool fullNameMatched = false;
        const bool priced =
            PriceLinkFully(link, drivingAlong, side, fromMs, fullCost, fullTimeMs, fullNameMatched);
        cost = fullCost;
        timeMs = fullTimeMs;
        nameMatched = fullNameMatched;
        return priced;
    }
    // Static times and maluses alone: no exception, road-editor or street-name malus (the
    // dynamic malus is 0) and no additional time.
    const PrecomputedRouterParameter& p = m_Prices.Params();
    nameMatched = false;
    const NetLink& record = link.Link();
    const int16_t fixed = StaticSegmentMalus(link, side, drivingAlong);
    if (MalusKindForLink(fixed) == maluskind::NotAdmissible) {
        return false;
    }
    const uint16_t length = link.Length();
    timeMs = m_Prices.TravelTimes().StaticTime(record.b4, length);
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
    ApplyMalus(fixed, cost);
    return true;
}

template <NodeSearch::ExpansionKind kKind, typename Take, typename Wants>
[[gnu::always_inline]] inline int32_t
NodeSearch::ForEachLink(RouterNodeCursor& u, const CalcField* t, uint8_t side, uint8_t& levelByte,
                        int64_t arrivalMs, Take&& take, Wants&& wants) {
    using expansion::IsEmpty;
    using expansion::Outside;
    using expansion::PositionOf;
    using expansion::TurnRestricted;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const uint32_t uTile = u.Tile().TileNumber();
    const bool enteredByLink = t != nullptr && t->EntryKind() == EEntryKind::eekLink;
    const bool uRestricted = Chains() && TurnRestricted(u.FlagByte());
    const expansion::NodeTurns turns(p, u, uRestricted);
    // Only a turn-restricted node asks where it was entered.
    const uint8_t enteringPosition = uRestricted && enteredByLink
                                         ? PositionOf(u, t->LinkIndex(), t->TileOffset())
                                         : u.LinkCount();
    const bool rectangle = RectangleRestricts();
    // The cursors stay on their tiles from link to link and from node to node.
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    // Written field by field where the tests find it, so that a link turned down at once costs
    // no more than its test.
    TakenLink taken;
    for (uint8_t k = 0; k < u.LinkCount(); ++k) {
        taken.reference = u.LinkReference(k);
        if (IsEmpty(taken.reference) || !wants(taken.reference)) {
            continue;
        }
        taken.uTurn = enteredByLink &&
                      (taken.reference & CalcField::kLinkIndexMask) == t->LinkIndex() &&
                      (taken.reference >> 14) == t->TileOffset();
        if (taken.uTurn && !(p.ConsiderBannedTurns && t->IsUTurnPermitted())) {
            if constexpr (kKind == ExpansionKind::PlainRecording) {
                // Other entries may take it: handed over unread, for the record alone.
                taken.barred = true;
                if (const int32_t result = take(taken); result != 0) {
                    return result;
                }
            }
            continue;
        }
        if constexpr (kKind == ExpansionKind::PlainRecording) {
            taken.barred = false;
        }
        taken.turnCost = 0;
        if (uRestricted && enteringPosition < u.LinkCount()) {
            const uint8_t entering = side == 0 ? enteringPosition : k;
            const uint8_t leaving = side == 0 ? k : enteringPosition;
            int32_t turnCost = 0; // not handed out of line, as the link taken is not
            if (!turns.TurnAllowed(entering, leaving, turnCost)) {
                continue;
            }
            taken.turnCost = turnCost;
        }
        if (!u.LinkOf(taken.reference, link, taken.uIsFirst)) {
            continue;
        }
        if (!(taken.uIsFirst ? v.ToSecondNode(link) : v.ToFirstNode(link))) {
            continue;
        }
        if (rectangle && Outside(p.TileRect(), v.Tile().TileNumber())) {
            continue;
        }
        if constexpr (kKind == ExpansionKind::Crawl) {
            if (!m_pCrawl->CrawlLinkPasses(link, v)) {
                continue;
            }
        } else if constexpr (kKind != ExpansionKind::Record) {
            if (m_bLevellingUnlimited) {
                // Every class passes and takes the level byte up to its own.
                if (const uint8_t networkClass = link.Link().NetworkClass(); networkClass != 0) {
                    levelByte = networkClass;
                }
            } else if (!LevellingPasses(link, uTile, levelByte)) {
                // Only this link is turned down: ending the node's expansion here would drop
                // the main roads listed after a minor one, and far from both ends the search
                // would then find no route across a country's main-road grid.
                continue;
            }
        }
        if (!PriceLink(link, taken.uIsFirst, side, arrivalMs, taken.cost, taken.timeMs,
                       taken.nameMatched)) {
            continue;
        }
        if constexpr (kKind == ExpansionKind::Crawl) {
            const bool drivingAlong = side == 0 ? taken.uIsFirst : !taken.uIsFirst;
            taken.cost = m_pCrawl->CrawlLinkCost(link, drivingAlong, link.Length(), taken.timeMs,
                                                 taken.cost);
            if (taken.cost == expansion::kImpassableCost) {
                continue;
            }
            taken.turnCost = 0;
        }
        if (const int32_t result = take(taken); result != 0) {
            return result;
        }
    }
    return 0;
}

template <typename Enter, typename Ends, typename Step>
[[gnu::always_inline]] inline int32_t
NodeSearch::WalkChain(uint8_t side, uint8_t& levelByte, Enter&& enter, Ends&& ends, Step&& step) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    // A chain stays inside the rectangle as the node expansion does.
    const bool rectangle = RectangleRestricts();
    RouterNodeCursor& current = m_ChainCurrent;
    RoadEditorLinkCursor& link = m_ChainLink;
    RouterNodeCursor& next = m_ChainNext;
    while (true) {
        uint8_t enteringPosition = 0;
        int64_t arrivalMs = 0;
        int32_t result = 0;
        if (!enter(enteringPosition, arrivalMs, result)) {
            return result;
        }
        ChainMove move;
        move.restricted = Chains() && expansion::TurnRestricted(current.FlagByte());
        const bool found = ChainWayOn(current, move.restricted, enteringPosition, side, levelByte,
                                      link, move.uIsFirst, move.turnCost);
        if (!found ||
            !PriceLink(link, move.uIsFirst, side, arrivalMs, move.cost, move.timeMs,
                       move.nameMatched) ||
            !(move.uIsFirst ? next.ToSecondNode(link) : next.ToFirstNode(link)) ||
            (rectangle && expansion::Outside(p.TileRect(), next.Tile().TileNumber()))) {
            return ends();
        }
        if (!step(move, result)) {
            return result;
        }
        current.Tile().Assign(next.Tile());
        current.SetNode(next.NodeIndex());
    }
}

} // namespace rtg
