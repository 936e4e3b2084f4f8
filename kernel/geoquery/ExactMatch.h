#pragma once
// Whether a result of the address search is exactly what was asked for: the texts last handed
// to the engine against one result row. Letters compare upper-cased by their simple Unicode
// upper case (ä, ö and ü to Ä, Ö and Ü; ß stays), independent of the locales a machine has;
// every other comparison is exact. Pure function; any thread.

#include <cstdint>
#include <string>

namespace geoquery {

// The seven texts handed to the engine for one search.
struct SentAddress {
    std::u16string country;
    std::u16string state;
    std::u16string postcode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    std::u16string houseNumber;
};

// One result row's texts and country number.
struct CandidateAddress {
    int16_t countryCode = 0;
    std::u16string postcode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
    std::u16string houseNumber;
};

// A request town that begins the candidate's town (case ignored), or no town, stands for the
// candidate's town; town and town part then match joined or with the candidate's country text
// (of countryCodeType) in front; with streetMode and no town part the town alone may match.
// A given postcode must equal the candidate's, a street the candidate's street alone or followed
// by a blank and its house number, a house number the candidate's. False without town and town
// part, for a candidate without town, and when country and state were sent and neither is the
// candidate's country text.
bool IsExactMatch(const SentAddress& request, const CandidateAddress& candidate,
                  int32_t countryCodeType, bool streetMode);

} // namespace geoquery
