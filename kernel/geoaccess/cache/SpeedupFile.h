#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// The speedup file: copies of many small reads of the data files of one map folder, kept in one
// file so that opening a map reads few pages. For each data file, named by its path relative to
// the speedup file's folder and known by its size, it lists recorded blocks (offset in the data
// file, length, offset of the copy in the data area). The file cache loads the index once and
// then serves a read of at most 40 bytes that starts where a recorded block starts from the
// copy; the same index can record new reads.
//
// Layout (little-endian 32-bit values): version 1 at 0, the entry list's offset at 4, the data
// area's offset at 8, a fourth value at 12 (kept, not used). The entry list: the number of
// entries, then each entry: its relative path as zero-terminated UTF-8, the data file's size,
// the number of blocks and per block {offset, length, data offset}.
//
// Load checks the header and the entry list against the bytes it is given; the data offsets
// of the blocks point into the speedup file and are bounded by whoever reads the copies there.
// The index takes no lock: the file cache uses it under its own lock.

#include <cstddef>
#include <cstdint>

#include "common/text/WideString.h"
#include "kernel/geoaccess/KXVector.h"

struct SpeedupBlock {
    uint32_t offset = 0;     // in the data file
    uint32_t length = 0;     // bytes recorded
    uint32_t dataOffset = 0; // of the copy, from the start of the data area
};
static_assert(sizeof(SpeedupBlock) == 12, "a block is three 32-bit values");

struct SpeedupEntry {
public:
    // Reads of at most this many bytes are served from a copy.
    static constexpr uint32_t kMaxServedLength = 40;

    SpeedupEntry() noexcept = default;
    SpeedupEntry(const WideString& relativePath, uint32_t size) noexcept
        : m_path(relativePath), m_size(size) {}

    const WideString& RelativePath() const noexcept { return m_path; }
    uint32_t Size() const noexcept { return m_size; }
    const CKXVector<SpeedupBlock>& Blocks() const noexcept { return m_blocks; }

    // True, with the copy's data offset, for the first block that starts at `offset` and holds
    // at least `length` bytes; false for a length above 40 and for an entry without blocks.
    bool FindBlock(uint32_t offset, uint32_t length, uint32_t& dataOffset) const noexcept;
    // Appends a block: geoerr::SectionExists when a block starts at the offset and holds the
    // length already (of any length), geoerr::OutOfMemory when the array cannot grow, else 0.
    int32_t AddBlock(uint32_t offset, uint32_t length, uint32_t dataOffset) noexcept;

private:
    friend class SpeedupFile;

    // FindBlock without the limit on the length served: what recording compares against.
    // `index`, when given, receives the block's place in the list.
    bool FindRecorded(uint32_t offset, uint32_t length, uint32_t& dataOffset,
                      uint32_t* index = nullptr) const noexcept;

    WideString m_path;
    uint32_t m_size = 0;
    CKXVector<SpeedupBlock> m_blocks;
    // The first m_nLoaded blocks came from a loaded file: their copies lie in its data area,
    // not in the index's own data.
    uint32_t m_nLoaded = 0;
};

class SpeedupFile {
public:
    SpeedupFile() noexcept = default;
    SpeedupFile(const SpeedupFile&) = delete;
    SpeedupFile& operator=(const SpeedupFile&) = delete;

    // The folder that relative paths start from, ending in its separator. Returns 0.
    int32_t SetBasePath(const char16_t* path);
    const WideString& GetBasePath() const noexcept { return m_basePath; }

    // Reads the header and the entry list from the speedup file's bytes (borrowed for the
    // call). 0; geoerr::VersionMismatch for a version other than 1; geoerr::EndOfData when the
    // header, the list or an entry does not fit into the bytes; geoerr::OutOfMemory when memory
    // runs out. On failure the index is left without entries. Entries loaded earlier are replaced.
    int32_t Load(const uint8_t* bytes, size_t size);

    // The entry of a data file by its full path and size: the first entry whose relative path
    // equals the path's part after the base path ignoring case, and only when its size equals
    // `size`; null otherwise, and for a path outside the base folder. Owned by the index and
    // valid until the next AddRead or Load.
    SpeedupEntry* FindEntry(const char16_t* fullPath, uint64_t size) noexcept;

    // Records a read of `length` bytes at `offset` of the data file (its full path and size):
    // geoerr::NotFound for a path outside the base folder; when a block for the offset and length
    // exists, 0 when its copy equals `bytes` and geoerr::Unknown when it differs (or is not held in
    // this index's data); else the bytes are appended to the data and the block is added: 0, or
    // geoerr::OutOfMemory when an array cannot grow (the read is then not recorded).
    int32_t AddRead(const char16_t* fullPath, uint32_t size, uint32_t offset, uint32_t length,
                    const uint8_t* bytes);

    uint32_t GetListOffset() const noexcept { return m_listOffset; }
    // Offset of the data area from the start of the speedup file: a copy lies at this plus its
    // block's data offset.
    uint32_t GetDataBase() const noexcept { return m_dataOffset; }
    uint32_t GetFourthValue() const noexcept { return m_fourthValue; }
    const CKXVector<SpeedupEntry>& Entries() const noexcept { return m_entries; }
    // The bytes recorded by AddRead.
    const CKXVector<uint8_t>& Data() const noexcept { return m_data; }

    // The names the file cache uses for the same operations.
    SpeedupEntry* Lookup(const char16_t* fullPath, uint64_t size) noexcept {
        return FindEntry(fullPath, size);
    }
    static bool FindCopy(const SpeedupEntry& entry, uint32_t offset, uint32_t length,
                         uint32_t& dataOffset) noexcept {
        return entry.FindBlock(offset, length, dataOffset);
    }
    int32_t AddRange(const char16_t* fullPath, uint32_t size, uint32_t offset, uint32_t length,
                     const uint8_t* bytes) {
        return AddRead(fullPath, size, offset, length, bytes);
    }

private:
    // The part of the full path after the base path; null when it does not begin with it.
    const char16_t* RelativePath(const char16_t* fullPath) const noexcept;
    SpeedupEntry* FindRelative(const char16_t* relativePath, uint64_t size) noexcept;
    // The entry recorded for exactly this name and size, wherever it stands in the list.
    SpeedupEntry* FindRecordedEntry(const char16_t* relativePath, uint64_t size) noexcept;

    WideString m_basePath;
    CKXVector<SpeedupEntry> m_entries;
    CKXVector<uint8_t> m_data;
    uint32_t m_listOffset = 0;
    uint32_t m_dataOffset = 0;
    uint32_t m_fourthValue = 0;
};

// The name the file cache uses for the index.
class SpeedupIndex final : public SpeedupFile {};
