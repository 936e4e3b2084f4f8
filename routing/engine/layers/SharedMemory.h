#pragma once
// The block of dynamic layers that several processes map at once: a file "<key>.fmo" in the
// shared-memory folder whose first 4 bytes hold the data size, followed by the data. The data
// start with ShMemMain (36 bytes), then the LayerTable (104-byte rows: the GL slots, then the
// road-editor slots), the GL area and the road-editor area. Integers are little-endian and
// unaligned; ShMem reads and writes them by offset.
//
// SharedMemoryHandler maps the file; while it does, it holds a shared lock on it, so that a
// cleanup that asks for an exclusive lock tells a folder in use. ShmLayerAccess is a reading
// process's window on the block: the layout, the rows and the profile records of GL layers.
// Every offset and count taken from layer data is checked against its slot's LayerSize before
// it is used; whatever lies outside counts as missing. One thread at a time per object.

#include "common/os/MappedFile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace rtg {

namespace shm {

inline constexpr int32_t kMainSize = 36;
inline constexpr int32_t kRowSize = 104;
inline constexpr int32_t kProfileLength = 64;

// ShMemMain fields.
inline constexpr int32_t kMainSizeAt = 0;
inline constexpr int32_t kRowSizeAt = 2;
inline constexpr int32_t kGLSizeAt = 4;
inline constexpr int32_t kGLCountAt = 8;
inline constexpr int32_t kRESizeAt = 10;
inline constexpr int32_t kRECountAt = 14;
inline constexpr int32_t kIAAddrOffsetAt = 20;
inline constexpr int32_t kPreviewAt = 22;
inline constexpr int32_t kUpdateCheckAt = 24;
inline constexpr int32_t kTableSemaphoreAt = 28;
inline constexpr int32_t kMaxDurationAt = 32;

// LayerTable row fields.
inline constexpr int32_t kSemaphoreAt = 0;
inline constexpr int32_t kValidAt = 4;
inline constexpr int32_t kProfileAt = 6;
inline constexpr int32_t kAccessCountAt = 70;
inline constexpr int32_t kStartAt = 72;
inline constexpr int32_t kDurationAt = 76;
inline constexpr int32_t kLoadTimeAt = 80;
inline constexpr int32_t kUpdateCheckTimeAt = 84;
inline constexpr int32_t kLastAccessAt = 92;
inline constexpr int32_t kLayerSizeAt = 96;
inline constexpr int32_t kSlotOffsetAt = 100;

// MainHeadSet of GL layer data.
inline constexpr int32_t kHeadStartAt = 0;
inline constexpr int32_t kHeadDurationAt = 4;
inline constexpr int32_t kHeadVersionAt = 6;
inline constexpr int32_t kHeadGeneratedAt = 7;
inline constexpr int32_t kHeadAreasAt = 11; // int32 [4][256]: country head, index, hash, GL
inline constexpr int32_t kHeadIndexRecsAt = 4127;
inline constexpr int32_t kHeadHashRecsAt = 4131;
inline constexpr int32_t kHeadSize = 4135;
inline constexpr int32_t kCountryHeadSegmentsAt = 20;

template <typename T> T Read(const uint8_t* at) noexcept {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
template <typename T> void Write(uint8_t* at, T value) noexcept {
    std::memcpy(at, &value, sizeof(T));
}

// The sizes of a block's layout.
struct Layout {
    int32_t glSize = 0;
    int16_t glCount = 0;
    int32_t reSize = 0;
    int16_t reCount = 0;

    int64_t TableEnd() const { return kMainSize + int64_t{kRowSize} * (glCount + reCount); }
    int64_t GLSlot(int32_t i) const { return TableEnd() + int64_t{i} * glSize; }
    int64_t RESlot(int32_t row) const { return GLSlot(glCount) + int64_t{row - glCount} * reSize; }
    // The data size; -1 for negative sizes or counts, or a block of 2 GiB and more.
    int64_t DataSize() const;
};

// Writes ShMemMain of a new block and each row's slot offset; every other byte stays as it
// is (zero in a new block, the reserved fields included).
void InitialiseBlock(uint8_t* data, const Layout& layout, int16_t previewHours,
                     int32_t updateCheckSeconds, int32_t maxDurationDays);

// The name of the block's file: the key as an unsigned decimal number and ".fmo".
std::string FileName(uint32_t key);

} // namespace shm

class SharedMemoryHandler {
public:
    enum State : int32_t { Closed = 0, Opened = 1, Constructed = 2 };

    // Keeps the key and the folder ("\" and "/" alike); no file is touched.
    SharedMemoryHandler(uint32_t key, std::string folder);
    SharedMemoryHandler(const SharedMemoryHandler&) = delete;
    SharedMemoryHandler& operator=(const SharedMemoryHandler&) = delete;
    virtual ~SharedMemoryHandler();

    // Creates the file anew with size data bytes (all zero, the size word written) and maps
    // it writable. 0, or the system's error code of the failure (-3000 when it gives none).
    int32_t Create(int32_t size);
    // Maps an existing file whole, at the size its first word announces. 0 or -3000.
    int32_t Attach();
    // Unmaps the view and lets the file go. 0.
    int32_t Close();

    uint8_t* Data() const { return m_pData; }
    int32_t DataSize() const { return m_nDataSize; }
    int32_t GetState() const { return m_nState; }
    // Folder with its trailing "/", the key's file name and ".fmo".
    std::string FilePath() const;

private:
    std::string m_folder;
    uint32_t m_nKey;
    std::string m_name;
    MappedFile m_file;
    MappedView m_view;
    uint8_t* m_pData = nullptr;
    int32_t m_nDataSize = 0;
    int32_t m_nState = Constructed;
};

class ShmLayerAccess {
public:
    explicit ShmLayerAccess(std::string folder);
    ShmLayerAccess(const ShmLayerAccess&) = delete;
    ShmLayerAccess& operator=(const ShmLayerAccess&) = delete;
    virtual ~ShmLayerAccess();

    // Attaches to the block of the key: 0, or -101 for a key of 0 (or below, as a signed
    // number) or a block that cannot be attached or whose layout does not fit its size.
    virtual int32_t Open(uint32_t key);
    // 0; -102 when not open.
    virtual int32_t Close();
    // DateTimeStart and Duration (minutes) of a row; 0 for a row outside the table.
    virtual int32_t GetLayerStart(int16_t row);
    virtual int32_t GetLayerDuration(int16_t row);
    // Road-editor blocking codes as the old block codes: 0 -> 0, 5 -> 1, 6 -> 2, else 255.
    virtual uint8_t MapBlockCode(int32_t code);
    // Offset from the start of the data of the profile record of a segment code (country
    // index x 10,000,000 + segment number) in a GL row, direction 0 forward or 1 backward.
    // -201 bad row, -203 code of 0 or below, -204 bad direction, -1 no profile.
    virtual int32_t GetProfileRecord(int16_t row, int32_t segmentCode, int32_t direction);
    // NormLayerAddrOffset of a road-editor row; -201 outside the road-editor rows.
    virtual int32_t GetLayerDataOffset(int16_t row);
    // LayerSize of a road-editor row; -201 outside the road-editor rows.
    int32_t GetLayerSize(int16_t row);

    bool IsOpen() const { return m_pData != nullptr; }
    uint8_t* Data() const { return m_pData; }
    int32_t DataSize() const { return m_nDataSize; }
    int16_t FirstRERow() const { return m_nFirstRERow; }
    int16_t RERowCount() const { return m_nRERowCount; }
    int16_t RowCount() const { return m_nRowCount; }
    // The start of a row of the table; null outside the table.
    uint8_t* Row(int32_t row) const;
    // The slot of a row as [offset, offset + size) of the data, checked against the block:
    // false when it does not lie inside.
    bool Slot(int32_t row, int32_t& offset, int32_t& size) const;

private:
    std::string m_folder;
    uint32_t m_nKey = 0;
    std::unique_ptr<SharedMemoryHandler> m_handler;
    uint8_t* m_pData = nullptr;
    int32_t m_nDataSize = 0;
    int32_t m_nTableOffset = shm::kMainSize;
    int16_t m_nRecordSize = shm::kRowSize;
    int16_t m_nFirstRERow = 0;
    int16_t m_nRERowCount = 0;
    int16_t m_nRowCount = 0;
};

// The text dump of a block: ShMemMain, the GL rows of the LayerTable and the heads of the GL
// layers, with times in local time.
std::string DumpSharedMemory(const uint8_t* data, int32_t dataSize);

} // namespace rtg
