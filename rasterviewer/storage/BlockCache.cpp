/*
 * Keeps blocks of a raster database file in memory slots and writes changed ones back. BlockRef
 * pins a block through LoadBlock or AllocBlock and releases it in its destructor; FindSlot does
 * not reuse a pinned slot for another block. When no permanent slot is unpinned, it adds a
 * temporary one that lasts until its release. Header fields live in a struct beside the data bytes
 * and reach the file only through WriteBack, which runs for dirty slots. The cache's methods call
 * each other while holding m_lock, so it must be a recursive lock.
 */
#include "rasterviewer/storage/BlockCache.h"

#include "common/log/LogClient.h"
#include "platform/base/DebugOutput.h"
#include "rasterviewer/storage/LittleEndian.h"
#include "rasterviewer/storage/RasterRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace rasterviewer {

namespace {

// This name is stored in the database file. With another spelling Open would find no block size in
// existing files and refuse them.
constexpr char kMaxBlockSize[] = "MaxBlockSize";
constexpr char kFreeBlockList[] = "FREE_BLOCK_LIST";

// Anything but exactly four bytes counts as absent and gives the fallback, so callers choose a
// fallback that their own check recognizes.
int32_t ReadInt(BlockStorageFile& file, const char* name, int32_t fallback) {
    std::array<uint8_t, 4> value{};
    return file.GetRootValue(name, value.data(), 4) == 4 ? ReadLE32(value.data()) : fallback;
}

bool WriteInt(BlockStorageFile& file, const char* name, int32_t v) {
    std::array<uint8_t, 4> value{};
    WriteLE32(value.data(), v);
    return file.SetRootValue(name, value.data(), 4);
}

} // namespace

// ---- BlockBuffer ----------------------------------------------------------------------------

BlockBuffer::BlockBuffer(int32_t kind, int32_t size)
    : m_kind(kind), m_data(kind == bkEmpty ? 0 : std::max(size, 0), 0) {
    // InitHeader leaves units alone, so they have to be set here. AllocBlock later replaces them
    // with the units really allocated.
    m_header.units = size / kUnitBytes;
    InitHeader();
}

void BlockBuffer::InitHeader() {
    if (m_kind == bkEmpty) {
        return;
    }
    // The bytes in use include the header itself, so an empty block starts at HeaderSize() and the
    // first record goes right behind the header. A next of -1 means that no block follows.
    m_header.used = HeaderSize();
    m_header.next = -1;
    m_header.rect = GeoRect{};
    m_header.count = 0;
    if (m_kind == bkChain) {
        std::fill(m_data.begin(), m_data.end(), uint8_t{0});
    }
}

// Stores the header little-endian at the start of the data: units at 0, used at 4 and next at 8; a
// leaf adds its rect at 12 to 27 and the record count at 28. ReadHeader must keep the same
// offsets.
void BlockBuffer::WriteHeader() {
    if (m_kind == bkEmpty || m_data.size() < static_cast<size_t>(HeaderSize())) {
        return;
    }
    WriteLE32(m_data.data(), m_header.units);
    WriteLE32(m_data.data() + 4, m_header.used);
    WriteLE32(m_data.data() + 8, m_header.next);
    if (HeaderSize() == kLeafHeaderSize) {
        WriteLE32(m_data.data() + 12, m_header.rect.left);
        WriteLE32(m_data.data() + 16, m_header.rect.top);
        WriteLE32(m_data.data() + 20, m_header.rect.right);
        WriteLE32(m_data.data() + 24, m_header.rect.bottom);
        WriteLE32(m_data.data() + 28, m_header.count);
    }
}

// Fills the header from the data bytes and rejects values that would lead later code outside the
// block. blockBytes is the size of the block's allocation in the file, which can be smaller than
// the buffer.
bool BlockBuffer::ReadHeader(int32_t blockBytes) {
    if (m_kind == bkEmpty || m_data.size() < static_cast<size_t>(HeaderSize())) {
        return false;
    }
    m_header.units = ReadLE32(m_data.data());
    m_header.used = ReadLE32(m_data.data() + 4);
    m_header.next = ReadLE32(m_data.data() + 8);
    if (m_header.used < HeaderSize() || m_header.used > blockBytes) {
        RvLog(loglevel::Error, "BlockCache: a block holds %d bytes in use of %d\n", m_header.used,
              blockBytes);
        return false;
    }
    if (HeaderSize() == kLeafHeaderSize) {
        m_header.rect = {ReadLE32(m_data.data() + 12), ReadLE32(m_data.data() + 16),
                         ReadLE32(m_data.data() + 20), ReadLE32(m_data.data() + 24)};
        m_header.count = ReadLE32(m_data.data() + 28);
        // The largest number of records that could fit in the bytes in use, if each had the
        // minimum size. A higher count would send a reader of the records past the used bytes.
        const int32_t room = (m_header.used - kLeafHeaderSize) / RasterRecord::kMinSize;
        if (m_header.count < 0 || m_header.count > room) {
            RvLog(loglevel::Error, "BlockCache: a leaf block counts %d records in %d bytes\n",
                  m_header.count, m_header.used);
            return false;
        }
    }
    return true;
}

// ---- BlockCache -----------------------------------------------------------------------------

std::unique_ptr<BlockBuffer> BlockCache::CreateBuffer(int32_t kind) {
    // Kinds other than bkChain come back as an empty buffer, which has no data bytes. AllocBlock
    // and LoadBlock detect this by the missing header and fail; LeafBlockCache adds the leaf kind.
    return std::make_unique<BlockBuffer>(kind == bkChain ? bkChain : bkEmpty, m_maxBlockSize);
}

std::unique_ptr<BlockBuffer> LeafBlockCache::CreateBuffer(int32_t kind) {
    if (kind == bkLeaf) {
        return std::make_unique<BlockBuffer>(bkLeaf, GetMaxBlockSize());
    }
    return BlockCache::CreateBuffer(kind);
}

bool BlockCache::Create(const std::string& name, int32_t maxBlockSize, int32_t cacheSize) {
    const std::lock_guard lock(m_lock);
    // The upper limit keeps the rounding below from overflowing int32_t.
    if (IsOpen() || maxBlockSize <= 0 || maxBlockSize > INT32_MAX - kUnitBytes) {
        return false;
    }
    // Rounds up to whole units: one byte more than two units gives three units, while exactly two
    // units stay two. Open refuses a size that is not a multiple.
    m_maxBlockSize = (maxBlockSize + kUnitBytes - 1) / kUnitBytes * kUnitBytes;
    m_file.SetFileName(name);
    m_file.Create(1);
    if (!WriteInt(m_file, kMaxBlockSize, m_maxBlockSize) || !WriteInt(m_file, kFreeBlockList, -1)) {
        return false;
    }
    SetCacheSize(std::max(cacheSize, 0));
    return true;
}

bool BlockCache::Open(const std::string& name, int32_t cacheSize, int32_t mode) {
    const std::lock_guard lock(m_lock);
    if (IsOpen()) {
        return false;
    }
    m_file.SetFileName(name);
    if (!m_file.Open(mode)) {
        return false;
    }
    // The fallback 0 makes a missing value fail the check below like a bad one. The file is then
    // closed again, so IsOpen does not report a half-opened cache.
    const int32_t size = ReadInt(m_file, kMaxBlockSize, 0);
    if (size <= 0 || size % kUnitBytes != 0) {
        RvLog(loglevel::Error, "BlockCache: %s has no usable maximum block size\n", name.c_str());
        m_file.Close();
        return false;
    }
    m_maxBlockSize = size;
    SetCacheSize(std::max(cacheSize, 0));
    return true;
}

bool BlockCache::Close() {
    const std::lock_guard lock(m_lock);
    // The slots are written back while the file is still open. If that fails, the file stays open
    // and the slots are kept.
    if (!IsOpen() || !DiscardAll()) {
        return false;
    }
    return m_file.Close();
}

// Sets the number of permanent slots; temporary ones are not counted. Going from 8 to 5 gives a
// delta of -3. If only two permanent slots are unpinned, these are removed, and the second loop
// turns one pinned slot into a temporary one, which ReleaseBlock removes when its last pin goes.
bool BlockCache::SetCacheSize(int32_t count) {
    const std::lock_guard lock(m_lock);
    const auto permanent = static_cast<int32_t>(std::count_if(
        m_slots.begin(), m_slots.end(), [](const auto& s) { return s->permanent == 1; }));
    int32_t delta = count - permanent;
    for (; delta > 0; --delta) {
        auto slot = std::make_unique<CacheSlot>();
        slot->permanent = 1;
        slot->buffer = CreateBuffer(bkEmpty);
        m_slots.push_back(std::move(slot));
    }
    for (size_t i = 0; delta < 0 && i < m_slots.size();) {
        CacheSlot& slot = *m_slots[i];
        // A dirty slot may go only after its block is written; if the write fails, the slot stays.
        if (slot.permanent == 1 && slot.pins <= 0 && (slot.dirty == 0 || WriteBack(slot))) {
            // The next slot moves into position i, so i does not advance here.
            RemoveSlot(i);
            ++delta;
        } else {
            ++i;
        }
    }
    for (size_t i = 0; delta < 0 && i < m_slots.size(); ++i) {
        if (m_slots[i]->permanent == 1 && m_slots[i]->pins > 0) {
            m_slots[i]->permanent = 0;
            ++delta;
        }
    }
    return true;
}

CacheSlot* BlockCache::HeldSlot(int32_t handle, size_t* index) {
    // Free slots carry the handle -1, so without this check a search for -1 would find one of
    // them.
    if (handle == -1) {
        return nullptr;
    }
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]->handle == handle) {
            if (index != nullptr) {
                *index = i;
            }
            return m_slots[i].get();
        }
    }
    return nullptr;
}

// Writes a slot's block to the file. The header struct is copied into the data bytes first, as the
// file receives only those bytes. dirty is cleared only after a successful write, so a failed
// block can be tried again.
bool BlockCache::WriteBack(CacheSlot& slot) {
    BlockBuffer& buffer = *slot.buffer;
    if (buffer.Header() == nullptr) {
        return false;
    }
    buffer.WriteHeader();
    if (!m_file.WriteBlock(slot.handle, buffer.Header()->units, buffer.Data())) {
        return false;
    }
    slot.dirty = 0;
    return true;
}

void BlockCache::RemoveSlot(size_t index) {
    m_slots.erase(m_slots.begin() + static_cast<ptrdiff_t>(index));
}

void BlockCache::DropIfTemporary(const CacheSlot* slot) {
    // A temporary slot that FindSlot added for a block that could not be had holds nothing:
    // it goes at once, as a released temporary slot does.
    if (slot->permanent != 0 || slot->pins > 0) {
        return;
    }
    // The slot is searched by its address, because the callers may have reset its handle to -1.
    for (size_t index = 0; index < m_slots.size(); ++index) {
        if (m_slots[index].get() == slot) {
            RemoveSlot(index);
            return;
        }
    }
}

// Returns the slot that holds the handle, or one to be filled with it. In the second case the slot
// still carries its former handle, and by comparing handles LoadBlock tells the cases apart. The
// caller must set the new handle, or -1 on failure.
CacheSlot* BlockCache::FindSlot(int32_t handle) {
    if (CacheSlot* held = HeldSlot(handle)) {
        ++m_hits;
        return held;
    }
    ++m_misses;
    CacheSlot* taken = nullptr;
    for (auto& slot : m_slots) {
        // Picks the unpinned permanent slot with the lowest stamp. The stamp is set when a slot is
        // taken, not on a hit, so with stamps 4, 7 and 9 the slot with 4 goes first, even if its
        // block was just used.
        if (slot->permanent == 1 && slot->pins <= 0 &&
            (taken == nullptr || slot->stamp < taken->stamp)) {
            taken = slot.get();
        }
    }
    if (taken == nullptr) {
        auto slot = std::make_unique<CacheSlot>();
        slot->buffer = CreateBuffer(bkEmpty);
        taken = slot.get();
        m_slots.push_back(std::move(slot));
    }
    // The slot's former block must be in the file before its buffer is reused. If the write fails,
    // the slot keeps that block and the request fails.
    if (taken->dirty != 0 && !WriteBack(*taken)) {
        return nullptr;
    }
    taken->stamp = ++m_clock;
    return taken;
}

int32_t BlockCache::BlockUnits(int32_t handle) {
    const std::lock_guard lock(m_lock);
    return m_file.LookupHandle(handle).count;
}

// Returns the handle of a new, zeroed and pinned block, or -1. units of 0 asks for the maximum
// block size. The caller has to release the block or free it.
int32_t BlockCache::AllocBlock(BlockBuffer** buffer, int32_t kind, int32_t units) {
    const std::lock_guard lock(m_lock);
    *buffer = nullptr;
    if (!IsOpen() || m_file.IsReadOnly()) {
        return -1;
    }
    if (units == 0) {
        units = m_maxBlockSize / kUnitBytes;
    }
    if (units < 0 || units > m_maxBlockSize / kUnitBytes) {
        return -1;
    }
    // A freed handle keeps the units of its first allocation, so only a request of that size
    // may take it: a smaller header could not be written back over the larger allocation.
    int32_t handle = -1;
    // Searches from the most recently freed handle backwards.
    for (auto it = m_freeHandles.rbegin(); it != m_freeHandles.rend(); ++it) {
        if (m_file.LookupHandle(*it).count == units) {
            handle = *it;
            // The base of a reverse iterator points one past its element, so the iterator is
            // advanced by one before the conversion to reach the element itself.
            m_freeHandles.erase(std::next(it).base());
            break;
        }
    }
    if (handle == -1) {
        handle = m_file.AllocBlock(units);
        if (handle < 0) {
            return -1;
        }
    }
    CacheSlot* slot = FindSlot(handle);
    if (slot == nullptr) {
        // The handle already belongs to the file, so it is kept for a later request of the same
        // size.
        m_freeHandles.push_back(handle);
        return -1;
    }
    if (slot->buffer->Kind() != kind) {
        slot->buffer = CreateBuffer(kind);
    } else {
        slot->buffer->InitHeader();
    }
    if (slot->buffer->Header() == nullptr) {
        slot->handle = -1;
        slot->dirty = 0;
        m_freeHandles.push_back(handle);
        DropIfTemporary(slot);
        return -1;
    }
    std::fill_n(slot->buffer->Data(), slot->buffer->DataSize(), uint8_t{0});
    // A new block counts as changed from the start, so it is written even if the caller never
    // marks it.
    slot->dirty = 1;
    slot->handle = handle;
    // The buffer is made for the maximum size, but WriteBack takes the length from the header. For
    // a smaller allocation it must therefore hold the units really allocated.
    slot->buffer->Header()->units = units;
    ++slot->pins;
    *buffer = slot->buffer.get();
    return handle;
}

// Pins the block and returns its buffer, reading it from the file if no slot holds it. Each
// success needs one ReleaseBlock.
bool BlockCache::LoadBlock(int32_t handle, BlockBuffer** buffer, int32_t kind) {
    const std::lock_guard lock(m_lock);
    *buffer = nullptr;
    if (handle < 0 || !IsOpen()) {
        return false;
    }
    CacheSlot* slot = FindSlot(handle);
    if (slot == nullptr) {
        return false;
    }
    if (slot->handle == handle) {
        // A held block is not converted to another kind, since that would replace the buffer its
        // other users point to.
        if (slot->buffer->Kind() != kind) {
            RvLog(loglevel::Error, "BlockCache: block %d is held as kind %d, asked as kind %d\n",
                  handle, slot->buffer->Kind(), kind);
            return false;
        }
    } else {
        if (slot->buffer->Kind() != kind) {
            slot->buffer = CreateBuffer(kind);
        } else {
            slot->buffer->InitHeader();
        }
        const int32_t units = m_file.LookupHandle(handle).count;
        if (slot->buffer->Header() == nullptr ||
            !m_file.ReadBlock(handle, m_maxBlockSize / kUnitBytes, slot->buffer->Data()) ||
            !slot->buffer->ReadHeader(units * kUnitBytes)) {
            // The buffer may already be overwritten, so the slot must no longer be found under its
            // former handle. That block is not lost: FindSlot wrote it back if it was dirty.
            slot->handle = -1;
            slot->dirty = 0;
            DropIfTemporary(slot);
            return false;
        }
        slot->handle = handle;
        slot->dirty = 0;
    }
    ++slot->pins;
    *buffer = slot->buffer.get();
    return true;
}

// Only a block still held in a slot can be marked, so this has to happen before the block is
// released.
bool BlockCache::MarkDirty(int32_t handle) {
    const std::lock_guard lock(m_lock);
    CacheSlot* slot = HeldSlot(handle);
    if (slot == nullptr) {
        return false;
    }
    slot->dirty = 1;
    return true;
}

bool BlockCache::ReleaseBlock(int32_t handle) {
    const std::lock_guard lock(m_lock);
    size_t index = 0;
    CacheSlot* slot = HeldSlot(handle, &index);
    if (slot == nullptr) {
        return false;
    }
    --slot->pins;
    // A permanent slot keeps its block for later hits and is written when it is reused or flushed.
    // A temporary slot goes with its last pin and must be written now; if that fails, it stays
    // with its changes.
    if (slot->permanent == 0 && slot->pins <= 0) {
        if (slot->dirty != 0 && !WriteBack(*slot)) {
            return false;
        }
        RemoveSlot(index);
    }
    return true;
}

// Gives the handle back for reuse and drops the block without writing it. Pins are ignored, so
// pointers to the block must not be used afterwards. A block that no slot holds is left as it is.
void BlockCache::FreeBlock(int32_t handle) {
    const std::lock_guard lock(m_lock);
    size_t index = 0;
    CacheSlot* slot = HeldSlot(handle, &index);
    if (slot == nullptr) {
        return;
    }
    m_freeHandles.push_back(handle);
    if (slot->permanent == 1) {
        slot->dirty = 0;
        slot->pins = 0;
        slot->handle = -1;
        slot->buffer->InitHeader();
    } else {
        RemoveSlot(index);
    }
}

// Writes the changed blocks and keeps them cached and pinned as they are. It stops at the first
// failure, with the remaining slots still dirty.
bool BlockCache::FlushAll() {
    const std::lock_guard lock(m_lock);
    if (!IsOpen()) {
        return false;
    }
    for (auto& slot : m_slots) {
        if (slot->dirty != 0 && slot->handle != -1 && !WriteBack(*slot)) {
            return false;
        }
    }
    return true;
}

bool BlockCache::DiscardAll() {
    const std::lock_guard lock(m_lock);
    if (!FlushAll()) {
        return false;
    }
    // Permanent and pinned slots go too, so buffers obtained earlier end here. After a failed
    // flush this point is not reached and the changes stay in memory.
    m_slots.clear();
    return true;
}

bool BlockCache::SetRootValue(const std::string& name, const uint8_t* value, int32_t length) {
    const std::lock_guard lock(m_lock);
    return m_file.SetRootValue(name, value, length);
}

int32_t BlockCache::GetRootValue(const std::string& name, uint8_t* buffer, int32_t length) {
    const std::lock_guard lock(m_lock);
    return m_file.GetRootValue(name, buffer, length);
}

bool BlockCache::CopyRootValues(BlockCache& other) {
    const std::lock_guard lock(m_lock);
    // These two values describe this file's own blocks, so they are read before the copy and put
    // back after it; the other file may use a different block size.
    const int32_t maxSize = ReadInt(m_file, kMaxBlockSize, -1);
    const int32_t freeList = ReadInt(m_file, kFreeBlockList, -1);
    const std::lock_guard otherLock(other.m_lock);
    if (!m_file.CopyRootValues(other.m_file)) {
        return false;
    }
    return WriteInt(m_file, kMaxBlockSize, maxSize) && WriteInt(m_file, kFreeBlockList, freeList);
}

bool BlockCache::IsOpen() {
    const std::lock_guard lock(m_lock);
    return m_file.IsOpen();
}

bool BlockCache::IsReadOnly() {
    const std::lock_guard lock(m_lock);
    return m_file.IsReadOnly();
}

int32_t BlockCache::SlotCount() {
    const std::lock_guard lock(m_lock);
    return static_cast<int32_t>(m_slots.size());
}

int32_t BlockCache::TemporarySlotCount() {
    const std::lock_guard lock(m_lock);
    return static_cast<int32_t>(std::count_if(m_slots.begin(), m_slots.end(),
                                              [](const auto& s) { return s->permanent == 0; }));
}

int32_t BlockCache::SlotHandle(int32_t index) {
    const std::lock_guard lock(m_lock);
    // An index out of range gives -1, the same answer as a free slot.
    return index >= 0 && static_cast<size_t>(index) < m_slots.size() ? m_slots[index]->handle : -1;
}

// ---- BlockRef -------------------------------------------------------------------------------

BlockRef::BlockRef(BlockCache& cache, int32_t handle, int32_t kind) : m_cache(cache), m_kind(kind) {
    if (!Attach(handle)) {
        throw BlockRefError("a block of the raster database cannot be loaded or allocated");
    }
}

BlockRef::~BlockRef() {
    // A header pointer means that this object holds a pin. Load clears it on failure and Free
    // after freeing, so no pin is released that is not held.
    if (m_header != nullptr) {
        m_cache.ReleaseBlock(m_handle);
    }
}

// Moves the reference to another block; a handle of -1 allocates a new one. The former block is
// released first, so it is gone from this reference even if the new one cannot be loaded.
bool BlockRef::Attach(int32_t handle) {
    if (m_header != nullptr) {
        m_cache.ReleaseBlock(m_handle);
    }
    m_header = nullptr;
    m_buffer = nullptr;
    m_handle = handle;
    return Load();
}

bool BlockRef::Load() {
    if (m_handle != -1) {
        if (!m_cache.LoadBlock(m_handle, &m_buffer, m_kind)) {
            OutputDebugStringA(
                "Ein Block konnte nicht geladen werden (evtl ungüliges BlockHandle)\n");
            m_buffer = nullptr;
            m_header = nullptr;
            return false;
        }
    } else {
        // Units of 0 request the maximum size. m_handle takes the new block's handle, through
        // which the later release and marking find it.
        m_handle = m_cache.AllocBlock(&m_buffer, m_kind, 0);
        if (m_handle < 0) {
            OutputDebugStringA("Konnte keinen Speicher für neuen Block allozieren\n");
            m_buffer = nullptr;
            m_header = nullptr;
            return false;
        }
    }
    m_header = m_buffer->Header();
    return m_header != nullptr;
}

bool BlockRef::SetDirty() {
    return m_cache.MarkDirty(m_handle);
}

void BlockRef::Free() {
    m_cache.FreeBlock(m_handle);
    m_handle = -1;
    m_header = nullptr;
    m_buffer = nullptr;
}

int32_t BlockRef::Capacity() const noexcept {
    if (m_header == nullptr) {
        return 0;
    }
    // The units can come from the file, so the product is formed in 64 bits and limited to the
    // maximum block size, which is also the size of the buffer.
    const int64_t own = static_cast<int64_t>(m_header->units) * kUnitBytes;
    return static_cast<int32_t>(std::clamp<int64_t>(own, 0, m_cache.GetMaxBlockSize()));
}

void BlockRef::CopyHeaderFrom(const BlockRef& other) {
    // units is not copied, because it describes this block's own allocation. Rect and count exist
    // only in leaves and are taken over only between two of them.
    m_header->used = other.m_header->used;
    m_header->next = other.m_header->next;
    if (m_kind == bkLeaf && other.m_kind == bkLeaf) {
        m_header->rect = other.m_header->rect;
        m_header->count = other.m_header->count;
    }
    SetDirty();
}

void BlockRef::CopyFrom(const BlockRef& other) {
    CopyHeaderFrom(other);
    // Copies only as much as fits here: with 400 bytes behind the other header and room for 300,
    // 300 are copied.
    const int32_t length =
        std::clamp(other.m_header->used - other.HeaderSize(), 0, Capacity() - HeaderSize());
    std::memcpy(Data() + HeaderSize(), other.Data() + other.HeaderSize(), length);
    // CopyHeaderFrom took over the other block's used, which counts that block's header. The two
    // kinds can differ in header size, so the value is formed again from this one.
    m_header->used = HeaderSize() + length;
    if (m_kind == bkLeaf) {
        SetDirty();
    }
}

// Writes the record behind the bytes in use and returns its offset from the block's start, or -1
// with the block unchanged if it does not fit. A capacity of 1000 with 960 in use still takes a
// record of 40 bytes, but not one of 41. The rect and the dirty mark are left to the caller.
int32_t LeafBlockRef::AppendRecord(const RasterRecord& record) {
    const int32_t offset = m_header->used;
    const int32_t size = record.GetSize();
    if (static_cast<int64_t>(offset) + size > Capacity()) {
        return -1;
    }
    record.Write(Data() + offset);
    m_header->used += size;
    ++m_header->count;
    return offset;
}

} // namespace rasterviewer
