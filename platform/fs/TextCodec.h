#pragma once
// Conversions between the text forms that meet at the operating system: UTF-16 (the
// components' text), UTF-8 (file-system names and narrow copies) and Windows code page 1252
// (files written as "ANSI" on the original platform). Malformed input never fails: each bad
// unit becomes U+FFFD.

#include <string>
#include <string_view>

namespace platform::fs {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
bool IsValidUtf8(std::string_view text);

// Every byte maps to one UTF-16 unit; the five bytes that code page 1252 leaves undefined map
// to the C1 control of the same value, so every byte sequence round-trips.
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters outside the code page become "?" and clear *lossless when given.
std::string Utf16ToCp1252(std::u16string_view text, bool* lossless = nullptr);

// "ANSI" file text: UTF-8 when it is valid UTF-8, else code page 1252.
std::u16string AnsiFileTextToUtf16(std::string_view text);

// The case-insensitive comparison of names (ini sections and keys, path elements): both sides
// mapped to upper case for Latin, Greek and Cyrillic letters.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string FoldCase(std::u16string_view text);

} // namespace platform::fs
