/*
 * Collects byte ranges of cached files as flags per block, then pulls the marked blocks through
 * the FileCache in one pass. AddRange finds or creates the block-aligned range for a file,
 * MarkRange sets the flags, and AddAndMark does both; Execute checks the optional limit and
 * touches the marked blocks. The first m_nCount elements of m_ranges are in use, the rest are
 * spare. The cache pointer is used without a null check and is not deleted here, so the cache must
 * outlive the calls that use it.
 */
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"

#include <algorithm>
#include <new>

CPreloadJob::CPreloadJob(FileCache* cache) : m_pCache(cache) {}

CPreloadJob::~CPreloadJob() {
    Clear();
}

// The old flags go first, so a failed allocation leaves an empty range of 0 blocks. make_unique
// zeroes the array, which means that no block starts out marked.
int32_t CPreloadJob::CreateRange(OffsetRange& range, int32_t blocks) {
    range.flags.reset();
    range.blocks = 0;
    if (blocks <= 0) {
        return 0;
    }
    try {
        range.flags = std::make_unique<uint8_t[]>(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %dBytes in CPreloadJob::CreateRange", blocks);
        return geoerr::OutOfMemory;
    }
    range.blocks = static_cast<uint32_t>(blocks);
    return 0;
}

// Only grows. The vector's size serves as the capacity, and m_nCount, which stays unchanged here,
// says how much of it is used.
int32_t CPreloadJob::ResizeRanges(int32_t capacity) {
    if (capacity <= static_cast<int32_t>(m_ranges.size())) {
        return 0;
    }
    try {
        m_ranges.resize(static_cast<size_t>(capacity));
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create OffsetRange of size %d in CPreloadJob::ResizeRanges",
                  capacity);
        return geoerr::OutOfMemory;
    }
    return 0;
}

int32_t CPreloadJob::MarkRange(int32_t index, int32_t begin, int32_t end) {
    if (index < 0 || index >= m_nCount) {
        return geoerr::Unknown;
    }
    OffsetRange& range = m_ranges[static_cast<size_t>(index)];
    // origin is stored one block too high; this undoes the shift that AddRange applied.
    const int64_t origin = int64_t{range.origin} - kBlockSize;
    if (!range.flags || begin < origin || end < origin || end <= begin) {
        return geoerr::Unknown;
    }
    const int64_t first = (begin - origin) / kBlockSize;
    // end is exclusive, so the last block is the one holding byte end - 1; an end exactly on a
    // block border does not mark the block after it.
    const int64_t last = (end - 1 - origin) / kBlockSize;
    if (first >= range.blocks || last >= range.blocks) {
        return geoerr::Unknown;
    }
    std::fill(range.flags.get() + first, range.flags.get() + last + 1, uint8_t{1});
    return 0;
}

int32_t CPreloadJob::AddRange(int32_t fileId, int32_t begin, int32_t end) {
    if (begin >= end || begin < 0 || end > m_pCache->GetFileSize(fileId)) {
        return -1;
    }
    // The blocks follow the 32 KB grid of the containing file (an archive for a member).
    const int32_t memberBlock = m_pCache->GetMemberBlockOffset(fileId);
    // With 32768-byte blocks, memberBlock 4096, begin 30000 and end 70000, shifted is 34096,
    // origin 28672 and blocks 2. With begin 100 the origin is -4096, before the member's first
    // byte; adding a block stores it as 28672.
    const int64_t shifted = int64_t{begin} + memberBlock;
    const int64_t origin = shifted - shifted % kBlockSize - memberBlock;
    const int64_t blocks = (end - origin + kBlockSize - 1) / kBlockSize;
    const int32_t stored = static_cast<int32_t>(origin + kBlockSize);
    // An identical range is reused with its marks kept. Ranges that merely overlap stay separate,
    // so a block marked in two of them counts twice towards the limit and is touched twice.
    for (int32_t i = 0; i < m_nCount; ++i) {
        const OffsetRange& range = m_ranges[static_cast<size_t>(i)];
        if (range.fileId == fileId && range.origin == stored && range.blocks == blocks) {
            return i;
        }
    }
    if (m_nCount >= static_cast<int32_t>(m_ranges.size()) &&
        ResizeRanges(static_cast<int32_t>(m_ranges.size()) + 10) != 0) {
        return -1;
    }
    // Taken after the resize, which may move the elements and would leave an earlier reference
    // dangling. m_nCount rises only at the end, so a failed CreateRange leaves the slot free for
    // the next call.
    OffsetRange& range = m_ranges[static_cast<size_t>(m_nCount)];
    if (CreateRange(range, static_cast<int32_t>(blocks)) != 0) {
        return -1;
    }
    range.fileId = fileId;
    range.origin = stored;
    return m_nCount++;
}

int32_t CPreloadJob::AddAndMark(int32_t fileId, int32_t begin, int32_t end) {
    const int32_t index = AddRange(fileId, begin, end);
    return index < 0 ? geoerr::Unknown : MarkRange(index, begin, end);
}

// Returns the number of blocks touched, or an error code. The marks are left as they are, so a
// second call goes over the same blocks again.
int32_t CPreloadJob::Execute(uint32_t limitKB) {
    if (limitKB != 0) {
        uint64_t marked = 0;
        for (int32_t i = 0; i < m_nCount; ++i) {
            const OffsetRange& range = m_ranges[static_cast<size_t>(i)];
            for (uint32_t k = 0; k < range.blocks; ++k) {
                marked += range.flags[k] != 0 ? 1 : 0;
            }
        }
        // The limit is all or nothing and is tested before any read: with limitKB 100, three
        // marked blocks (96) pass and four (128) are refused. A limit of 0 turns the test off.
        if (limitKB < 32 * marked) {
            return geoerr::LimitReached;
        }
    }
    int32_t read = 0;
    // Being volatile, it keeps the compiler from dropping the byte reads whose values nobody uses.
    volatile uint8_t sink = 0;
    for (int32_t i = 0; i < m_nCount; ++i) {
        const OffsetRange& range = m_ranges[static_cast<size_t>(i)];
        if (range.blocks == 0) {
            continue;
        }
        const int64_t origin = int64_t{range.origin} - kBlockSize;
        const int64_t rangeEnd = origin + int64_t{range.blocks} * kBlockSize;
        const int64_t fileSize = m_pCache->GetFileSize(range.fileId);
        // A negative origin lies before the file, so reading starts at 0, while block numbers are
        // still counted from origin.
        int64_t position = std::max<int64_t>(origin, 0);
        while (position < rangeEnd && position < fileSize) {
            int32_t pageSize = 0;
            int32_t boundary = 0;
            m_pCache->GetNextPageBoundary(range.fileId, static_cast<int32_t>(position), pageSize,
                                          boundary);
            // A window stops at the page boundary, the end of the range or the end of the file,
            // whichever comes first; the last block may reach past the end of the file.
            const int64_t windowEnd = std::min<int64_t>({boundary, rangeEnd, fileSize});
            int32_t slot = -1;
            const std::byte* window =
                m_pCache->LockBuffer(range.fileId, static_cast<int32_t>(position),
                                     static_cast<int32_t>(windowEnd - position), slot);
            if (window == nullptr) {
                return geoerr::Unknown;
            }
            // One byte at the start of each marked block inside the window. A member's first
            // block may begin before the member (its grid is the archive's): it is read at the
            // member's first byte.
            for (int64_t block = (position - origin) / kBlockSize;; ++block) {
                const int64_t at = std::max<int64_t>(origin + block * kBlockSize, 0);
                if (at >= windowEnd) {
                    break;
                }
                // The division above rounds down, so the first block may have begun in an earlier
                // window. Its start is then below position and it is skipped, which keeps it from
                // being counted twice and the index from going negative.
                if (at >= position && range.flags[static_cast<size_t>(block)] != 0) {
                    sink = sink + static_cast<uint8_t>(window[at - position]);
                    ++read;
                }
            }
            m_pCache->UnlockBuffer(slot);
            position = windowEnd;
        }
    }
    return read;
}

// Frees the flags but keeps the vector's elements for reuse. Indexes handed out by AddRange are
// void afterwards.
void CPreloadJob::Clear() {
    for (OffsetRange& range : m_ranges) {
        range.flags.reset();
        range.blocks = 0;
        range.fileId = -1;
        range.origin = 0;
    }
    m_nCount = 0;
}
