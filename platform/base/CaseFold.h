#pragma once
// Case folding of UTF-16 names: the simple upper-case mapping of one unit (Latin, Greek and
// Cyrillic letters) that every case-insensitive name comparison of the component layer and the
// registry uses, so a key and an interface member name compare by one rule.

namespace platform::base {

char16_t FoldCase(char16_t c) noexcept;

} // namespace platform::base
