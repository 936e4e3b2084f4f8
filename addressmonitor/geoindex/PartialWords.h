#pragma once
// The partial words of a description text: the text converted to Windows-1252 (characters the
// code page lacks become "?", independent of the machine's locale), folded byte by byte to
// upper-case letters, digits, "!" and blanks, with the pairs AE, OE, UE and SS collapsed to
// their first letter, then cut at blanks. The folded text holds no quote, "%" or "_", so a
// word may stand in a LIKE pattern as it is.
//
// Pure functions; any thread may call them. A failing conversion never throws: what cannot
// be converted becomes "?" (a blank after folding).

#include <string>
#include <string_view>
#include <vector>

namespace addressmonitor {

// The folded text, one character per Windows-1252 byte of the text.
std::string NormalizeWordText(std::u16string_view text);

// The distinct words of a folded text, in text order.
std::vector<std::string> SplitWords(std::string_view normalized);

// NormalizeWordText and SplitWords in one.
std::vector<std::string> PartialWordsOf(std::u16string_view text);

} // namespace addressmonitor
