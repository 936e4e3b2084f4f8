/*
 * Keeps a small directory of named values packed in one byte vector and moves it to and from a
 * stream of separate data areas. Lookups walk the entries from the start, and Set and Get build on
 * that walk. The used count marks where the next entry goes, and one 0 byte behind it ends the
 * list, so space for that byte has to be reserved whenever an entry is added.
 */
#include "rasterviewer/storage/NamedValueBuffer.h"

#include "rasterviewer/storage/DirectoryStream.h"
#include "rasterviewer/storage/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace rasterviewer {

NamedValueBuffer::NamedValueBuffer(int32_t capacity) : m_buffer(std::max(capacity, 0), 0) {}

// An entry takes name length + 5 + value length bytes: the name "abc" with a 4-byte value takes
// 12. Damaged entries end the search with -1, and the two outputs are set only on a hit.
int32_t NamedValueBuffer::Find(std::string_view name, int32_t* entrySize,
                               int32_t* valueLength) const {
    int32_t pos = 0;
    const int32_t end = std::min(m_used, Capacity());
    while (pos < end && m_buffer[pos] != 0) {
        const auto* start = m_buffer.data() + pos;
        const void* zero = std::memchr(start, 0, end - pos);
        if (zero == nullptr) {
            return -1;
        }
        const auto nameLength = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - start);
        if (end - pos - nameLength - 1 < 4) {
            return -1;
        }
        const int32_t length = ReadLE32(start + nameLength + 1);
        // The length is compared with the bytes left rather than added to the position, so a huge
        // stored length cannot overflow.
        if (length < 0 || length > end - pos - nameLength - 5) {
            return -1;
        }
        const int32_t size = nameLength + 5 + length;
        if (std::string_view(reinterpret_cast<const char*>(start), nameLength) == name) {
            *entrySize = size;
            *valueLength = length;
            return pos;
        }
        pos += size;
    }
    return -1;
}

// The value must not point into this buffer, since removing the old entry or growing moves the
// bytes before they are copied. A name with a 0 byte is refused because Find would end it there.
bool NamedValueBuffer::Set(std::string_view name, const uint8_t* value, int32_t length) {
    if (m_buffer.empty() || name.empty() || length < 0 ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    int32_t entrySize = 0;
    int32_t oldLength = 0;
    const int32_t pos = Find(name, &entrySize, &oldLength);
    if (pos >= 0) {
        if (oldLength == length) {
            if (length > 0) {
                std::memcpy(m_buffer.data() + pos + entrySize - length, value, length);
            }
            return true;
        }
        // Closes the gap by moving the tail down, end marker included, and zeroes the bytes freed
        // at the end.
        std::copy(m_buffer.begin() + pos + entrySize, m_buffer.end(), m_buffer.begin() + pos);
        std::fill(m_buffer.end() - entrySize, m_buffer.end(), uint8_t{0});
        m_used -= entrySize;
    }
    const auto nameLength = static_cast<int64_t>(name.size());
    // Five bytes for the name's 0 and the length, plus one for the end marker. The sum is 64-bit,
    // so the limit check sees the true size.
    const int64_t needed = m_used + nameLength + length + 6;
    if (needed > INT32_MAX - 128) {
        return false;
    }
    if (needed > Capacity()) {
        // Grows to double the capacity or to 128 bytes beyond the need, whichever is more:
        // capacity 100 and need 120 give 248; capacity 1000 and need 1010 give 2000.
        const int64_t grown = std::max<int64_t>(needed + 128, 2 * static_cast<int64_t>(Capacity()));
        m_buffer.resize(static_cast<size_t>(std::min<int64_t>(grown, INT32_MAX)), 0);
    }
    // Taken only after the resize, which may move the storage.
    uint8_t* out = m_buffer.data() + m_used;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = 0;
    WriteLE32(out + name.size() + 1, length);
    if (length > 0) {
        std::memcpy(out + name.size() + 5, value, length);
    }
    m_used += static_cast<int32_t>(nameLength) + 5 + length;
    m_buffer[m_used] = 0;
    return true;
}

// The length is returned even when nothing is copied, so a call with a null destination tells how
// much space is needed.
int32_t NamedValueBuffer::Get(std::string_view name, uint8_t* destination,
                              int32_t destinationLength) const {
    if (m_buffer.empty()) {
        return -1;
    }
    int32_t entrySize = 0;
    int32_t length = 0;
    const int32_t pos = Find(name, &entrySize, &length);
    if (pos < 0) {
        return -1;
    }
    if (destination != nullptr && destinationLength >= length && length > 0) {
        std::memcpy(destination, m_buffer.data() + pos + entrySize - length, length);
    }
    return length;
}

bool NamedValueBuffer::Resize(int32_t size, bool keep) {
    if (size == Capacity()) {
        return true;
    }
    if (size < 0 || (keep && size < m_used)) {
        return false;
    }
    // Allocated before anything changes, so a failed allocation leaves the directory intact.
    std::vector<uint8_t> fresh(size, 0);
    if (keep) {
        std::copy_n(m_buffer.begin(), std::min(m_used, Capacity()), fresh.begin());
    } else {
        m_used = 0;
    }
    m_buffer.swap(fresh);
    return true;
}

void NamedValueBuffer::CopyFrom(const NamedValueBuffer& other) {
    m_buffer.assign(other.m_buffer.size(), 0);
    // The extra byte is the end marker behind the used bytes.
    const int32_t count = std::min(other.m_used + 1, other.Capacity());
    std::copy_n(other.m_buffer.begin(), std::max(count, 0), m_buffer.begin());
    m_used = other.m_used;
}

bool NamedValueBuffer::WriteTo(DirectoryStream* stream) const {
    if (stream == nullptr || !stream->Rewind()) {
        return false;
    }
    DirectoryStream::Area area = stream->DataArea();
    if (area.size < 4) {
        return false;
    }
    WriteLE32(area.begin, m_used);
    area.begin += 4;
    area.size -= 4;
    int32_t done = 0;
    while (done < m_used && area.size > 0) {
        // Clears the area first so that no older content remains behind a shorter directory.
        std::memset(area.begin, 0, area.size);
        const int32_t count = std::min(area.size, m_used - done);
        std::memcpy(area.begin, m_buffer.data() + done, count);
        done += count;
        // Next is called after the last piece too: false means a failure, while the stream's end
        // shows as an empty data area.
        if (!stream->Next()) {
            return false;
        }
        area = stream->DataArea();
    }
    return done == m_used;
}

// Makes two passes over the stream, one to add up the area sizes and one to copy, with a Rewind
// between them. Once Resize has run, a false result no longer means the former content is still
// there.
bool NamedValueBuffer::ReadFrom(DirectoryStream* stream) {
    if (stream == nullptr || !stream->Rewind()) {
        return false;
    }
    int64_t capacity = 0;
    while (stream->DataArea().size > 0) {
        capacity += stream->DataArea().size;
        if (!stream->Next()) {
            return false;
        }
    }
    if (capacity > INT32_MAX || !Resize(static_cast<int32_t>(capacity), false) ||
        !stream->Rewind()) {
        return false;
    }
    DirectoryStream::Area area = stream->DataArea();
    if (area.size < 4) {
        return false;
    }
    const int32_t used = ReadLE32(area.begin);
    if (used < 0 || static_cast<int64_t>(used) + 1 > capacity) {
        return false;
    }
    area.begin += 4;
    area.size -= 4;
    int32_t done = 0;
    while (area.size > 0 && done < Capacity()) {
        const int32_t count = std::min(area.size, Capacity() - done);
        std::memcpy(m_buffer.data() + done, area.begin, count);
        done += count;
        if (!stream->Next()) {
            return false;
        }
        area = stream->DataArea();
    }
    // Set last, after the bytes it describes have been read.
    m_used = used;
    return true;
}

} // namespace rasterviewer
