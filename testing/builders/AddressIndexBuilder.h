#pragma once
// The address index builder for tests: turns one map data set of a folder into an address
// index beside it, written through the system's own level and index writers. The system only
// opens and searches address indices; tests build them from the map fixtures with this.
//
// What it builds, from the map data set's regions, towns and street lines:
// - the levels: Region (standard names; the region type table in its record file's header
//   extension, the records of a type together; a region's type is its depth below the country:
//   the country 3, its states 4, the regions below a state 5 and so on; a country's codes
//   under the name types 1 to 4, a German state's code, "BE" for Berlin, under name type 3,
//   every other name type the region's name), City (a town), City2 (a
//   town under one of its postcodes, with its City record; the city-parts flag in its record file's
//   extension), Town (a town's own record and one per postcode linked to it, each with the town's
//   City record as the parent of its streets), Street (one record per town and street name) with
//   standard and phonetic names, and HNr (one record per house-number range of a line step);
// - the relation indices from a country to its towns ("Region.City", "Region.Town"), streets
//   ("Region.Street"), towns by postcode ("Region.City2", "Region.Postcode",
//   "Region.TownPostcode"), from a town to its streets ("City.Street") and postcodes
//   ("City.City2", "City.Postcode"), from every Town record to its region ("Town.Region.SN"),
//   from a town's own Town record to its postcode records and districts ("Town.Town.SN"), from
//   a region to the regions it holds ("Region.RegionPostcode.MN", multi-word only) and from a
//   street to its ranges ("Street.HNr.SN"); standard and phonetic, and for the
//   towns and streets also multi-word (".MN", ".MP": per parent the words of the children's
//   names in byte order, each with the run of children that hold it, the words' texts in the
//   child level's name files);
// - the rule tables "Phoneme.nam" and "SpecialCharacter.nam" from the built-in rows.
// Every other level and relation index is written without entries (WriteEmptyAddressIndex),
// with "Statistics.nam" at version 1.1.
//
// Names are stored as the search hands its texts to the indices: lower case, one blank between
// words, trimmed, in UTF-8. The runs of a relation index are sorted by the keys that the
// database itself computes from the stored names, so that its binary and fuzzy searches find
// them; a multi-word index's words are a name's words after the search's key steps, made by
// the database's own preprocessor.
//
// Throws std::runtime_error naming the step and the code when a writer fails. Deterministic:
// the same map gives the same bytes. The manager is borrowed; one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/writers/AddressIndexWriter.h"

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
// Builds one address index of every data set folder/base of bases (at least one) together: the
// index files of a folder carry no data set's name, and the address search opens a database
// per data set of the folder over those same files, each reading the records of its own data
// set's map objects. The regions, towns and streets of all of them, in the order given.
std::vector<IndexedName> BuildAddressIndex(const std::string& folder,
                                           const std::vector<std::string>& bases,
                                           CDataAccessManager_Impl& manager,
                                           const std::vector<RelationFiles>& relations);

// The sample map's data sets: Germany and Denmark.
inline const std::vector<std::string> kSampleMapDataSets = {"deu", "dnk"};

// The relation indices of an address database over manager, with the multi-word ones marked,
// as BuildAddressIndex takes them.
std::vector<RelationFiles> RelationFilesOf(CDataAccessManager_Impl& manager);

// Writes the sample map into folder (without a final "/") and builds the address index of both
// its countries there, through a data access manager of its own; the names indexed.
std::vector<IndexedName> BuildSampleMapWithAddressIndex(const std::string& folder);

// Builds the address index of both countries of the sample map in folder (without a final
// "/"), which holds the sample map's data already, through a data access manager of its own;
// the names indexed.
std::vector<IndexedName> BuildSampleMapTownIndex(const std::string& folder);

} // namespace addressindex
