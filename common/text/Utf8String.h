#pragma once

#include <cstdint>
#include <memory>

#include "common/text/StringBase.h"

class AnsiString;
class WideString;

// Reference-counted copy-on-write UTF-8 text with a one-entry cache from a character index to
// its byte position, so loops over increasing character positions stay linear. Lengths and
// positions count characters (bytes that are not 0x80 to 0xBF) unless a byte mode is named.
//
// Narrow C strings are Latin-1 in the constructor, operator= and AssignLatin1 (string
// constants are written in Latin-1), and UTF-8 bytes taken as they are in FromUtf8, SetUtf8,
// AssignUtf8, Assign and Append.
//
// The object layout {vtable, record pointer, 32-bit cached index, cached byte position} is
// part of the interface to the outside logging library, which receives pointers to Utf8String
// objects; it is pinned below.
//
// Failures: a UTF-16 source with an unpaired high surrogate at its end gives an empty string;
// an invalid format gives an empty text. Otherwise only the allocator fails (std::bad_alloc).
// Find and CharAt update the cache and count as changes for threads.
class Utf8String : public StringBase<char, Utf8String> {
    using Base = StringBase<char, Utf8String>;
    friend Base;

public:
    Utf8String() noexcept = default;
    // Shares the record and copies the cache, which stays valid for the shared record.
    Utf8String(const Utf8String& other) noexcept
        : Base(other), m_cachedIndex(other.m_cachedIndex),
          m_cachedPosition(other.m_cachedPosition) {}
    // Latin-1 text, converted to UTF-8.
    Utf8String(const char* latin1);
    // UTF-16 text: count 0 takes it up to the terminator, otherwise count units.
    explicit Utf8String(const char16_t* text, int32_t count = 0);
    explicit Utf8String(const AnsiString& text);
    explicit Utf8String(const WideString& text);
    // Decimal text of the number ("%u", "%d", "%llu", "%f").
    explicit Utf8String(uint32_t value);
    explicit Utf8String(int32_t value);
    explicit Utf8String(uint64_t value);
    explicit Utf8String(double value);
    // count copies of the code point (Fill).
    Utf8String(char32_t codePoint, int32_t count);
    ~Utf8String() override { ResetCache(); }

    // UTF-8 bytes taken as they are, without a check.
    static Utf8String FromUtf8(const char* utf8);

    Utf8String& operator=(const Utf8String& other) noexcept {
        Share(other);
        return *this;
    }
    // Latin-1 text, converted to UTF-8.
    Utf8String& operator=(const char* latin1) {
        AssignLatin1(latin1);
        return *this;
    }
    void Assign(const Utf8String& other) noexcept { Share(other); }
    // UTF-8 bytes as they are.
    void Assign(const char* utf8) { AssignUnits(utf8); }
    void Assign(const char16_t* text);
    using Base::Assign;
    void SetUtf8(const char* utf8) { AssignUnits(utf8); }
    void AssignUtf8(const char* utf8) { AssignUnits(utf8); }
    void AssignLatin1(const char* latin1);
    using Base::Attach;
    using Base::Clear;
    // A new UTF-16 copy of the text (null when empty); the string is unchanged.
    std::unique_ptr<char16_t[]> ToWide() const;

    // UTF-8 bytes appended as they are.
    void Append(const char* utf8) { AppendUnits(utf8); }
    using Base::Append;
    using Base::operator+;
    Utf8String operator+(const char* utf8) const {
        Utf8String result(*this);
        result.AppendUnits(utf8);
        return result;
    }

    using Base::IsEmpty;
    // Number of characters.
    int32_t Length() const noexcept;
    using Base::CStr;
    // Code point of character i, decoded strictly; 0 when there is no character i or it does
    // not decode. Uses and updates the cache.
    uint32_t CharAt(int32_t i);
    // Replaces character i by the encoded code point; false (unchanged) when the code point
    // does not encode or there is no character i.
    bool SetCharAt(int32_t i, uint32_t codePoint);

    // Substrings in characters: empty when count is 0 or there is no character start; a count
    // of -1 (or one running past the end) takes the rest.
    Utf8String Mid(int32_t start, int32_t count) const;
    Utf8String Left(int32_t n) const { return Mid(0, n); }
    Utf8String Right(int32_t n) const {
        return Mid(text_detail::WrappedDifference(Length(), n), n);
    }

    // Searches the UTF-8 pattern from character start (or byte start in byte mode) and writes
    // the character (or byte) position of the hit, -1 when not found. A null or empty pattern,
    // an empty text, a start past the end and a hit inside a character fail.
    bool Find(const char* pattern, bool byteMode, int32_t start, int32_t& position);
    bool Find(const Utf8String& pattern, bool byteMode, int32_t start, int32_t& position);
    // Character index of the first character at or after start that is (is not) in the set;
    // at the end false with position = Length.
    bool FindOneOf(const Utf8String& set, int32_t start, int32_t& position) const;
    bool FindNotOneOf(const Utf8String& set, int32_t start, int32_t& position) const;

    using Base::Compare;
    using Base::CompareNoCase;
    // Sign of the comparison of the first n bytes, n the shorter length; lengthOrder (when
    // given) receives -1, 0 or 1 as this string is shorter, as long, or longer.
    int ComparePrefix(const Utf8String& other, int* lengthOrder) const noexcept;
    bool operator==(const Utf8String& other) const noexcept { return Compare(other) == 0; }
    bool operator!=(const Utf8String& other) const noexcept { return Compare(other) != 0; }
    bool operator<(const Utf8String& other) const noexcept { return Compare(other) < 0; }
    bool operator>(const Utf8String& other) const noexcept { return Compare(other) > 0; }

    // ASCII letters only, byte by byte.
    using Base::MakeLower;
    using Base::MakeUpper;
    // Full Unicode lower-casing; a text that does not decode stays unchanged.
    void MakeLowerUnicode();
    using Base::ReplaceAll;
    using Base::Token;
    using Base::Trim;
    using Base::TrimLeft;
    using Base::TrimRight;
    // The characters in reverse order, each keeping its bytes in order.
    Utf8String Reversed() const;
    // count copies of the code point; a count of 0 or below, a surrogate or a value above
    // 0x10FFFF gives an empty string.
    void Fill(uint32_t codePoint, int32_t count);

    // Number parsing through AnsiString.
    double ToDouble(double defaultValue) const;
    int32_t ToInt(int32_t defaultValue) const;
    bool ToBool(bool defaultValue) const;

    // Formats in UTF-8 mode (format text Latin-1) into 4096 bytes and takes that as the text:
    // a longer result is cut to its first 4095 bytes; an invalid format gives an empty text.
    void Format(const char* format, ...);
    // Without a length limit; the format text is Latin-1 (FormatNew) or UTF-8
    // (FormatNewUtf8). An invalid format gives an empty string.
    static Utf8String FormatNew(const char* format, ...);
    static Utf8String FormatNewUtf8(const char* format, ...);

private:
    void ResetCache() noexcept {
        m_cachedIndex = 0;
        m_cachedPosition = nullptr;
    }
    // Byte position of character index through the cache, or null; updates the cache.
    const char* CachedPosition(uint32_t index);
    // Sequence length of the character at p, never running past the terminator.
    static size_t TokenStep(const char* p) noexcept;

    uint32_t m_cachedIndex = 0;
    const char* m_cachedPosition = nullptr;
};

// The C string, taken as UTF-8 bytes, followed by the string.
Utf8String operator+(const char* utf8, const Utf8String& right);
