#include "common/text/AnsiString.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/FormatEngine.h"
#include "common/text/TextConversion.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace {

// Format and the number constructors format into 4096 bytes: a longer text is cut to 4095.
constexpr size_t kFormatBufferSize = 4096;

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimmedUpper(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

bool ParseDecimal(std::string_view text, double& value, bool exponentAllowed) {
    std::string s = TrimmedUpper(text);
    double sign = 1.0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        sign = s[0] == '-' ? -1.0 : 1.0;
        s = TrimmedUpper(std::string_view(s).substr(1));
    }
    if (s.empty()) {
        return false;
    }
    size_t end = 0;
    bool separatorSeen = false;
    for (; end < s.size(); ++end) {
        char c = s[end];
        if (c >= '0' && c <= '9') {
            continue;
        }
        if (c == ',' || c == '.') {
            if (separatorSeen) {
                return false;
            }
            separatorSeen = true;
            s[end] = '.';
            continue;
        }
        if (c == ' ' || c == 'E' || c == 'D') {
            break;
        }
        return false;
    }
    double exponent = 0.0;
    std::string rest = TrimmedUpper(std::string_view(s).substr(end));
    if (!rest.empty()) {
        if (!exponentAllowed || (rest[0] != 'E' && rest[0] != 'D')) {
            return false;
        }
        std::string_view digits = std::string_view(rest).substr(1);
        double parsed = 0.0;
        if (TrimmedUpper(digits).empty() || !ParseDecimal(digits, parsed, false)) {
            return false;
        }
        exponent = std::trunc(parsed);
    }
    if (end == 0) {
        return false;
    }
    // The mantissa holds digits and at most one "."; without digits (".") it reads as 0, as a
    // C library conversion does.
    double mantissa = 0.0;
    std::from_chars(s.data(), s.data() + end, mantissa, std::chars_format::fixed);
    value = mantissa * sign;
    if (exponent != 0.0) {
        value *= std::pow(10.0, exponent);
    }
    return true;
}

// The low 32 bits of the value truncated toward zero to 64 bits. Values outside the 64-bit
// range (and NaN) give the integer indefinite value 0x8000000000000000, as the processor's
// conversion does, whose low half is 0.
int32_t LowBitsOfTruncated(double value) {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (!(value > -kLimit && value < kLimit)) {
        return 0;
    }
    auto wide = static_cast<int64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

} // namespace

AnsiString::AnsiString(const char* text) {
    AssignUnits(text);
}

AnsiString::AnsiString(const char16_t* text) {
    Assign(text);
}

AnsiString::AnsiString(const WideString& text) {
    Assign(text.CStr());
}

AnsiString::AnsiString(const Utf8String& text) {
    AssignUtf8(text.CStr());
}

AnsiString::AnsiString(int32_t value) {
    Format("%d", value);
}

AnsiString::AnsiString(double value) {
    Format("%f", value);
}

AnsiString AnsiString::FromUtf8(const char* utf8) {
    AnsiString result;
    result.AssignUtf8(utf8);
    return result;
}

void AnsiString::Assign(const char16_t* text) {
    AdoptUnits(Utf16ToLatin1Alloc(text).release());
}

void AnsiString::AssignUtf8(const char* utf8) {
    AdoptUnits(Utf8ToLatin1Alloc(utf8).release());
}

void AnsiString::Format(const char* format, ...) {
    if (format == nullptr) {
        Clear();
        return;
    }
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int32_t result = FormatToBuffer(buffer, sizeof buffer, format, arguments, false);
    va_end(arguments);
    if (result < 0) {
        buffer[0] = 0;
    }
    SetUnits(buffer, text_detail::UnitLength(buffer));
}

AnsiString AnsiString::FormatNew(const char* format, ...) {
    AnsiString result;
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        std::unique_ptr<char[]> text =
            FormatAlloc(kFormatBufferSize, true, format, arguments, false);
        va_end(arguments);
        result.AdoptUnits(text.release());
    }
    return result;
}

bool AnsiString::ParseDouble(double& value, bool exponentAllowed) const {
    return ParseDecimal(CStr(), value, exponentAllowed);
}

double AnsiString::ToDouble(double defaultValue) const {
    double value = 0.0;
    return ParseDouble(value, true) ? value : defaultValue;
}

int32_t AnsiString::ToInt(int32_t defaultValue) const {
    std::string s = TrimmedUpper(CStr());
    if (s.size() < 2 || s[0] != '0' || s[1] != 'X') {
        double value = 0.0;
        return ParseDecimal(s, value, true) ? LowBitsOfTruncated(value) : defaultValue;
    }
    std::string_view digits = std::string_view(s).substr(2);
    if (digits.empty() || digits.size() > 8) {
        return defaultValue;
    }
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return defaultValue;
        }
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

bool AnsiString::ToBool(bool defaultValue) const {
    static constexpr const char* kTrue[] = {"true", "on", "1", "wahr", "an"};
    static constexpr const char* kFalse[] = {"false", "off", "0", "falsch", "aus"};
    if (IsEmpty()) {
        return defaultValue;
    }
    for (const char* word : kTrue) {
        if (CompareNoCase(word) == 0) {
            return true;
        }
    }
    for (const char* word : kFalse) {
        if (CompareNoCase(word) == 0) {
            return false;
        }
    }
    return defaultValue;
}

AnsiString operator+(const char* left, const AnsiString& right) {
    AnsiString result(left);
    result.Append(right);
    return result;
}
