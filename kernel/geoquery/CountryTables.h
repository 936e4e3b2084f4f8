#pragma once
// The built-in tables that translate country numbers to texts and back: 359 country rows
// (number; vehicle code, ISO 3166 alpha-2 and alpha-3 codes, subdivision code, display name) and
// 73 region rows for the states and provinces of the USA, Canada and Australia (country, region
// number, region code, name, abbreviation). A region code is the number under which the state
// or province has a country row of its own (California: 106, region 6 of country 100).
//
// Numbers and texts repeat in the country table; where they do, the later row decides. The
// texts are stored without the stray blanks that five of them carry in the source table (the
// names of Latvia, Romania, Ireland and the Netherlands end in one, Chad's ISO2 code starts
// with one): "TD" then finds Chad and the names print without a trailing blank.
// CountryText and CountryCodeOfText compare texts exactly; RegionNumberOfText ignores case.
// Country columns are 0 vehicle code, 1 ISO2, 2 ISO3, 3 subdivision, 4 name; region columns are
// 0 name, 1 abbreviation. No lookup fails: an unknown number or text answers 0 or the empty
// text.
//
// The indexes are built once, on first use, under the language's guard for local statics, and
// read-only afterwards: any thread may call.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace geoquery {

inline constexpr int32_t kCountryColumns = 5;
inline constexpr int32_t kRegionColumns = 2;

struct CountryRow {
    uint16_t number;
    std::array<const char16_t*, kCountryColumns> texts;
};

struct RegionRow {
    uint16_t country;
    uint8_t region;
    uint16_t code;
    std::array<const char16_t*, kRegionColumns> texts;
};

std::span<const CountryRow> CountryRows() noexcept;
std::span<const RegionRow> RegionRows() noexcept;

// The column's text of the last row with the number; the subdivision code when that text is
// empty; the empty text for an unknown number or a column outside 0 to 4.
std::u16string CountryText(int32_t countryNumber, int32_t column);
// The number of the last row whose column holds the text, else of the last row whose
// subdivision code is the text; 0 for the empty text or a text found in neither.
uint16_t CountryCodeOfText(std::u16string_view text, int32_t column);
// The country of the first region row with that region code; the code itself when there is none.
uint16_t CountryOfCode(uint16_t code) noexcept;
// The region number of the first region row with that region code; 0 when there is none.
uint8_t RegionOfCode(uint16_t code) noexcept;
// Column 0 (name) or 1 (abbreviation) of the last region row of the pair; else the empty text.
std::u16string RegionText(int32_t countryNumber, int32_t regionNumber, int32_t column);
// The region number of the first row of the country whose column equals the text ignoring
// case; 0 when there is none.
uint8_t RegionNumberOfText(std::u16string_view text, int32_t countryNumber,
                           int32_t column) noexcept;

} // namespace geoquery
