#pragma once
// The address index builder for tests: turns one map data set of a folder into an address
// index beside it, written through the system's own level and index writers. The system only
// opens and searches address indices; tests build them from the map fixtures with this.
//
// What it builds: the Region level (standard names; the region type table in its record
// file's header extension, the records of a type together), the City, City2 and Street levels
// (standard and phonetic names) and the HNr level from the map data set's regions, towns and
// street lines, and the relation indices that lead from a region to its towns
// ("Region.City.SN", ".SP"), streets ("Region.Street.SN", ".SP"), towns by postcode
// ("Region.City2.SN", ".SP", "Region.Postcode.SN"), from a town to its streets
// ("City.Street.SN", ".SP") and postcodes ("City.City2.SN", ".SP", "City.Postcode.SN"), and
// from a street to its house-number ranges ("Street.HNr.SN"). A City2 record is a town under
// one of its postcodes (the city-parts flag in its record file's extension), a street one
// record per town and name, a house-number range one record per line step. The rule tables
// "Phoneme.nam" and "SpecialCharacter.nam" come from the built-in rows. Every other level and
// relation index is written without entries (WriteEmptyAddressIndex), with "Statistics.nam"
// at version 1.1.
//
// Names are stored as the search hands its texts to the indices: lower case, one blank between
// words, trimmed. The runs of a relation index are sorted by the keys that the database itself
// computes from the stored names, so that its binary and fuzzy searches find them.
//
// Throws std::runtime_error naming the step and the code when a writer fails. Deterministic:
// the same map gives the same bytes. The manager is borrowed; one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/AddressIndexWriter.h"

class CDataAccessManager_Impl;

namespace addressindex {

// A name the builder indexed: its level, its record number in that level, the parent record
// number in the relation that leads to it, and the name as the map spells it.
struct IndexedName {
    std::string relation; // "Region.City.SN"
    uint32_t parent = 0;
    uint32_t handleId = 0;
    std::string mapName; // a house-number range's: its street's
    // "Street.HNr.SN" only: the range as the map data gives it.
    std::string firstNumber;
    std::string lastNumber;
};

// The name as the search tasks hand it to the indices: lower case (ASCII and the Latin-1
// letters the map names use), one blank between words, trimmed.
std::string NormalisedName(const std::string& name);

// Builds the address index of folder/base (folder without a final "/"); the names indexed.
// relations: every relation index of the database (CAddressDatabase::Relations()).
std::vector<IndexedName> BuildAddressIndex(const std::string& folder, const std::string& base,
                                           CDataAccessManager_Impl& manager,
                                           const std::vector<RelationFiles>& relations);

} // namespace addressindex
