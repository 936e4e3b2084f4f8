/*
 * Fills Latin-1 strings from other encodings and from formatted values, and reads numbers and
 * booleans back out of text. The member readers pass their own text to the static functions, which
 * return the caller's default when the text is null, empty or unreadable. Decimal numbers,
 * integers included, go through ParseDecimal, which takes a comma or a point whatever the locale.
 * Conversions that allocate release their block to AdoptUnits, so the string owns it from then on.
 */
#include "common/text/AnsiString.h"

#include <algorithm>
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

// The text without blanks at its ends.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// D marks an exponent as in Fortran output, so "1D3" reads as 1000.
constexpr bool IsExponentMark(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Reads the view as it stands: numbers are read by the thousand when a configuration is
// loaded, and only a "," separator needs a copy of the digits.
bool ParseDecimal(std::string_view text, double& value, bool exponentAllowed) {
    std::string_view s = Trimmed(text);
    double sign = 1.0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        sign = s[0] == '-' ? -1.0 : 1.0;
        // Blanks may stand between the sign and the digits: "- 5" reads as -5. A second sign is
        // refused by the loop below.
        s = Trimmed(s.substr(1));
    }
    if (s.empty()) {
        return false;
    }
    size_t end = 0;
    size_t separator = std::string_view::npos;
    for (; end < s.size(); ++end) {
        const char c = s[end];
        if (c >= '0' && c <= '9') {
            continue;
        }
        if (c == ',' || c == '.') {
            // A second separator of either kind is refused, so there is no grouping of thousands:
            // "1.234,5" is not a number.
            if (separator != std::string_view::npos) {
                return false;
            }
            separator = end;
            continue;
        }
        // A space may come before the exponent, as in "1 E3". A tab inside the text is refused,
        // although tabs at the ends are trimmed.
        if (c == ' ' || IsExponentMark(c)) {
            break;
        }
        return false;
    }
    double exponent = 0.0;
    const std::string_view rest = Trimmed(s.substr(end));
    if (!rest.empty()) {
        if (!exponentAllowed || !IsExponentMark(rest[0])) {
            return false;
        }
        const std::string_view digits = rest.substr(1);
        double parsed = 0.0;
        // The exponent is read by the same function with exponents switched off, so "1E2E3" fails
        // and the recursion goes one level deep.
        if (Trimmed(digits).empty() || !ParseDecimal(digits, parsed, false)) {
            return false;
        }
        // A fraction in the exponent is dropped: "1E2,7" gives 10 to the power 2, which is 100.
        exponent = std::trunc(parsed);
    }
    // Reached by a text such as "E5", which has an exponent but no mantissa.
    if (end == 0) {
        return false;
    }
    // The mantissa holds digits and at most one "."; without digits (".") it reads as 0, as a
    // C library conversion does.
    double mantissa = 0.0;
    const std::string_view digits = s.substr(0, end);
    std::from_chars_result read{};
    if (separator != std::string_view::npos && s[separator] == ',') {
        // from_chars knows only the point as separator, so "1,5" is read from a copy as "1.5".
        std::string copy(digits);
        copy[separator] = '.';
        read = std::from_chars(copy.data(), copy.data() + copy.size(), mantissa,
                               std::chars_format::fixed);
    } else {
        read = std::from_chars(digits.data(), digits.data() + digits.size(), mantissa,
                               std::chars_format::fixed);
    }
    if (read.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when the digits lie beyond a double. Read them
        // as a decimal conversion does: too large is infinite, too small is 0. Only digits
        // before the separator can make the number too large.
        const std::string_view whole = digits.substr(0, std::min(separator, digits.size()));
        // Without a separator its position is npos, and the minimum above takes all digits as the
        // whole part. A 1 followed by 400 zeros becomes infinite; "0." with 400 zeros and a 1
        // becomes 0.
        mantissa = whole.find_first_not_of('0') != std::string_view::npos ? HUGE_VAL : 0.0;
    }
    // First write to the output: every failure returns before this line and leaves the caller's
    // value as it was.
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
    // Written as a negated range test so that NaN, for which both comparisons are false, lands
    // here too. Casting such values to an integer would be undefined.
    if (!(value > -kLimit && value < kLimit)) {
        return 0;
    }
    auto wide = static_cast<int64_t>(value);
    // 3000000000 does not fit in 32 bits and comes out as 3000000000 - 4294967296 = -1294967296.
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
    // A null format empties the string; the old text does not stay.
    if (format == nullptr) {
        Clear();
        return;
    }
    char buffer[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    // The text is complete in the local buffer before the string changes, so an argument may point
    // into this string's own text.
    int32_t result = FormatToBuffer(buffer, sizeof buffer, format, arguments, false);
    va_end(arguments);
    // A failed format leaves an empty string, not a partial text.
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
    return DoubleOf(CStr(), defaultValue);
}

int32_t AnsiString::ToInt(int32_t defaultValue) const {
    return IntOf(CStr(), defaultValue);
}

bool AnsiString::ToBool(bool defaultValue) const {
    return BoolOf(CStr(), defaultValue);
}

double AnsiString::DoubleOf(const char* text, double defaultValue) {
    double value = 0.0;
    return ParseDecimal(text == nullptr ? "" : text, value, true) ? value : defaultValue;
}

int32_t AnsiString::IntOf(const char* text, int32_t defaultValue) {
    const std::string_view s = Trimmed(text == nullptr ? "" : text);
    // Only an unsigned 0x prefix leads to the hex branch. "-0x10" goes to ParseDecimal, which
    // refuses the x, and gives the default. "12,9" gives 12 and "1E3" gives 1000.
    if (s.size() < 2 || s[0] != '0' || (s[1] != 'X' && s[1] != 'x')) {
        double value = 0.0;
        return ParseDecimal(s, value, true) ? LowBitsOfTruncated(value) : defaultValue;
    }
    const std::string_view digits = s.substr(2);
    // Eight hex digits fill 32 bits exactly, so the loop below cannot overflow.
    if (digits.empty() || digits.size() > 8) {
        return defaultValue;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return defaultValue;
        }
        // "0x1F" goes from 1 to 1 * 16 + 15 = 31.
        value = value * 16 + digit;
    }
    // The top bit becomes the sign: "0xFFFFFFFF" gives -1.
    return static_cast<int32_t>(value);
}

bool AnsiString::BoolOf(const char* text, bool defaultValue) {
    static constexpr const char* kTrue[] = {"true", "on", "1", "wahr", "an"};
    static constexpr const char* kFalse[] = {"false", "off", "0", "falsch", "aus"};
    if (text == nullptr || *text == '\0') {
        return defaultValue;
    }
    // Only the text is lowered, so the words in both lists must be in lower case. The terminator
    // is compared like any other character, so neither "tru" nor "trues" matches "true". Blanks
    // are not trimmed: " on" gives the default.
    const auto same = [text](const char* word) {
        const char* left = text;
        for (;; ++left, ++word) {
            char a = *left;
            if (a >= 'A' && a <= 'Z') {
                a = static_cast<char>(a - 'A' + 'a');
            }
            if (a != *word) {
                return false;
            }
            if (a == '\0') {
                return true;
            }
        }
    };
    for (const char* word : kTrue) {
        if (same(word)) {
            return true;
        }
    }
    for (const char* word : kFalse) {
        if (same(word)) {
            return false;
        }
    }
    return defaultValue;
}

// A free function, because a member operator could not take a plain literal as its left operand.
AnsiString operator+(const char* left, const AnsiString& right) {
    AnsiString result(left);
    result.Append(right);
    return result;
}
