#pragma once
// The block cache of a raster database: it owns the BlockStorageFileWithBAT, keeps a few
// block buffers (slots) in memory, writes changed blocks back when their slot is needed and
// at Close, remembers freed handles for reuse and gives every block a kind with a header at
// its start (little-endian int32):
//   chain block (kind 2): {units, bytes in use with the header, next handle or -1}, 12 bytes;
//   leaf block (kind 4):  the same, then the rectangle {left, top, right, bottom} and the
//                         record count, 32 bytes.
// Permanent slots stay when unpinned and are reassigned oldest assignment first; a block that
// needs a slot while every permanent one is pinned gets a temporary slot, which goes with its
// last release. A slot is never read as a block of another kind: such a load fails.
//
// Every public operation takes the cache's recursive mutex for its whole run, so any thread
// may call; block data may be touched only by the holder of a pin on it. Failures are
// reported by results (false, -1); only BlockRef's construction throws (BlockRefError).
// Destruction expects a closed cache: the owner calls Close first.

#include "common/coord/GeoRect.h"
#include "rasterviewer/storage/BlockStorageFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace rasterviewer {

enum EBlockKind : int32_t {
    bkEmpty = 0,
    bkBase = 1,
    bkChain = 2,
    bkRect = 3,
    bkLeaf = 4,
};

inline constexpr int32_t kChainHeaderSize = 12;
inline constexpr int32_t kLeafHeaderSize = 32;

struct BlockHeader {
    int32_t units = 0;
    int32_t used = 0;
    int32_t next = -1;
    // Leaf blocks only.
    GeoRect rect;
    int32_t count = 0;
};

// One block buffer of the cache's maximum block size, with its header object.
class BlockBuffer {
public:
    BlockBuffer(int32_t kind, int32_t size);

    int32_t Kind() const noexcept { return m_kind; }
    int32_t HeaderSize() const noexcept {
        return m_kind == bkLeaf || m_kind == bkRect ? kLeafHeaderSize : kChainHeaderSize;
    }
    BlockHeader* Header() noexcept { return m_kind == bkEmpty ? nullptr : &m_header; }
    uint8_t* Data() noexcept { return m_kind == bkEmpty ? nullptr : m_data.data(); }
    int32_t DataSize() const noexcept {
        return m_kind == bkEmpty ? 0 : static_cast<int32_t>(m_data.size());
    }
    void InitHeader();
    void WriteHeader();
    // Reads the header from the data; false when it does not fit the block (used bytes
    // outside the header and the block, a leaf count beyond the used bytes).
    bool ReadHeader(int32_t blockBytes);

private:
    int32_t m_kind;
    BlockHeader m_header;
    std::vector<uint8_t> m_data;
};

struct CacheSlot {
    int32_t dirty = 0;
    int32_t pins = 0;
    int32_t permanent = 0;
    int32_t stamp = 0;
    int32_t handle = -1;
    std::unique_ptr<BlockBuffer> buffer;
};

class BlockCache {
public:
    BlockCache() = default;
    virtual ~BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // A new file; maxBlockSize is rounded up to a multiple of 512.
    bool Create(const std::string& name, int32_t maxBlockSize, int32_t cacheSize);
    // mode 0 read-only. Fails when the file has no 4-byte "MaxBlockSize" (file closed again).
    bool Open(const std::string& name, int32_t cacheSize, int32_t mode);
    bool Close();
    bool SetCacheSize(int32_t count);

    // A new pinned, dirty, zeroed block of kind; units 0 means the maximum block size. A
    // freed handle of the same unit count is reused first. -1 on failure.
    int32_t AllocBlock(BlockBuffer** buffer, int32_t kind, int32_t units);
    // Pins the block; false when it cannot be read, is larger than the maximum block size,
    // has a damaged header, or is held as another kind.
    bool LoadBlock(int32_t handle, BlockBuffer** buffer, int32_t kind);
    bool MarkDirty(int32_t handle);
    bool ReleaseBlock(int32_t handle);
    void FreeBlock(int32_t handle);
    bool FlushAll();
    bool DiscardAll();

    bool SetRootValue(const std::string& name, const uint8_t* value, int32_t length);
    int32_t GetRootValue(const std::string& name, uint8_t* buffer, int32_t length);
    // Copies the other cache's root values, keeping this file's "MaxBlockSize",
    // "FREE_BLOCK_LIST" and "FirstBatBlock".
    bool CopyRootValues(BlockCache& other);

    bool IsOpen();
    bool IsReadOnly();
    int32_t GetMaxBlockSize() const noexcept { return m_maxBlockSize; }
    // The unit count of the handle's allocation, 0 for none.
    int32_t BlockUnits(int32_t handle);

    // Introspection for tests and benchmarks.
    int32_t SlotCount();
    int32_t TemporarySlotCount();
    // The handle held by slot i, -1 for none.
    int32_t SlotHandle(int32_t index);
    int64_t Hits() const noexcept { return m_hits; }
    int64_t Misses() const noexcept { return m_misses; }

protected:
    virtual std::unique_ptr<BlockBuffer> CreateBuffer(int32_t kind);

private:
    CacheSlot* FindSlot(int32_t handle);
    CacheSlot* HeldSlot(int32_t handle, size_t* index = nullptr);
    bool WriteBack(CacheSlot& slot);
    void RemoveSlot(size_t index);
    // Removes the slot when it is temporary and unpinned; called with the lock held.
    void DropIfTemporary(const CacheSlot* slot);

    std::vector<std::unique_ptr<CacheSlot>> m_slots;
    std::vector<int32_t> m_freeHandles;
    int32_t m_clock = 0;
    BlockStorageFileWithBAT m_file;
    int32_t m_maxBlockSize = 0;
    int64_t m_hits = 0;
    int64_t m_misses = 0;
    std::recursive_mutex m_lock;
};

// Also makes leaf blocks.
class LeafBlockCache : public BlockCache {
protected:
    std::unique_ptr<BlockBuffer> CreateBuffer(int32_t kind) override;
};

class BlockRefError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pins one block of a cache from construction (or Attach) to destruction (or the next
// Attach, or Free). Header and data stay valid only while the block is held.
class BlockRef {
public:
    // handle -1 allocates a new block of the maximum size. Throws BlockRefError when the
    // block can neither be loaded nor allocated (Load has written why to the debugger output).
    BlockRef(BlockCache& cache, int32_t handle, int32_t kind);
    virtual ~BlockRef();
    BlockRef(const BlockRef&) = delete;
    BlockRef& operator=(const BlockRef&) = delete;

    bool Attach(int32_t handle);
    bool Load();
    bool SetDirty();
    void Free();
    void CopyHeaderFrom(const BlockRef& other);
    void CopyFrom(const BlockRef& other);

    int32_t Handle() const noexcept { return m_handle; }
    BlockHeader* Header() const noexcept { return m_header; }
    uint8_t* Data() const noexcept { return m_buffer != nullptr ? m_buffer->Data() : nullptr; }
    int32_t HeaderSize() const noexcept {
        return m_kind == bkLeaf ? kLeafHeaderSize : kChainHeaderSize;
    }
    // The block's own size in bytes: its units, at most the maximum block size.
    int32_t Capacity() const noexcept;

protected:
    BlockCache& m_cache; // borrowed: outlives the reference
    int32_t m_handle = -1;
    int32_t m_kind;
    BlockHeader* m_header = nullptr;
    BlockBuffer* m_buffer = nullptr;
};

class ChainBlockRef : public BlockRef {
public:
    ChainBlockRef(BlockCache& cache, int32_t handle) : BlockRef(cache, handle, bkChain) {}
    uint8_t* Payload() const noexcept {
        return Data() != nullptr ? Data() + kChainHeaderSize : nullptr;
    }
};

class RasterRecord;

class LeafBlockRef : public BlockRef {
public:
    LeafBlockRef(BlockCache& cache, int32_t handle) : BlockRef(cache, handle, bkLeaf) {}
    GeoRect GetRect() const noexcept { return m_header->rect; }
    int32_t GetCount() const noexcept { return m_header->count; }
    // Appends the record behind the used bytes; -1 when it does not fit the block's own
    // size, else the record's byte offset.
    int32_t AppendRecord(const RasterRecord& record);
};

} // namespace rasterviewer
