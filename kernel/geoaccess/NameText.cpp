#include "kernel/geoaccess/NameText.h"

#include "common/text/TextConversion.h"

namespace geoaccess_detail {

namespace {

char32_t Folded(char16_t unit) noexcept {
    // Surrogates stay as they are; every other unit is one code point of its own.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return unit;
    }
    return UnicodeToLower(unit);
}

} // namespace

size_t DecodeUtf8Units(const char* begin, const char* end, char16_t* target,
                       size_t capacity) noexcept {
    char16_t* out = target;
    char16_t* const outEnd = target + capacity;
    const char* in = begin;
    while (in < end && out < outEnd) {
        const int result = ConvertUtf8ToUtf16(&in, end, &out, outEnd, lenientConversion);
        if (result == conversionOK || result == targetExhausted) {
            break;
        }
        // An invalid or cut-short sequence: keep its first byte as it stands and go on.
        if (in < end && out < outEnd) {
            *out++ = static_cast<char16_t>(static_cast<unsigned char>(*in++));
        }
    }
    return static_cast<size_t>(out - target);
}

bool EqualsIgnoringCase(const char16_t* a, const char16_t* b, size_t maxUnits) noexcept {
    for (size_t i = 0; i < maxUnits; ++i) {
        if (Folded(a[i]) != Folded(b[i])) {
            return false;
        }
        if (a[i] == u'\0') {
            return true;
        }
    }
    return true;
}

bool EqualsPathIgnoringCase(const char16_t* a, const char16_t* b) noexcept {
    for (size_t i = 0;; ++i) {
        const char16_t left = a[i] == u'\\' ? u'/' : a[i];
        const char16_t right = b[i] == u'\\' ? u'/' : b[i];
        if (Folded(left) != Folded(right)) {
            return false;
        }
        if (left == u'\0') {
            return true;
        }
    }
}

} // namespace geoaccess_detail
