#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The cursor over the crossings of a map data set's crossing file (".gcx"), bound to a
// GeoAccessSource. SelectCrossings takes two sets of line handles (tile number in the low,
// record index in the high 32 bits) and walks the crossings that have one line in set A and one
// in set B (with set B empty: any crossing with two lines, one in set A), visiting only the
// tiles both sets share, in ascending order. MoveToRecord stands on one crossing of a tile and
// MoveNext then walks the rest of that tile.
//
// Handle of a crossing: (its index << 32 | tile); of a line at a crossing: (line index << 32 |
// tile), none (all bits set) for the line index 0xFFFF. A grid coordinate is tile x 254 +
// offset. The first line's parent and second records are read through a line record cursor
// (LineRecordCursor.h); they stay 0 when it cannot stand on that line.
//
// Results: 0; geoerr::Unknown SelectCrossings without set A; geoerr::NotOpen no source, no open
// ".gcx" or no crossing reader; geoerr::NoSuchTile MoveToRecord on a tile the file lacks;
// geoerr::EndOfData no current crossing, the end of the walk; and the reader's codes. One thread
// per cursor.

#include "kernel/geoaccess/cache/CachePointer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGcxCrossingReader;
class CGcxDataAccess;
class GeoAccessSource;

class CrossingCursor {
public:
    static constexpr uint64_t kNone = ~uint64_t{0};
    static constexpr uint16_t kAbsentLine = 0xFFFF;

    explicit CrossingCursor(GeoAccessSource* source) : m_pSource(source) {}
    ~CrossingCursor();
    CrossingCursor(const CrossingCursor&) = delete;
    CrossingCursor& operator=(const CrossingCursor&) = delete;

    // Resets the cursor first.
    void SetSource(GeoAccessSource* source);
    int32_t SelectCrossings(const uint64_t* a, int32_t countA, const uint64_t* b, int32_t countB);
    int32_t MoveNext();
    int32_t MoveToRecord(uint32_t tile, int32_t index);
    bool IsAtEnd();
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetID(uint64_t& handle) const;
    int32_t GetLine1(uint64_t& handle) const;
    int32_t GetLine2(uint64_t& handle) const;
    int32_t GetParentRecord(uint64_t& id) const;
    int32_t GetSecondRecord(uint64_t& id) const;
    void Reset();

private:
    struct Run {
        size_t begin = 0;
        size_t end = 0;
    };
    CGcxDataAccess* Open(int32_t& result);
    bool NextRun(const std::vector<uint64_t>& set, Run& run) const;
    bool NextCommonTile();
    // Locks the tile and binds the reader on its first crossing; false when the file lacks the
    // tile or the reader finds none.
    bool BindTile(uint32_t tile, int32_t& result);
    bool MatchCrossing();
    static bool InRun(const std::vector<uint64_t>& set, const Run& run, uint64_t handle);
    void MakeCurrent();

    GeoAccessSource* m_pSource; // borrowed
    std::unique_ptr<CGcxCrossingReader> m_pReader;
    CachePointer m_lock;
    uint32_t m_tile = 0;
    std::vector<uint64_t> m_setA;
    std::vector<uint64_t> m_setB;
    Run m_runA;
    Run m_runB;
    uint64_t m_handle = kNone;
    uint64_t m_line1 = kNone;
    uint64_t m_line2 = kNone;
    uint64_t m_parent = kNone;
    uint64_t m_second = kNone;
    int32_t m_x = 0;
    int32_t m_y = 0;
};
