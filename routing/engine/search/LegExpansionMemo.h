#pragma once
// LegExpansionMemo: what a router's leg searches record of their node expansions for the
// searches after them, and the binding that says when the record still holds. A recorded
// relaxation keeps the link's static price, time and length; these hold from one search to the
// next only while everything they were worked out from stays the same: the parameters that
// price a link (segment maluses, weights, speeds, the u-turn cost, banned turns, the rectangle,
// the levelling), whether links are priced by their static times and maluses alone, the
// allowed countries and the map data set with its decoded blocks. Bind compares these at each
// search's start and forgets the record when any differs.
//
// The expansions themselves are kept per side in a MatrixExpansionMemo each (forward, backward),
// made on the first recording. Recording and replay are off (Replays() false) until they are
// complete; the binding runs in every leg search. One router's thread.

#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/MatrixExpansionMemo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class RtgMapData;

namespace rtg {

class CRouterImpl;

class LegExpansionMemo {
public:
    // Every input the recorded prices read, as a search starts.
    struct Binding {
        SegmentMalusMemo::Inputs maluses;
        bool tollAttributes = false;
        bool greenZones = false;
        bool additionalBlocking = false;
        int32_t additionalBlockingCost = 0;
        int32_t timeWeight = 0;
        int32_t distanceWeight = 0;
        uint16_t secondsPerKm[kNetworkClasses][kSpeedCategories] = {};
        int32_t uTurnCost = 0;
        bool bannedTurns = false;
        int32_t rectangleMode = 0;
        // The tile rectangle while the mode restricts the leg search (Custom), else zeros.
        int32_t rectangle[4] = {};
        bool levellingUnlimited = false;
        // No special segments, road editor, exception lists, preferred names or dynamic
        // times: the links are priced by their static times and kept maluses alone.
        bool staticPrices = false;
        bool dynamic = false;
        std::vector<bool> countries;
        const RtgMapData* map = nullptr;
        uint64_t blocks = 0; // the identity of the map data set's decoded blocks
        bool operator==(const Binding&) const = default;
    };
    // The binding of a leg search of the router as it is now; staticPrices and
    // levellingUnlimited as the search found them.
    static Binding BindingOf(const CRouterImpl& router, bool staticPrices, bool levellingUnlimited);

    // Keeps what was recorded when the binding is the recorded one's, forgets it otherwise.
    void Bind(const Binding& binding);
    // Counts the bindings that forgot the record (the first binding included).
    uint64_t Generation() const { return m_nGeneration; }
    // The leg searches started under the current binding, this one included.
    uint32_t SearchesBound() const { return m_nSearches; }

    // Whether the leg searches record and replay their expansions (off until the replay is
    // complete and proven exact in every mode).
    bool Replays() const { return m_bReplay; }
    void SetReplays(bool on) { m_bReplay = on; }
    // Whether the search records the nodes it expands that the record does not hold yet: from
    // the second search under one binding on (a first search runs as fast as one without the
    // record).
    bool Records() const { return m_nSearches >= 2; }

    // The bytes both sides' records may hold at a search's start; past them both are
    // forgotten and recorded anew.
    static constexpr size_t kMostBytes = 32 * searchmemory::kMiB;
    // Starts a search that replays: forgets the record when it holds more than kMostBytes and
    // starts a row of each side's record (its label runs are the new search's).
    void BeginSearch();
    // The side's record, made when missing (may throw std::bad_alloc).
    MatrixExpansionMemo& Side(uint8_t side);
    // Counts the node expansions replayed from the record.
    void CountReplayed() { ++m_nReplayed; }
    uint64_t ReplayedNodes() const { return m_nReplayed; }

    // Empties both sides' records and frees what they hold.
    void Forget();
    // The bytes both sides' records hold.
    size_t MemoryBytes() const;

private:
    Binding m_Binding;
    bool m_bBound = false;
    uint64_t m_nGeneration = 0;
    uint32_t m_nSearches = 0;
    bool m_bReplay = false;
    uint64_t m_nReplayed = 0;
    std::array<std::unique_ptr<MatrixExpansionMemo>, 2> m_Sides;
};

} // namespace rtg
