#include "kernel/geoaccess/records/TileRecordReader.h"

namespace tilerecord {

namespace {
constexpr uint8_t kNoneCode = 0x88;
constexpr uint8_t kWideCode = 0x80;

int32_t SignedNibble(uint8_t nibble) {
    return nibble >= 8 ? static_cast<int32_t>(nibble) - 16 : nibble;
}
} // namespace

size_t DecodeTileDelta(const uint8_t* data, const uint8_t* end, int32_t& dx, int32_t& dy) {
    if (data == nullptr || data >= end) {
        return 0;
    }
    const size_t available = static_cast<size_t>(end - data);
    const uint8_t b = data[0];
    if (b == kNoneCode) {
        dx = kNoDelta;
        dy = kNoDelta;
        return 1;
    }
    if (b != kWideCode) {
        dx = SignedNibble(static_cast<uint8_t>(b >> 4));
        dy = SignedNibble(static_cast<uint8_t>(b & 0x0F));
        return 1;
    }
    if (available >= 2 && data[1] == kWideCode) {
        if (available < 6) {
            return 0;
        }
        const uint32_t v = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8) |
                           (static_cast<uint32_t>(data[4]) << 16) |
                           (static_cast<uint32_t>(data[5]) << 24);
        dx = static_cast<int16_t>(static_cast<uint16_t>(v >> 16));
        dy = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
        return 6;
    }
    if (available < 3) {
        return 0;
    }
    // The 16-bit value w = data[1] | data[2] << 8: dx is its high byte, dy its low byte.
    dx = static_cast<int8_t>(data[2]);
    dy = static_cast<int8_t>(data[1]);
    return 3;
}

size_t DecodeReferenceCode(const uint8_t* data, const uint8_t* end, int16_t column, int16_t row,
                           RecordReference& reference) {
    int32_t dx = 0;
    int32_t dy = 0;
    const size_t used = DecodeTileDelta(data, end, dx, dy);
    if (used == 0 || static_cast<size_t>(end - data) < used + 2) {
        return 0;
    }
    const uint16_t index =
        static_cast<uint16_t>(data[used] | static_cast<uint16_t>(data[used + 1] << 8));
    if (dx == kNoDelta || dy == kNoDelta) {
        reference.column = 0;
        reference.row = 0;
        reference.slot = used == 1 ? 0 : static_cast<uint32_t>(dy - kNoDelta);
    } else {
        reference.column = static_cast<int16_t>(column + dx);
        reference.row = static_cast<int16_t>(row + dy);
        reference.slot = static_cast<uint32_t>(index) << 16;
    }
    return used + 2;
}

uint8_t NameHash(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    uint8_t hash = 0;
    for (const char* p = text; static_cast<uint8_t>(*p) > kTextStop; ++p) {
        uint8_t byte = static_cast<uint8_t>(*p);
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<uint8_t>(byte - 'a' + 'A');
        }
        hash ^= byte;
    }
    return hash;
}

uint16_t PostcodeHash(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    uint16_t hash = 0;
    for (const char* p = text; static_cast<uint8_t>(*p) > kTextStop; ++p) {
        const uint8_t byte = static_cast<uint8_t>(*p);
        if (byte == ' ') {
            continue;
        }
        if (byte >= '0' && byte <= '9') {
            hash = static_cast<uint16_t>(hash * 10 + (byte - '0'));
        } else if (byte >= 'a' && byte <= 'z') {
            hash = static_cast<uint16_t>(hash * 26 + (byte - 'a'));
        } else if (byte >= 'A' && byte <= 'Z') {
            hash = static_cast<uint16_t>(hash * 26 + (byte - 'A'));
        } else {
            hash = static_cast<uint16_t>(hash ^ byte);
        }
    }
    return hash == 0 ? 1 : hash;
}

uint8_t ReportedLevel(uint8_t nibble, bool compat) {
    return compat ? static_cast<uint8_t>(2 * nibble - 1) : nibble;
}

std::string CutBelow(const std::string& text, uint8_t limit) {
    size_t n = 0;
    while (n < text.size() && static_cast<uint8_t>(text[n]) >= limit) {
        ++n;
    }
    return text.substr(0, n);
}

} // namespace tilerecord

void RewriteTarget::Write(const uint8_t* field, uint32_t value, size_t width) const {
    if (m_begin == nullptr || field < m_tileBegin) {
        return;
    }
    const size_t distance = static_cast<size_t>(field - m_tileBegin);
    const size_t room = static_cast<size_t>(m_end - m_begin);
    if (distance >= room || room - distance < width) {
        return;
    }
    for (size_t i = 0; i < width; ++i) {
        m_begin[distance + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
