#pragma once

#include <cstdint>
#include <memory>

#include "common/text/StringBase.h"

class AnsiString;
class Utf8String;

// Reference-counted copy-on-write UTF-16 text. Copies share one record; a change copies the
// text first when the record is shared. Lengths and positions count UTF-16 units. Narrow C
// strings given to it are Latin-1 (each byte widens to one unit) unless a name says UTF-8.
// Failures: an invalid UTF-8 source gives an empty string; nothing else fails except the
// allocator, whose std::bad_alloc reaches the caller.
class WideString : public StringBase<char16_t, WideString> {
    using Base = StringBase<char16_t, WideString>;
    friend Base;

public:
    WideString() noexcept = default;
    WideString(const WideString& other) noexcept = default;
    WideString(const char16_t* text);
    // Latin-1 bytes, each widened to one unit.
    explicit WideString(const char* latin1);
    explicit WideString(const AnsiString& text);
    // count copies of the unit; a count of 0 or below gives an empty string.
    WideString(char16_t unit, int32_t count);
    ~WideString() override = default;

    // Decodes UTF-8; invalid UTF-8 gives an empty string.
    static WideString FromUtf8(const char* utf8);
    static WideString FromUtf8(const Utf8String& text);

    WideString& operator=(const WideString& other) noexcept {
        Share(other);
        return *this;
    }
    WideString& operator=(const char16_t* text) {
        AssignUnits(text);
        return *this;
    }
    void Assign(const WideString& other) noexcept { Share(other); }
    void Assign(const char16_t* text) { AssignUnits(text); }
    using Base::Assign;
    void AssignLatin1(const char* latin1);
    void AssignUtf8(const char* utf8);
    using Base::Attach;
    // Hands the text to the caller as an array allocated with new[] (null when empty): the
    // record's own array when unshared, otherwise a copy. The string becomes empty.
    std::unique_ptr<char16_t[]> DetachBuffer();
    using Base::Clear;

    void Append(const char16_t* text) { AppendUnits(text); }
    using Base::Append;
    using Base::operator+;
    WideString operator+(const char16_t* text) const {
        WideString result(*this);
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
    bool operator==(const WideString& other) const noexcept { return Compare(other) == 0; }
    bool operator!=(const WideString& other) const noexcept { return Compare(other) != 0; }
    bool operator<(const WideString& other) const noexcept { return Compare(other) < 0; }
    bool operator>(const WideString& other) const noexcept { return Compare(other) > 0; }

    using Base::MakeLower;
    using Base::MakeUpper;
    using Base::Replace;
    using Base::ReplaceAll;
    using Base::Token;
    using Base::Trim;
    using Base::TrimLeft;
    using Base::TrimRight;
    // Replaces the text by count copies of the unit; a count of 0 or below gives empty.
    void Fill(char16_t unit, int32_t count);

    // The text narrowed to an AnsiString and read as a number (AnsiString::ToInt).
    int32_t ToInt(int32_t defaultValue) const;
};
