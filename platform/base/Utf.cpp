/*
 * Converts between UTF-8 and UTF-16 one code point at a time and finds cut points that keep
 * surrogate pairs whole. Each conversion loop hands its index to a decoder that moves it forward
 * by at least one unit, so malformed input cannot stall the loop. Lone surrogates pass in both
 * directions as three-byte sequences, which lets any UTF-16 text survive a round trip through
 * UTF-8, while IsValidUtf8 rejects them.
 */
#include "platform/base/Utf.h"

#include <algorithm>
#include <cstdint>

namespace platform::base {
namespace {

constexpr char16_t kReplacement = u'\xFFFD';
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t c) noexcept {
    return c >= kSurrogateFirst && c <= kSurrogateLast;
}

// Decodes one sequence at text[i] and advances i past it; -1 for a malformed sequence (i moves
// past its first byte only, so the rest is read again). Encoded surrogates are accepted only
// when allowSurrogates is set.
int32_t DecodeUtf8(std::string_view text, size_t& i, bool allowSurrogates) noexcept {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    int32_t code;
    int32_t minimum;
    // The lead byte's high bits give the length, and minimum is the smallest code that needs that
    // length. Stray continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up match no case.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // Comparing with the bytes left avoids reading past the end when the text stops inside a
    // sequence.
    if (length > text.size() - i) {
        ++i;
        return -1;
    }
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms fail here: C0 AF decodes to 0x2F, below the minimum 0x80. F4 90 80 80 gives
    // 0x110000, past the last code point.
    if (code < minimum || code > static_cast<int32_t>(kLastCodePoint) ||
        (!allowSurrogates && IsSurrogate(static_cast<char32_t>(code)))) {
        ++i;
        return -1;
    }
    i += length;
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // 0x20AC becomes E2 82 AC. A lone surrogate also takes this branch.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        // 0x1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten bits,
        // 0x200, give DE00.
        out += static_cast<char16_t>(kSurrogateFirst + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(kLowSurrogateFirst + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

} // namespace

// The caller must ensure i < text.size(). A surrogate without its partner is returned as it
// stands, and i moves by one.
char32_t NextCodePoint(std::u16string_view text, size_t& i) noexcept {
    const char32_t c = text[i++];
    if (c >= kSurrogateFirst && c < kLowSurrogateFirst && i < text.size() &&
        text[i] >= kLowSurrogateFirst && text[i] <= kSurrogateLast) {
        return 0x10000 + ((c - kSurrogateFirst) << 10) + (text[i++] - kLowSurrogateFirst);
    }
    return c;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        AppendUtf8(out, NextCodePoint(text, i));
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int32_t code = DecodeUtf8(text, i, true);
        // Each rejected byte yields its own replacement: E2 82 41 gives two of them and then "A",
        // because decoding resumes right after the bad lead byte.
        if (code < 0) {
            out += kReplacement;
        } else {
            AppendUtf16(out, static_cast<char32_t>(code));
        }
    }
    return out;
}

bool TryUtf8ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const int32_t code = DecodeUtf8(text, i, true);
        if (code < 0) {
            // On failure out holds the text decoded before the bad byte, not its former content.
            return false;
        }
        AppendUtf16(out, static_cast<char32_t>(code));
    }
    return true;
}

bool IsValidUtf8(std::string_view text) noexcept {
    for (size_t i = 0; i < text.size();) {
        if (DecodeUtf8(text, i, false) < 0) {
            return false;
        }
    }
    return true;
}

size_t Utf16CutLength(std::u16string_view text, size_t limit) noexcept {
    if (text.size() <= limit || limit == 0) {
        return std::min(text.size(), limit);
    }
    // A high surrogate as the last kept unit would lose its partner, so it is dropped too: D83D
    // DE00 cut to 1 gives length 0. An unpaired one is dropped the same way.
    const auto last = static_cast<char32_t>(text[limit - 1]);
    return last >= kSurrogateFirst && last < kLowSurrogateFirst ? limit - 1 : limit;
}

void CutUtf16(std::u16string& text, size_t limit) {
    // The cut length is at most the text's size, so resize never pads.
    text.resize(Utf16CutLength(text, limit));
}

} // namespace platform::base
