#pragma once

#include <cstdint>

#include "common/text/StringBase.h"

class Utf8String;
class WideString;

// Reference-counted copy-on-write single-byte text: Latin-1 when widened, and the code page
// 1252 best-fit mapping when UTF-16 or UTF-8 text is narrowed into it (unmappable characters
// become "?"). Lengths and positions count bytes. Also holds the number and boolean parsing
// that the other string classes use. Nothing fails except the allocator (std::bad_alloc).
class AnsiString : public StringBase<char, AnsiString> {
    using Base = StringBase<char, AnsiString>;
    friend Base;

public:
    AnsiString() noexcept = default;
    AnsiString(const AnsiString& other) noexcept = default;
    AnsiString(const char* text);
    explicit AnsiString(const char16_t* text);
    explicit AnsiString(const WideString& text);
    explicit AnsiString(const Utf8String& text);
    // Decimal text of the number ("%d" and "%f").
    explicit AnsiString(int32_t value);
    explicit AnsiString(double value);
    ~AnsiString() override = default;

    // Decodes UTF-8 into single bytes.
    static AnsiString FromUtf8(const char* utf8);

    AnsiString& operator=(const AnsiString& other) noexcept {
        Share(other);
        return *this;
    }
    AnsiString& operator=(const char* text) {
        AssignUnits(text);
        return *this;
    }
    void Assign(const AnsiString& other) noexcept { Share(other); }
    void Assign(const char* text) { AssignUnits(text); }
    void Assign(const char16_t* text);
    using Base::Assign;
    void AssignUtf8(const char* utf8);
    using Base::Attach;
    using Base::Clear;

    void Append(const char* text) { AppendUnits(text); }
    using Base::Append;
    using Base::operator+;
    AnsiString operator+(const char* text) const {
        AnsiString result(*this);
        result.AppendUnits(text);
        return result;
    }

    using Base::IsEmpty;
    int32_t Length() const noexcept { return UnitCount(); }
    using Base::At;
    using Base::CStr;
    using Base::operator[];
    using Base::Left;
    using Base::Mid;
    using Base::Right;

    using Base::Compare;
    using Base::CompareNoCase;
    using Base::Find;
    using Base::ReverseFind;
    bool operator==(const AnsiString& other) const noexcept { return Compare(other) == 0; }
    bool operator!=(const AnsiString& other) const noexcept { return Compare(other) != 0; }
    bool operator<(const AnsiString& other) const noexcept { return Compare(other) < 0; }
    bool operator>(const AnsiString& other) const noexcept { return Compare(other) > 0; }

    using Base::MakeLower;
    using Base::MakeUpper;
    using Base::Replace;
    using Base::Token;
    using Base::Trim;
    using Base::TrimLeft;
    using Base::TrimRight;

    // Formats in byte mode into 4096 bytes and takes that as the text: a longer result is cut
    // to its first 4095 bytes; an invalid format gives an empty text.
    void Format(const char* format, ...);
    // Formats without a length limit; an invalid format gives an empty string.
    static AnsiString FormatNew(const char* format, ...);

    // A decimal number with "." or "," as separator and an optional exponent introduced by
    // "E" or "D" (when allowed); blanks at the ends and after the sign are ignored. False when
    // the text is not such a number; value is then unchanged.
    bool ParseDouble(double& value, bool exponentAllowed) const;
    double ToDouble(double defaultValue) const;
    // "0x" and 1 to 8 hexadecimal digits, or a decimal number truncated toward zero (the low
    // 32 bits of its 64-bit value); the default for anything else.
    int32_t ToInt(int32_t defaultValue) const;
    // "true", "on", "1", "wahr", "an" and "false", "off", "0", "falsch", "aus" in any case;
    // the default for anything else.
    bool ToBool(bool defaultValue) const;
    // ToDouble, ToInt and ToBool of a C string (null reads as empty), without building a string.
    static double DoubleOf(const char* text, double defaultValue);
    static int32_t IntOf(const char* text, int32_t defaultValue);
    static bool BoolOf(const char* text, bool defaultValue);
};

// The C string followed by the string.
AnsiString operator+(const char* left, const AnsiString& right);
