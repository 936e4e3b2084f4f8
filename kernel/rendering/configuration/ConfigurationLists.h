#pragma once
// Texts of the render configuration file: the comma-separated lists, whose items are taken
// from the first one up to the first empty item (or the end) and read as a C library number
// reader would, so a text that is not a number gives 0; and the comment lines its writers put
// before sections and keys.

#include "common/text/AnsiString.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace configlists {

// The items of the text up to the first empty one; blanks around an item are kept.
std::vector<std::string_view> LeadingItems(std::string_view text);
// Every item of the text, empty ones included ("a,,b," gives "a", "", "b", "").
std::vector<std::string_view> AllItems(std::string_view text);

// The number at the start of the item (0 when there is none); integers are clamped to the
// 32-bit range.
double ToDouble(std::string_view item);
int32_t ToInt(std::string_view item);

std::vector<double> LeadingDoubles(const AnsiString& text);
std::vector<int32_t> LeadingInts(const AnsiString& text);

// Each line as "; " + the line + "\n".
std::string MarkerLines(std::initializer_list<const char*> lines);
// The text with the ASCII letters a ... z in upper case.
std::string UpperAscii(std::string text);

} // namespace configlists
