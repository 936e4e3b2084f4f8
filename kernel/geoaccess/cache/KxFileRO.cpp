/*
 * Turns the 1024 head bytes of an archive into a table of names and offsets and answers lookups
 * from that table alone. The KxFileRO constructor runs Parse, which borrows the bytes through
 * AcquireHead, fills m_entries and m_count, and gives the bytes back through ReleaseHead once it
 * has them. Find maps a name to an index, which GetName, GetBegin and GetEnd then take. A member's
 * end is the offset of the entry after it, so the table has one entry more than the largest member
 * count.
 */
#include "kernel/geoaccess/cache/KxFileRO.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include <cstring>

#include "common/text/WideString.h"
#include "kernel/geoaccess/NameText.h"

namespace {

constexpr size_t kFirstRecord = 12;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 00 04 00 00
// gives 1024. Records follow names of varying length and can start at odd addresses.
int32_t ReadInt32(const uint8_t* p) noexcept {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

int64_t ReadInt64(const uint8_t* p) noexcept {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return static_cast<int64_t>(value);
}

} // namespace

int32_t KxFile::Parse() noexcept {
    m_count = 0;
    m_parseResult = 0;
    m_entries = {};
    int32_t result = AcquireHead();
    if (result != 0) {
        m_parseResult = result;
        return result;
    }
    const uint8_t* head = m_head;
    // With the full length proved here, the fixed reads below, which reach byte 19, need no bounds
    // checks of their own.
    if (head == nullptr || m_headEnd == nullptr || m_headEnd - head < m_headSize) {
        ReleaseHead();
        m_parseResult = geoerr::BadFileFrame;
        return geoerr::BadFileFrame;
    }

    const int32_t count = ReadInt32(head + 8);
    // The count is bounded before it is used as an index: at most 30, so the end marker still fits
    // the last of the 31 entries.
    if (count < 0 || count > m_maxMembers || ReadInt32(head + 4) != m_headSize) {
        result = geoerr::BadFileFrame;
    } else if (head[1] != 0 || head[2] != 0 || head[3] != 0) {
        result = geoerr::VersionMismatch;
    } else if (head[0] != kVersion || ReadInt64(head + kFirstRecord) != m_headSize) {
        result = geoerr::BadFileFrame;
    }
    if (result != 0) {
        ReleaseHead();
        m_parseResult = result;
        return result;
    }

    // Every member record must lie inside the head with its name's zero. The end marker needs
    // only its offset: its name is never used, so one cut off by the head's end loses nothing.
    const size_t headSize = static_cast<size_t>(m_headSize);
    // Never exceeds headSize, because it moves to one past a zero found inside the head; the
    // unsigned subtractions below therefore cannot wrap.
    size_t position = kFirstRecord;
    int32_t read = 0;
    // Running to the end leaves read at count + 1, while a break leaves it at the first incomplete
    // record. The test after the loop relies on that difference.
    for (; read <= count; ++read) {
        if (read == count && headSize - position >= 8) {
            m_entries[static_cast<size_t>(read)].offset = ReadInt64(head + position);
            continue;
        }
        // Eight offset bytes and at least the name's zero.
        if (headSize - position < 9) {
            break;
        }
        const uint8_t* name = head + position + 8;
        const void* zero = std::memchr(name, 0, headSize - position - 8);
        if (zero == nullptr) {
            break;
        }
        const uint8_t* nameEnd = static_cast<const uint8_t*>(zero);
        Entry& entry = m_entries[static_cast<size_t>(read)];
        entry.offset = ReadInt64(head + position);
        const size_t units = geoaccess_detail::DecodeUtf8Units(
            reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(nameEnd),
            entry.name.data(), kNameUnits);
        entry.name[units] = u'\0';
        position = static_cast<size_t>(nameEnd - head) + 1;
    }
    result = ReleaseHead();

    if (read <= count) {
        // The records ran past the head: keep those read, the last of them empty.
        m_count = read;
        // With count 5 and record 3 cut off, members 0 to 2 stay and entry 3 takes entry 2's
        // offset, so member 2 begins and ends at the same place.
        Entry& end = m_entries[static_cast<size_t>(read)];
        end.name = {};
        if (read > 0) {
            end.offset = m_entries[static_cast<size_t>(read - 1)].offset;
        }
        m_parseResult = geoerr::FileTooSmall;
        return geoerr::FileTooSmall;
    }
    m_count = count;
    m_parseResult = result;
    return result;
}

int32_t KxFile::GetCount(uint16_t& count) const noexcept {
    count = static_cast<uint16_t>(m_count > 0 ? m_count : 0);
    return 0;
}

int32_t KxFile::Find(const char16_t* name, uint16_t& index) const noexcept {
    if (name != nullptr) {
        for (int32_t i = 0; i < m_count; ++i) {
            if (geoaccess_detail::EqualsIgnoringCase(m_entries[static_cast<size_t>(i)].name.data(),
                                                     name, kNameUnits)) {
                index = static_cast<uint16_t>(i);
                return 0;
            }
        }
    }
    index = static_cast<uint16_t>(kMaxMembers + 1);
    return geoerr::NoSuchElement;
}

int32_t KxFile::GetName(uint16_t index, WideString& name) const {
    if (index >= m_count) {
        return geoerr::NoSuchElement;
    }
    name = WideString(m_entries[index].name.data());
    return 0;
}

int32_t KxFile::GetBegin(uint16_t index, int64_t& offset) const noexcept {
    if (index >= m_count) {
        return geoerr::NoSuchElement;
    }
    offset = m_entries[index].offset;
    return 0;
}

int32_t KxFile::GetEnd(uint16_t index, int64_t& offset) const noexcept {
    if (index >= m_count) {
        return geoerr::NoSuchElement;
    }
    offset = m_entries[static_cast<size_t>(index) + 1].offset;
    return 0;
}

KxFileRO::KxFileRO(const uint8_t* head) noexcept : m_buffer(head) {
    // Parse calls virtual functions, so it has to run here and not in the KxFile constructor,
    // where AcquireHead is still pure.
    Parse();
    m_buffer = nullptr;
}

int32_t KxFileRO::AcquireHead() noexcept {
    m_head = m_buffer;
    m_headEnd = m_buffer == nullptr ? nullptr : m_buffer + kHeadSize;
    return 0;
}

int32_t KxFileRO::ReleaseHead() noexcept {
    m_head = nullptr;
    m_headEnd = nullptr;
    return 0;
}
