#pragma once
// The operations of an alternative's country entries (CountryEntry, routing/lister/results):
// the segment evaluation starts each entry with ResetCountryEntry, the toll evaluation writes
// the toll library's result into it with AssignCountryResult, and the summed-up country
// lists merge entries of one country with MergeCountryEntry. AssignCountryEntry makes an exact
// copy through a merge into a fresh entry: the copy carries the source's toll-table distance
// flag, further value and text as they are.
//
// Throws RtgException as stated; one thread at a time per entry.

#include "routing/lister/results/CountryInfo.h"

#include <cstdint>

namespace rtg {

// Sets the given fields, empties the description list and the vehicle classes, and gives the
// entry a fresh toll result without toll sections or section positions.
void ResetCountryEntry(CountryEntry& entry, int32_t countryCode, int64_t segmentTollSum,
                       bool needsVignette, int32_t metresOnVignetteRoads, int32_t metresOnTollRoads,
                       int32_t metresOnMotorways, int32_t distance, int32_t time);
// A fresh entry with these values.
CountryEntry MakeCountryEntry(int32_t countryCode, int64_t segmentTollSum, bool needsVignette,
                              int32_t metresOnVignetteRoads, int32_t metresOnTollRoads,
                              int32_t metresOnMotorways, int32_t distance, int32_t time);
// The toll library's result of the entry's country: copied into the entry, whose toll
// sections and positions are emptied (vehicle classes stay). RtgException E_FAIL "Country
// list inconsistent" when the result is of another country.
void AssignCountryResult(CountryEntry& entry, const toll::SCountry& result);
// Adds other into entry: sums (the toll sum in 64 bits), distances and times added, flags
// ORed, texts and vehicle classes appended, the result's totals and arrays added, and other's
// toll sections with their positions appended behind entry's. entry keeps its country, its
// result's currency, further value and text.
void MergeCountryEntry(CountryEntry& entry, const CountryEntry& other);
// entry becomes a copy of source.
void AssignCountryEntry(CountryEntry& entry, const CountryEntry& source);

} // namespace rtg
