#pragma once
// The street and house-number tokenizer: splits a street text into the street name and the
// house number, whichever side the number stands on, with the house-number grammar it rests
// on, the range parser and the postcode splitter.
//
// Tokens: a text is cut at each of the separators " :;." into tokens; two separators in a
// row give an empty token. Connectors: the symbol connectors "-", "+", "À", "à" join the two
// numbers of a range; the word connectors "BIS", "E", "A" join two numbers or stand after a
// number as its addition. A single letter is one ASCII letter that is no connector; a slash
// addition is "/" followed by a digit or an ASCII letter and anything after.
//
// House-number states (accepting: 0, 1, 2, 5, 6, 8, 10):
//   0 only digits seen               1 letter or slash addition after the first number
//   2 word connector after it        3 symbol connector after it
//   4 connector after 1, 2 or 8      5 second number of a range
//   6 addition after the second      7 no house number
//   8 letter or word after a leading symbol connector
//   9 symbol connector after the second number   10 letter or word after 9
// Addition 1 belongs to the first number, addition 2 to the second.
//
// Outputs given as null pointers are not written. Pure functions; any thread may call them.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>

namespace geocoder {

// Where SplitStreetHouseNo found the house number.
enum EHouseNoPosition : int32_t {
    hnpNone = 0,
    hnpBeforeStreet = 1,
    hnpAfterStreet = 2,
};

// The house-number states named in the table above.
namespace hnstate {
inline constexpr int32_t kDigits = 0;
inline constexpr int32_t kNoHouseNumber = 7;
} // namespace hnstate

// Street, house number and where the number stood. An empty text writes nothing; a text of
// blanks only writes an empty street, an empty number and hnpNone. Commas never remain in
// the street.
void SplitStreetHouseNo(const ExtBSTR& text, ExtBSTR* street, ExtBSTR* houseNo, int32_t* position);

// Whether the text is a house number (it must begin with a digit). trailingCount receives the
// number of separators that end the text and are not part of the number.
bool IsHouseNumber(const ExtBSTR& text, int32_t* trailingCount, ExtBSTR* addition1,
                   ExtBSTR* addition2);

// One step of the grammar with piece; nested marks the steps for the connector heads that
// the fallback splits off a piece.
void HouseNoStep(int32_t& state, const ExtBSTR& piece, ExtBSTR* addition1, ExtBSTR* addition2,
                 bool nested);
// Feeds the pieces of one glued token (after its leading digits) to HouseNoStep.
void ScanHouseNoToken(int32_t& state, const ExtBSTR& token, ExtBSTR* addition1, ExtBSTR* addition2);

// A connector at the start of a token that does not begin with a digit: head as written,
// rest behind it. Both empty and false otherwise.
bool SplitLeadingConnector(const ExtBSTR& token, ExtBSTR& head, ExtBSTR& rest);
// The leading run of digits and the rest; both empty and false when the token does not begin
// with a digit.
bool SplitLeadingDigits(const ExtBSTR& token, ExtBSTR& digits, ExtBSTR& rest);

// First and last number of a house number or range and their additions. A text that is no
// house number gives -1 and -1; its additions are then what the grammar read before it failed
// (empty for a text that does not begin with a digit). A single number gives both additions
// alike.
void ParseHouseNoRange(const ExtBSTR& text, int32_t* first, int32_t* last, ExtBSTR* addition1,
                       ExtBSTR* addition2);

// The country text (in countryCodeType) and the postcode of a postcode text that may carry a
// country prefix ("D-12345").
void SplitPostCode(const ExtBSTR& postcodeText, int32_t countryCodeType, ExtBSTR* country,
                   ExtBSTR* postcode);

} // namespace geocoder
