#pragma once
// One address index file ("LOC" file, layout in LocFileFormat.h) opened, created, read,
// written and closed: the data area is kept in fixed-size buffers fetched on demand, a write
// marks the buffers it changed and Flush writes them back with the file header; the data area
// may be scrambled on disk. Where the bytes come from (a plain file or a container member) is
// LocFileAccess's decision.
//
// Every operation returns 0 or a negative code of the file layer (locerr::, -4201 to -4219);
// none throws except for the allocator. Every length the file states (header, extension,
// data) is checked against the file's size at open, before anything is allocated or read.
// Close of a writable file reports a failed write-back; a read-only file's close is 0.
//
// One thread at a time per object: even reads change the current buffer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/LocFileAccess.h"

// Turns a buffer's bytes into their stored form and back.
class LocBufferTransform {
public:
    virtual ~LocBufferTransform() = default;
    virtual void Encode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) = 0;
    virtual void Decode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) = 0;
    virtual void Apply(uint8_t* bytes, uint32_t length, int8_t parameter,
                       uint32_t bufferOffset) = 0;
};

class PlainBufferTransform final : public LocBufferTransform {
public:
    void Encode(uint8_t*, uint32_t, uint32_t) override {}
    void Decode(uint8_t*, uint32_t, uint32_t) override {}
    void Apply(uint8_t*, uint32_t, int8_t, uint32_t) override {}
};

// XORs every complete 8-byte group with the mask of LocFileFormat.h; its own inverse.
class ScrambleBufferTransform final : public LocBufferTransform {
public:
    void Encode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) override;
    void Decode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) override;
    void Apply(uint8_t* bytes, uint32_t length, int8_t parameter, uint32_t bufferOffset) override;
};

// One buffer of a file's data area: bytes [BufferOffset, BufferOffset + Length) of the data.
class LocFileBuffer {
public:
    virtual ~LocFileBuffer() = default;
    // The buffer's bytes (capacity bytes addressable), fetched when needed.
    virtual uint8_t* Data() = 0;
    virtual void Release() {}

    uint32_t m_nLength = 0;
    bool m_bDirty = false;
    uint32_t m_nCapacity = 0;
    uint32_t m_nBaseOffset = 0;
    uint32_t m_nBufferOffset = 0;
    LocFileHandle* m_pHandle = nullptr;         // borrowed from the file
    LocBufferTransform* m_pTransform = nullptr; // borrowed from the file
};

// A buffer of a plain file: its own array, read once at the first Data().
class DirectLocFileBuffer final : public LocFileBuffer {
public:
    // limit: the data bytes the file holds from this buffer on (what the first Data() reads).
    DirectLocFileBuffer(uint32_t capacity, uint32_t limit, bool fresh);
    uint8_t* Data() override;

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_nLimit;
    bool m_bLoaded;
};

// A buffer of a container member: copies its range through the member into the file's
// shared buffer at each Data(); a failed copy leaves it with length 0.
class ContainerLocFileBuffer final : public LocFileBuffer {
public:
    ContainerLocFileBuffer(uint32_t length, uint8_t* shared);
    ~ContainerLocFileBuffer() override;
    uint8_t* Data() override;
    CachePointer& Cursor() { return *m_pCursor; }

private:
    uint8_t* m_pShared; // borrowed: the file's shared buffer
    std::unique_ptr<CachePointer> m_pCursor;
};

class BufferedLocFile {
public:
    BufferedLocFile();
    ~BufferedLocFile();
    BufferedLocFile(const BufferedLocFile&) = delete;
    BufferedLocFile& operator=(const BufferedLocFile&) = delete;

    int32_t Open(const std::string& path, uint32_t bufferSize, bool readOnly, bool plain,
                 uint32_t options);
    int32_t Create(const std::string& path, bool scrambled, uint32_t recordLength,
                   uint32_t bufferSize);
    // A writable file: Flush's result (and -4202 when closing the stream fails); else 0.
    int32_t Close();
    int32_t Flush();
    int32_t WriteFileHeader();
    int32_t ReadHeader(uint8_t* header24);
    int32_t WriteHeader(const uint8_t* header24);
    int32_t ReadHeaderExtension(uint8_t* buffer, uint32_t length);
    int32_t WriteHeaderExtension(const uint8_t* buffer, uint32_t length);

    uint32_t GetRecordCount() const;
    int32_t ReadRecord(uint8_t* destination, uint32_t index);
    int32_t WriteRecord(const uint8_t* source, uint32_t index);
    int32_t AppendRecord(const uint8_t* source, uint32_t& index);
    int32_t ReadString(Utf8String& text, uint32_t position, uint32_t& nextPosition);
    int32_t AppendString(const Utf8String& text, uint32_t& position);
    int32_t ReadBytes(uint8_t* destination, uint32_t bufferIndex, uint32_t offset,
                      uint32_t destinationOffset, uint32_t length);
    int32_t WriteBytes(const uint8_t* source, uint32_t bufferIndex, uint32_t offset,
                       uint32_t sourceOffset, uint32_t length);
    // Inserts length zero bytes at the file position and reopens the file.
    int32_t InsertBytes(uint32_t position, uint32_t length);

    // Preload support for files read from a block container (a plain file does nothing and
    // answers 0, so does a closed one): marks the member's whole range in the usage map, and
    // hands the three areas at the member's head (the 34-byte file header, the header and the
    // header extension, those present) to the collector, the OR of their results.
    int32_t MarkMemberUsage(CPreloadJob& usageMap) const;
    int32_t CollectHeaders(SpeedupIndex& collector) const;
    // True for a member whose file header the map data cache's speedup file holds a copy of.
    bool HasSpeedupCopy() const;

    bool IsOpen() const { return m_pHandle != nullptr; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsMember() const { return m_pHandle != nullptr && m_pHandle->IsMember(); }
    uint32_t DataLength() const { return m_nDataLength; }
    uint32_t RecordLength() const { return m_nRecordLength; }
    uint16_t HeaderLength() const { return m_nHeaderLength; }
    uint16_t ExtensionLength() const { return m_nExtensionLength; }
    uint32_t FileSize() const { return m_nFileSize; }
    uint32_t BufferSize() const { return m_nBufferSize; }
    const std::string& Path() const { return m_path; }

private:
    int32_t ReadFileHeader();
    void MakeTransform(bool scrambled);
    void CreateBuffer(uint32_t index);
    uint8_t* Fetch(uint32_t index);
    void Reset();
    void RecomputeDataLength();
    void RecomputeOffsets();
    int32_t Reopen();

    std::vector<std::unique_ptr<LocFileBuffer>> m_buffers;
    std::unique_ptr<LocFileHandle> m_pHandle;
    uint32_t m_nFileSize = 0;
    uint32_t m_nDataLength = 0;
    uint32_t m_nRecordLength = 0;
    uint16_t m_nHeaderLength = 0;
    uint16_t m_nExtensionLength = 0;
    uint16_t m_nFileHeaderSize = 34;
    uint32_t m_nBufferSize = 0;
    uint32_t m_nDataOffset = 0;
    bool m_bReadOnly = true;
    bool m_bPlain = false;
    uint8_t m_nKind = 0;
    // Why ReadFileHeader refused the file, for the damage note.
    std::string m_damage;
    uint32_t m_marker[2] = {0, 0};
    uint32_t m_reserved[2] = {0, 0};
    std::unique_ptr<LocBufferTransform> m_pTransform;
    std::string m_path;
    std::vector<uint8_t> m_shared;
    int64_t m_nCurrent = -1;
    uint32_t m_nOptions = 0;
};
