#pragma once
// The readers of address texts into a CAddressInput: postcodes in each country's format, country
// and region prefixes, combined postcodes ("D-12345"), whole address lines, street fields with
// house numbers and house-number ranges.
//
// Every reader takes the record (changed in place), a cursor into a zero-terminated UTF-16 text
// and the field's option word (0xFFFF counts as 0; exact means the NEAR bit 0x80 is clear), and
// answers whether it read something. A reader that fails leaves record and cursor unchanged,
// except where ParseCombinedPostcode keeps a postcode that was read but did not count (see
// there) and ParseAddressLine, which always takes the record of the reading it chose. A
// postcode reader advances the cursor past the postcode and the blanks behind it.
//
// Character classes are Unicode's (blank: White_Space; letter: the letters of the Latin, Greek,
// Cyrillic, Hebrew, Arabic and East Asian blocks; digit: '0' to '9'), never the process
// locale's, so every machine reads a text alike.
//
// Pure functions over their arguments; any thread may call them on its own record.

#include "kernel/geoquery/AddressInput.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace geoquery {

bool IsAddressBlank(char16_t c) noexcept;
bool IsAddressLetter(char16_t c) noexcept;

// Postcode format codes.
namespace postcodeformat {
inline constexpr int32_t Digits = 1;
inline constexpr int32_t British = 2;
inline constexpr int32_t Extended = 3;
inline constexpr int32_t LettersAndDigits = 4;
inline constexpr int32_t Dutch = 5;
inline constexpr int32_t Polish = 6;
} // namespace postcodeformat

using AddressCursor = const char16_t*;

bool ParseNumericPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParseUsPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParsePortuguesePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParsePolishPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParseDutchPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParseCanadianPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParseMaltesePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
bool ParseBritishPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// The reader of the record's country (every reader when it has none).
bool ParsePostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// Every reader on a copy of the record; the one that reads furthest wins (the earlier of US,
// Canadian, British, Dutch, Polish, numeric, Maltese, Portuguese on a tie). A Canadian reading
// counts from 4 characters, a British one from 3.
bool ParseAnyPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options);

// One to three letters after leading blanks, not followed by a further letter: prefix gets them,
// rest the text behind them and their blanks. False otherwise; a blank or empty text leaves
// rest as the whole text.
bool SplitLetterPrefix(std::u16string_view text, std::u16string& prefix, std::u16string& rest);
// A letter prefix that names a country or region in the record's code type.
bool ParseCountryPrefix(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// A letter prefix that is a region abbreviation of the record's country, its default country
// or the USA, tried in that order.
bool ParseRegionPrefix(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// An optional country prefix, an optional dash and a postcode; with bit 0x800 a reading counts
// only when it ends at the end of the text. allowCountryOnly accepts a prefix alone.
bool ParseCombinedPostcode(CAddressInput& input, AddressCursor& cursor, uint16_t options,
                           bool allowCountryOnly);
// Postcode and town, then the street after a comma.
bool ParseAddressPostcodeFirst(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// Town, then region and postcode after a comma, then the street after the next comma.
bool ParseAddressTownFirst(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// Both readings of an address line; the town-first one wins only with fewer characters left
// (one more counted for a reading without country).
bool ParseAddressLine(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// A street with its house number in front or behind.
bool ParseStreetField(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// A house-number range.
bool ApplyHouseNumbers(CAddressInput& input, AddressCursor& cursor, uint16_t options);
// The country text (in codeType) and the postcode of a combined postcode text; outputs may be
// null.
void SplitCombinedPostcode(std::u16string_view text, int32_t codeType, std::u16string* country,
                           std::u16string* postcode);

} // namespace geoquery
