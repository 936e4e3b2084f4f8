#pragma once
// Result codes of the dynamic layers: the layer data access, the time domains, the rule sets
// and the rule evaluation. These codes have no texts.

#include <cstdint>

namespace layererr {
// No value: a time domain does not hold, a rule matched no feature, a tile is not covered.
inline constexpr int32_t NoValue = -8000;
// The layer has no data store attached.
inline constexpr int32_t NoStore = -8004;
// A rule set without layer, a registered layer that is missing or has no segment mapping.
inline constexpr int32_t NoLayer = -8005;
// An object index beyond the layer's objects.
inline constexpr int32_t ObjectOutOfRange = -8006;
// A rule set could not be allocated.
inline constexpr int32_t OutOfMemory = -8007;
// Layer data that cannot be read as the rules need it: a property content that is not a
// 64-bit integer, a mapping table value that is not a binary number, an object whose
// feature or value range reaches beyond its tables.
inline constexpr int32_t BadLayerData = -8008;
// No data for the country code or layer number.
inline constexpr int32_t NoCountryData = -8012;
// No occupied cell in the query rectangle of a segment layer.
inline constexpr int32_t NoOccupiedCell = -8302;
// No match in a segment layer.
inline constexpr int32_t NoMatchInLayer = -8303;
// Nothing found for the whole query.
inline constexpr int32_t NothingFound = -8304;
// No dynamic layer applies, or none produced values.
inline constexpr int32_t NotApplicable = -8406;
// The reference time or a time shifted from it cannot be converted.
inline constexpr int32_t BadTime = -8500;
// A time domain without terms.
inline constexpr int32_t NoTerms = -8501;
// A time domain with fewer terms than its kind needs.
inline constexpr int32_t TooFewTerms = -8502;
} // namespace layererr
