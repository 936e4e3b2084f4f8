#pragma once

// Output of the formatting engine: bytes go into a bounded buffer while it has room and are
// only counted after that, so the caller learns the length of the complete output. A sink
// over no buffer just counts, which the float output uses to measure a field before padding.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace text {

struct FormatDirective;

class FormatSink {
public:
    // Stores at most `capacity` bytes (the caller keeps room for the terminator itself).
    FormatSink(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    FormatSink() = default; // counts only

    void Put(char c) {
        if (m_count < m_capacity) {
            m_buffer[m_count] = c;
        }
        ++m_count;
    }
    void Put(const char* text, size_t length) {
        if (m_count < m_capacity) {
            const uint64_t room = m_capacity - m_count;
            std::memcpy(m_buffer + m_count, text, length < room ? length : room);
        }
        m_count += length;
    }
    // Writes `count` copies of c (counting what does not fit).
    void Repeat(char c, uint64_t count) {
        if (m_count < m_capacity) {
            const uint64_t room = m_capacity - m_count;
            std::memset(m_buffer + m_count, c, count < room ? count : room);
        }
        m_count += count;
    }

    // Bytes of the complete output so far, stored or not.
    uint64_t Count() const { return m_count; }

private:
    char* m_buffer = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_count = 0;
};

// String field: `text` holds `length` output bytes (null text: "(null)" without width or
// quotes). The precision cuts the text, the width pads with spaces, "'" quotes and "#" escapes
// bytes that are not printable in the "C" locale.
void WriteStringField(FormatSink& sink, const char* text, size_t length,
                      const FormatDirective& directive);

// Character field: the `length` bytes of one character take one position of the width.
void WriteCharField(FormatSink& sink, const char* bytes, size_t length,
                    const FormatDirective& directive);

} // namespace text
