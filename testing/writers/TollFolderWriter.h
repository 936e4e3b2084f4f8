#pragma once
// Writes toll data folders for tests and benchmarks: the country toll index files
// ("<stem>.cix<suffix>", or "<stem>.ci") with the toll data file writer, their scenario data
// files ("<stem>.cid<suffix>", map data files holding the given tiles) and the toll library's
// common files ("Currencies.ini", "CountryInfos.ini", "TollScenarios.ini").
//
// Throws std::runtime_error naming the file when a writer fails. The cache is borrowed; one
// thread.

#include "testing/writers/TollDataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class FileCache;

namespace fixtures {

// The index file of a country and scenario suffix ("001"); with data tiles also the scenario
// data file beside it. Returns the index file's path.
std::string WriteTollIndexFile(const std::string& folder, const std::string& stem,
                               const std::string& suffix, const TollDataFile& file);
std::string WriteTollScenarioData(FileCache& cache, const std::string& folder,
                                  const std::string& stem, const std::string& suffix,
                                  uint16_t country, const std::vector<uint32_t>& tiles);

// The common files: the euro (1) and the Danish krone (45, 7.46 per euro); the names of the
// condition kinds (name type 2, "TVSt") and one of each other name type; the scenarios given
// as lines "ID;COUNTRY;LNG;name;source;description;validFrom;creationDate;relevance;lastModified".
void WriteTollCommonFiles(const std::string& folder,
                          const std::vector<std::string>& scenarioLines = {});

} // namespace fixtures
