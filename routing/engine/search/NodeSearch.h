#pragma once
// NodeSearch: the label-setting search the others are made of. It expands settled nodes over
// their links (following chains of nodes with a single continuation without the heap), over
// ferry and piggy-back records and over teleporters, relaxes the calc fields of the nodes
// reached and offers every improvement to the meeting of the sides. How a node is expanded is
// fixed by the class of the search: the leg's plain expansion, the one-to-many tree's (its own
// levelling, the totals, the corridor and the destinations), or the crawl's (the one-to-many
// expansion with its own link test and cost, every traversal reported, no turn cost and no
// chain walk). The searches made of it are in OneToOneSearch.h.
//
// Costs are integers of the cost model; with the estimate on every stored cost holds its
// node's potential.
//
// A search lives for one leg, row or crawl on the router's thread; the router, the expansions
// it is given, the prices and the scratch it works in must outlive it.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/GoalEstimate.h"
#include "routing/engine/search/LegSearch.h"
#include "routing/engine/search/Meeting.h"
#include "routing/engine/search/OneToManyExpansion.h"
#include "routing/engine/search/PriceSet.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SearchNetwork.h"
#include "routing/engine/search/SearchScratch.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/SearchTree.h"
#include "routing/engine/search/memo/ExpansionMemo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class SegmentNameReader;

namespace rtg {

class CRouterImpl;

// Called for every link the expansion accepts: (99, signed link index + 1 of the side, the
// link's tile number, the country index + 1).
using LinkCallback = std::function<void(int32_t, int32_t, int32_t, int32_t)>;

class NodeSearch : public SearchTree {
public:
    ~NodeSearch();
    NodeSearch(const NodeSearch&) = delete;
    NodeSearch& operator=(const NodeSearch&) = delete;

    // The network as this search's seeding reads it.
    SearchNetwork& Network() { return m_Network; }

protected:
    // The kinds of node expansion, fixed when the expansion is compiled: the one-to-one
    // search's; the one-to-many search's (its own levelling, the totals, the corridor, the
    // destinations, no link callback); the crawl's (one-to-many as well, with its own link
    // test and cost, every traversal reported, no turn cost and no chain walk); and the record
    // of the links a node's expansion takes into the matrix memo (no levelling: it is
    // unlimited; the entry of the node is left to the replay).
    // PlainRecording: the leg's full expansion that writes the node's record as it goes (it
    // also hands over the link it may not take back, barred and unread, for the record).
    enum class ExpansionKind : uint8_t { Plain, OneToMany, Crawl, Record, PlainRecording };

    // oneToMany: the one-to-many expansion (null: the leg's); crawl: the crawl's link test and
    // cost (null: none; with oneToMany set as well).
    NodeSearch(CRouterImpl& router, const PriceSet& prices, SearchScratch& scratch,
               const CalcInfo& config, const LinkCallback& callback, OneToManyExpansion* oneToMany,
               CrawlExpansion* crawl);

    // Expands the element's settled node (with its connections) on side into heap, as the
    // search's kind does; field is the element's.
    template <ExpansionKind kKind>
    [[gnu::noinline]] int32_t ExpandNode(const PriorityQueueElement& element, CalcField& field,
                                         uint8_t side, uint8_t& levelByte, Heap& heap,
                                         MeetingRecord& meeting);
    // The same for the element's field as the store gives it (none: nothing to expand).
    template <ExpansionKind kKind>
    int32_t ExpandNode(const PriorityQueueElement& element, uint8_t side, uint8_t& levelByte,
                       Heap& heap, MeetingRecord& meeting) {
        CalcField* field = m_Agency.Field(element.calcFieldIndex);
        return field != nullptr ? ExpandNode<kKind>(element, *field, side, levelByte, heap, meeting)
                                : 0;
    }
    static uint32_t TileNumber(const PriorityQueueElement& element) {
        return static_cast<uint32_t>(element.tile.position32);
    }

    // A row of a matrix calculation: node expansions are recorded into the matrix's memo and
    // replayed from it where the search allows it (the one-to-many tree, static prices,
    // unlimited levelling, no estimate, no corridor, no link callback). Whether the memo is
    // used.
    bool SetExpansionMemo(ExpansionMemo* memo);

    // The goal estimate at the cursor's node.
    int32_t EstimateAt(const RouterNodeCursor& at);
    // Reads the estimates of the nodes of the cursor's tile when the leg has not met the tile
    // yet; where they begin in m_NodeEstimates.
    uint32_t TileEstimates(const RouterTileCursor& at);
    // Appends the estimates of the nodes of the cursor's tile; where they begin.
    uint32_t ReadTileEstimates(const RouterTileCursor& at);
    // Positions the expanded node's cursor on the element's node, through the pool's record the
    // element names while that is still the pool's (false: the node is not there).
    inline bool PositionExpanded(const PriorityQueueElement& element, const CalcField& t);
    // The side's run of fields of a tile, allocated when missing; 0 or the agency's code.
    // Defined inline where the expansions use it: mostly the tile's memo answers.
    inline int32_t RunOf(const RouterNodeCursor& node, uint8_t side, uint32_t& own,
                         uint32_t& other);
    // What the search keeps with a tile record that its pool took in the search's scope, at
    // the record's slot: its runs of fields, so that a node met again finds them at once, and
    // where the tile's estimates begin in m_NodeEstimates (in k-best mode, where every node
    // takes its tile's estimate, that estimate itself), plus one: 0 until they are read (an
    // estimate of -1 is read again at every meeting). Four entries share a cache line.
    struct alignas(16) TileRecordState {
        uint32_t estimate = 0;
        TileRunMemo runs;
    };
    static_assert(sizeof(TileRecordState) == 16);
    // The record's entry, or null for a record the pool let go that a cursor still holds (its
    // slot may be another record's): the search keeps nothing with that one. A record the pool
    // kept from an earlier scope takes a slot of this one when the search first asks for it.
    TileRecordState* StateOf(const SharedTileRecord& record) {
        if (record.stamp != m_nRecordStamp) [[unlikely]] {
            return StampedStateOf(record);
        }
        if (record.slot >= m_nRecordStates) [[unlikely]] {
            GrowRecordStates(record.slot);
        }
        return m_pRecordStates + record.slot;
    }
    // StateOf for a record without a slot of the search's scope: kept out of the expansions'
    // code, which meet it once per record.
    [[gnu::noinline]] TileRecordState* StampedStateOf(const SharedTileRecord& record);
    void GrowRecordStates(uint32_t slot);
    // RunOf where the tile's memo did not give the side's run.
    int32_t FindOrAllocateRun(const RouterNodeCursor& node, uint8_t side, uint32_t& own,
                              uint32_t& other);
    // The cost of driving the link from the node cursor's node on side (u is its first node
    // when uIsFirst), without estimate and turn terms; false when it may not be driven.
    // nameMatched tells whether the link's street name is one of the preferred names.
    // Defined inline where the expansions use it.
    inline bool PriceLink(RoadEditorLinkCursor& link, bool uIsFirst, uint8_t side, int64_t fromMs,
                          int32_t& cost, int32_t& timeMs, bool& nameMatched);
    // The static segment malus of driving the link on side, for static prices alone: from the
    // kept maluses, or priced whole where they do not know the link (a toll or vignette segment
    // while such a malus is in force, every link while the green-zone malus is). Defined
    // inline where the expansions use it.
    inline int16_t StaticSegmentMalus(const RouterLinkCursor& link, uint8_t side,
                                      bool drivingAlong);
    // The same with every special feature looked at: the road editor, exceptions, preferred
    // street names, special segments and dynamic times.
    bool PriceLinkFully(RoadEditorLinkCursor& link, bool drivingAlong, uint8_t side, int64_t fromMs,
                        int32_t& cost, int32_t& timeMs, bool& nameMatched);
    // Whether the links are priced by their static times and kept maluses alone: the special
    // features are all off.
    bool StaticPrices() const;
    // Whether the preference is active and the link's street name in the map data matches
    // it. A link whose tile or line cannot be read, or that has no name, does not match.
    bool StreetNameMatches(const RoadEditorLinkCursor& link);
    // The link cost once the estimate terms are in: the fixed cost of a preferred street when
    // its name matched and the parameters give one.
    int32_t PreferredStreetCost(bool nameMatched, int32_t cost) const;
    // A link the expansion of a node may take, and its price: the link cursor is
    // m_ExpandLink, the node it reaches m_ExpandNext.
    struct TakenLink {
        uint16_t reference = 0; // the link's reference in the expanded node's list
        bool uIsFirst = false;  // the expanded node is the link's first
        bool uTurn = false;     // the link is the one the node was entered by
        int32_t turnCost = 0;   // the cost of a lifted turn ban
        int32_t cost = 0;       // the link's price (the crawl's cost in the crawl)
        int32_t timeMs = 0;
        bool nameMatched = false;
        // PlainRecording: the link is the u-turn this entry may not take (only its reference is
        // set: the link is not read, for the record alone).
        bool barred = false;
    };
    // The link tests of a node expansion, written once for every kind: for each link of u that
    // the entry (t: the field u was entered through; null when the entry does not count, as in
    // the record), the turn bans, the rectangle, the levelling or the crawl and the pricing let
    // it take, calls take(TakenLink), whose result other than 0 ends the expansion with it.
    // wants(reference) picks the links of u's list that are looked at at all (every link: the
    // expansions).
    struct EveryLink {
        constexpr bool operator()(uint16_t /*reference*/) const { return true; }
    };
    template <ExpansionKind kKind, typename Take, typename Wants = EveryLink>
    int32_t ForEachLink(RouterNodeCursor& u, const CalcField* t, uint8_t side, uint8_t& levelByte,
                        int64_t arrivalMs, Take&& take, Wants&& wants = Wants{});
    // The link expansion, the node's expansion and the rare connections stay out of line, one
    // body each: inlined into each other they would use up the compiler's inlining budget for
    // this source and leave the small helpers the expansion calls per link out of line.
    template <ExpansionKind kKind>
    [[gnu::noinline]] int32_t ExpandNodeLinks(RouterNodeCursor& u, CalcField& t, uint8_t side,
                                              uint8_t& levelByte, Heap& heap,
                                              MeetingRecord& meeting);
    // The step of a chain walk to the next node, as the walk found and priced it: the link
    // cursor is m_ChainLink, the node left m_ChainCurrent, the node reached m_ChainNext.
    struct ChainMove {
        bool uIsFirst = false;   // the node left is the link's first
        bool restricted = false; // the node left is turn-restricted
        int32_t turnCost = 0;
        int32_t cost = 0;
        int32_t timeMs = 0;
        bool nameMatched = false;
    };
    // The chain walk from m_ChainCurrent's node, written once for the walk over the labels and
    // its record: at every node enter(uint8_t& enteringPosition, int64_t& arrivalMs, int32_t&
    // result) tells how the walk entered it (false: the walk ends with result); the way on is
    // looked for, priced and followed to m_ChainNext as far as the rectangle lets it, ends()
    // giving the walk's result where there is none; else step(const ChainMove&, int32_t&
    // result) takes the step and tells whether the walk goes on from the next node.
    template <typename Enter, typename Ends, typename Step>
    int32_t WalkChain(uint8_t side, uint8_t& levelByte, Enter&& enter, Ends&& ends, Step&& step);
    // The chain walk over the labels from field fieldIndex of v (Plain or OneToMany).
    template <ExpansionKind kKind>
    int32_t ExpandChain(RouterNodeCursor& v, uint32_t fieldIndex, uint8_t side, uint8_t& levelByte,
                        Heap& heap, MeetingRecord& meeting);
    // The link a chain walk goes on by from current, entered at enteringPosition (the link
    // count: not by a link): the first other link the turn rules, the levelling and the segment
    // maluses let it take, levelByte then the link's level; false when there is none.
    bool ChainWayOn(RouterNodeCursor& current, bool restricted, uint8_t enteringPosition,
                    uint8_t side, uint8_t& levelByte, RoadEditorLinkCursor& link, bool& uIsFirst,
                    int32_t& turnCost);
    // The expansion of the element's node from the matrix's memo, recorded first when the memo
    // has none for the node; false (result untouched) for a node expanded fully.
    bool ExpandFromMemo(const PriorityQueueElement& element, CalcField& t, uint8_t side,
                        uint8_t& levelByte, Heap& heap, MeetingRecord& meeting, int32_t& result);
    // Positions the expanded node's cursor on the element's node and records its expansion
    // into entry, or marks the node as one expanded fully (false).
    bool RecordNode(const PriorityQueueElement& element, const CalcField& t, uint32_t tile,
                    uint8_t side, uint8_t levelByte, uint32_t& entry);
    // The fields of a fresh run of the tile when it needs nothing written into it (no node
    // with turn chains to write, or chains not taken into account), else 0.
    static uint32_t FreshRunSizeOf(const RouterTileCursor& tile, bool chains);
    // Records the links the expansion of u (no turn restrictions, no connections) takes, as
    // far as they do not depend on how u was entered; the memo's entry for u.
    uint32_t RecordExpansion(RouterNodeCursor& u, uint8_t side, uint8_t levelByte);
    // Whether the search passes on from v, reached by the link (its index and offset as v's
    // field keeps them) on the side, whatever entry the relaxation came from.
    bool RelaxedPasses(RouterNodeCursor& v, uint8_t side, uint16_t link, uint8_t offset,
                       uint8_t levelByte);
    // Relaxes the recorded links from field t, entered as it was, exactly as ExpandNodeLinks.
    int32_t ReplayExpansion(uint32_t expansion, CalcField& t, uint8_t side, uint8_t& levelByte,
                            Heap& heap, MeetingRecord& meeting);
    // How the node being replayed was entered: what its relaxations read of its field.
    struct ReplayedEntry {
        int32_t cost = 0;
        BucketCalcFieldAgency::Totals totals;
        bool byLink = false;
        uint16_t link = 0;
        uint8_t offset = 0;
        bool uTurnPermitted = false;
    };
    // One recorded relaxation from the node entered so.
    int32_t ReplayRelaxation(ExpansionMemo::KeptRelaxation& relaxation,
                             const ReplayedEntry& entered, uint8_t side, uint8_t& levelByte,
                             Heap& heap, MeetingRecord& meeting);
    // A turn-restricted node keeps a label for each link it is entered by: moves the label's
    // index and field onto the one entered by (link, offset) when the node has it.
    static void OntoEntryLabel(uint32_t& index, CalcField*& field, uint16_t link,
                               uint8_t offset) noexcept {
        if (field == nullptr || field->EntryKind() == EEntryKind::eekSeed) {
            return;
        }
        if (CalcField* entered = field->FindChainField(link, offset, EEntryKind::eekLink);
            entered != nullptr) {
            index += static_cast<uint32_t>(entered - field);
            field = entered;
        }
    }
    // Pushes the memo's node with the target word its relaxation keeps; the heap's error when
    // it cannot grow.
    int32_t PushMemo(Heap& heap, uint32_t tile, uint16_t node, uint32_t fi, int32_t key,
                     uint32_t& target);
    // Records ExpandChain's walk from start, entered by the link reference (link, offset); the
    // chain's name in the memo, or kChainNotRecorded for a walk too long to record.
    uint32_t RecordChain(RouterNodeCursor& start, uint16_t enteredLink, uint8_t enteredOffset,
                         uint8_t side, uint8_t levelByte);
    // The steps of the walk from the chain cursor's node; false for one too long to record.
    bool RecordChainSteps(uint16_t enteredLink, uint8_t enteredOffset, uint8_t side,
                          uint8_t levelByte);
    // Walks the recorded chain from field startIndex exactly as ExpandChain walks it.
    int32_t ReplayChain(uint32_t chain, uint32_t startIndex, uint8_t side, Heap& heap,
                        MeetingRecord& meeting);
    // The loop of a recorded chain's replay from field startIndex, whose node lies in the memo's
    // tile startTile, that ReplayChain and the leg record's replay share; replay gives what
    // differs (see LinkExpansion.h).
    template <typename Replay>
    int32_t ReplayChainSteps(ExpansionMemo& memo, uint32_t chain, uint32_t startIndex,
                             uint32_t startTile, uint8_t side, Heap& heap, Replay& replay);
    // The row's label run on side of the memo's tile, allocated when missing.
    int32_t MemoRun(uint32_t tile, uint8_t side, uint32_t& own, uint32_t& other);
    // MemoRun for a tile the row's table has no run of: the agency's runs, the other side's
    // among them, or a new run.
    int32_t LookUpMemoRun(uint32_t tile, uint8_t side, uint32_t& own, uint32_t& other);
    // MemoRun with LookUpMemoRun's common case in line, for the replays of a node's relaxations
    // and of a chain.
    int32_t MemoRunInLoop(ExpansionMemo& memo, uint32_t tile, uint8_t side, uint32_t& own,
                          uint32_t& other);
    // The replay's node cursor on the node of the memo's tile.
    RouterNodeCursor& MemoNode(uint32_t tile, uint16_t node);
    template <ExpansionKind kKind>
    [[gnu::cold]] int32_t ExpandConnections(RouterNodeCursor& u, CalcField& t, uint8_t side,
                                            bool ferries, Heap& heap, MeetingRecord& meeting);
    // Relaxes field index fi (node v) to cost n entered by link reference (index, offset) with
    // the kind; true when improved.
    bool Relax(uint32_t fi, int32_t n, uint16_t linkIndex, uint8_t tileOffset, EEntryKind kind,
               uint8_t side, uint16_t countryIndex, bool against, bool uTurnPermitted,
               int64_t arrivalMs);
    // The same for field f, the agency's field fi (null: nothing to relax).
    bool Relax(CalcField* f, uint32_t fi, int32_t n, uint16_t linkIndex, uint8_t tileOffset,
               EEntryKind kind, uint8_t side, uint16_t countryIndex, bool against,
               bool uTurnPermitted, int64_t arrivalMs);
    void OfferMeeting(const RouterNodeCursor& v, uint32_t fi, uint32_t own, uint32_t other,
                      MeetingRecord& meeting);
    // The same for field s, the agency's field fi.
    void OfferMeeting(const RouterNodeCursor& v, const CalcField& s, uint32_t fi, uint32_t own,
                      uint32_t other, MeetingRecord& meeting);
    int32_t Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi);
    // The same with the field's cost as the key.
    int32_t Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi, int32_t key);
    bool LevellingPasses(const RouterLinkCursor& link, uint32_t tileNumber, uint8_t& levelByte);
    // The levelling test that the pass-through look applies to the links of a node in
    // tileNumber, with the level byte as it is now; empty when no link can fail it. The test is
    // the search's own and holds until the next call.
    const std::function<bool(const RouterLinkCursor&)>& PassLevelling(uint32_t tileNumber,
                                                                      uint8_t levelByte);
    bool RectangleRestricts() const;
    // One-to-many mode: field fi, just relaxed from field from over a link of timeMs and
    // length, gets from's distance and travel time plus the link's when they count (the full
    // arrival time with time-dependent costs); then the destinations are updated.
    int32_t CarryTotals(uint32_t fi, uint32_t from, bool counts, int64_t timeMs, uint32_t length,
                        const RouterNodeCursor& v);
    // The same from totals found before: the expansion finds the expanded node's once.
    int32_t CarryTotals(uint32_t fi, const BucketCalcFieldAgency::Totals& from, bool counts,
                        int64_t timeMs, uint32_t length, const RouterNodeCursor& v);

    CalcInfo m_Config;
    const LinkCallback& m_Callback;
    GoalEstimate m_Estimate;
    SearchNetwork m_Network;
    // Cursors that stay on their tiles from pop to pop, keeping the records locked.
    RouterNodeCursor m_ExpandedNode;
    RoadEditorLinkCursor m_ExpandLink;
    RouterNodeCursor m_ExpandNext;
    RoadEditorLinkCursor m_PassLink;
    RouterNodeCursor m_ChainCurrent;
    RouterNodeCursor m_ChainNext;
    RoadEditorLinkCursor m_ChainLink;
    RouterNodeCursor m_ReplayNode;
    // The estimates of the nodes of every tile met: by country index and tile, where the
    // tile's entries begin in m_NodeEstimates (its node count, then one estimate per node).
    std::unordered_map<uint64_t, uint32_t> m_TileEstimates;
    std::vector<int32_t> m_NodeEstimates;
    std::vector<XYNOffset> m_TilePositions; // the tile being read, kept for its storage
    std::vector<uint8_t> m_TilePositionKnown;
    // By tile record slot (TileRecordState), for the records of the pool stamped in its current
    // scope (m_nRecordStamp). The storage reserved at the first record (16 MB, entries for 2^20
    // records) is one size for every search, so the allocator serves it again from what the last
    // search gave back; a search of more records copies its entries as the vector grows.
    static constexpr size_t kReservedRecordStates = size_t{1} << 20;
    static constexpr size_t kStatesPerLine = 64 / sizeof(TileRecordState);
    std::vector<TileRecordState> m_RecordStates;
    // Its storage and size, as the expansions test them.
    TileRecordState* m_pRecordStates = nullptr;
    uint32_t m_nRecordStates = 0;
    // The pool, its generation (ScopeSerial) and its scope's stamp.
    TileRecordPool* m_pRecordPool = nullptr;
    uint32_t m_nRecordScope = 0;
    uint32_t m_nRecordStamp = 0;
    uint32_t m_nExpandedIndex = 0; // the field of the node being expanded
    StreetNamePreference m_StreetNames;
    // Reads the names of links in the map data; made on the first preferred-name test.
    std::unique_ptr<SegmentNameReader> m_pNameReader;
    // The expansions the search was built with: null in the leg search, the crawl's only in
    // the crawl.
    OneToManyExpansion* const m_pOneToMany;
    CrawlExpansion* const m_pCrawl;
    ExpansionMemo* m_pMemo = nullptr;
    // Every class of 1 and above has an unlimited levelling scope: the one-to-one levelling
    // test passes every link.
    bool m_bLevellingUnlimited = false;
    // PassLevelling's test, made once per search (empty with unlimited levelling), and the
    // tile and level byte it tests with.
    std::function<bool(const RouterLinkCursor&)> m_PassLevelling;
    uint32_t m_nPassTile = 0;
    uint8_t m_nPassLevel = 0;
    // StaticPrices() as the search was set up and seeded.
    bool m_bStaticPrices = false;
    // The router's, bound to its parameters as the search was set up.
    SegmentMalusMemo& m_SegmentMaluses;
};

} // namespace rtg
