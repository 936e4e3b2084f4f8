#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// Preloading of map data files: byte ranges are collected in blocks of 32 KB on the 32 KB
// grid of the containing file, and Execute reads one byte of every marked block through the
// FileCache, so the operating system brings those parts of the mapped files into memory.
// A range's origin is the grid boundary at or before its first byte (not the first byte
// itself): the block count is that of the grid blocks the range touches, and only an origin
// on the grid lets those blocks cover the range's last bytes.
// Codes: geoerr::Unknown bad range or index / lock failure, geoerr::LimitReached marked blocks
// beyond the limit, geoerr::OutOfMemory out of memory. The cache is borrowed and must outlive the
// job. One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

class FileCache;

struct OffsetRange {
    int32_t fileId = -1;
    // The range's origin + 32768 (so that 0 stays free for an empty entry).
    int32_t origin = 0;
    uint32_t blocks = 0;
    // One byte per block; nonzero = to be preloaded. Null when the range has no blocks.
    std::unique_ptr<uint8_t[]> flags;
};

class CPreloadJob {
public:
    static constexpr int32_t kBlockSize = 32768;

    explicit CPreloadJob(FileCache* cache);
    ~CPreloadJob();
    CPreloadJob(const CPreloadJob&) = delete;
    CPreloadJob& operator=(const CPreloadJob&) = delete;

    // The zeroed flags of a range; none for 0 or fewer blocks. 0 or geoerr::OutOfMemory.
    int32_t CreateRange(OffsetRange& range, int32_t blocks);
    // Grows the table to the capacity (new entries empty). 0 or geoerr::OutOfMemory.
    int32_t ResizeRanges(int32_t capacity);
    // Marks every block holding one of the bytes begin .. end - 1. 0 or geoerr::Unknown.
    int32_t MarkRange(int32_t index, int32_t begin, int32_t end);
    // The number of blocks read, or a code.
    int32_t Execute(uint32_t limitKB);
    void Clear();

    // Index of a range covering [begin, end) in blocks of the file's grid; an equal range is
    // shared. -1 when begin is not below end or end lies beyond the file.
    int32_t AddRange(int32_t fileId, int32_t begin, int32_t end);
    int32_t AddAndMark(int32_t fileId, int32_t begin, int32_t end);

    FileCache* Cache() const { return m_pCache; }
    int32_t GetRangeCount() const { return m_nCount; }
    const OffsetRange& GetRange(int32_t index) const {
        return m_ranges[static_cast<size_t>(index)];
    }

private:
    FileCache* m_pCache;               // borrowed
    std::vector<OffsetRange> m_ranges; // capacity entries, the first m_nCount used
    int32_t m_nCount = 0;
};
