#pragma once
// Turning the hits of the address search engine into town records for the town text search.
//
// ConvertResult fills one record from one hit (names, postcode with "*" made ".", points
// converted from geographic decimal degrees to map units, the result kind, population, level,
// country, handle and flags) and answers the last non-zero code of its field reads, or -1 when
// the search was cancelled, or kUnplacedHit when a point cannot be converted (the context's
// failure text then says why; the record is not to be handed out). With a skip flag it reports a
// hit of an artificial town characterisation 1 and result kind 3 or 4 as skipped.
//
// ConvertResults converts every hit: runs of identical hits (same country, postcode, town,
// district, street and house number, and without postcodes the same administrative point)
// give one record; hits that disagree with an exact postcode are kept apart and only returned
// when no hit agrees; a street whose records lack the asked house number ("HouseNr" of the
// input) is offered once more as a record of the street itself (flag 0x0001, at the street
// point, without house number), and when a house number was asked, the street's first record
// is left out if it has none; with
// tqaCOMPLETEPC a postcode with wildcards takes the postcode of the
// nearest hit that contains the rest of it; in best-match mode a town with only its districts
// is reduced to the town; an asterisk retry keeps only the hits of the typed town and street.
// With tqaFILLSEGMENTIDS each record delivered gets the segment handles of its street.
// It answers 0, -1 when cancelled or when the kernel's transform object cannot be created,
// kUnplacedHit when it cannot convert a hit's point (in both of these the context's failure text
// says why), or the first non-zero code of a conversion (the records converted so far stay).
//
// The transform object is created and released within one call; one thread at a time.

#include "interfaces/map/MapInterfaces.h"
#include "kernel/layers/builtin/AddressSearchEngine.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace builtinlayers {

// What the conversion reads of the town search engine.
// What the conversion uses of the address search's helpers; either may be empty, and then its
// step is left out. match: whether a record fits the seven input texts ("Country", "State",
// "PostalCode", "City", "City2", "Street", "HouseNr"). loadSegments: the handles of the road
// segments of the street at a street point of a country; false when they cannot be loaded.
struct AddressHelpers {
    std::function<bool(const std::array<std::u16string, 7>& inputs, const TownRecord& record)>
        match;
    std::function<bool(const POINT& streetPoint, uint16_t countryCode,
                       std::vector<std::pair<int32_t, int32_t>>& handles)>
        loadSegments;
};

// The code of a hit whose points cannot be converted to map units.
inline constexpr int32_t kUnplacedHit = -2;

struct ConversionContext {
    const std::atomic<bool>* cancelled = nullptr;
    // Receives why the hits cannot be placed on the map (may be null).
    std::u16string* failure = nullptr;
    int32_t queryAttributes = 0;
    // The column of the country table that names countries in the "Country" field.
    int32_t countryColumn = 0;
    CountryTextSource countryTable = nullptr;
    // Option bits of the parsed input: 0x10 and 0x20 ask for the best match.
    int32_t parsedOptions = 0;
    bool exactPostcode = false;
    std::u16string inputTown;
    std::u16string inputStreet;
    AddressHelpers helpers;
};

int32_t ConvertResult(TownRecord& record, const LocatingHit& hit, ITransform& transform,
                      const ConversionContext& context, bool* skipped);

// matching (may be null) receives the records that fit the whole input by the address match,
// when the input has a postcode and a town and the record a district.
int32_t ConvertResults(const LocatingResultList& hits, int32_t count,
                       const LocatingInputAddress& input, bool asteriskRetry,
                       const ConversionContext& context, std::vector<TownRecord>& primary,
                       std::vector<TownRecord>* matching = nullptr);

// Trimmed, upper-cased and compared.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace builtinlayers
