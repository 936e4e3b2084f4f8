#pragma once
// Character classes and text helpers of the geocoder's address handling.
//
// A digit is a Unicode decimal digit (general category Nd); upper case is Unicode simple upper
// case, unit by unit, so "ß" and every unit outside the Basic Multilingual Plane stay as they
// are. Both come from the Unicode tables, never from the process locale, so every machine
// reads an address alike. The helpers convert between the geocoder's working std::u16string
// and the ExtBSTR of its interfaces without losing embedded zero units.
//
// Pure functions; any thread may call them.

#include "common/bstr/ExtBSTR.h"

#include <string>
#include <string_view>

namespace geocoder {

bool IsDigit(char16_t c) noexcept;
bool IsAsciiLetter(char16_t c) noexcept;
char16_t UpperChar(char16_t c) noexcept;
std::u16string Upper(std::u16string_view text);

std::u16string ToU16(const ExtBSTR& text);
ExtBSTR ToExt(std::u16string_view text);

} // namespace geocoder
