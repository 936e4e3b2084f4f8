/*
 * Models the tile data as a list of records in offset order, and works out where a new record
 * belongs and how far the others move. It changes only this list; moving the bytes themselves is
 * left to the caller. Add collects records with the offsets they already have, and the first
 * Insert, Resize or Remove after that sorts them once. Searches by key assume that offset order
 * and key order agree.
 */
#include "kernel/geoaccess/tiles/TileSetSortHelper.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <new>
#include <tuple>

namespace {

// Bit i of x goes to bit 2i, bit i of y to bit 2i + 1.
uint32_t ZValue(uint16_t x, uint16_t y) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        // Interleaving keeps tiles that are close in both directions mostly close in the order: x
        // = 3, y = 1 gives 1 + 4 from x and 2 from y, so 7.
        value |= ((uint32_t{x} >> i) & 1U) << (2 * i);
        value |= ((uint32_t{y} >> i) & 1U) << (2 * i + 1);
    }
    return value;
}

} // namespace

int32_t TileSetSortHelper::Reserve(uint32_t count) {
    try {
        m_records.reserve(std::max<size_t>(count, m_records.size()));
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create TileSortInfo of size %u in "
                  "TileSetSortHelper::Reserve",
                  count);
        return geoerr::OutOfMemory;
    }
    // Set only once the reservation has succeeded, so a failure leaves the old capacity in force.
    m_nCapacity = std::max<size_t>(count, m_records.size());
    return 0;
}

void TileSetSortHelper::Clear() {
    m_records.clear();
    m_bSorted = true;
}

uint32_t TileSetSortHelper::Add(const TileSortInfo& record) {
    if (Full()) {
        // Never reached by the owners, which reserve one slot per tile of their table.
        Reserve(static_cast<uint32_t>(m_records.size() + 1));
    }
    m_records.push_back(record);
    // Sorting is put off so that loading many records costs one sort, not one per record.
    m_bSorted = false;
    return record.offset;
}

uint32_t TileSetSortHelper::Group(uint32_t category) const {
    if (m_ranges.size() < 2) {
        return category;
    }
    // The ranges are inclusive pairs and the first match wins: with {0, 2, 3, 5}, category 4 is in
    // group 1. Categories outside every pair share kNoGroup.
    for (size_t i = 0; i + 1 < m_ranges.size(); i += 2) {
        if (m_ranges[i] <= category && category <= m_ranges[i + 1]) {
            return static_cast<uint32_t>(i / 2);
        }
    }
    return kNoGroup;
}

bool TileSetSortHelper::Before(const TileSortInfo& a, const TileSortInfo& b) const {
    const uint32_t groupA = Group(a.category);
    const uint32_t groupB = Group(b.category);
    if (groupA != groupB) {
        return groupA < groupB;
    }
    if (m_nMode == 1) {
        const auto key = [](const TileSortInfo& r) {
            // Orders by 16 x 16 block first, then inside the block: (15, 15) has key (0, 0, 15,
            // 15) and so precedes (16, 0) with key (16, 0, 0, 0).
            return std::make_tuple(r.x & 0xFFF0, r.y & 0xFFF0, r.x & 0xF, r.y & 0xF);
        };
        return key(a) < key(b);
    }
    if (m_nMode == 2) {
        return ZValue(a.x, a.y) < ZValue(b.x, b.y);
    }
    return std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y);
}

std::pair<size_t, bool> TileSetSortHelper::Find(const TileSortInfo& record) const {
    const auto found = std::lower_bound(
        m_records.begin(), m_records.end(), record,
        [this](const TileSortInfo& a, const TileSortInfo& b) { return Before(a, b); });
    const auto position = static_cast<size_t>(found - m_records.begin());
    // Neither before the other means the same group and tile; offset and size play no part.
    // Without a match, the position is still where the record would go.
    const bool equal =
        found != m_records.end() && !Before(record, *found) && !Before(*found, record);
    return {position, equal};
}

void TileSetSortHelper::SortByOffset() {
    if (!m_bSorted) {
        std::sort(m_records.begin(), m_records.end(),
                  [](const TileSortInfo& a, const TileSortInfo& b) { return a.offset < b.offset; });
        m_bSorted = true;
    }
}

int32_t TileSetSortHelper::Insert(const TileSortInfo& record, uint32_t& offset) {
    SortByOffset();
    if (Full()) {
        const int32_t result = Reserve(static_cast<uint32_t>(m_records.size() + 1));
        if (result != 0) {
            return result;
        }
    }
    size_t position = m_records.size();
    if (m_nMode == 1 || m_nMode == 2) {
        // In other modes the record goes to the end, whatever its category.
        position = Find(record).first;
    }
    if (position < m_records.size()) {
        // The new record takes over the offset of the one it displaces. With records at 0 and 100,
        // placing 30 bytes between them gives offset 100 and moves the second to 130.
        offset = m_records[position].offset;
    } else if (!m_records.empty()) {
        offset = m_records.back().offset + static_cast<uint32_t>(m_records.back().size);
    } else {
        offset = 0;
    }
    TileSortInfo placed = record;
    placed.offset = offset;
    const auto at =
        m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(position), placed);
    for (auto later = at + 1; later != m_records.end(); ++later) {
        later->offset += static_cast<uint32_t>(record.size);
    }
    return 0;
}

std::pair<size_t, bool> TileSetSortHelper::Locate(const TileSortInfo& record) const {
    // The offset is tried first because it does not depend on key order; x and y confirm that it
    // is the right record. An outdated offset falls back to the key search.
    const auto at =
        std::lower_bound(m_records.begin(), m_records.end(), record.offset,
                         [](const TileSortInfo& r, uint32_t offset) { return r.offset < offset; });
    if (at != m_records.end() && at->offset == record.offset && at->x == record.x &&
        at->y == record.y) {
        return {static_cast<size_t>(at - m_records.begin()), true};
    }
    return Find(record);
}

int32_t TileSetSortHelper::Resize(const TileSortInfo& record) {
    SortByOffset();
    const auto [position, found] = Locate(record);
    if (!found) {
        return geoerr::NotFound;
    }
    const int32_t difference = record.size - m_records[position].size;
    for (size_t later = position + 1; later < m_records.size(); ++later) {
        // A shrinking record gives a negative difference, and the unsigned addition wraps to the
        // right result: from 100 to 80 bytes, a later offset of 130 becomes 110.
        m_records[later].offset += static_cast<uint32_t>(difference);
    }
    m_records[position].size = record.size;
    return 0;
}

int32_t TileSetSortHelper::Remove(const TileSortInfo& record) {
    SortByOffset();
    const auto [position, found] = Locate(record);
    if (!found) {
        return geoerr::NotFound;
    }
    // The stored size counts here, not the caller's, since the later offsets were built from it.
    const int32_t size = m_records[position].size;
    for (size_t later = position + 1; later < m_records.size(); ++later) {
        m_records[later].offset -= static_cast<uint32_t>(size);
    }
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(position));
    return 0;
}
