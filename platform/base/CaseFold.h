#pragma once
// The one case folding of UTF-16 names in the platform: registry keys and values, file and
// folder names, ini sections and keys, interface member names and connection-string keywords
// all compare by it, so two names that match in one place match in every other.
//
// The rule is the simple upper-case mapping of one unit, independent of any locale, for
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters: final sigma folds with sigma
// (both to U+03A3); dotless i (U+0131) and capital I with dot (U+0130) fold only to themselves,
// so no Turkish rule joins them to i and I. Letters that have no one-unit upper case (U+0138,
// U+0149, U+017F, U+00DF) stay as they are. Pure functions; any thread may call them.

#include <string>
#include <string_view>

namespace platform::base {

char16_t FoldCase(char16_t c) noexcept;
std::u16string FoldCase(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) noexcept;

} // namespace platform::base
