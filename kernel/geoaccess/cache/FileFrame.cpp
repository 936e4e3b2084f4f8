/*
 * Keeps numbered sections back to back in one file or memory range, behind a header table that
 * records where each one begins. The FileFrame handle reads the version from the file, picks the
 * version 4 or version 6 implementation and forwards section calls to it. The implementation moves
 * bytes either directly in memory or through the shared file cache. Section changes alter the
 * bytes and the in-memory table at once, but the header follows only when WriteFrame runs, which
 * InitFrame, Commit and Close of a writable frame do. The table ends in a terminator entry whose
 * start is the end of the used space.
 */
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/fs/NativePath.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

FileFrame_Impl::FileFrame_Impl(int32_t version, FileCache* cache)
    : m_nVersion(version), m_pCache(cache) {}

// Gives back the cache file only. The section table is not written here, so changes must have gone
// out through WriteFrame before the object dies.
FileFrame_Impl::~FileFrame_Impl() {
    Close();
}

int32_t FileFrame_Impl::Open(const WideString& path, bool readOnly) {
    // A failed open leaves the id at -1, which Close takes to mean that there is nothing to hand
    // back to the cache.
    m_nFileId = m_pCache->OpenFile(path, readOnly);
    if (m_nFileId == -1) {
        return geoerr::CannotOpenFile;
    }
    m_path = path;
    m_bReadOnly = readOnly;
    // The frame spans the whole file, so offsets inside the frame and offsets in the file are the
    // same numbers here.
    m_nFrameBegin = 0;
    m_nFrameEnd = m_pCache->GetFileSize(m_nFileId);
    return 0;
}

int32_t FileFrame_Impl::Create(const WideString& path, int32_t size, bool readOnly) {
    m_nFileId = m_pCache->CreateFile(path, size);
    if (m_nFileId == -1) {
        return geoerr::CannotOpenFile;
    }
    m_path = path;
    m_bReadOnly = readOnly;
    m_nFrameBegin = 0;
    // The end is taken from the cache and not from the size argument, so the bounds describe the
    // file as the cache holds it.
    m_nFrameEnd = m_pCache->GetFileSize(m_nFileId);
    return 0;
}

int32_t FileFrame_Impl::Close() {
    if (m_nFileId != -1) {
        m_pCache->CloseFile(m_nFileId);
    }
    m_path.Clear();
    // Resetting the id makes a second Close, such as the one from the destructor, do nothing to
    // the cache.
    m_nFileId = -1;
    return 0;
}

// Cuts the file down to its used part. With sections ending at 5000 in a file of 8192 bytes that
// begins at 0, the file is resized to 5000. A frame without a file id is left as it is and reports
// success.
int32_t FileFrame_Impl::Fit() {
    const int32_t usedEnd = GetUsedEnd();
    if (usedEnd == m_nFrameEnd || m_nFileId == -1) {
        return 0;
    }
    const int32_t result = m_pCache->ResizeFile(m_nFileId, usedEnd - m_nFrameBegin);
    if (result != 0) {
        return result;
    }
    // Moved only after the resize has succeeded, so a failure leaves the bounds matching the file.
    m_nFrameEnd = usedEnd;
    return 0;
}

// Both positions are counted like m_nFrameBegin, not from the start of the frame's bytes; the
// memory branch subtracts the begin itself.
int32_t FileFrame_Impl::MoveFrameBytes(int32_t from, int32_t to, int32_t length) {
    if (m_pFrameBegin != nullptr) {
        // Source and target overlap whenever a tail shifts by less than its own length, so this
        // must be memmove and not memcpy.
        std::memmove(m_pFrameBegin + (to - m_nFrameBegin), m_pFrameBegin + (from - m_nFrameBegin),
                     static_cast<size_t>(length));
        return 0;
    }
    return m_pCache->MoveBytes(m_nFileId, from, to, length);
}

int32_t FileFrame_Impl::FillFrameBytes(int32_t offset, int32_t length, uint8_t value) {
    // Callers pass computed lengths that can be 0, such as an empty padding. A negative one would
    // turn into a huge count in the cast to size_t below.
    if (length <= 0) {
        return 0;
    }
    if (m_pFrameBegin != nullptr) {
        std::memset(m_pFrameBegin + (offset - m_nFrameBegin), value, static_cast<size_t>(length));
        return 0;
    }
    return m_pCache->FillBytes(m_nFileId, offset, length, value);
}

// Gives access to a byte range, or null when it runs past the end. A non-null result must be
// paired with UnlockFrameBytes on the same slot, and the pointer must not be used after that.
std::byte* FileFrame_Impl::LockFrameBytes(int32_t offset, int32_t length, int32_t& bufferSlot) {
    // Memory frames and refused ranges keep -1, which UnlockFrameBytes ignores, so callers need
    // not know which kind of frame they have.
    bufferSlot = -1;
    if (m_pFrameBegin != nullptr) {
        return offset + length <= m_nFrameEnd ? m_pFrameBegin + (offset - m_nFrameBegin) : nullptr;
    }
    // Widened to 64 bits so that an offset near the 31-bit limit plus a length cannot wrap round
    // and pass the test.
    if (int64_t{offset} + length > m_pCache->GetFileSize(m_nFileId)) {
        return nullptr;
    }
    return m_pCache->LockBuffer(m_nFileId, offset, length, bufferSlot);
}

void FileFrame_Impl::UnlockFrameBytes(int32_t bufferSlot) {
    if (bufferSlot >= 0) {
        m_pCache->UnlockBuffer(bufferSlot);
    }
}

namespace {

// Builds the number from its lowest byte up, whatever the byte order of the machine and the
// alignment of p. The bytes 10 27 00 00 in hex give 0x2710, which is 10000.
int32_t GetInt32(const std::byte* p) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<uint8_t>(p[i]);
    }
    return static_cast<int32_t>(value);
}

void PutInt32(std::byte* p, int32_t value) {
    // Shifted as unsigned, so negative values have a defined bit pattern: -1 is stored as four FF
    // bytes.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
    }
}

// Bounds-checked reading of the version 6 header bytes.
class HeaderReader {
public:
    HeaderReader(const std::byte* begin, const std::byte* end) : m_pos(begin), m_end(end) {}
    bool Int32(int32_t& value) {
        // Compares the distance left instead of forming m_pos + 4, which could point beyond the
        // buffer. On failure neither the position nor value changes.
        if (m_end - m_pos < 4) {
            return false;
        }
        value = GetInt32(m_pos);
        m_pos += 4;
        return true;
    }
    bool Byte(uint8_t& value) {
        if (m_pos >= m_end) {
            return false;
        }
        value = static_cast<uint8_t>(*m_pos++);
        return true;
    }
    // Each byte carries seven bits, lowest group first, and its top bit says that another follows.
    // The bytes AC 02 in hex give 0x2C plus 2 shifted by 7, so 44 + 256 = 300.
    bool Leb(uint64_t& value) {
        value = 0;
        // The shift stays below 64, which limits a number to ten bytes. If the tenth still
        // announces another, the loop ends and the read fails.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte = 0;
            if (!Byte(byte)) {
                return false;
            }
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    const std::byte* m_pos;
    const std::byte* m_end;
};

// Appends the LEB128 form of value; false when it does not fit.
bool PutLeb(std::byte*& pos, const std::byte* end, uint64_t value) {
    // The test comes last so that 0 still produces one byte.
    do {
        // On failure the bytes already stored stay in place and pos has moved on, so the caller
        // has to discard the whole buffer.
        if (pos >= end) {
            return false;
        }
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        *pos++ = static_cast<std::byte>(byte);
    } while (value != 0);
    return true;
}

// The largest position an int32_t can hold. Frame bounds and the offsets passed to the byte
// helpers are of that type.
constexpr int64_t kMaxOffset = 0x7FFFFFFF;

} // namespace

// ---- version 4 ----

FileFrame_Impl_V4_CP::FileFrame_Impl_V4_CP(FileCache* cache) : FileFrame_Impl(4, cache) {}

FileFrame_Impl_V4_CP::~FileFrame_Impl_V4_CP() = default;

// Null for a frame that lives in a file, so section addresses are useful only for frames in
// memory; the offsets work for both.
std::byte* FileFrame_Impl_V4_CP::AddressOf(int32_t offset) const {
    return m_pFrameBegin != nullptr ? m_pFrameBegin + (offset - m_nFrameBegin) : nullptr;
}

// Searches only the real sections, so asking for -1 does not hit the terminator. The index found
// can be followed by i + 1 without a check, since the terminator stands behind the last section.
// With duplicate ids the first one wins.
int32_t FileFrame_Impl_V4_CP::Find(int32_t id) const {
    for (int32_t i = 0; i < m_nSectionCount; ++i) {
        if (m_sections[i].id == id) {
            return i;
        }
    }
    return -1;
}

// Parses the table into local entries and takes it over only when all of it has passed, so a
// refused header leaves the previous table and bounds in place.
int32_t FileFrame_Impl_V4_CP::ReadFrame(int32_t begin, int32_t end) {
    int32_t slot = -1;
    const std::byte* header = LockFrameBytes(begin, kHeaderSize, slot);
    if (header == nullptr) {
        return geoerr::FileTruncated;
    }
    const int32_t count = GetInt32(header + 8);
    // Checked before the loop, because count sizes the walk through both the header and the local
    // array.
    if (count < 0 || count > kMaxSections) {
        UnlockFrameBytes(slot);
        return geoerr::BadFileFrame;
    }
    Entry entries[kMaxSections + 1];
    int32_t previous = kHeaderSize;
    int32_t result = 0;
    // Runs one step past the sections to take in the terminator, whose start closes the last
    // section.
    for (int32_t i = 0; i <= count; ++i) {
        const std::byte* entry = header + 12 + ptrdiff_t{8} * i;
        entries[i].id = GetInt32(entry);
        const int32_t offset = GetInt32(entry + 4);
        // Starts must be ordered and lie behind the header; they are used to move and
        // write bytes.
        if (offset < previous || int64_t{begin} + offset > kMaxOffset) {
            result = geoerr::BadFileFrame;
            break;
        }
        // An equal start passes the test above and stands for an empty section. Offsets are stored
        // relative to the frame: 5000 in a frame beginning at 100 becomes start 5100.
        previous = offset;
        entries[i].start = begin + offset;
        entries[i].address = AddressOf(entries[i].start);
    }
    // The result is tested first because a loop that broke off has not filled the last entry.
    if (result == 0 && entries[count].id != -1) {
        result = geoerr::BadFileFrame;
    }
    if (result == 0 && entries[count].start > end) {
        result = geoerr::FileTruncated;
    }
    // This value sits directly behind the terminator. With two sections the terminator is at 12 +
    // 16 = 28 and the value at 12 + 24 = 36. It has to be read before the unlock.
    const int32_t aux = GetInt32(header + 12 + ptrdiff_t{8} * (count + 1));
    UnlockFrameBytes(slot);
    if (result != 0) {
        return result;
    }
    m_nSectionCount = count;
    for (int32_t i = 0; i <= count; ++i) {
        m_sections[i] = entries[i];
    }
    m_nAuxOffset = aux;
    // Find looks in m_sections, so this must follow the copy above.
    const int32_t first = Find(1);
    m_nSection1Start = first >= 0 ? m_sections[first].start : 0;
    m_nFrameBegin = begin;
    m_nFrameEnd = end;
    m_nHeaderBegin = begin;
    m_nHeaderEnd = begin + kHeaderSize;
    return 0;
}

// Sets up a frame without sections: a lone terminator right behind the header, so the used space
// is the header itself. The header is written at once.
int32_t FileFrame_Impl_V4_CP::InitFrame(int32_t begin, int32_t end) {
    if (end - begin < kHeaderSize) {
        return geoerr::FileTooSmall;
    }
    m_nFrameBegin = begin;
    m_nFrameEnd = end;
    m_nHeaderBegin = begin;
    m_nHeaderEnd = begin + kHeaderSize;
    m_nSectionCount = 0;
    m_nAuxOffset = 0;
    m_nSection1Start = 0;
    m_sections[0] = Entry{-1, AddressOf(begin + kHeaderSize), begin + kHeaderSize};
    return WriteFrame();
}

int32_t FileFrame_Impl_V4_CP::InitFrameInMemory(std::byte* begin, std::byte* end) {
    if (begin == nullptr || end - begin < kHeaderSize || end - begin > kMaxOffset) {
        return geoerr::FileTooSmall;
    }
    // Set before InitFrame, since AddressOf and LockFrameBytes choose the memory branch by this
    // pointer. Offsets in such a frame count from 0.
    m_pFrameBegin = begin;
    m_pFrameEnd = end;
    return InitFrame(0, static_cast<int32_t>(end - begin));
}

// Writes header size, version and section count, then an id and offset pair for each section and
// the terminator, then two closing values: the auxiliary offset and the offset of section 1, or 0
// without one. Starts are made relative to the frame, the reverse of ReadFrame.
int32_t FileFrame_Impl_V4_CP::WriteFrame() {
    if (m_nHeaderEnd - m_nHeaderBegin < kHeaderSize) {
        return geoerr::FileTooSmall;
    }
    int32_t slot = -1;
    std::byte* header = LockFrameBytes(m_nHeaderBegin, kHeaderSize, slot);
    if (header == nullptr) {
        return geoerr::FileTooSmall;
    }
    PutInt32(header, kHeaderSize);
    PutInt32(header + 4, 4);
    PutInt32(header + 8, m_nSectionCount);
    for (int32_t i = 0; i <= m_nSectionCount; ++i) {
        PutInt32(header + 12 + ptrdiff_t{8} * i, m_sections[i].id);
        PutInt32(header + 16 + ptrdiff_t{8} * i, m_sections[i].start - m_nFrameBegin);
    }
    const int32_t first = Find(1);
    PutInt32(header + 12 + ptrdiff_t{8} * (m_nSectionCount + 1), m_nAuxOffset);
    PutInt32(header + 16 + ptrdiff_t{8} * (m_nSectionCount + 1),
             first >= 0 ? m_sections[first].start - m_nFrameBegin : 0);
    UnlockFrameBytes(slot);
    return 0;
}

std::byte* FileFrame_Impl_V4_CP::GetSectionPointer(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? m_sections[i].address : nullptr;
}

int32_t FileFrame_Impl_V4_CP::GetSectionOffset(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? m_sections[i].start : -1;
}

// A section ends where the next entry starts, so for the last section this is the terminator's
// address.
std::byte* FileFrame_Impl_V4_CP::GetSectionEndPointer(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? m_sections[i + 1].address : nullptr;
}

int32_t FileFrame_Impl_V4_CP::GetSectionEnd(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? m_sections[i + 1].start : -1;
}

// Appends at the used end and only edits the table; no section bytes are written. The frame does
// not grow, so the room is fixed by the size of the file or memory range. Version 4 ignores the
// alignment.
int32_t FileFrame_Impl_V4_CP::CreateSection(int32_t id, int32_t size, uint8_t /*alignment*/) {
    if (m_nSectionCount >= kMaxSections) {
        return geoerr::TooManySections;
    }
    if (Find(id) >= 0) {
        return geoerr::SectionExists;
    }
    const int32_t usedEnd = GetUsedEnd();
    const int32_t room = m_nFrameEnd - usedEnd;
    if (size < 0 || size > room) {
        LogFormat("gdb_lib.FileFrame.V4_CP", loglevel::Severe,
                  "ID %d, CreateSection Failed: Requested size: %d, available: %d\n", id, size,
                  room);
        return geoerr::FileTooSmall;
    }
    // The terminator's slot becomes the new section and keeps its start. With the used end at 5000
    // and size 300, the section starts at 5000 and the new terminator at 5300.
    m_sections[m_nSectionCount].id = id;
    ++m_nSectionCount;
    m_sections[m_nSectionCount] = Entry{-1, AddressOf(usedEnd + size), usedEnd + size};
    if (id == 1) {
        m_nSection1Start = usedEnd;
    }
    return 0;
}

// Shifts everything behind the section by the change in size. For a section from 5000 to 5200 with
// a used end of 5900, size 250 moves 700 bytes from 5200 to 5250. Pointers to later sections
// fetched earlier are stale afterwards. Bytes gained by growth are not cleared.
int32_t FileFrame_Impl_V4_CP::ResizeSection(int32_t id, int32_t size) {
    const int32_t i = Find(id);
    if (i < 0) {
        return geoerr::NoSuchSection;
    }
    const int32_t current = m_sections[i + 1].start - m_sections[i].start;
    const int32_t difference = size - current;
    if (difference == 0) {
        return 0;
    }
    const int32_t usedEnd = GetUsedEnd();
    if (size < 0 || difference > m_nFrameEnd - usedEnd) {
        return geoerr::FileTooSmall;
    }
    const int32_t tail = m_sections[i + 1].start;
    // The bytes go first, so that a failed move returns with the table unchanged.
    const int32_t result = MoveFrameBytes(tail, tail + difference, usedEnd - tail);
    if (result != 0) {
        return result;
    }
    // Includes the terminator, which moves the used end along with the sections.
    for (int32_t j = i + 1; j <= m_nSectionCount; ++j) {
        m_sections[j].start += difference;
        m_sections[j].address = AddressOf(m_sections[j].start);
    }
    if (difference < 0) {
        // Clears the bytes that shrinking released, between the new and the old used end.
        FillFrameBytes(usedEnd + difference, -difference, 0);
    }
    return 0;
}

int32_t FileFrame_Impl_V4_CP::DeleteSection(int32_t id) {
    const int32_t i = Find(id);
    if (i < 0) {
        return geoerr::NoSuchSection;
    }
    const int32_t start = m_sections[i].start;
    const int32_t next = m_sections[i + 1].start;
    const int32_t deleted = next - start;
    const int32_t usedEnd = GetUsedEnd();
    const int32_t result = MoveFrameBytes(next, start, usedEnd - next);
    if (result != 0) {
        return result;
    }
    // Reads up to entry m_nSectionCount, so the terminator moves down one slot too and stays
    // directly behind the last section.
    for (int32_t j = i; j < m_nSectionCount; ++j) {
        m_sections[j] = m_sections[j + 1];
        m_sections[j].start -= deleted;
        m_sections[j].address = AddressOf(m_sections[j].start);
    }
    --m_nSectionCount;
    FillFrameBytes(usedEnd - deleted, deleted, 0);
    return 0;
}

// ---- version 6 ----

FileFrame_Impl_V6_CP::FileFrame_Impl_V6_CP(FileCache* cache) : FileFrame_Impl(6, cache) {}

FileFrame_Impl_V6_CP::~FileFrame_Impl_V6_CP() = default;

int32_t FileFrame_Impl_V6_CP::Find(int32_t id) const {
    for (int32_t i = 0; i < m_nSectionCount; ++i) {
        if (m_sections[i].id == id) {
            return i;
        }
    }
    return -1;
}

// The alignment is an exponent, and positions are aligned relative to the frame's begin. With
// begin 0, position 5003 and alignment 3, the unit is 8, the remainder 3 and the padding 5.
int32_t FileFrame_Impl_V6_CP::PaddingAt(int64_t position, uint8_t alignment) const {
    if (alignment == 0) {
        return 0;
    }
    const int64_t unit = int64_t{1} << alignment;
    const int64_t relative = position - m_nFrameBegin;
    // The outer remainder turns a full unit into 0 when the position is already aligned: at 5000
    // with unit 8, (8 - 0) % 8 is 0.
    return static_cast<int32_t>((unit - relative % unit) % unit);
}

// The header's length is variable here, so the first 8 bytes are locked alone to learn it and the
// rest is locked afterwards. As in version 4, the table is taken over only after every check has
// passed.
int32_t FileFrame_Impl_V6_CP::ReadSections(int32_t begin, int32_t end) {
    int32_t slot = -1;
    const std::byte* head = LockFrameBytes(begin, 8, slot);
    if (head == nullptr) {
        return geoerr::FileTruncated;
    }
    const int32_t length = GetInt32(head);
    UnlockFrameBytes(slot);
    if (length < 0) {
        LogText("GeoAccess", loglevel::Error,
                "FileFrame Format error: FrameData has negative length!");
        return geoerr::BadFileFrame;
    }
    // The length counts from the frame's begin and includes the 8 bytes already read, so anything
    // smaller would make the second lock's length negative.
    if (length < 8 || int64_t{begin} + length > end) {
        LogFormat("GeoAccess", loglevel::Error,
                  "FileFrame_V6: Size of FileFrame must be >%d and <%d\n", 8, end - begin);
        return geoerr::BadFileFrame;
    }
    const std::byte* bytes = LockFrameBytes(begin + 8, length - 8, slot);
    if (bytes == nullptr) {
        return geoerr::FileTruncated;
    }
    HeaderReader reader(bytes, bytes + (length - 8));
    int32_t result = 0;
    int32_t count = 0;
    Entry entries[kMaxSections + 1];
    if (!reader.Int32(count)) {
        result = geoerr::EndOfData;
    } else if (count < 0 || count > kMaxSections) {
        LogFormat("GeoAccess", loglevel::Error,
                  "FileFrame_V6: Number of Sections must be >=0 and <%d\n", kMaxSections);
        result = geoerr::BadFileFrame;
    }
    int64_t previous = int64_t{begin} + length;
    // Testing the result here skips the entries when the count could not be read or was out of
    // range.
    for (int32_t i = 0; result == 0 && i <= count; ++i) {
        int32_t id = 0;
        uint64_t start = 0;
        uint8_t alignment = 0;
        uint64_t padding = 0;
        if (!reader.Int32(id) || !reader.Leb(start) || !reader.Byte(alignment) ||
            !reader.Leb(padding)) {
            result = geoerr::EndOfData;
            break;
        }
        // Starts are used to move and write bytes: they must be ordered, behind the header
        // and within 31 bits, and the padding must stay inside its section.
        if (start > static_cast<uint64_t>(kMaxOffset - begin) ||
            int64_t{begin} + static_cast<int64_t>(start) < previous) {
            result = geoerr::BadFileFrame;
            break;
        }
        // A section's alignment exponent is a shift when the frame lays out its sections
        // again, so one beyond 24 is refused. The terminator's alignment and padding are taken
        // as 0 whatever the file holds, so they are not checked.
        if (i < count && alignment > kMaxAlignment) {
            result = geoerr::BadFileFrame;
            break;
        }
        entries[i].start = begin + static_cast<int64_t>(start);
        // The previous section's padding can be judged only once the next start is known: start
        // 5000 with padding 8 needs the next start at 5008 or later. The terminator does this for
        // the last section.
        if (i > 0 && entries[i - 1].start + entries[i - 1].padding > entries[i].start) {
            result = geoerr::BadFileFrame;
            break;
        }
        previous = entries[i].start;
        if (i == count) {
            // The stored id is not looked at; the position in the table alone makes this the
            // terminator.
            entries[i].id = -1;
        } else {
            // Must come before the cast below, which would cut a larger number down to 32 bits.
            if (padding > static_cast<uint64_t>(kMaxOffset)) {
                result = geoerr::BadFileFrame;
                break;
            }
            entries[i].id = id;
            entries[i].alignment = alignment;
            entries[i].padding = static_cast<int32_t>(padding);
        }
    }
    UnlockFrameBytes(slot);
    if (result == 0 && entries[count].start > end) {
        result = geoerr::FileTruncated;
    }
    if (result != 0) {
        return result;
    }
    m_nSectionCount = count;
    for (int32_t i = 0; i <= count; ++i) {
        m_sections[i] = entries[i];
    }
    const int32_t first = Find(1);
    m_nSection1Start = first >= 0 ? static_cast<int32_t>(m_sections[first].start) : 0;
    m_nFrameBegin = begin;
    m_nFrameEnd = end;
    m_nHeaderBegin = begin;
    // Keeps the length found in the file. The section-changing methods compare it with kHeaderSize
    // to decide whether the table may be changed.
    m_nHeaderEnd = begin + length;
    return 0;
}

int32_t FileFrame_Impl_V6_CP::InitFrame(int32_t begin, int32_t end) {
    if (end - begin < kHeaderSize) {
        return geoerr::FileTooSmall;
    }
    m_nFrameBegin = begin;
    m_nFrameEnd = end;
    m_nHeaderBegin = begin;
    m_nHeaderEnd = begin + kHeaderSize;
    m_nSectionCount = 0;
    m_nSection1Start = 0;
    m_sections[0] = Entry{-1, begin + kHeaderSize, 0, 0};
    return WriteFrame();
}

// The table has no fixed entry size, so whether it fits shows only while encoding. An entry with
// relative start 5000 and padding 5 takes 4 + 2 + 1 + 1 = 8 bytes.
int32_t FileFrame_Impl_V6_CP::WriteFrame() {
    if (m_nHeaderEnd - m_nHeaderBegin < kHeaderSize) {
        return geoerr::FileTooSmall;
    }
    int32_t slot = -1;
    std::byte* header = LockFrameBytes(m_nHeaderBegin, kHeaderSize, slot);
    if (header == nullptr) {
        return geoerr::FileTooSmall;
    }
    // Encoded into a copy first, so a table that does not fit leaves the file as it was.
    std::byte bytes[kHeaderSize] = {};
    PutInt32(bytes, kHeaderSize);
    PutInt32(bytes + 4, 6);
    PutInt32(bytes + 8, m_nSectionCount);
    std::byte* pos = bytes + 12;
    const std::byte* end = bytes + kHeaderSize - 1; // the encoding must leave the last byte 0
    bool fits = true;
    for (int32_t i = 0; fits && i <= m_nSectionCount; ++i) {
        const bool terminator = i == m_nSectionCount;
        const Entry& entry = m_sections[i];
        fits = end - pos >= 4;
        if (fits) {
            PutInt32(pos, terminator ? -1 : entry.id);
            pos += 4;
            fits = PutLeb(pos, end, static_cast<uint64_t>(entry.start - m_nFrameBegin));
        }
        if (fits && pos < end) {
            *pos++ = static_cast<std::byte>(terminator ? 0 : entry.alignment);
        } else {
            fits = false;
        }
        fits = fits && PutLeb(pos, end, terminator ? 0 : static_cast<uint64_t>(entry.padding));
    }
    if (!fits) {
        UnlockFrameBytes(slot);
        return geoerr::BadFileFrame;
    }
    // Replaces the full header, zeros behind the table included, so nothing of a longer earlier
    // table remains.
    std::memcpy(header, bytes, kHeaderSize);
    UnlockFrameBytes(slot);
    return 0;
}

// Points at the data, behind the padding: start 5000 with padding 8 gives 5008. An unknown id
// gives -1.
int32_t FileFrame_Impl_V6_CP::GetSectionOffset(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? static_cast<int32_t>(m_sections[i].start + m_sections[i].padding) : -1;
}

int32_t FileFrame_Impl_V6_CP::GetSectionEnd(int32_t id) const {
    const int32_t i = Find(id);
    return i >= 0 ? static_cast<int32_t>(m_sections[i + 1].start) : -1;
}

// Appends at the used end with enough padding to align the data. In a frame beginning at 0 with
// used end 5003, alignment 3 and size 100, the padding is 5, the data begin at 5008 and the
// terminator goes to 5108.
int32_t FileFrame_Impl_V6_CP::CreateSection(int32_t id, int32_t size, uint8_t alignment) {
    // A table this frame could not write back (a header shorter than the one written here)
    // must not be changed: the moved bytes would no longer match the header on disk.
    if (m_nHeaderEnd - m_nHeaderBegin < kHeaderSize) {
        return geoerr::CannotModify;
    }
    if (m_nSectionCount >= kMaxSections) {
        return geoerr::TooManySections;
    }
    if (Find(id) >= 0) {
        return geoerr::SectionExists;
    }
    // Refused before PaddingAt uses it as a shift count.
    if (alignment > kMaxAlignment) {
        return geoerr::OutOfRange;
    }
    const int64_t usedEnd = m_sections[m_nSectionCount].start;
    const int32_t padding = PaddingAt(usedEnd, alignment);
    const int64_t room = m_nFrameEnd - usedEnd;
    // Padding counts against the room as well, and the sum is made in 64 bits so a large size
    // cannot wrap.
    if (size < 0 || int64_t{size} + padding > room) {
        LogFormat("gdb_lib.FileFrame.V6_CP", loglevel::Severe,
                  "nSectionID %d, CreateSection Failed: Requested size: %d, available: %d\n", id,
                  size, static_cast<int32_t>(room));
        return geoerr::FileTooSmall;
    }
    const int64_t newEnd = usedEnd + padding + size;
    if (newEnd > kMaxOffset) {
        LogText("GeoAccess", loglevel::Always, "File is too large in FileFrameV6::CreateSection()");
        return geoerr::FileTooSmall;
    }
    m_sections[m_nSectionCount] = Entry{id, usedEnd, alignment, padding};
    ++m_nSectionCount;
    m_sections[m_nSectionCount] = Entry{-1, newEnd, 0, 0};
    if (id == 1) {
        m_nSection1Start = static_cast<int32_t>(usedEnd);
    }
    return 0;
}

int32_t FileFrame_Impl_V6_CP::PlaceSection(const Entry& old, int32_t dataSize, int64_t newStart,
                                           int32_t padding) {
    const int64_t from = old.start + old.padding;
    const int64_t to = newStart + padding;
    // The data move before the padding is cleared, because the new padding can cover old data. If
    // data at 5000 move to 5008 behind 8 bytes of padding, clearing first would lose their first 8
    // bytes.
    int32_t result = MoveFrameBytes(static_cast<int32_t>(from), static_cast<int32_t>(to), dataSize);
    if (result == 0) {
        result = FillFrameBytes(static_cast<int32_t>(newStart), padding, 0);
    }
    return result;
}

// Works in four steps: plan the new layout, check room and directions, move the bytes, then store
// the table. Every refusal comes before the first move, so it leaves the frame unchanged.
int32_t FileFrame_Impl_V6_CP::ResizeSection(int32_t id, int32_t size) {
    // A table this frame could not write back (a header shorter than the one written here)
    // must not be changed: the moved bytes would no longer match the header on disk.
    if (m_nHeaderEnd - m_nHeaderBegin < kHeaderSize) {
        return geoerr::CannotModify;
    }
    const int32_t i = Find(id);
    if (i < 0) {
        return geoerr::NoSuchSection;
    }
    // The section's data size is what callers see between its offset and its end; comparing
    // the new size with it (and not with the span that includes the padding) keeps a request
    // for padding-many more bytes from being taken as no change.
    const int32_t oldData =
        static_cast<int32_t>(m_sections[i + 1].start - m_sections[i].start - m_sections[i].padding);
    if (size < 0) {
        return geoerr::FileTooSmall;
    }
    if (size == oldData) {
        return 0;
    }
    // The new layout from the section on: later sections keep data size and alignment.
    Entry layout[kMaxSections + 1];
    // Only the entries behind the resized section are filled and used, in both arrays.
    int32_t dataSizes[kMaxSections + 1] = {};
    int64_t running = m_sections[i].start + m_sections[i].padding + size;
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        dataSizes[j] = static_cast<int32_t>(m_sections[j + 1].start - m_sections[j].start -
                                            m_sections[j].padding);
        // Padding depends on the new position, so sections need not all shift by the same amount.
        // With alignment 3 and frame begin 0, a start of 5100 needs 4 bytes and one of 5102 needs
        // 2: the data stay at 5104 either way.
        const int32_t padding = PaddingAt(running, m_sections[j].alignment);
        layout[j] = Entry{m_sections[j].id, running, m_sections[j].alignment, padding};
        running += padding + dataSizes[j];
    }
    const int64_t oldEnd = GetUsedEnd();
    if (running > m_nFrameEnd) {
        return geoerr::FileTooSmall;
    }
    // The direction follows where the tail goes. In the frames written here that is the
    // resized section's own growth; in a frame with gaps between its sections (another
    // writer's) the tail can close up while the section grows, and moving it front to back then
    // succeeds where going back to front would refuse it.
    const bool growing = running > oldEnd || (running == oldEnd && size > oldData);
    // Every section is checked before a byte moves: a frame whose data lie off their alignment
    // (another writer's) can need a move against the direction of the others, and stopping in
    // the middle would leave the sections already moved where the table no longer finds them.
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        const int64_t newPlace = layout[j].start + layout[j].padding;
        const int64_t oldPlace = m_sections[j].start + m_sections[j].padding;
        if (growing ? newPlace < oldPlace : newPlace > oldPlace) {
            LogText("GeoAccess", loglevel::Always,
                    growing ? "Software error in FileFrameV6::ResizeSection()1"
                            : "Software error in FileFrameV6::ResizeSection()2");
            return geoerr::Unknown;
        }
    }
    if (growing) {
        // Going up, the last section moves first, so each target is free or holds only the
        // section's own bytes by the time it is written.
        for (int32_t j = m_nSectionCount - 1; j > i; --j) {
            PlaceSection(m_sections[j], dataSizes[j], layout[j].start, layout[j].padding);
        }
    } else {
        // Going down, the first section moves first for the same reason.
        for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
            PlaceSection(m_sections[j], dataSizes[j], layout[j].start, layout[j].padding);
        }
    }
    // Stored after the moves, since PlaceSection takes the old positions from m_sections.
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        m_sections[j] = layout[j];
    }
    m_sections[m_nSectionCount].start = running;
    // Clears everything up to the frame's end, not just the bytes released.
    FillFrameBytes(static_cast<int32_t>(running), m_nFrameEnd - static_cast<int32_t>(running), 0);
    return 0;
}

// Plans the layout without the section, moves the later ones into place and then closes the gap in
// the table. Refusals come before any byte moves.
int32_t FileFrame_Impl_V6_CP::DeleteSection(int32_t id) {
    // A table this frame could not write back (a header shorter than the one written here)
    // must not be changed: the moved bytes would no longer match the header on disk.
    if (m_nHeaderEnd - m_nHeaderBegin < kHeaderSize) {
        return geoerr::CannotModify;
    }
    const int32_t i = Find(id);
    if (i < 0) {
        return geoerr::NoSuchSection;
    }
    Entry layout[kMaxSections + 1];
    int32_t dataSizes[kMaxSections + 1] = {};
    // Begins at the deleted section's start, so its padding is given up with its data. Later
    // sections get fresh padding for their new places.
    int64_t running = m_sections[i].start;
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        dataSizes[j] = static_cast<int32_t>(m_sections[j + 1].start - m_sections[j].start -
                                            m_sections[j].padding);
        const int32_t padding = PaddingAt(running, m_sections[j].alignment);
        layout[j] = Entry{m_sections[j].id, running, m_sections[j].alignment, padding};
        running += padding + dataSizes[j];
    }
    // Moved up to its alignment, such a section can also need more room than the frame has.
    if (running > m_nFrameEnd) {
        return geoerr::FileTooSmall;
    }
    // The later sections move down, but one whose data lie off its alignment (another
    // writer's frame) moves up to it and would overwrite the next one's data not yet moved:
    // those that move down go front to back, then those that move up back to front.
    const auto movesUp = [&](int32_t j) {
        // Compares where the data lie, not the starts, because a changed padding can move the data
        // one way and the start the other.
        return layout[j].start + layout[j].padding > m_sections[j].start + m_sections[j].padding;
    };
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        if (!movesUp(j)) {
            PlaceSection(m_sections[j], dataSizes[j], layout[j].start, layout[j].padding);
        }
    }
    for (int32_t j = m_nSectionCount - 1; j > i; --j) {
        if (movesUp(j)) {
            PlaceSection(m_sections[j], dataSizes[j], layout[j].start, layout[j].padding);
        }
    }
    for (int32_t j = i + 1; j < m_nSectionCount; ++j) {
        // One slot lower than planned, which overwrites the deleted entry.
        m_sections[j - 1] = layout[j];
    }
    --m_nSectionCount;
    m_sections[m_nSectionCount] = Entry{-1, running, 0, 0};
    FillFrameBytes(static_cast<int32_t>(running), m_nFrameEnd - static_cast<int32_t>(running), 0);
    // Section 1 may have moved or be the one just deleted, so it is looked up again.
    const int32_t first = Find(1);
    m_nSection1Start = first >= 0 ? static_cast<int32_t>(m_sections[first].start) : 0;
    return 0;
}

// ---- handle ----

FileFrame::FileFrame(bool readOnly, FileCache* cache) : m_bReadOnly(readOnly), m_pCache(cache) {}

// Goes through Close, so a writable frame still open gets its header written.
FileFrame::~FileFrame() {
    Close();
}

// Chooses the version for the next Create. A successful Open replaces it with the version found in
// the file.
int32_t FileFrame::SetVersion(int32_t version) {
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    m_nVersion = version;
    return 0;
}

// Opens the file just for this look and closes it again. Returns -1 if it cannot be opened and 0
// if the bytes name no version or cannot be locked; Open treats the two differently.
int32_t FileFrame::ReadVersion() {
    const int32_t fileId = m_pCache->OpenFile(m_path, m_bReadOnly);
    if (fileId == -1) {
        return -1;
    }
    int32_t version = 0;
    int32_t slot = -1;
    const int32_t available = m_pCache->GetFileSize(fileId);
    const std::byte* bytes = m_pCache->LockBuffer(fileId, 0, 64, slot);
    if (bytes != nullptr) {
        static const uint8_t tns[6] = {0x74, 0x00, 0x6E, 0x00, 0x73, 0x00};
        // Needs 13 bytes because the version of a marked file is read at index 12. Other files
        // hold it at offset 4, where both WriteFrame methods put it.
        const bool marked = available >= 13 && std::memcmp(bytes, tns, 6) == 0;
        if (marked) {
            version = static_cast<uint8_t>(bytes[12]);
        } else if (available >= 8) {
            version = GetInt32(bytes + 4);
        }
        if (version == 3) {
            // Version 3 is split by whether the mark was present, into 31 and 32. Open and
            // CreateImpl refuse both.
            version = marked ? 31 : 32;
        }
        // No version is negative: such bytes name none (and never read as a missing file).
        version = std::max(version, 0);
        m_pCache->UnlockBuffer(slot);
    }
    m_pCache->CloseFile(fileId);
    return version;
}

// The handle keeps its own copy of the bounds, so this has to run after each step that can change
// them in the implementation: opening, creating and fitting.
void FileFrame::TakeBounds() {
    m_pFrameBegin = m_pImpl->GetFrameBeginPointer();
    m_pFrameEnd = m_pImpl->GetFrameEndPointer();
    m_nFrameBegin = m_pImpl->GetFrameBegin();
    m_nFrameEnd = m_pImpl->GetFrameEnd();
}

// Drops the implementation without writing its table; Close writes first and then calls this. The
// path is kept.
void FileFrame::Reset() {
    if (m_pImpl) {
        m_pImpl->Close();
        m_pImpl.reset();
    }
    m_pFrameBegin = nullptr;
    m_pFrameEnd = nullptr;
    m_nFrameBegin = -1;
    m_nFrameEnd = 0;
}

int32_t FileFrame::OpenImpl(int32_t version, FileCache* cache) {
    m_pImpl.reset();
    try {
        if (version == 4) {
            m_pImpl = std::make_unique<FileFrame_Impl_V4_CP>(cache);
        } else if (version == 6) {
            m_pImpl = std::make_unique<FileFrame_Impl_V6_CP>(cache);
        } else {
            // Also reached with version -1 from Open, which is how a file that could not be opened
            // ends up reported as not found.
            return geoerr::FileNotFound;
        }
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %s in FileFrame::OpenImpl()",
                  version == 4 ? "FileFrame_Impl_V4_CP" : "FileFrame_Impl_V6_CP");
        return geoerr::OutOfMemory;
    }
    const int32_t result = m_pImpl->Open(m_path, m_bReadOnly);
    if (result != 0) {
        // The implementation object stays in place on failure; Open clears it through Reset.
        return result;
    }
    TakeBounds();
    return 0;
}

// Unsupported versions are turned away before the current implementation is released or any file
// is created. On a later failure Create does the clearing.
int32_t FileFrame::CreateImpl(int32_t version, int32_t size) {
    if (version == 5) {
        LogText("GeoAccess", loglevel::Error, "Cannot create unsupported version 5 of FileFrame");
        return geoerr::VersionMismatch;
    }
    if (version == 31 || version == 32) {
        LogText("GeoAccess", loglevel::Error,
                "Cannot create unsupported versions 31 and 32 of FileFrame");
        return geoerr::VersionMismatch;
    }
    if (version != 4 && version != 6) {
        return geoerr::VersionMismatch;
    }
    m_pImpl.reset();
    try {
        if (version == 4) {
            m_pImpl = std::make_unique<FileFrame_Impl_V4_CP>(m_pCache);
        } else {
            m_pImpl = std::make_unique<FileFrame_Impl_V6_CP>(m_pCache);
        }
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %s in FileFrame::GetGcdDataCreateImplAccess()",
                  version == 4 ? "FileFrame_Impl_V4_CP" : "FileFrame_Impl_V6_CP");
        return geoerr::OutOfMemory;
    }
    const int32_t result = m_pImpl->Create(m_path, size, m_bReadOnly);
    if (result != 0) {
        return result;
    }
    TakeBounds();
    return 0;
}

namespace {

// A file on disk that holds no byte cannot be mapped and so does not open; it is an emptied
// file, not a missing one.
bool IsEmptyFileOnDisk(const WideString& path) {
    std::error_code error;
    const std::filesystem::path native(
        platform::fs::NativePath(std::u16string_view(path.CStr(), path.Length())));
    // The overloads taking an error code report failure without throwing, so an unreadable path
    // simply counts as not empty.
    if (!std::filesystem::is_regular_file(native, error) || error) {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    return !error && size == 0;
}

} // namespace

// Sorts out why a file cannot be used before building an implementation, so callers can tell a
// missing file from a damaged, unsupported or unopenable one. Any frame already open is closed
// first, which writes its header if it is writable.
int32_t FileFrame::Open(const WideString& path) {
    Close();
    m_path = path;
    const int32_t version = ReadVersion();
    const int32_t openError = version == -1 ? FileCache::LastOpenError() : 0;
    // An emptied file is cut before its first byte: refused as a truncated one, by its name
    // (the data access manager logs it), where a missing file is passed over unseen.
    if (version == -1 && IsEmptyFileOnDisk(path)) {
        return geoerr::FileTruncated;
    }
    // So is a file that is there but cannot be opened (no descriptor or file slot left).
    if (openError != 0 && openError != geoerr::FileNotFound) {
        return geoerr::CannotOpenFile;
    }
    // A file that opens but whose header names no version this library reads is damaged (or of
    // a version it does not read), not missing: callers that pass over missing files must not
    // pass over it unseen.
    if (version == 5 || version == 31 || version == 32) {
        return geoerr::VersionMismatch;
    }
    if (version != -1 && version != 4 && version != 6) {
        return geoerr::BadFileFrame;
    }
    int32_t result = OpenImpl(version, m_pCache);
    if (result == 0) {
        // OpenImpl has just set these bounds through TakeBounds, so they cover the file being
        // opened.
        result = m_pImpl->ReadFrame(m_nFrameBegin, m_nFrameEnd);
    }
    if (result != 0) {
        Reset();
        return result;
    }
    // Set only on success, so a failed Open does not change the version a later Create uses.
    m_nVersion = version;
    return 0;
}

// Uses the version from SetVersion or from the last successful Open. InitFrame writes an empty
// table straight away, so the new file has a readable header before any section exists.
int32_t FileFrame::Create(const WideString& path, int32_t size) {
    Close();
    m_path = path;
    int32_t result = CreateImpl(m_nVersion, size);
    if (result == 0) {
        result = m_pImpl->InitFrame(m_nFrameBegin, m_nFrameEnd);
    }
    if (result != 0) {
        Reset();
    }
    return result;
}

// Writes the table, cuts the file to its used end, reads the table back and flushes. Afterwards
// the frame ends where its sections end, so CreateSection has no room left for data. A handle that
// is not open returns 0.
int32_t FileFrame::Commit() {
    if (!IsOpen()) {
        return 0;
    }
    if (!m_pImpl || m_bReadOnly) {
        return geoerr::CannotModify;
    }
    int32_t result = m_pImpl->WriteFrame();
    if (result == 0) {
        result = m_pImpl->Fit();
    }
    if (result != 0) {
        return result;
    }
    // Fit may have moved the end, and the read below must check the sections against the new one.
    TakeBounds();
    result = m_pImpl->ReadFrame(m_nFrameBegin, m_nFrameEnd);
    // The sections' writers (the string pools) write into the views of their locked pages;
    // the commit takes everything to the disk at once.
    if (result == 0 && m_pCache != nullptr) {
        m_pCache->FlushFile(GetFileId());
    }
    return result;
}

// Writes the header of a writable frame but, unlike Commit, neither cuts the file to its used end
// nor reads the table back. Calling it on a closed handle only clears state that is already empty.
int32_t FileFrame::Close() {
    if (IsOpen() && m_pImpl) {
        if (!m_bReadOnly) {
            m_pImpl->WriteFrame();
        }
    }
    Reset();
    m_path.Clear();
    return 0;
}

// The handle is what enforces read-only access for section changes; the implementations do not
// test for it. The new section reaches the header only with the next Commit or Close.
int32_t FileFrame::CreateSection(int32_t id, int32_t size, uint8_t alignment) {
    if (!m_pImpl || m_bReadOnly) {
        return geoerr::CannotModify;
    }
    return m_pImpl->CreateSection(id, size, alignment);
}

int32_t FileFrame::ResizeSection(int32_t id, int32_t size) {
    if (!m_pImpl || m_bReadOnly) {
        return geoerr::CannotModify;
    }
    return m_pImpl->ResizeSection(id, size);
}

// Later sections move to fill the gap, so offsets and pointers fetched before the call must be
// fetched again.
int32_t FileFrame::DeleteSection(int32_t id) {
    if (!m_pImpl || m_bReadOnly) {
        return geoerr::CannotModify;
    }
    return m_pImpl->DeleteSection(id);
}
