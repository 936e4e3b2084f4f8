// The binding of a price set's recorded leg expansions.

#include "routing/engine/search/memo/LegExpansionMemo.h"

#include "kernel/network/RtgMapData.h"
#include "kernel/network/TileAdjacency.h"

#include <algorithm>

namespace rtg {

// Decides at each leg search's start whether earlier node expansions may be reused, and how many
// bytes and expansions the search may add. Bind comes first and drops the record on a changed key;
// BeginSearch then shares out the memory and starts a row on each existing side. Sides are made on
// first use, with the share and generation current at that moment.
LegExpansionMemo::Key LegExpansionMemo::KeyOf(const RtgMapData* map, bool staticPrices,
                                              bool levellingUnlimited) {
    // The identity is compared beside the pointer, so the same map object with another identity
    // still makes a new key.
    return Key{map, map != nullptr ? map->Adjacency().Identity() : 0, staticPrices,
               levellingUnlimited};
}

void LegExpansionMemo::Bind(const Key& key) {
    // Unbind leaves m_Key in place, so an equal key alone does not prove the record current.
    if (!m_bBound || !(key == m_Key)) {
        Forget();
        m_Key = key;
        m_bBound = true;
        ++m_nGeneration;
        m_nSearches = 0;
    }
    ++m_nSearches;
}

bool LegExpansionMemo::ShareOut() {
    // What the records may add in the search: what the bound leaves beside what they hold and
    // one more growth of each of their tables.
    const size_t bytes = MemoryBytes();
    size_t held = bytes;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        held += side != nullptr ? side->TableGrowth() : 0;
    }
    const size_t free = held < m_nMostBytes ? m_nMostBytes - held : 0;
    // With 800 bytes free each side gets 300, leaving 200 for the tables.
    m_nSideShare = free / 8 * kSideShareEighths;
    uint64_t recorded = 0;
    bool room = free >= m_nMostBytes / kFullPart;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        if (side != nullptr) {
            side->SetMostRecordedBytes(side->RecordedBytes() + m_nSideShare);
            recorded += side->NodesRecorded();
            room = room && !side->Full();
        }
    }
    // 2048 expansions in 1 MiB give 512 bytes each; the floor of 1 keeps the division below from
    // dividing by zero.
    const size_t perExpansion = recorded >= kFewestToMeasure ? std::max<size_t>(bytes / recorded, 1)
                                                             : kAssumedExpansionBytes;
    m_nMostExpansions =
        static_cast<uint32_t>(std::min<size_t>(m_nMostBytes / perExpansion, UINT32_MAX));
    return room;
}

void LegExpansionMemo::BeginSearch() {
    // ShareOut stands first so that the shares are renewed in a full record's searches too.
    if (!ShareOut() && !m_bFull) {
        m_bFull = true;
        m_nReplayedWhenFull = m_nReplayed;
        m_nMissedWhenFull = m_nMissed;
        m_nSearchesFull = 0;
    } else if (m_bFull && ++m_nSearchesFull >= kSearchesToJudge) {
        // The searches have moved elsewhere: what they expand now is worth recording instead.
        if (m_nMissed - m_nMissedWhenFull > 2 * (m_nReplayed - m_nReplayedWhenFull)) {
            // 401 misses against 200 replays end up here, 400 do not. The binding stays, so this
            // search can record again at once.
            Forget();
        } else {
            m_nReplayedWhenFull = m_nReplayed;
            m_nMissedWhenFull = m_nMissed;
            m_nSearchesFull = 0;
        }
    }
    for (uint8_t side = 0; side < 2; ++side) {
        if (m_Sides[side] != nullptr) {
            m_Sides[side]->BeginRow(ExpansionMemo::Fingerprint{m_nGeneration, m_Key.map, side});
        }
        Estimates& estimates = m_Estimates[side];
        // Zeroing just the listed tiles spares a pass over the whole table.
        for (const uint32_t tile : estimates.tiles) {
            estimates.values[tile] = 0;
        }
        estimates.tiles.clear();
    }
}

ExpansionMemo& LegExpansionMemo::MakeSide(uint8_t side) {
    std::unique_ptr<ExpansionMemo>& memo = m_Sides[side & 1];
    memo = std::make_unique<ExpansionMemo>();
    // Ordering the record in map order costs a leg search more than the legs after it gain.
    memo->SetRowsAhead(0);
    memo->SetMostRecordedBytes(m_nSideShare);
    // BeginSearch passes over a missing side, so its row starts here.
    memo->BeginRow(ExpansionMemo::Fingerprint{m_nGeneration, m_Key.map, side});
    return *memo;
}

void LegExpansionMemo::SetMostBytes(size_t bytes) {
    m_nMostBytes = std::min(bytes, kMostBytes);
    ShareOut();
}

void LegExpansionMemo::Forget() {
    for (std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        side.reset();
    }
    for (Estimates& estimates : m_Estimates) {
        estimates = {};
    }
    m_bFull = false;
    // Runs after the resets, so the shares are worked out for an empty record.
    ShareOut();
}

size_t LegExpansionMemo::MemoryBytes() const {
    size_t bytes = 0;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        bytes += side != nullptr ? side->MemoryBytes() : 0;
    }
    return bytes;
}

} // namespace rtg
