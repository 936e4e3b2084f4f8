#pragma once
// The house-number grammar: whether a text is a house number, a single number with a letter or
// slash suffix (12a, 12 b, 12/1) or a range with a symbol or word between its ends (12-14,
// 12+14, 12 bis 14, 12 à 14, 12a-14b), and which numbers and suffixes it names.
//
// A text is read as fields between the separators blank, ":", ";" and "."; the pieces of the
// fields drive a small state machine (HouseNumberState). The range symbols "-", "+", "À", "à"
// and the range words "BIS", "E", "A" are built in; a separator list (items divided by U+00A4)
// replaces them: an item that is a range word acts as a word, any other as a symbol. An empty
// list selects the built-in set. Pieces are compared upper-cased. Digits are '0' to '9'.
//
// Pure functions over their arguments; any thread may call them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace geoquery {

// The field separators of street and house-number texts.
inline constexpr std::u16string_view kFieldSeparators = u" :;.";
// The item separator of a separator list.
inline constexpr char16_t kSeparatorListDivider = u'\u00A4';

enum HouseNumberState : int32_t {
    hnsStart = 0,          // after the first number
    hnsSuffix = 1,         // number with a letter or slash suffix
    hnsWord = 2,           // word or letter after the first number
    hnsSymbol = 3,         // after a range symbol
    hnsSuffixSymbol = 4,   // after a suffix and a further separator
    hnsSecond = 5,         // second number
    hnsSecondSuffix = 6,   // second number with suffix
    hnsError = 7,          // no house number
    hnsSymbolLetter = 8,   // symbol followed by a letter or word
    hnsSecondSymbol = 9,   // second number followed by a symbol
    hnsSecondTrailer = 10, // second number, symbol and a letter or word
};

bool IsRangeSymbol(std::u16string_view piece, std::u16string_view list);
bool IsRangeWord(std::u16string_view piece, std::u16string_view list);
bool IsSingleLetter(std::u16string_view piece, std::u16string_view list);

// True when the text does not start with a digit and starts with a range word or symbol
// (words first with the built-in set); separator keeps the text's own case.
bool SplitLeadingSeparator(std::u16string_view text, std::u16string& separator,
                           std::u16string& rest, std::u16string_view list);
// True when the text starts with a digit: digits is the leading run, rest the remainder.
bool SplitLeadingDigits(std::u16string_view text, std::u16string& digits, std::u16string& rest);

// One transition of the state machine for a piece of a house-number text.
void HouseNumberStep(int32_t& state, std::u16string_view piece, std::u16string_view list,
                     std::u16string& firstSuffix, std::u16string& secondSuffix, bool nested);
// Feeds the pieces of one field after its leading digits.
void ScanHouseNumberPart(int32_t& state, std::u16string_view field, std::u16string_view list,
                         std::u16string& firstSuffix, std::u16string& secondSuffix);

// Whether the text is a house number. trailingEmpty (optional) counts the empty fields at the
// end of the text (a trailing "." or blank); the suffixes (optional) are those of both ends.
bool IsHouseNumber(std::u16string_view text, int32_t* trailingEmpty = nullptr,
                   std::u16string* firstSuffix = nullptr, std::u16string* secondSuffix = nullptr,
                   std::u16string_view list = {});
// The first and last number of a house-number text with their suffixes; -1 and empty
// suffixes when the text is no house number. Numbers above 2^31-1 saturate.
void HouseNumberRange(std::u16string_view text, int32_t* first, int32_t* last,
                      std::u16string_view list = {}, std::u16string* firstSuffix = nullptr,
                      std::u16string* secondSuffix = nullptr);

// Splits a text into its fields between the separator characters (see above).
struct TextField {
    size_t start; // position of the field's first character
    size_t end;   // position behind it: the separator or the end of the text
};
std::u16string_view FieldText(std::u16string_view text, const TextField& field);
std::vector<TextField> SplitFields(std::u16string_view text);

inline bool IsDigit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}

} // namespace geoquery
