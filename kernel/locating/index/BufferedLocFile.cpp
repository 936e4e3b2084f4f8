/*
 * Reads and writes index files made of a file header, an optional header, an optional extension
 * and a data area that is handled in buffers of one size. Open or Create sets up the handle, the
 * transform and the buffer slots. Records and strings are then turned into a buffer index and an
 * offset and go through Fetch, which gives decoded bytes. The buffers of a container member share
 * one block of memory, while those of other files have bytes of their own. Changes stay in dirty
 * buffers until Flush or Close encodes and writes them, with the file header last.
 */
#include "kernel/locating/index/BufferedLocFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocFileFormat.h"
#include "kernel/locating/index/LocatingError.h"

namespace {

// Builds the value from single bytes, low byte first, so the result depends neither on the host's
// byte order nor on alignment: 0x34 0x12 gives 0x1234.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 128 or more
    // would not fit after the shift by 24.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The kind follows from the record length alone. ReadFileHeader accepts a file only when the two
// fields agree by the same table, so a change here needs one there.
uint8_t KindOf(uint32_t recordLength) {
    return recordLength == 0   ? locfile::kKindMixed
           : recordLength == 1 ? locfile::kKindStrings
                               : locfile::kKindRecords;
}

} // namespace

// XOR with the same mask undoes itself, which is why Encode and Decode make the same call. Data
// must therefore pass exactly once in each direction.
void ScrambleBufferTransform::Encode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) {
    Apply(bytes, length, locfile::kScrambleParameter, bufferOffset);
}

void ScrambleBufferTransform::Decode(uint8_t* bytes, uint32_t length, uint32_t bufferOffset) {
    Apply(bytes, length, locfile::kScrambleParameter, bufferOffset);
}

// Works on whole groups of 8 bytes, with byte i of a group paired with byte i of the mask, counted
// from the low end. A rest shorter than 8 stays as it is: of 20 bytes, 0 to 15 change and 16 to 19
// do not. Groups are counted from the buffer's start, so with a buffer size that is no multiple of
// 8 the unchanged bytes depend on that size, and reader and writer must use the same one.
void ScrambleBufferTransform::Apply(uint8_t* bytes, uint32_t length, int8_t parameter,
                                    uint32_t /*bufferOffset*/) {
    const uint64_t mask = locfile::ScrambleMask(parameter);
    for (uint32_t group = 0; group + 8 <= length; group += 8) {
        for (uint32_t i = 0; i < 8; ++i) {
            bytes[group + i] ^= static_cast<uint8_t>(mask >> (8 * i));
        }
    }
}

// A fresh buffer counts as loaded and starts as zeros, so its first Data call reads nothing from
// the file. For the others, limit is the number of data bytes from the buffer's offset to the end
// of the data.
DirectLocFileBuffer::DirectLocFileBuffer(uint32_t capacity, uint32_t limit, bool fresh)
    : m_nLimit(limit), m_bLoaded(fresh) {
    m_nCapacity = capacity;
    if (fresh) {
        m_bytes.assign(capacity, 0);
    }
}

uint8_t* DirectLocFileBuffer::Data() {
    if (!m_bLoaded) {
        // Set before the read, so a failed seek is not tried again by the next call; the buffer
        // then has length 0 and the readers refuse offsets into it.
        m_bLoaded = true;
        m_bytes.assign(m_nCapacity, 0);
        m_nLength = 0;
        if (m_pHandle != nullptr && m_pHandle->Seek(m_nBaseOffset + m_nBufferOffset) == 0) {
            // The limit keeps the last buffer from running past the data: with a capacity of 4096
            // and 100 bytes left, at most 100 are read. The length takes what really arrived.
            m_nLength = m_pHandle->Read(m_bytes.data(), std::min(m_nCapacity, m_nLimit));
            m_pTransform->Decode(m_bytes.data(), m_nLength, m_nBufferOffset);
        }
    }
    return m_bytes.data();
}

// The bytes go into a block lent by the file and used by its other member buffers too; this object
// owns just its cursor.
ContainerLocFileBuffer::ContainerLocFileBuffer(uint32_t length, uint8_t* shared)
    : m_pShared(shared), m_pCursor(std::make_unique<CachePointer>()) {
    m_nLength = length;
    m_nCapacity = length;
}

// Defined here, where CachePointer is a complete type, as destroying a unique_ptr to it requires.
ContainerLocFileBuffer::~ContainerLocFileBuffer() = default;

// Reads and decodes again at each call, since another buffer may have filled the shared block
// meanwhile. The returned bytes are this buffer's only until Data runs on another one. A short
// read sets the length to 0, so that partly read bytes are neither decoded nor taken for data.
uint8_t* ContainerLocFileBuffer::Data() {
    const uint32_t copied =
        m_pHandle == nullptr ? 0 : m_pHandle->Member().Read(m_pCursor.get(), m_pShared, m_nLength);
    if (copied != m_nLength) {
        m_nLength = 0;
        return m_pShared;
    }
    m_pTransform->Decode(m_pShared, m_nLength, m_nBufferOffset);
    return m_pShared;
}

BufferedLocFile::BufferedLocFile() = default;

BufferedLocFile::~BufferedLocFile() {
    Close();
}

// The buffers go first, since they hold plain pointers to the handle and the transform, and member
// buffers also to the shared block. The value -1 equals no buffer index, so the next Fetch cannot
// take old bytes for its own.
void BufferedLocFile::Reset() {
    m_buffers.clear();
    m_pHandle.reset();
    m_pTransform.reset();
    m_shared.clear();
    m_nCurrent = -1;
}

// Flush needs the open handle, so it runs before the handle is closed. The first error wins: a
// failed close is reported only for a writable file whose flush went well. The object is reset in
// either case, so a second call finds no handle and returns NoError.
int32_t BufferedLocFile::Close() {
    int32_t result = locerr::NoError;
    if (m_pHandle != nullptr && !m_bReadOnly) {
        result = Flush();
    }
    if (m_pHandle != nullptr && m_pHandle->Close() != 0 && result == locerr::NoError &&
        !m_bReadOnly) {
        result = locerr::FileWrite;
    }
    Reset();
    return result;
}

void BufferedLocFile::MakeTransform(bool scrambled) {
    if (scrambled) {
        m_pTransform = std::make_unique<ScrambleBufferTransform>();
    } else {
        m_pTransform = std::make_unique<PlainBufferTransform>();
    }
}

// The areas lie one behind the other: file header, header, extension, data. This must follow a
// change to one of their lengths, or seeks would use the old data offset.
void BufferedLocFile::RecomputeOffsets() {
    m_nDataOffset = locfile::kFileHeaderSize + m_nHeaderLength + m_nExtensionLength;
    m_nFileSize = m_nDataOffset + m_nDataLength;
}

// Fills the fields from the file's first bytes and refuses a header whose parts contradict each
// other. Where numbers disagree, m_damage gets a text with the values; for the other errors it
// stays empty and Open reports the general text of the error code.
int32_t BufferedLocFile::ReadFileHeader() {
    uint8_t head[locfile::kFileHeaderSize];
    if (m_pHandle->Seek(0) != 0 || m_pHandle->Read(head, sizeof head) != sizeof head) {
        return locerr::FileRead;
    }
    if (U16(head + locfile::kOffsetFileHeaderSize) != locfile::kFileHeaderSize) {
        return locerr::FileSizes;
    }
    if (std::memcmp(head, locfile::kIdentifier, sizeof locfile::kIdentifier) != 0) {
        return locerr::WrongIdentifier;
    }
    m_nKind = head[locfile::kOffsetKind];
    m_nFileHeaderSize = locfile::kFileHeaderSize;
    m_nHeaderLength = U16(head + locfile::kOffsetHeaderLength);
    m_nExtensionLength = U16(head + locfile::kOffsetExtensionLength);
    m_nDataLength = U32(head + locfile::kOffsetDataLength);
    m_nRecordLength = U32(head + locfile::kOffsetRecordLength);
    m_marker[0] = U32(head + locfile::kOffsetMarkerLow);
    m_marker[1] = U32(head + locfile::kOffsetMarkerHigh);
    m_reserved[0] = U32(head + locfile::kOffsetReserved1);
    m_reserved[1] = U32(head + locfile::kOffsetReserved2);
    // The stated areas must lie inside the file before any buffer is planned, and a file read
    // as it was written holds exactly its stated areas.
    const uint64_t stated =
        uint64_t{locfile::kFileHeaderSize} + m_nHeaderLength + m_nExtensionLength + m_nDataLength;
    const uint64_t size = m_pHandle->Size();
    // The sum was formed in 64 bits, so a data length near 4 GB cannot wrap round and pass. A file
    // opened for writing may be longer than stated; a shorter one is refused in both modes.
    if (stated > size) {
        m_damage = "its header states " + std::to_string(stated) + " bytes, the file holds " +
                   std::to_string(size);
        return locerr::FileRead;
    }
    if (m_bReadOnly && stated != size) {
        m_damage = "its header states " + std::to_string(stated) + " bytes, the file holds " +
                   std::to_string(size);
        return locerr::FileSizes;
    }
    if (m_nHeaderLength != 0 && m_nHeaderLength != locfile::kHeaderSize) {
        m_damage = "header length " + std::to_string(m_nHeaderLength) + " (0 or " +
                   std::to_string(locfile::kHeaderSize) + ")";
        return locerr::HeaderSize;
    }
    const bool kindFits = m_nKind == locfile::kKindMixed     ? m_nRecordLength == 0
                          : m_nKind == locfile::kKindStrings ? m_nRecordLength == 1
                          : m_nKind == locfile::kKindRecords ? m_nRecordLength > 1
                                                             : false;
    if (!kindFits) {
        m_damage = "record length " + std::to_string(m_nRecordLength) +
                   " does not fit the file kind " + std::to_string(m_nKind);
        return locerr::RecordSize;
    }
    // A remainder would mean a cut record at the end: 100 bytes with records of 12 leave 4 over
    // and are refused.
    if (m_nRecordLength > 1 && m_nDataLength % m_nRecordLength != 0) {
        m_damage = "data length " + std::to_string(m_nDataLength) +
                   " is no multiple of the record length " + std::to_string(m_nRecordLength);
        return locerr::RecordSize;
    }
    RecomputeOffsets();
    return locerr::NoError;
}

// The file open before is closed first, even if this call then fails. After an error the object
// holds no handle, so ReadRecord and ReadString answer FileNotOpen.
int32_t BufferedLocFile::Open(const std::string& path, uint32_t bufferSize, bool readOnly,
                              bool plain, uint32_t options) {
    Close();
    if (bufferSize == 0) {
        return locerr::BadBufferIndex;
    }
    m_shared.assign(bufferSize, 0);
    m_bPlain = plain;
    m_nOptions = options;
    // Both modes open for reading first, which separates two errors: failure here is FileMissing,
    // while a file that can be read but not updated gives FileOpen.
    m_pHandle = LocFileOpenRead(path, plain);
    if (m_pHandle == nullptr) {
        Reset();
        return locerr::FileMissing;
    }
    if (!readOnly) {
        m_pHandle.reset();
        m_pHandle = LocFileOpenUpdate(path, plain);
        if (m_pHandle == nullptr) {
            Reset();
            return locerr::FileOpen;
        }
    }
    m_path = path;
    m_bReadOnly = readOnly;
    m_nBufferSize = bufferSize;
    if (m_pHandle->IsMember() && !m_pHandle->Member().IsOpen()) {
        Reset();
        return locerr::FileOpen;
    }
    m_damage.clear();
    if (const int32_t result = ReadFileHeader(); result != locerr::NoError) {
        // The file is there but its own header does not hold together: it is refused by name,
        // and the database that opens it with it.
        NoteLocFileDamage(
            path,
            "damaged address index file: " +
                (m_damage.empty() ? std::string(LocatingErrorText(result).CStr()) : m_damage));
        Reset();
        return result;
    }
    // Rounded up, so that a last partial buffer gets a slot: 10 bytes in buffers of 4 give (10 +
    // 3) / 4 = 3. The slots start as null, and an empty data area gives none.
    m_buffers.resize((uint64_t{m_nDataLength} + bufferSize - 1) / bufferSize);
    // One nonzero marker word is enough to choose the scrambled form; the value itself is not
    // compared. The transform must exist before CreateBuffer, which hands its pointer to the
    // buffers and decodes at once.
    MakeTransform(m_marker[0] != 0 || m_marker[1] != 0);
    // A writable file gets all its buffers now. A read-only one without the load-all option gets
    // each at its first use in ReadBytes or ReadString.
    if (!readOnly || (options & locfile::kOptionLoadAll) != 0) {
        for (uint32_t i = 0; i < m_buffers.size(); ++i) {
            CreateBuffer(i);
        }
    }
    return locerr::NoError;
}

// Fills one slot; index must be below the number of slots. With 10 data bytes and buffers of 4,
// index 2 gives offset 8 and 2 remaining bytes, so the last buffer ends where the data ends.
void BufferedLocFile::CreateBuffer(uint32_t index) {
    const uint32_t offset = index * m_nBufferSize;
    const uint32_t remaining = m_nDataLength > offset ? m_nDataLength - offset : 0;
    std::unique_ptr<LocFileBuffer> buffer;
    if (m_pHandle->IsMember()) {
        auto member = std::make_unique<ContainerLocFileBuffer>(std::min(m_nBufferSize, remaining),
                                                               m_shared.data());
        member->m_pHandle = m_pHandle.get();
        member->m_pTransform = m_pTransform.get();
        member->m_nBufferOffset = offset;
        member->m_nBaseOffset = m_nDataOffset;
        // After a failed bind the buffer still takes its slot, but with length 0, so reads through
        // it end in BadBufferIndex.
        if (m_pHandle->Member().BindBuffer(member->Cursor(), m_nDataOffset, offset,
                                           member->m_nLength) != 0) {
            member->m_nLength = 0;
        }
        // Notes whose bytes the shared block is about to hold, so that the caller's following
        // Fetch can take them without a second read.
        m_nCurrent = index;
        member->Data();
        buffer = std::move(member);
    } else {
        buffer = std::make_unique<DirectLocFileBuffer>(m_nBufferSize, remaining, false);
        buffer->m_pHandle = m_pHandle.get();
        buffer->m_pTransform = m_pTransform.get();
        buffer->m_nBufferOffset = offset;
        buffer->m_nBaseOffset = m_nDataOffset;
        // Loading here settles m_nLength, the number of bytes the file really gave; Flush and
        // RecomputeDataLength add these lengths up.
        buffer->Data();
        buffer->Release();
    }
    m_buffers[index] = std::move(buffer);
}

// The slot must be filled already, so callers run CreateBuffer on a null one first. The shortcut
// is for container members, where m_nCurrent tells which buffer the shared block holds. For them
// the returned pointer is good only until a different index is fetched.
uint8_t* BufferedLocFile::Fetch(uint32_t index) {
    if (m_nCurrent == int64_t{index} && !m_shared.empty() && !m_bPlain && IsMember()) {
        return m_shared.data();
    }
    m_nCurrent = index;
    return m_buffers[index]->Data();
}

// Starts an empty, writable file in plain mode and writes its header at once with a data length of
// 0. No buffer exists yet; the first write begins buffer 0.
int32_t BufferedLocFile::Create(const std::string& path, bool scrambled, uint32_t recordLength,
                                uint32_t bufferSize) {
    Close();
    if (bufferSize == 0) {
        return locerr::FileCreate;
    }
    m_shared.assign(bufferSize, 0);
    m_bPlain = true;
    m_pHandle = LocFileCreate(path, true);
    if (m_pHandle == nullptr) {
        Reset();
        return locerr::FileCreate;
    }
    m_path = path;
    m_bReadOnly = false;
    m_nRecordLength = recordLength;
    m_nBufferSize = bufferSize;
    m_nFileHeaderSize = locfile::kFileHeaderSize;
    m_nHeaderLength = 0;
    m_nExtensionLength = 0;
    m_nDataLength = 0;
    m_nKind = KindOf(recordLength);
    m_marker[0] = scrambled ? static_cast<uint32_t>(locfile::kScrambleMarker) : 0;
    m_marker[1] = scrambled ? static_cast<uint32_t>(locfile::kScrambleMarker >> 32) : 0;
    m_reserved[0] = m_reserved[1] = 0;
    m_nOptions = 0;
    m_buffers.clear();
    MakeTransform(scrambled);
    RecomputeOffsets();
    return WriteFileHeader();
}

// Writes the fields as they stand, without the transform: that covers buffer data only, so the
// marker can be read before a transform is chosen.
int32_t BufferedLocFile::WriteFileHeader() {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    uint8_t head[locfile::kFileHeaderSize] = {};
    std::memcpy(head, locfile::kIdentifier, sizeof locfile::kIdentifier);
    head[locfile::kOffsetKind] = m_nKind;
    Put16(head + locfile::kOffsetFileHeaderSize, m_nFileHeaderSize);
    Put16(head + locfile::kOffsetHeaderLength, m_nHeaderLength);
    Put16(head + locfile::kOffsetExtensionLength, m_nExtensionLength);
    Put32(head + locfile::kOffsetDataLength, m_nDataLength);
    Put32(head + locfile::kOffsetRecordLength, m_nRecordLength);
    Put32(head + locfile::kOffsetMarkerLow, m_marker[0]);
    Put32(head + locfile::kOffsetMarkerHigh, m_marker[1]);
    Put32(head + locfile::kOffsetReserved1, m_reserved[0]);
    Put32(head + locfile::kOffsetReserved2, m_reserved[1]);
    if (m_pHandle->Seek(0) != 0) {
        return locerr::FileSeek;
    }
    if (m_pHandle->Write(head, sizeof head) != sizeof head) {
        return locerr::FileWrite;
    }
    return m_pHandle->Flush() == 0 ? locerr::NoError : locerr::FileWrite;
}

// Writes the dirty buffers in order and the file header after them, so the header does not state
// data that is still to be written. An error ends the loop, and buffers not yet written stay dirty
// for a later call.
int32_t BufferedLocFile::Flush() {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    uint32_t running = 0;
    for (uint32_t i = 0; i < m_buffers.size(); ++i) {
        LocFileBuffer* buffer = m_buffers[i].get();
        if (buffer == nullptr) {
            // An empty slot has nothing to write and counts by its place: a full buffer, or as the
            // last one whatever brings the sum to the known length. With 10 bytes in buffers of 4,
            // the sum goes 4, 8, 10.
            running = i + 1 == m_buffers.size() ? m_nDataLength : running + m_nBufferSize;
            continue;
        }
        running += buffer->m_nLength;
        if (!buffer->m_bDirty) {
            continue;
        }
        if (m_pHandle->Seek(m_nDataOffset + i * m_nBufferSize) != 0) {
            return locerr::FileSeek;
        }
        const uint8_t* bytes = Fetch(i);
        // Encoding works on a copy, because the buffer must stay decoded in memory for later reads
        // and writes.
        std::vector<uint8_t> copy(bytes, bytes + buffer->m_nLength);
        m_pTransform->Encode(copy.data(), buffer->m_nLength, buffer->m_nBufferOffset);
        if (m_pHandle->Write(copy.data(), buffer->m_nLength) != buffer->m_nLength) {
            return locerr::FileWrite;
        }
        buffer->m_bDirty = false;
    }
    m_nDataLength = running;
    RecomputeOffsets();
    if (m_pHandle->Flush() != 0) {
        return locerr::FileWrite;
    }
    return WriteFileHeader();
}

// The caller's array must have room for locfile::kHeaderSize bytes. HeaderEmpty tells a file
// without this header from one that could not be read. The bytes come straight from the handle and
// are not decoded.
int32_t BufferedLocFile::ReadHeader(uint8_t* header24) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_nHeaderLength > locfile::kHeaderSize) {
        return locerr::HeaderSize;
    }
    if (m_nHeaderLength == 0) {
        return locerr::HeaderEmpty;
    }
    if (m_nFileSize < locfile::kFileHeaderSize + locfile::kHeaderSize) {
        return locerr::FileRead;
    }
    if (m_pHandle->Seek(locfile::kFileHeaderSize) != 0) {
        return locerr::FileSeek;
    }
    return m_pHandle->Read(header24, locfile::kHeaderSize) == locfile::kHeaderSize
               ? locerr::NoError
               : locerr::FileRead;
}

// Open begins with Close, which flushes a writable file, so pending changes are in the file before
// it is read back. The path is copied because Open takes a reference and assigns m_path itself.
int32_t BufferedLocFile::Reopen() {
    const std::string path = m_path;
    return Open(path, m_nBufferSize, m_bReadOnly, m_bPlain, m_nOptions);
}

// Writes or replaces the header that lies between the file header and the extension. A new one
// needs room made first when something follows it, or it would cover the start of the extension or
// the data. Making room reopens the file and rebuilds its buffers, so pointers from an earlier
// Fetch are no longer valid.
int32_t BufferedLocFile::WriteHeader(const uint8_t* header24) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    if (m_nHeaderLength != 0 && m_nHeaderLength != locfile::kHeaderSize) {
        return locerr::HeaderSize;
    }
    if (m_nHeaderLength == 0 && (m_nDataLength != 0 || m_nExtensionLength != 0)) {
        // This flushes the dirty buffers, so the file itself holds all the data before its tail is
        // moved.
        if (const int32_t result = Reopen(); result != locerr::NoError) {
            return result;
        }
        const uint32_t oldSize = m_nFileSize;
        m_nHeaderLength = locfile::kHeaderSize;
        m_nDataOffset = locfile::kFileHeaderSize + locfile::kHeaderSize + m_nExtensionLength;
        // The new length must be in the file before InsertBytes, which ends in a reopen that reads
        // the fields back from there.
        if (const int32_t result = WriteFileHeader(); result != locerr::NoError) {
            return result;
        }
        // InsertBytes takes m_nFileSize as the end of the bytes to move, so it has to be the size
        // without the new header.
        m_nFileSize = oldSize;
        if (const int32_t result = InsertBytes(locfile::kFileHeaderSize, locfile::kHeaderSize);
            result != locerr::NoError) {
            return result;
        }
    }
    m_nHeaderLength = locfile::kHeaderSize;
    if (m_pHandle->Seek(locfile::kFileHeaderSize) != 0) {
        m_nHeaderLength = 0;
        return locerr::FileSeek;
    }
    if (m_pHandle->Write(header24, locfile::kHeaderSize) != locfile::kHeaderSize) {
        m_nHeaderLength = 0;
        return locerr::FileWrite;
    }
    RecomputeOffsets();
    // The data area may have moved, and a buffer that loads later seeks from its own base offset.
    for (auto& buffer : m_buffers) {
        if (buffer) {
            buffer->m_nBaseOffset = m_nDataOffset;
        }
    }
    return WriteFileHeader();
}

// Copies the first length bytes of the extension: fewer than it holds may be asked for, more gives
// HeaderExtensionSize.
int32_t BufferedLocFile::ReadHeaderExtension(uint8_t* buffer, uint32_t length) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_nExtensionLength < length) {
        return locerr::HeaderExtensionSize;
    }
    if (m_nExtensionLength == 0) {
        return locerr::HeaderExtensionEmpty;
    }
    if (m_nFileSize < uint64_t{locfile::kFileHeaderSize} + m_nHeaderLength + length) {
        return locerr::FileRead;
    }
    if (m_pHandle->Seek(locfile::kFileHeaderSize + m_nHeaderLength) != 0) {
        return locerr::FileSeek;
    }
    return m_pHandle->Read(buffer, length) == length ? locerr::NoError : locerr::FileRead;
}

// Once an extension exists its length is fixed, and only a write of that same length is accepted.
// The file header keeps the length in 16 bits, hence the upper limit of 65535.
int32_t BufferedLocFile::WriteHeaderExtension(const uint8_t* buffer, uint32_t length) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    if (m_nExtensionLength != 0 && length != m_nExtensionLength) {
        return locerr::HeaderExtensionSize;
    }
    if (length > UINT16_MAX) {
        return locerr::HeaderExtensionSize;
    }
    // Room is made by the same steps as in WriteHeader. Only data can follow the extension, so
    // without data there is nothing to move.
    if (m_nExtensionLength == 0 && m_nDataLength != 0) {
        if (const int32_t result = Reopen(); result != locerr::NoError) {
            return result;
        }
        const uint32_t oldSize = m_nFileSize;
        m_nExtensionLength = static_cast<uint16_t>(length);
        m_nDataOffset = locfile::kFileHeaderSize + m_nHeaderLength + length;
        if (const int32_t result = WriteFileHeader(); result != locerr::NoError) {
            return result;
        }
        m_nFileSize = oldSize;
        if (const int32_t result = InsertBytes(locfile::kFileHeaderSize + m_nHeaderLength, length);
            result != locerr::NoError) {
            return result;
        }
    }
    m_nExtensionLength = static_cast<uint16_t>(length);
    if (m_pHandle->Seek(locfile::kFileHeaderSize + m_nHeaderLength) != 0) {
        m_nExtensionLength = 0;
        return locerr::FileSeek;
    }
    if (m_pHandle->Write(buffer, length) != length) {
        m_nExtensionLength = 0;
        return locerr::FileWrite;
    }
    RecomputeOffsets();
    for (auto& item : m_buffers) {
        if (item) {
            item->m_nBaseOffset = m_nDataOffset;
        }
    }
    return WriteFileHeader();
}

// Opens a gap of zeros by rewriting everything behind position, with that whole tail held in
// memory. In a file of 100 bytes, position 40 and length 24 read the last 60 bytes and write 84,
// so the file ends at 124. The file header must state the new layout already, because the file is
// reopened from it.
int32_t BufferedLocFile::InsertBytes(uint32_t position, uint32_t length) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (position > m_nFileSize) {
        return locerr::FileSeek;
    }
    std::vector<uint8_t> bytes(uint64_t{length} + (m_nFileSize - position), 0);
    if (m_pHandle->Seek(position) != 0) {
        return locerr::FileSeek;
    }
    const uint32_t rest = m_nFileSize - position;
    if (m_pHandle->Read(bytes.data() + length, rest) != rest) {
        return locerr::FileRead;
    }
    if (m_pHandle->Seek(position) != 0) {
        return locerr::FileSeek;
    }
    if (m_pHandle->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size() ||
        m_pHandle->Flush() != 0) {
        return locerr::FileWrite;
    }
    // The buffers hold nothing unwritten (the caller reopened first): reading them anew.
    m_buffers.clear();
    m_pHandle->Close();
    // Without a handle, the Close inside Open skips Flush. With the buffer list now empty, a flush
    // would count a data length of 0 and write that to the header.
    m_pHandle.reset();
    return Reopen();
}

// A mixed file has a record length of 0 and answers 0, which also keeps the division valid. With a
// record length of 1 the count is the number of data bytes.
uint32_t BufferedLocFile::GetRecordCount() const {
    return m_nRecordLength == 0 ? 0 : m_nDataLength / m_nRecordLength;
}

// Copies a range that may run over several buffers. With buffers of 4, 3 bytes from buffer 1,
// offset 2, take 2 bytes there and 1 from the start of buffer 2. Each part is copied before the
// next Fetch, which can overwrite the shared block. On an error the destination may be partly
// filled.
int32_t BufferedLocFile::ReadBytes(uint8_t* destination, uint32_t bufferIndex, uint32_t offset,
                                   uint32_t destinationOffset, uint32_t length) {
    while (!m_buffers.empty() && bufferIndex < m_buffers.size()) {
        if (m_buffers[bufferIndex] == nullptr) {
            CreateBuffer(bufferIndex);
        }
        const uint8_t* bytes = Fetch(bufferIndex);
        // Taken after Fetch, because loading can change the length, down to 0 on a short read.
        const uint32_t available = m_buffers[bufferIndex]->m_nLength;
        if (offset >= available) {
            return locerr::BadBufferIndex;
        }
        const uint32_t n = available - offset;
        if (n >= length) {
            std::memcpy(destination + destinationOffset, bytes + offset, length);
            return locerr::NoError;
        }
        std::memcpy(destination + destinationOffset, bytes + offset, n);
        ++bufferIndex;
        offset = 0;
        destinationOffset += n;
        length -= n;
    }
    return locerr::BadBufferIndex;
}

// Open fills all slots of a writable file, so the lengths add up to the real data size; a null
// slot would count as a full buffer.
void BufferedLocFile::RecomputeDataLength() {
    uint32_t total = 0;
    for (const auto& buffer : m_buffers) {
        total += buffer ? buffer->m_nLength : m_nBufferSize;
    }
    m_nDataLength = total;
    RecomputeOffsets();
}

// Writes one buffer per pass and lengthens the data where needed. With buffers of 4 and 3 bytes
// present, 3 more at offset 3 first lengthen buffer 0 to 4 and add buffer 1 with length 2. That
// pass copies 1 byte, the next copies the other 2, and the data length becomes 6.
int32_t BufferedLocFile::WriteBytes(const uint8_t* source, uint32_t bufferIndex, uint32_t offset,
                                    uint32_t sourceOffset, uint32_t length) {
    for (;;) {
        const uint32_t count = static_cast<uint32_t>(m_buffers.size());
        if (bufferIndex > count || offset > m_nBufferSize) {
            return locerr::BadBufferIndex;
        }
        // No bytes change nothing; a buffer begun for them would be a slot with no buffer.
        if (length == 0) {
            return locerr::NoError;
        }
        const uint64_t end = uint64_t{offset} + length;
        // The part of the write that does not fit into this buffer; zero or negative when all of
        // it fits.
        int64_t overflow = static_cast<int64_t>(end) - m_nBufferSize;
        if (count != 0 && bufferIndex == count - 1) {
            if (m_buffers[bufferIndex] == nullptr) {
                CreateBuffer(bufferIndex);
            }
            LocFileBuffer& last = *m_buffers[bufferIndex];
            // A write begins inside the data or at its end: one further on would leave a gap
            // of bytes nobody wrote, and is refused before any buffer grows or is added.
            if (offset > last.m_nLength) {
                return locerr::BadBufferIndex;
            }
            // A write that passes the end of the last buffer lengthens it (up to its size).
            if (end > last.m_nLength) {
                last.m_nLength = static_cast<uint32_t>(std::min<uint64_t>(m_nBufferSize, end));
                // Must be set here: the added bytes may equal the zeros already in memory, and
                // then the comparison further down sees no change.
                last.m_bDirty = true;
            }
        }
        if (bufferIndex == count) {
            // A write just past the last buffer starts a new one: it must begin at that
            // buffer's start and follow a full buffer, or bytes nobody wrote would lie between.
            if (offset != 0) {
                return locerr::BadBufferIndex;
            }
            if (count != 0) {
                if (m_buffers[count - 1] == nullptr) {
                    CreateBuffer(count - 1);
                }
                if (m_buffers[count - 1]->m_nLength < m_nBufferSize) {
                    return locerr::BadBufferIndex;
                }
            }
            // None of the write lies in an existing buffer, so the new one takes its length from
            // all of it, not just from the part beyond a full buffer.
            overflow = static_cast<int64_t>(end);
        }
        // A pass adds at most one buffer; a longer write adds the next when it reaches the new
        // last one. Writing 10 bytes to an empty file with buffers of 4 gives the lengths 4, 4 and
        // 2.
        if (overflow > 0 && bufferIndex + 1 >= count) {
            auto fresh = std::make_unique<DirectLocFileBuffer>(m_nBufferSize, 0, true);
            fresh->m_pHandle = m_pHandle.get();
            fresh->m_pTransform = m_pTransform.get();
            fresh->m_nBufferOffset = static_cast<uint32_t>(m_buffers.size()) * m_nBufferSize;
            fresh->m_nBaseOffset = m_nDataOffset;
            fresh->m_nLength = static_cast<uint32_t>(std::min<int64_t>(m_nBufferSize, overflow));
            fresh->m_bDirty = true;
            m_buffers.push_back(std::move(fresh));
        }
        if (m_buffers[bufferIndex] == nullptr) {
            CreateBuffer(bufferIndex);
        }
        LocFileBuffer& buffer = *m_buffers[bufferIndex];
        if (offset > buffer.m_nLength) {
            return locerr::BadBufferIndex;
        }
        uint8_t* bytes = Fetch(bufferIndex);
        const uint32_t n = buffer.m_nLength - offset;
        const uint32_t step = std::min(n, length);
        // Writing bytes that are there already leaves the buffer as it was, so an unchanged record
        // alone causes no write at the next Flush.
        if (std::memcmp(bytes + offset, source + sourceOffset, step) != 0) {
            std::memcpy(bytes + offset, source + sourceOffset, step);
            buffer.m_bDirty = true;
        }
        if (n >= length) {
            break;
        }
        ++bufferIndex;
        offset = 0;
        sourceOffset += n;
        length -= n;
    }
    RecomputeDataLength();
    return locerr::NoError;
}

int32_t BufferedLocFile::ReadRecord(uint8_t* destination, uint32_t index) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    // Formed in 64 bits, so a large index cannot wrap round to a valid position. With records of
    // 12 and buffers of 32, record 5 starts at 60, which is buffer 1, offset 28; its last 8 bytes
    // come from buffer 2.
    const uint64_t position = uint64_t{index} * m_nRecordLength;
    if (position >= m_nDataLength) {
        return locerr::BadBufferIndex;
    }
    return ReadBytes(destination, static_cast<uint32_t>(position / m_nBufferSize),
                     static_cast<uint32_t>(position % m_nBufferSize), 0, m_nRecordLength);
}

int32_t BufferedLocFile::WriteRecord(const uint8_t* source, uint32_t index) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    const uint64_t position = uint64_t{index} * m_nRecordLength;
    // A position equal to the data length is allowed and appends: with 3 records, index 3 adds a
    // fourth and index 4 is refused. The end must fit into 32 bits, as the data length does.
    if (position > m_nDataLength || position + m_nRecordLength > UINT32_MAX) {
        return locerr::BadBufferIndex;
    }
    return WriteBytes(source, static_cast<uint32_t>(position / m_nBufferSize),
                      static_cast<uint32_t>(position % m_nBufferSize), 0, m_nRecordLength);
}

int32_t BufferedLocFile::AppendRecord(const uint8_t* source, uint32_t& index) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    // The new record's index is the count before the write; it is set even if the write then
    // fails.
    index = GetRecordCount();
    return WriteRecord(source, index);
}

// Collects bytes up to the terminating zero, over several buffers if needed. The text is cleared
// first and nextPosition is set only on success, so a failed read leaves an empty text and the
// caller's old nextPosition. Data that ends before a zero gives BadBufferIndex.
int32_t BufferedLocFile::ReadString(Utf8String& text, uint32_t position, uint32_t& nextPosition) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    text.Clear();
    uint32_t index = position / m_nBufferSize;
    uint32_t offset = position % m_nBufferSize;
    std::string bytes;
    for (;;) {
        if (index >= m_buffers.size()) {
            return locerr::BadBufferIndex;
        }
        if (m_buffers[index] == nullptr) {
            CreateBuffer(index);
        }
        const uint8_t* data = Fetch(index);
        const uint32_t available = m_buffers[index]->m_nLength;
        if (offset >= available) {
            return locerr::BadBufferIndex;
        }
        const void* nul = std::memchr(data + offset, 0, available - offset);
        if (nul != nullptr) {
            bytes.append(reinterpret_cast<const char*>(data + offset),
                         static_cast<const uint8_t*>(nul) - (data + offset));
            break;
        }
        bytes.append(reinterpret_cast<const char*>(data + offset), available - offset);
        // A text runs on into the next buffer only from a full buffer.
        if (available != m_nBufferSize) {
            return locerr::BadBufferIndex;
        }
        ++index;
        offset = 0;
    }
    text.AssignUtf8(bytes.c_str());
    // The 1 steps over the terminating zero: a text of 3 bytes at position 10 gives 14, where the
    // following text begins.
    nextPosition = position + static_cast<uint32_t>(bytes.size()) + 1;
    return locerr::NoError;
}

// The text goes to the end of the data with its terminating zero, which ReadString needs, so an
// empty text still takes one byte. When the data ends exactly at a buffer's end, the index is one
// past the last buffer and WriteBytes begins a new one.
int32_t BufferedLocFile::AppendString(const Utf8String& text, uint32_t& position) {
    if (m_pHandle == nullptr) {
        return locerr::FileNotOpen;
    }
    if (m_bReadOnly) {
        return locerr::ReadOnly;
    }
    position = m_nDataLength;
    const char* units = text.CStr();
    const uint32_t length = static_cast<uint32_t>(std::strlen(units)) + 1;
    return WriteBytes(reinterpret_cast<const uint8_t*>(units), position / m_nBufferSize,
                      position % m_nBufferSize, 0, length);
}

int32_t BufferedLocFile::MarkMemberUsage(CPreloadJob& usageMap) const {
    return IsMember() ? m_pHandle->Member().MarkUsage(usageMap) : 0;
}

int32_t BufferedLocFile::CollectHeaders(SpeedupIndex& collector) const {
    if (!IsMember()) {
        return 0;
    }
    const BlockContainerMember& member = m_pHandle->Member();
    const uint32_t header = locfile::kFileHeaderSize;
    // The single | makes all three calls run even if an earlier one fails. The result is nonzero
    // when one of them is, but it may mix several codes.
    return member.CollectRange(0, header, collector) |
           member.CollectRange(header, m_nHeaderLength, collector) |
           member.CollectRange(header + m_nHeaderLength, m_nExtensionLength, collector);
}

// Asks about position 0, the start of the member; a file outside a container answers false.
bool BufferedLocFile::HasSpeedupCopy() const {
    return IsMember() && m_pHandle->Member().HasSpeedupCopy(0);
}
