#pragma once
// The order in which the town text search hands out its town records: those that agree best
// with the typed address first. OrderResults removes nothing; each stage moves the records that
// match (a prefix of) one input field to the front of the current range, keeping the relative
// order of both groups, and the next stage works only inside that front group. Stages: town;
// then with postcode ordering and a postcode, the records sorted by TownKeyOrder with the
// agreeing postcodes first (and nothing more); otherwise district (or, without one, the exact
// town), street and house number.
//
// Names compare case-insensitively; a record with an empty name matches every prefix. A
// house-number range and a single number only match where their parities agree.
//
// Pure functions over their arguments; the records are only read.

#include "kernel/layers/builtin/TownRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace builtinlayers {

// The parts of a typed address that order the results. House numbers 0 and 9999 mean none.
struct TownQueryInput {
    std::u16string town;
    std::u16string district;
    std::u16string street;
    std::u16string postcode;
    int32_t firstHouseNumber = 0;
    int32_t lastHouseNumber = 9999;
};

void OrderResults(std::vector<TownRecord*>& results, const TownQueryInput& input,
                  bool postcodeOrdering);

// Country text, then postcode, town and district.
bool TownKeyOrder(const TownRecord& a, const TownRecord& b);

// Whether a record's house-number text fits the asked range [first, last].
bool HouseNumberMatches(const TownRecord& record, int32_t first, int32_t last);

// Ascending handles, and whether a sorted list holds one.
void SortHandles(std::vector<int64_t>& handles);
bool ContainsHandle(const std::vector<int64_t>& sortedHandles, int64_t handle);

} // namespace builtinlayers
