/*
 * Keeps named byte values packed one after another in a single buffer and moves them to and from a
 * chain of blocks. FindEntry and Valid walk the entries from offset 0 by adding the sizes
 * EntrySize reports, and stop at a zero byte where a name would start, at m_used, or at an entry
 * that does not fit. Set overwrites a value of equal length in place and otherwise appends the
 * entry at the end, growing the buffer when needed. Load takes over the bytes without checking the
 * entries; Valid does that.
 */
#include "kernel/geoquery/TableDirectory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace geoquery {

namespace {

constexpr int32_t kLengthBytes = 4;

// Built byte by byte, so neither alignment nor the machine's byte order matters: 2C 01 00 00 reads
// as 300. The unsigned casts keep the top byte from being shifted into a sign bit.
int32_t ReadInt32(const uint8_t* p) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void WriteInt32(uint8_t* p, int32_t value) noexcept {
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

TableDirectory::TableDirectory(int32_t size) {
    if (size > 0) {
        m_capacity = size;
        m_data.assign(static_cast<size_t>(size), 0);
    }
}

void TableDirectory::Free() {
    m_data = {};
    m_capacity = 0;
    m_used = 0;
}

bool TableDirectory::Resize(int32_t size, bool keep) {
    // An existing buffer of this size is left alone, entries included, even when keep is false.
    if (size == m_capacity && !m_data.empty()) {
        return true;
    }
    if (size < 0 || (keep && size < m_used)) {
        return false;
    }
    // Zero-filled, so the byte behind the copied entries ends the walk. The old buffer is replaced
    // only after the copy is complete.
    std::vector<uint8_t> fresh(static_cast<size_t>(size), 0);
    if (keep) {
        std::copy_n(m_data.begin(), std::min<size_t>(m_data.size(), static_cast<size_t>(m_used)),
                    fresh.begin());
    } else {
        m_used = 0;
    }
    m_data = std::move(fresh);
    m_capacity = size;
    return true;
}

// The offset must lie below m_used. The size covers name, zero byte, length and value: "ab" with 3
// bytes takes 2 + 1 + 4 + 3 = 10. A valid entry has at least 5 bytes, so 0 can stand for a broken
// one and a walk always advances.
int32_t TableDirectory::EntrySize(int32_t offset, int32_t* valueAt, int32_t* length) const {
    const auto* end = m_data.data() + m_used;
    const auto* name = m_data.data() + offset;
    const auto* zero =
        static_cast<const uint8_t*>(std::memchr(name, 0, static_cast<size_t>(end - name)));
    if (zero == nullptr || end - (zero + 1) < kLengthBytes) {
        return 0;
    }
    const int32_t valueLength = ReadInt32(zero + 1);
    const auto* value = zero + 1 + kLengthBytes;
    // Compared with the bytes that remain rather than added to the pointer, so a huge stored
    // length cannot overflow.
    if (valueLength < 0 || end - value < valueLength) {
        return 0;
    }
    if (valueAt != nullptr) {
        *valueAt = static_cast<int32_t>(value - m_data.data());
    }
    if (length != nullptr) {
        *length = valueLength;
    }
    return static_cast<int32_t>(value + valueLength - name);
}

int32_t TableDirectory::FindEntry(std::string_view name, int32_t& valueAt, int32_t& length) const {
    int32_t offset = 0;
    while (offset < m_used && m_data[static_cast<size_t>(offset)] != 0) {
        // Writes valueAt and length for entries passed over too, so they mean something only when
        // an offset is returned. It also has to run before the name is read below, since it proves
        // that the name's zero byte exists.
        const int32_t size = EntrySize(offset, &valueAt, &length);
        if (size == 0) {
            return -1;
        }
        const auto* entryName = reinterpret_cast<const char*>(m_data.data() + offset);
        if (std::string_view(entryName) == name) {
            return offset;
        }
        offset += size;
    }
    return -1;
}

bool TableDirectory::Valid() const {
    if (m_data.empty()) {
        return m_used == 0;
    }
    // m_used has to be less than the capacity, as the ending zero byte needs a place of its own.
    if (m_used < 0 || m_used >= m_capacity) {
        return false;
    }
    int32_t offset = 0;
    while (offset < m_used && m_data[static_cast<size_t>(offset)] != 0) {
        const int32_t size = EntrySize(offset);
        if (size == 0) {
            return false;
        }
        offset += size;
    }
    return true;
}

int32_t TableDirectory::Get(std::string_view name, void* destination,
                            int32_t destinationSize) const {
    if (m_data.empty()) {
        return -1;
    }
    int32_t valueAt = 0;
    int32_t length = 0;
    if (FindEntry(name, valueAt, length) < 0) {
        return -1;
    }
    // The length is returned even when nothing is copied, so a caller can learn the size needed; 0
    // is an entry with an empty value, -1 no entry.
    if (length > 0 && length <= destinationSize && destination != nullptr) {
        std::memcpy(destination, m_data.data() + valueAt, static_cast<size_t>(length));
    }
    return length;
}

bool TableDirectory::Set(std::string_view name, const void* source, int32_t length) {
    // An empty name would store a bare zero byte where the walk ends, hiding this entry and
    // every one set after it, so it is refused like a name with a zero byte inside.
    if (m_data.empty() || length < 0 || name.empty() || name.find('\0') != std::string_view::npos) {
        return false;
    }
    int32_t valueAt = 0;
    int32_t present = 0;
    const int32_t offset = FindEntry(name, valueAt, present);
    if (offset >= 0 && present == length) {
        if (length > 0) {
            std::memcpy(m_data.data() + valueAt, source, static_cast<size_t>(length));
        }
        return true;
    }
    // A value of another length cannot stay in place: the entry is cut out, the rest moves down,
    // the freed tail is zeroed, and the new entry goes to the end. The order of entries may thus
    // change.
    if (offset >= 0) {
        const int32_t size = EntrySize(offset);
        std::copy(m_data.begin() + offset + size, m_data.end(), m_data.begin() + offset);
        std::fill(m_data.end() - size, m_data.end(), 0);
        m_used -= size;
    }
    // The 2 stands for the zero behind the name and the one behind the last entry. Adding "ab"
    // with 3 bytes to an empty directory needs 0 + 2 + 3 + 4 + 2 = 11 bytes and leaves m_used at
    // 10.
    const int64_t needed =
        int64_t{m_used} + static_cast<int64_t>(name.size()) + length + kLengthBytes + 2;
    if (needed > m_capacity) {
        // A capacity of 100 with 111 needed grows to 239, the larger of 111 + 128 and 200. The
        // 64-bit arithmetic lets the limit be tested before narrowing.
        const int64_t grown = std::max<int64_t>(needed + 128, int64_t{m_capacity} * 2);
        if (grown > INT32_MAX || !Resize(static_cast<int32_t>(grown), true)) {
            return false;
        }
    }
    // Taken only now, because growing replaces the buffer.
    uint8_t* p = m_data.data() + m_used;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = 0;
    WriteInt32(p, length);
    p += kLengthBytes;
    if (length > 0) {
        std::memcpy(p, source, static_cast<size_t>(length));
    }
    p += length;
    *p = 0;
    m_used = static_cast<int32_t>(p - m_data.data());
    return true;
}

bool TableDirectory::Load(BlockChain& reader) {
    reader.Rewind();
    int64_t total = 0;
    while (reader.Begin() != nullptr && reader.End() > reader.Begin()) {
        total += reader.End() - reader.Begin();
        if (total > INT32_MAX) {
            return false;
        }
        reader.NextBlock();
    }
    // A buffer of the same size is kept by Resize with its entries; a load starts empty, so a
    // chain that fails below leaves no entries of the earlier one behind.
    Resize(static_cast<int32_t>(total), false);
    m_used = 0;
    std::fill(m_data.begin(), m_data.end(), 0);
    // The first pass only added up the window sizes and left the chain at its end.
    reader.Rewind();
    if (reader.Begin() == nullptr || reader.End() - reader.Begin() < kLengthBytes) {
        return false;
    }
    const int32_t used = ReadInt32(reader.Begin());
    if (used < 0 || total < int64_t{used} + 1) {
        return false;
    }
    m_used = used;
    size_t at = 0;
    const uint8_t* from = reader.Begin() + kLengthBytes;
    while (reader.Begin() != nullptr && reader.End() > reader.Begin()) {
        const auto count = static_cast<size_t>(reader.End() - from);
        // The total counted the length prefix too, so the buffer is larger than the data copied;
        // the bound still keeps each copy inside it.
        const size_t room = m_data.size() - at;
        std::copy_n(from, std::min(count, room), m_data.begin() + static_cast<std::ptrdiff_t>(at));
        at += std::min(count, room);
        reader.NextBlock();
        from = reader.Begin();
    }
    return true;
}

bool TableDirectory::Store(BlockChain& writer) const {
    writer.Rewind();
    if (writer.Begin() == nullptr || writer.End() - writer.Begin() < kLengthBytes) {
        return false;
    }
    WriteInt32(writer.Begin(), m_used);
    uint8_t* at = writer.Begin() + kLengthBytes;
    size_t done = 0;
    const auto used = static_cast<size_t>(m_used);
    while (done < used && writer.Begin() != nullptr) {
        // Clearing the window first leaves zeros behind the last entry instead of the block's old
        // bytes.
        std::fill(at, writer.End(), 0);
        const size_t count = std::min(used - done, static_cast<size_t>(writer.End() - at));
        std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(done), count, at);
        done += count;
        // Also called after the last piece, since moving on is what writes the current block.
        writer.NextBlock();
        at = writer.Begin();
    }
    return true;
}

std::vector<uint8_t> TableDirectory::UsedBytes() const {
    return {m_data.begin(),
            m_data.begin() +
                std::min<std::ptrdiff_t>(m_used, static_cast<std::ptrdiff_t>(m_data.size()))};
}

} // namespace geoquery
