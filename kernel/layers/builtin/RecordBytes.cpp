/*
 * Moves record fields to and from packed bytes through a cursor that each call advances, so fields
 * must be read in the order and widths they were written. The writer checks no bounds; the reader
 * checks before it moves, and a failed read leaves its cursor where it was.
 */
#include "kernel/layers/builtin/RecordBytes.h"

#include "platform/fs/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace builtinlayers {

std::string EncodeRecordText(std::u16string_view text, bool compact) {
    return compact ? platform::fs::Utf16ToCp1252(text) : platform::base::Utf16ToUtf8(text);
}

std::u16string DecodeRecordText(std::string_view bytes, bool compact) {
    return compact ? platform::fs::Cp1252ToUtf16(bytes) : platform::base::Utf8ToUtf16(bytes);
}

void RecordWriter::Int(int64_t value, int width) noexcept {
    for (int i = 0; i < width; ++i) {
        *m_at++ = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

// The limit must be at least 1, as limit - 1 would wrap at 0. With limit 4, "abcdef" is stored as
// "abc" and a NUL.
void RecordWriter::Text(std::string_view text, size_t limit) noexcept {
    const size_t length = std::min(text.size(), limit - 1);
    std::memcpy(m_at, text.data(), length);
    m_at += length;
    *m_at++ = 0;
}

void RecordWriter::Zeros(size_t count) noexcept {
    std::memset(m_at, 0, count);
    m_at += count;
}

bool RecordReader::Int(int64_t& value, int width, bool signExtend) noexcept {
    if (m_end - m_at < width) {
        return false;
    }
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
        v |= static_cast<uint64_t>(*m_at++) << (8 * i);
    }
    const int bits = 8 * width;
    // Bytes FF FE at width 2 give 0xFEFF, and the filled upper bits make it -257. Width 8 is left
    // out because a shift by 64 is undefined.
    if (signExtend && bits < 64 && (v >> (bits - 1)) != 0) {
        v |= ~uint64_t{0} << bits;
    }
    value = static_cast<int64_t>(v);
    return true;
}

bool RecordReader::Text(std::string& text, size_t limit) {
    const size_t span = std::min(limit, static_cast<size_t>(m_end - m_at));
    const auto* zero = static_cast<const uint8_t*>(std::memchr(m_at, 0, span));
    if (zero == nullptr) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_at), static_cast<size_t>(zero - m_at));
    m_at = zero + 1;
    return true;
}

bool RecordReader::Skip(size_t count) noexcept {
    if (static_cast<size_t>(m_end - m_at) < count) {
        return false;
    }
    m_at += count;
    return true;
}

} // namespace builtinlayers
