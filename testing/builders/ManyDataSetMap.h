#pragma once
// A map of many country data sets for the tests of open files: a copy of a written sample map
// whose German data set ("deu.*", in the map folder and in every layer folder) is copied
// again under further country names, x01, x02, ..., until the map holds `dataSets` sets (the
// sample map's own two included). The address index files of the town layer are shared by
// every set of its folder, as in a map that a user assembles from several countries.

#include <string>
#include <vector>

namespace fixtures {

// Copies sampleMap to folder (which must not exist yet) and adds the copies; the names of
// the data sets added. Throws std::runtime_error when the sample map has no German set or
// a file cannot be copied.
std::vector<std::string> WriteManyDataSetMap(const std::string& sampleMap,
                                             const std::string& folder, int dataSets);

} // namespace fixtures
