#pragma once
// The one conversion between UTF-16 (the components' text) and UTF-8 (file-system names,
// registry files, narrow copies) that every part of the platform uses.
//
// Lone surrogates: a UTF-16 unit in D800..DFFF without its partner is written as its own
// three-byte sequence (ED A0 80 .. ED BF BF), and such a sequence reads back as that unit, so
// every UTF-16 name survives the trip through a file name or a file unchanged. Any other
// malformed UTF-8 byte reads as U+FFFD (one per byte), except in TryUtf8ToUtf16, which refuses
// it. Pure functions; any thread may call them.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::base {

// The code point at text[i], advancing i past it; a lone surrogate is returned as itself.
// i must be below text.size().
char32_t NextCodePoint(std::u16string_view text, size_t& i) noexcept;

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Like Utf8ToUtf16, but false (out unspecified) at the first malformed sequence.
bool TryUtf8ToUtf16(std::string_view text, std::u16string& out);

// True when text is well-formed UTF-8 in the strict sense: no encoded surrogates, no overlong
// forms, nothing above U+10FFFF. Used to tell UTF-8 text from code-page text.
bool IsValidUtf8(std::string_view text) noexcept;

// How many units of text to keep when it is cut to at most limit units: min(size, limit), one
// fewer when the cut would fall between the two halves of a surrogate pair, so that the kept
// text never ends in half a character (a column or a buffer of limit units receives a text that
// still converts). A text that fits is kept whole.
size_t Utf16CutLength(std::u16string_view text, size_t limit) noexcept;

// text cut to at most limit units by Utf16CutLength.
void CutUtf16(std::u16string& text, size_t limit);

} // namespace platform::base
