#pragma once
// The toll data of the sample map's toll road "Mautstraße" (ways i - k - p), written into a
// sample map folder: one single toll file "deu.ci" for Germany (49) with two toll locations at
// the network nodes where the road's toll flags begin and end (the caller finds them through
// the network access), one section of type 1 between them with the road's length and its
// names, a price group with a car price and a lorry price, a provider and the country record
// (currency EUR); and the toll library's common files.
//
// Throws std::runtime_error when a writer fails. One thread.

#include "testing/builders/MapFixtureBuilder.h"

#include <cstdint>
#include <string>
#include <utility>

namespace fixtures {

// A network node: tile number (column << 16 | row) and its three offset bytes.
struct SampleTollNode {
    uint32_t tile = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
};

struct SampleTollRoad {
    SampleTollNode entry; // where the toll flags begin
    SampleTollNode exit;  // where they end
    int32_t lengthMetres = 0;
    int32_t carPrice = 1250;   // cents
    int32_t lorryPrice = 4780; // vehicle types 2 and 4
    std::string sectionName = "Mautstraße Potsdam - Hafen";
    std::string streetName = "Mautstraße";
    std::string entryName = "Potsdam Ost";
    std::string exitName = "Fährhafen";
};

// Metres of a grid distance (one map unit is 4.809543 m).
int32_t SampleGridMetres(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to);
// The grid position of a sketch node of the sample map.
std::pair<int32_t, int32_t> SampleNodePosition(char id);

// Writes the toll data of the road; its ends and length must be set, the rest of the record
// names the prices and texts written.
void WriteSampleMapTollData(const std::string& folder, const SampleTollRoad& road);

} // namespace fixtures
