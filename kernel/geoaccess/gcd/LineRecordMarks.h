#pragma once
// The marks that the line record cursors (LineRecordCursor.h) leave on the tiles of one map data
// set: where the house-number reader stood on every kStride-th record of a tile, so that putting a
// cursor on record n takes at most kStride - 1 steps from a mark instead of n from the tile's
// start. Held by the source (GeoAccessSource.h), made as the cursors step through a tile and kept
// until the source closes. The data set's tiles do not change while it is open (the source opens
// its files read only); a tile whose line or house-number bytes come back in another length
// loses its marks all the same. At most kMaxMarks marks over all tiles: beyond, the table starts
// again empty. The marks also hold the tiles that a cursor found missing from one of the two
// files, so that asking for a record there again fails at once (at most kMaxMarks such tiles,
// then that set starts again empty). One thread at a time, as the source.

#include "kernel/geoaccess/gcd/GcdLineReader.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LineRecordMarks {
public:
    static constexpr uint32_t kStride = 16;
    static constexpr size_t kMaxMarks = size_t{1} << 16;

    // The marks of the tile whose bytes have the two lengths: mark j stands on record
    // (j + 1) x kStride. Marks taken on bytes of other lengths are dropped first.
    size_t Count(uint32_t tile, size_t lineBytes, size_t numberBytes);
    // Mark j of the tile; null when there is none.
    const GcdLineMark* Find(uint32_t tile, size_t j) const;
    // Keeps where the reader stands as mark j of the tile when it is the tile's next mark (j
    // equal to the count) and the reader stands on an entry; else nothing.
    void Remember(uint32_t tile, size_t j, const CGcdLineReader& reader);
    // Tiles one of the two files lacks, as a cursor found them.
    bool Missing(uint32_t tile) const { return m_missing.count(tile) != 0; }
    void RememberMissing(uint32_t tile);
    void Clear();
    size_t Size() const { return m_count; }

private:
    struct TileMarks {
        size_t lineBytes = 0;
        size_t numberBytes = 0;
        std::vector<GcdLineMark> marks;
    };
    std::unordered_map<uint32_t, TileMarks> m_tiles;
    size_t m_count = 0;
    std::unordered_set<uint32_t> m_missing;
};
