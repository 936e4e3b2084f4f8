#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/geoaccess/records/TileRecordReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <algorithm>

namespace {

uint32_t TileOf(uint64_t handle) {
    return static_cast<uint32_t>(handle & 0xFFFFFFFFu);
}

uint64_t LineHandle(uint16_t index, uint32_t tile) {
    return index == CrossingCursor::kAbsentLine ? CrossingCursor::kNone
                                                : uint64_t{index} << 32 | tile;
}

// Ascending by tile number, then by record index.
bool HandleLess(uint64_t a, uint64_t b) {
    if (TileOf(a) != TileOf(b)) {
        return TileOf(a) < TileOf(b);
    }
    return (a >> 32) < (b >> 32);
}

} // namespace

CrossingCursor::~CrossingCursor() {
    Reset();
}

void CrossingCursor::SetSource(GeoAccessSource* source) {
    Reset();
    m_pSource = source;
}

void CrossingCursor::Reset() {
    if (m_lock.IsLocked()) {
        m_lock.Unlock();
    }
    m_pReader.reset();
    m_tile = 0;
    m_handle = kNone;
    m_x = 0;
    m_parent = m_second = kNone;
}

CGcxDataAccess* CrossingCursor::Open(int32_t& result) {
    result = geoerr::NotOpen;
    if (m_pSource == nullptr || m_pSource->GetGcxDataAccess() == nullptr ||
        !m_pSource->GetGcxDataAccess()->Frame().IsOpen()) {
        return nullptr;
    }
    result = m_pSource->Access();
    return result == 0 ? m_pSource->GetGcxDataAccess() : nullptr;
}

bool CrossingCursor::IsAtEnd() {
    int32_t result = 0;
    return Open(result) == nullptr || m_handle == kNone;
}

bool CrossingCursor::NextRun(const std::vector<uint64_t>& set, Run& run) const {
    run.begin = run.end;
    if (run.begin >= set.size()) {
        return false;
    }
    const uint32_t tile = TileOf(set[run.begin]);
    run.end = static_cast<size_t>(
        std::upper_bound(set.begin() + static_cast<std::ptrdiff_t>(run.begin), set.end(), tile,
                         [](uint32_t t, uint64_t h) { return t < TileOf(h); }) -
        set.begin());
    return true;
}

bool CrossingCursor::NextCommonTile() {
    auto exhausted = [this]() {
        m_runA.begin = m_runA.end = m_setA.size();
        return false;
    };
    if (!NextRun(m_setA, m_runA)) {
        return exhausted();
    }
    if (m_setB.empty()) {
        return true;
    }
    if (!NextRun(m_setB, m_runB)) {
        return exhausted();
    }
    for (;;) {
        const uint32_t a = TileOf(m_setA[m_runA.begin]);
        const uint32_t b = TileOf(m_setB[m_runB.begin]);
        if (a < b) {
            if (!NextRun(m_setA, m_runA)) {
                return exhausted();
            }
        } else if (b < a) {
            if (!NextRun(m_setB, m_runB)) {
                return exhausted();
            }
        } else {
            return true;
        }
    }
}

bool CrossingCursor::InRun(const std::vector<uint64_t>& set, const Run& run, uint64_t handle) {
    for (size_t i = run.begin; i < run.end; ++i) {
        if (set[i] == handle) {
            return true;
        }
    }
    return false;
}

bool CrossingCursor::BindTile(uint32_t tile, int32_t& result) {
    CGcxDataAccess* gcx = Open(result);
    if (gcx == nullptr) {
        return false;
    }
    if (m_lock.IsLocked()) {
        m_lock.Unlock();
    }
    m_tile = tile;
    TileHandle handle(&gcx->GetTileSet(), tile);
    if (!handle.HasEntry()) {
        result = geoerr::NoSuchTile;
        return false;
    }
    if (!m_pReader) {
        m_pReader = gcx->CreateGcxCrossingReader();
        if (!m_pReader) {
            result = geoerr::NotOpen;
            return false;
        }
    }
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    result = handle.LockData(m_lock, begin, end);
    if (result != 0) {
        return false;
    }
    result = m_pReader->SetTileData(begin, end, static_cast<int16_t>(tile >> 16),
                                    static_cast<int16_t>(tile & 0xFFFF));
    if (result == 0) {
        result = m_pReader->MoveFirst();
    }
    return result == 0;
}

bool CrossingCursor::MatchCrossing() {
    if (!m_pReader || m_pReader->IsEOF()) {
        return false;
    }
    for (;;) {
        const uint16_t first = m_pReader->GetFirstLine();
        const uint16_t second = m_pReader->GetSecondLine();
        const uint64_t h1 = LineHandle(first, m_tile);
        const uint64_t h2 = LineHandle(second, m_tile);
        if (first != kAbsentLine && second != kAbsentLine &&
            (InRun(m_setA, m_runA, h1) || InRun(m_setA, m_runA, h2)) &&
            (m_setB.empty() || InRun(m_setB, m_runB, h1) || InRun(m_setB, m_runB, h2))) {
            return true;
        }
        if (m_pReader->MoveNext() != 0 || m_pReader->IsEOF()) {
            return false;
        }
    }
}

void CrossingCursor::MakeCurrent() {
    m_handle = uint64_t{static_cast<uint32_t>(m_pReader->GetIndex())} << 32 | m_tile;
    m_line1 = LineHandle(m_pReader->GetFirstLine(), m_tile);
    m_line2 = LineHandle(m_pReader->GetSecondLine(), m_tile);
    m_x = tilerecord::GridCoordinate(static_cast<int16_t>(m_tile >> 16),
                                     m_pReader->GetColumnOffset());
    m_y = tilerecord::GridCoordinate(static_cast<int16_t>(m_tile & 0xFFFF),
                                     m_pReader->GetRowOffset());
    // The first line's parent and second records, read through a line cursor; they stay 0
    // when it cannot stand on that line (an absent first line among them).
    m_parent = m_second = 0;
    uint64_t line = m_line1 != 0 ? m_line1 : m_line2;
    if (line != 0) {
        LineRecordCursor lines(m_pSource);
        if (lines.MoveToRecord(TileOf(line), static_cast<uint32_t>(line >> 32)) == 0) {
            if (lines.GetParentRecord(line) == 0) {
                m_parent = line;
            }
            if (lines.GetSecondRecord(line) == 0) {
                m_second = line;
            }
        }
    }
}

int32_t CrossingCursor::SelectCrossings(const uint64_t* a, int32_t countA, const uint64_t* b,
                                        int32_t countB) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (a == nullptr || countA < 1) {
        return geoerr::Unknown;
    }
    m_setA.assign(a, a + countA);
    std::sort(m_setA.begin(), m_setA.end(), HandleLess);
    m_setB.clear();
    if (b != nullptr && countB > 0) {
        m_setB.assign(b, b + countB);
        std::sort(m_setB.begin(), m_setB.end(), HandleLess);
    }
    m_runA = Run();
    m_runB = Run();
    while (NextCommonTile()) {
        const uint32_t tile = TileOf(m_setA[m_runA.begin]);
        if (BindTile(tile, result) && MatchCrossing()) {
            MakeCurrent();
            return 0;
        }
        if (result == geoerr::NotOpen) {
            return result;
        }
    }
    m_handle = kNone;
    return geoerr::EndOfData;
}

int32_t CrossingCursor::MoveNext() {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    if (m_handle == kNone || !m_pReader) {
        return geoerr::EndOfData;
    }
    if (m_setA.empty()) {
        // After MoveToRecord: the rest of that one tile.
        if (m_pReader->MoveNext() == 0) {
            MakeCurrent();
            return 0;
        }
        m_handle = kNone;
        return geoerr::EndOfData;
    }
    if (m_pReader->MoveNext() == 0 && MatchCrossing()) {
        MakeCurrent();
        return 0;
    }
    while (NextCommonTile()) {
        if (BindTile(TileOf(m_setA[m_runA.begin]), result) && MatchCrossing()) {
            MakeCurrent();
            return 0;
        }
    }
    m_handle = kNone;
    return geoerr::EndOfData;
}

int32_t CrossingCursor::MoveToRecord(uint32_t tile, int32_t index) {
    int32_t result = 0;
    if (Open(result) == nullptr) {
        return result;
    }
    m_setA.clear();
    m_setB.clear();
    const bool bound = BindTile(tile, result);
    if (result == geoerr::NoSuchTile || result == geoerr::NotOpen) {
        return result;
    }
    m_handle = uint64_t{static_cast<uint32_t>(index)} << 32 | tile;
    if (!bound) {
        return result;
    }
    for (int32_t i = 0; i < index; ++i) {
        const int32_t step = m_pReader->MoveNext();
        if (step != 0) {
            m_handle = kNone;
            return step;
        }
    }
    MakeCurrent();
    return 0;
}

int32_t CrossingCursor::GetID(uint64_t& handle) const {
    handle = m_handle;
    return m_handle == kNone ? geoerr::EndOfData : 0;
}

int32_t CrossingCursor::GetLine1(uint64_t& handle) const {
    if (m_handle == kNone || !m_pReader) {
        return geoerr::EndOfData;
    }
    handle = m_line1;
    return 0;
}

int32_t CrossingCursor::GetLine2(uint64_t& handle) const {
    if (m_handle == kNone || !m_pReader) {
        return geoerr::EndOfData;
    }
    handle = m_line2;
    return 0;
}

int32_t CrossingCursor::GetParentRecord(uint64_t& id) const {
    if (m_handle == kNone || !m_pReader) {
        return geoerr::EndOfData;
    }
    id = m_parent;
    return 0;
}

int32_t CrossingCursor::GetSecondRecord(uint64_t& id) const {
    if (m_handle == kNone || !m_pReader) {
        return geoerr::EndOfData;
    }
    id = m_second;
    return 0;
}
