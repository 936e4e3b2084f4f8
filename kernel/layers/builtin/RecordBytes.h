#pragma once
// Little-endian writing and bounded reading of the packed record forms that GetRows hands
// out, and the text encodings of those forms: UTF-8 for the full form (flag 0) and code page
// 1252 for the compact form (any other flag).
//
// RecordWriter writes into a buffer the caller sized with the record's packed size.
// RecordReader reads untrusted bytes: every read fails (and answers false) rather than run
// past the end it was given, and a text must end in a NUL within its limit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace builtinlayers {

// The text of a UTF-16 field in the packed form's encoding.
std::string EncodeRecordText(std::u16string_view text, bool compact);
std::u16string DecodeRecordText(std::string_view bytes, bool compact);

class RecordWriter {
public:
    explicit RecordWriter(uint8_t* at) noexcept : m_at(at) {}
    void Int(int64_t value, int width) noexcept;
    // The text cut to limit - 1 bytes, then its NUL.
    void Text(std::string_view text, size_t limit) noexcept;
    void Zeros(size_t count) noexcept;
    uint8_t* At() const noexcept { return m_at; }

private:
    uint8_t* m_at;
};

class RecordReader {
public:
    RecordReader(const uint8_t* at, int32_t size) noexcept
        : m_begin(at), m_at(at), m_end(at + (size > 0 ? size : 0)) {}
    // A width-byte number, sign-extended when signExtend.
    bool Int(int64_t& value, int width, bool signExtend) noexcept;
    // A NUL-terminated text of at most limit bytes with its NUL.
    bool Text(std::string& text, size_t limit);
    bool Skip(size_t count) noexcept;
    int32_t Consumed() const noexcept { return static_cast<int32_t>(m_at - m_begin); }

private:
    const uint8_t* m_begin;
    const uint8_t* m_at;
    const uint8_t* m_end;
};

} // namespace builtinlayers
