#pragma once
// LegExpansionMemo: what a price set's leg searches record of their node expansions for the
// searches after them. A recorded relaxation keeps the link's static price, time and length;
// these hold from one search to the next only while everything they were worked out from stays
// the same. The record belongs to its price set, whose every edit of a price forgets it
// (Unbind); what a search adds to the set's prices, the map data set with its decoded blocks,
// whether the links are priced by their static times and maluses alone and whether the
// levelling is unlimited, Bind compares at each search's start.
//
// The expansions themselves are kept per side in an ExpansionMemo each (forward, backward),
// made on the first recording. The binding runs in every leg search. One router's thread.

#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/memo/ExpansionMemo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class RtgMapData;

namespace rtg {

class LegExpansionMemo {
public:
    // What a leg search prices with beside its price set's prices: the map data set and the
    // identity of its decoded blocks, static prices (no special segments, road editor,
    // exception lists, preferred names or dynamic times: the links are priced by their static
    // times and kept maluses alone) and unlimited levelling, as the search found them.
    struct Key {
        const RtgMapData* map = nullptr;
        uint64_t blocks = 0;
        bool staticPrices = false;
        bool levellingUnlimited = false;
        bool operator==(const Key&) const = default;
    };
    static Key KeyOf(const RtgMapData* map, bool staticPrices, bool levellingUnlimited);

    // Keeps what was recorded when the price set was not edited since the last search and the
    // search's key is the last one's, forgets it otherwise. Every leg search binds: it costs no
    // allocation.
    void Bind(const Key& key);
    // The price set's prices changed: the next search forgets the record.
    void Unbind() { m_bBound = false; }
    // Counts the bindings that forgot the record (the first binding included).
    uint64_t Generation() const { return m_nGeneration; }
    // The leg searches started under the current binding, this one included.
    uint32_t SearchesBound() const { return m_nSearches; }

    // Whether the leg searches record and replay their expansions.
    bool Replays() const { return m_bReplay; }
    void SetReplays(bool on) { m_bReplay = on; }
    // Whether the search replays what the record holds: from the second search under one
    // binding on (a first search runs as fast as one without the record).
    bool Replaying() const { return m_nSearches >= 2; }
    // Whether the search records the nodes it expands that the record does not hold yet: while
    // replaying and the record has room.
    bool Records() const { return Replaying() && !m_bFull; }

    // The bytes both sides' records may hold (see BeginSearch).
    static constexpr size_t kMostBytes = searchmemory::kLegMemo;
    // A lower bound in place of kMostBytes, for a router kept beside many others.
    void SetMostBytes(size_t bytes);
    // The node expansions of one search that the record takes part in (replayed or recorded):
    // as many as half the bound holds at the bytes an expansion has taken in the record so far
    // (kAssumedExpansionBytes each until kFewestToMeasure were recorded); the search expands
    // the nodes after them fully. A long leg settles a good part of a country: it would fill
    // the record for every other leg, and replaying what it kept of it costs more than
    // expanding it.
    uint32_t MostExpansionsPerSearch() const { return m_nMostExpansions; }
    static constexpr size_t kAssumedExpansionBytes = 1024;
    static constexpr uint64_t kFewestToMeasure = 1024;
    // The searches while full after which the record is judged by what they replayed.
    static constexpr uint32_t kSearchesToJudge = 8;
    // Starts a search that replays: starts a row of each side's record (its label runs are the
    // new search's) and clears the last search's estimates. Each side may record up to
    // kSideShare of the bytes the bound leaves free as the search starts (both sides three
    // quarters of them; the tables of tiles and node entries grow beside the records). Once
    // less than a kFullPart of the bound is left, nothing more is recorded and what the records
    // hold is still replayed; they are forgotten and recorded anew only when most nodes the
    // searches since expanded were not in them.
    void BeginSearch();
    static constexpr size_t kSideShareEighths = 3;
    static constexpr size_t kFullPart = 32;
    // The side's record, made when missing (may throw std::bad_alloc).
    ExpansionMemo& Side(uint8_t side) {
        ExpansionMemo* memo = m_Sides[side & 1].get();
        return memo != nullptr ? *memo : MakeSide(side);
    }
    // Counts the node expansions replayed from the record, and those of nodes it did not hold
    // while full.
    void CountReplayed() { ++m_nReplayed; }
    void CountMissed() { ++m_nMissed; }
    uint64_t ReplayedNodes() const { return m_nReplayed; }
    // Whether the record took no more since a search's start.
    bool Full() const { return m_bFull; }

    // The search's goal estimates of the side's record's tiles, plus 1 (0: not read in this
    // search), for the search to fill.
    struct Estimates {
        std::vector<uint32_t> values;
        // The tiles with a value, cleared by the next search's start.
        std::vector<uint32_t> tiles;
    };
    Estimates& SearchEstimates(uint8_t side) { return m_Estimates[side & 1]; }

    // Empties both sides' records and frees what they hold.
    void Forget();
    // The bytes both sides' records hold.
    size_t MemoryBytes() const;

private:
    Key m_Key;
    bool m_bBound = false;
    uint64_t m_nGeneration = 0;
    uint32_t m_nSearches = 0;
    bool m_bReplay = true;
    uint64_t m_nReplayed = 0;
    uint64_t m_nMissed = 0;
    bool m_bFull = false;
    size_t m_nMostBytes = kMostBytes;
    uint32_t m_nMostExpansions = static_cast<uint32_t>(kMostBytes / 2 / kAssumedExpansionBytes);
    // The recorded bytes each side may add in this search.
    size_t m_nSideShare = kMostBytes / 8 * kSideShareEighths;
    // The counts when the record was found full, and the searches since.
    uint64_t m_nReplayedWhenFull = 0;
    uint64_t m_nMissedWhenFull = 0;
    uint32_t m_nSearchesFull = 0;
    std::array<Estimates, 2> m_Estimates;
    std::array<std::unique_ptr<ExpansionMemo>, 2> m_Sides;

    ExpansionMemo& MakeSide(uint8_t side);
    // Shares out what the bound leaves free between the sides and works out the search's
    // expansions through the record; false when too little is left to record more.
    bool ShareOut();
};

} // namespace rtg
