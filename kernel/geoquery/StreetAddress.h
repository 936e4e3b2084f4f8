#pragma once
// Splitting a street text from its house number: the number may stand in front (US style) or
// behind (European style), glued to the name, and street names may be ordinals (42ND STREET)
// or dates (17. Juni). Whether a candidate is a house number is decided by the house-number
// grammar (HouseNumber.h).
//
// Pure functions over their arguments; any thread may call them.

#include <cstdint>
#include <string>
#include <string_view>

namespace geoquery {

// Where the house number stood.
enum HouseNumberPosition : int32_t {
    hnpNone = 0,
    hnpInFront = 1,
    hnpBehind = 2,
};

// Splits text into the street and the house-number text; every output is optional. Commas
// never reach the street. An empty text gives empty outputs and hnpNone.
void SplitStreetAndHouseNumber(std::u16string_view text, std::u16string* street,
                               std::u16string* houseNumber, int32_t* position);
// Rewrites a street-and-number text with plain decimal numbers: "12 - 14, Main Street" for a
// range in front, "Main Street 7" for a number behind; a text without number stays as it is.
void NormaliseStreetAddress(std::u16string& text);

} // namespace geoquery
