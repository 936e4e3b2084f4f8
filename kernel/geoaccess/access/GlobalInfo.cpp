/*
 * Keeps a file section made of a header, a directory of numbered areas and their data, and hands
 * out an area as a byte range. AssignSection comes first, then Create or Load fills m_header, the
 * copy of header and directory in memory. Access locks the whole section in the cache, and GetArea
 * and AddArea work only while it is accessed. Directory offsets count from the end of the header,
 * not from the start of the section. Close drops the copy and the lock but keeps the assigned
 * range.
 */
#include "kernel/geoaccess/access/GlobalInfo.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <algorithm>
#include <new>

namespace {

// Bytes are combined by value, lowest first, so the result does not depend on the machine's byte
// order: 10 01 00 00 in hexadecimal gives 0x110, or 272.
int32_t GetInt32(const uint8_t* bytes) {
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

void PutInt32(uint8_t* bytes, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// A header up to the minimum size counts as having the small capacity, even a stored one that is
// shorter; a larger one holds as many whole entries as fit behind the directory start.
int32_t CapacityOf(int32_t headerSize) {
    return headerSize <= CGlobalInfo::kMinHeaderSize
               ? CGlobalInfo::kSmallCapacity
               : (headerSize - CGlobalInfo::kDirectoryStart) / CGlobalInfo::kEntrySize;
}

} // namespace

CGlobalInfo::CGlobalInfo(uint32_t /*flags*/, FileCache* cache) : m_pCache(cache) {}

CGlobalInfo::~CGlobalInfo() {
    Close();
}

int32_t CGlobalInfo::GetSizes(SectionSizes& sizes, const SCreateParams& params) const {
    if (params.nGlobalDataBytes == 0 && params.nGlobalAreas == 0) {
        sizes.size[readerkind::GlobalInfo] = 0;
    } else if (params.nGlobalAreas <= kSmallCapacity) {
        // Besides the header, one byte per possible area is planned, room for the byte that
        // AddArea skips between two areas.
        sizes.size[readerkind::GlobalInfo] =
            params.nGlobalDataBytes + kMinHeaderSize + kSmallCapacity;
    } else {
        // Thirteen bytes per area are the three four-byte fields of its entry plus one for the
        // gap, so 100 areas add 1300 bytes.
        sizes.size[readerkind::GlobalInfo] =
            params.nGlobalDataBytes + 13 * params.nGlobalAreas + kDirectoryStart;
    }
    return 0;
}

// Reverses GetSizes for the number of areas the caller has already put in params; a section
// smaller than its overhead yields 0 data bytes, not a negative count.
int32_t CGlobalInfo::GetParams(const SectionSizes& sizes, SCreateParams& params) const {
    const int32_t size = sizes.size[readerkind::GlobalInfo];
    const int32_t overhead = params.nGlobalAreas <= kSmallCapacity
                                 ? kMinHeaderSize + kSmallCapacity
                                 : 13 * params.nGlobalAreas + kDirectoryStart;
    params.nGlobalDataBytes = std::max(0, size - overhead);
    return 0;
}

int32_t CGlobalInfo::GetUsedSizes(SectionSizes& sizes) const {
    sizes.size[readerkind::GlobalInfo] = HasSection() ? m_nEnd - m_nBegin : 0;
    return 0;
}

int32_t CGlobalInfo::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (kind != kSectionKind) {
        return geoerr::SectionNotUsed;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    if (begin < 0 || end < 0 || int64_t{end} - begin < m_nHeaderSize) {
        return geoerr::SectionTooSmall;
    }
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    return 0;
}

int32_t CGlobalInfo::Entry(int32_t index, int32_t field) const {
    return GetInt32(m_header.data() + kDirectoryStart + static_cast<ptrdiff_t>(index) * kEntrySize +
                    static_cast<ptrdiff_t>(field) * 4);
}

int32_t CGlobalInfo::Create(const SCreateParams& params) {
    if (!HasSection()) {
        return geoerr::NoMemoryGiven;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    const int32_t size = m_nEnd - m_nBegin;
    const int32_t planned = std::max(0, params.nGlobalAreas);
    const int32_t headerSize = std::max(kMinHeaderSize, kDirectoryStart + kEntrySize * planned);
    if (size < m_nHeaderSize || size < headerSize) {
        return geoerr::NoMemoryGiven;
    }
    try {
        m_header.assign(static_cast<size_t>(headerSize), 0);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %d Byte in CGlobalInfo::Create()", headerSize);
        return geoerr::OutOfMemory;
    }
    PutInt32(m_header.data(), size);
    PutInt32(m_header.data() + 4, headerSize);
    PutInt32(m_header.data() + 8, kWrittenState);
    PutInt32(m_header.data() + 12, 0);
    // The fill must come before the header write, as it zeroes the whole section including the
    // header's place. The counters below are set only when both have succeeded.
    if (m_pCache->FillBytes(m_nFileId, m_nBegin, size, 0) != 0 ||
        m_pCache->WriteBytes(m_nFileId, m_header.data(), m_nBegin, headerSize) != 0) {
        m_header.clear();
        return geoerr::CannotModify;
    }
    m_nHeaderSize = headerSize;
    m_nCapacity = std::max(kSmallCapacity, planned);
    m_nDataStart = headerSize;
    m_nAreas = 0;
    m_nFreeBytes = size - headerSize;
    m_nState = kWrittenState;
    return 0;
}

int32_t CGlobalInfo::Load() {
    if (!HasSection()) {
        return geoerr::NoMemoryGiven;
    }
    if (IsOpen()) {
        return geoerr::AlreadyOpen;
    }
    const int32_t size = m_nEnd - m_nBegin;
    CachePointer pointer;
    // The header's length is not known yet, so the first lock covers at most the minimum header; a
    // longer one is locked again below, once its length has been checked.
    pointer.Initialize(m_pCache, m_nFileId, m_nBegin, m_nBegin + std::min(kMinHeaderSize, size));
    std::byte* data = nullptr;
    if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
        return geoerr::CannotReadBuffer;
    }
    if (size < kDirectoryStart) {
        return geoerr::NoMemoryGiven;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(data);
    const int32_t headerSize = GetInt32(head + 4);
    const int32_t areas = GetInt32(head + 12);
    const int32_t capacity = CapacityOf(headerSize);
    // The directory must describe the section it stands in.
    if (headerSize < kDirectoryStart || size < headerSize || areas < 0 || areas > capacity ||
        int64_t{kDirectoryStart} + int64_t{kEntrySize} * areas > size) {
        return geoerr::NoMemoryGiven;
    }
    // Covers the header or the directory, whichever ends later, so Entry stays inside m_header for
    // every stored area. The 64-bit comparison above has already shown that the product fits.
    const int32_t copied = std::max(headerSize, kDirectoryStart + kEntrySize * areas);
    if (copied > pointer.Size()) {
        pointer.Unlock();
        pointer.Initialize(m_pCache, m_nFileId, m_nBegin, m_nBegin + copied);
        if (pointer.Lock(data) != 0 || pointer.Granted() < pointer.Size()) {
            return geoerr::CannotReadBuffer;
        }
        head = reinterpret_cast<const uint8_t*>(data);
    }
    try {
        m_header.assign(head, head + copied);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create %d Byte in CGlobalInfo::Create()", headerSize);
        return geoerr::OutOfMemory;
    }
    for (int32_t i = 0; i < areas; ++i) {
        const int32_t start = Entry(i, 1);
        const int32_t end = Entry(i, 2);
        // In a 1000-byte section with a 200-byte header, 800 is the largest end accepted. GetArea
        // relies on this check and adds the stored offsets untested; the sum is 64-bit because a
        // damaged file may hold huge values.
        if (start < 0 || start > end || int64_t{headerSize} + end > size) {
            m_header.clear();
            return geoerr::NoMemoryGiven;
        }
    }
    m_nHeaderSize = headerSize;
    m_nCapacity = capacity;
    m_nDataStart = headerSize;
    m_nState = GetInt32(head + 8);
    m_nAreas = areas;
    m_nFreeBytes = size - headerSize;
    return 0;
}

int32_t CGlobalInfo::Access() {
    if (!HasSection()) {
        return geoerr::NoMemoryGiven;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    // Only the first user locks the section; later ones share the pointers it set. A partial grant
    // counts as failure, because areas may lie anywhere in the range.
    if (m_lock.BeginFirst()) {
        std::byte* data = m_section.Access(m_pCache, m_nFileId, m_nBegin, m_nEnd);
        if (data == nullptr || m_section.Granted() < m_nEnd - m_nBegin) {
            m_section.Unlock();
            m_lock.Leave();
            return geoerr::CannotReadBuffer;
        }
        m_pSectionBegin = reinterpret_cast<const uint8_t*>(data);
        m_pSectionEnd = m_pSectionBegin + (m_nEnd - m_nBegin);
        m_lock.EndFirst();
    }
    return 0;
}

int32_t CGlobalInfo::Unaccess() {
    if (!HasSection()) {
        return geoerr::NoMemoryGiven;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    m_lock.Decrement();
    return Reset();
}

// Releases the section once no user remains and does nothing before that. Pointers obtained from
// GetArea end with it.
int32_t CGlobalInfo::Reset() {
    if (m_lock.IsLastUse()) {
        if (m_section.IsLocked()) {
            m_section.Unlock();
        }
        m_pSectionBegin = nullptr;
        m_pSectionEnd = nullptr;
        m_lock.SetState(0);
        m_lock.Leave();
    }
    return 0;
}

int32_t CGlobalInfo::Close() {
    // Unlike Unaccess, this releases the section without asking whether users remain, so pointers
    // from GetArea must no longer be in use.
    if (m_section.IsLocked()) {
        m_section.Unlock();
    }
    m_pSectionBegin = nullptr;
    m_pSectionEnd = nullptr;
    m_lock.SetState(0);
    if (IsOpen()) {
        m_header.clear();
        m_nDataStart = 0;
        m_nAreas = 0;
        m_nFreeBytes = 0;
        m_nHeaderSize = kMinHeaderSize;
        m_nCapacity = kSmallCapacity;
        m_nState = -1;
    }
    return 0;
}

int32_t CGlobalInfo::GetArea(uint32_t id, const uint8_t*& begin, const uint8_t*& end) const {
    begin = nullptr;
    end = nullptr;
    if (id == 0) {
        return geoerr::BadBlockId;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    if (m_pSectionBegin == nullptr) {
        return geoerr::NoMemoryGiven;
    }
    const uint8_t* data = m_pSectionBegin + m_nDataStart;
    for (int32_t i = 0; i < m_nAreas; ++i) {
        if (static_cast<uint32_t>(Entry(i, 0)) == id) {
            begin = data + Entry(i, 1);
            end = data + Entry(i, 2);
            return 0;
        }
    }
    // An unknown id gives an empty range at the start of the data, so a loop from begin to end
    // finds nothing; the earlier errors leave both pointers null.
    begin = data;
    end = data;
    return geoerr::NoSuchArea;
}

int32_t CGlobalInfo::AddArea(uint32_t id, const uint8_t* first, const uint8_t* last) {
    // A stored header shorter than nine entries is full where its entries would pass its end:
    // further entries would run over the header copy and into the data area.
    const size_t entryEnd =
        kDirectoryStart + static_cast<size_t>(std::max(m_nAreas, 0) + 1) * kEntrySize;
    if (id == 0 || m_nAreas >= m_nCapacity || (IsOpen() && entryEnd > m_header.size())) {
        return geoerr::BadBlockId;
    }
    if (!IsOpen()) {
        return geoerr::NotOpen;
    }
    if (m_pSectionBegin == nullptr || m_pSectionEnd - m_pSectionBegin < m_nHeaderSize ||
        last < first) {
        return geoerr::NoMemoryGiven;
    }
    const int64_t length = last - first;
    if (length > m_nFreeBytes) {
        return geoerr::NoMemoryGiven;
    }
    int32_t largestEnd = -1;
    for (int32_t i = 0; i < m_nAreas; ++i) {
        if (static_cast<uint32_t>(Entry(i, 0)) == id) {
            return geoerr::AlreadyExists;
        }
        largestEnd = std::max(largestEnd, Entry(i, 2));
    }
    // One byte stays free between areas: after a first area of 10 bytes (0 to 10), a second of 5
    // bytes runs from 11 to 16.
    const int64_t start = m_nAreas == 0 ? 0 : int64_t{largestEnd} + 1;
    const int64_t end = start + length;
    // The free-byte test above leaves out the gap. With 5 bytes left, a second area of 5 passes it
    // but would end one byte past the section, and is refused here.
    if (m_nDataStart + end > m_nEnd - m_nBegin) {
        return geoerr::SectionTooSmall;
    }
    // The new entry goes into a copy that replaces m_header only after both writes succeed, so a
    // failed write leaves the directory in memory as it was.
    std::vector<uint8_t> header = m_header;
    uint8_t* entry =
        header.data() + kDirectoryStart + static_cast<ptrdiff_t>(m_nAreas) * kEntrySize;
    PutInt32(entry, static_cast<int32_t>(id));
    PutInt32(entry + 4, static_cast<int32_t>(start));
    PutInt32(entry + 8, static_cast<int32_t>(end));
    PutInt32(header.data() + 12, m_nAreas + 1);
    if (m_pCache->WriteBytes(m_nFileId, header.data(), m_nBegin,
                             static_cast<int32_t>(header.size())) != 0 ||
        (length > 0 && m_pCache->WriteBytes(m_nFileId, first,
                                            m_nBegin + m_nDataStart + static_cast<int32_t>(start),
                                            static_cast<int32_t>(length)) != 0)) {
        return geoerr::CannotModify;
    }
    m_header.swap(header);
    // The gap is charged to each area but the first: the 5-byte area of the example costs 6.
    m_nFreeBytes -= static_cast<int32_t>(length) + (m_nAreas == 0 ? 0 : 1);
    ++m_nAreas;
    return 0;
}
