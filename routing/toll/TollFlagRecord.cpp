/*
 * Decodes one tile's flag record in place, from bytes it does not copy. SetRecord stores the
 * range, and GetEntryCount checks that the header fits before it reads the count. GetFlags calls
 * GetEntryCount first, so its later subtraction of the header size cannot underflow.
 */
#include "routing/toll/TollFlagRecord.h"

#include "routing/toll/TollTypes.h"

namespace toll {

namespace {

constexpr size_t kHeaderSize = 3;
constexpr size_t kKeyedEntrySize = 3;
constexpr uint8_t kLayoutByPosition = 0;
constexpr uint8_t kLayoutKeyed = 1;

void Unpack(uint8_t byte, CTollFlagReader::Flags& flags) {
    // Bit 7 is ignored.
    for (int32_t bit = 0; bit < CTollFlagReader::kFlagCount; ++bit) {
        flags[static_cast<size_t>(bit)] = ((byte >> bit) & 1) != 0;
    }
}

} // namespace

int32_t CTollFlagReader::SetRecord(const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr || end == nullptr) {
        return codes::kNoRecord;
    }
    if (!(begin < end)) {
        return codes::kWrongParameter;
    }
    m_begin = begin;
    m_end = end;
    return 0;
}

int32_t CTollFlagReader::GetEntryCount(uint16_t& count) const {
    if (m_begin == nullptr) {
        return codes::kNoRecord;
    }
    if (static_cast<size_t>(m_end - m_begin) < kHeaderSize) {
        return codes::kWrongParameter;
    }
    // Little-endian: bytes 02 01 give 0x0102, which is 258 entries.
    count = static_cast<uint16_t>(m_begin[1] | (m_begin[2] << 8));
    return 0;
}

int32_t CTollFlagReader::GetFlags(int32_t indexOrKey, Flags& flags) const {
    uint16_t count = 0;
    const int32_t result = GetEntryCount(count);
    if (result != 0) {
        return result;
    }
    const size_t available = static_cast<size_t>(m_end - m_begin) - kHeaderSize;
    const uint8_t* entries = m_begin + kHeaderSize;
    const uint8_t layout = static_cast<uint8_t>((m_begin[0] >> 4) & 3);
    if (layout == kLayoutByPosition) {
        // Both the stated count and the bytes present limit the index: with a count of 10 but 4
        // flag bytes, index 4 is refused.
        if (indexOrKey < 0 || indexOrKey >= count || static_cast<size_t>(indexOrKey) >= available) {
            return codes::kWrongParameter;
        }
        Unpack(entries[indexOrKey], flags);
        return 0;
    }
    if (layout == kLayoutKeyed) {
        // Narrowed like the stored key, so 65535 finds the key bytes FF FF, both being -1.
        const auto key = static_cast<int16_t>(indexOrKey);
        // Only whole entries are looked at: 8 available bytes hold at most two, whatever the count
        // says.
        for (size_t i = 0; i < count && (i + 1) * kKeyedEntrySize <= available; ++i) {
            const uint8_t* entry = entries + i * kKeyedEntrySize;
            if (static_cast<int16_t>(entry[0] | (entry[1] << 8)) == key) {
                Unpack(entry[2], flags);
                return 0;
            }
        }
    }
    return codes::kKeyNotFound;
}

} // namespace toll
