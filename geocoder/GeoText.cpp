/*
 * Classifies and upper-cases single UTF-16 units and copies text by explicit length rather than up
 * to a terminator. Upper maps unit by unit, so a text keeps its length.
 */
#include "geocoder/GeoText.h"

#include <unicode/uchar.h>

namespace geocoder {

bool IsDigit(char16_t c) noexcept {
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

bool IsAsciiLetter(char16_t c) noexcept {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperChar(char16_t c) noexcept {
    // A surrogate unit has no case of its own.
    if (c >= 0xD800 && c <= 0xDFFF) {
        return c;
    }
    const UChar32 upper = u_toupper(static_cast<UChar32>(c));
    // An upper case beyond 0xFFFF would not fit into one unit, so such a character stays
    // unchanged.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

std::u16string Upper(std::u16string_view text) {
    std::u16string result(text);
    for (char16_t& c : result) {
        c = UpperChar(c);
    }
    return result;
}

std::u16string ToU16(const ExtBSTR& text) {
    const int32_t length = text.Length();
    // An empty text returns before PtrAt(0) is asked for its characters.
    if (length <= 0) {
        return {};
    }
    return {text.PtrAt(0), static_cast<size_t>(length)};
}

ExtBSTR ToExt(std::u16string_view text) {
    ExtBSTR result(u"");
    if (!text.empty() &&
        FAILED(result.AppendChars(text.data(), static_cast<int32_t>(text.size())))) {
        throw std::bad_alloc();
    }
    return result;
}

} // namespace geocoder
