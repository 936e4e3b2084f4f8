/*
 * Count opens a tile's entry, so it has to run before Remember can store anything there, and
 * m_count stays the sum of marks over all tiles.
 */
#include "kernel/geoaccess/gcd/LineRecordMarks.h"

size_t LineRecordMarks::Count(uint32_t tile, size_t lineBytes, size_t numberBytes) {
    auto found = m_tiles.find(tile);
    if (found == m_tiles.end()) {
        // Only a tile without an entry empties a full table; this also forgets the missing tiles.
        if (m_count >= kMaxMarks) {
            Clear();
        }
        m_tiles.emplace(tile, TileMarks{lineBytes, numberBytes, {}});
        return 0;
    }
    TileMarks& marks = found->second;
    if (marks.lineBytes != lineBytes || marks.numberBytes != numberBytes) {
        // Subtract first: the assignment discards the old vector and its size.
        m_count -= marks.marks.size();
        marks = TileMarks{lineBytes, numberBytes, {}};
    }
    return marks.marks.size();
}

const GcdLineMark* LineRecordMarks::Find(uint32_t tile, size_t j) const {
    const auto found = m_tiles.find(tile);
    if (found == m_tiles.end() || j >= found->second.marks.size()) {
        return nullptr;
    }
    // Points into the vector, so a later Remember on this tile or a Clear can invalidate it.
    return &found->second.marks[j];
}

void LineRecordMarks::Remember(uint32_t tile, size_t j, const CGcdLineReader& reader) {
    const auto found = m_tiles.find(tile);
    // Appending strictly in order keeps index and record matched: mark 2 must stand on record 48.
    if (found == m_tiles.end() || j != found->second.marks.size() || m_count >= kMaxMarks) {
        return;
    }
    GcdLineMark mark;
    if (!reader.SaveMark(mark)) {
        return;
    }
    found->second.marks.push_back(std::move(mark));
    ++m_count;
}

void LineRecordMarks::RememberMissing(uint32_t tile) {
    if (m_missing.size() >= kMaxMarks) {
        m_missing.clear();
    }
    m_missing.insert(tile);
}

void LineRecordMarks::Clear() {
    m_tiles.clear();
    m_count = 0;
    m_missing.clear();
}
