#pragma once
// The town layer's answer to a query that carries a postcode, taken straight from the extended
// postcode index files of the layer without the address search engine.
//
// ExtendedPostcodeLookup clears the output and searches the files in list order for the
// normalised postcode; each file that holds it appends a town record per index record (object
// type 20, category 1, flags 0x8000, the index record's street text split into street and
// house number). After each file a house number (given, or split off the end of the street)
// narrows the records gathered so far to the one whose house-number range holds it with the
// same parity, when exactly one does. Duplicates (same country, postcode, town, district, street
// and house number) are removed at the end, the first kept. It answers whether any file held
// the postcode. A file that cannot be opened, is malformed or does not hold keys of the
// postcode's length is skipped.
//
// NormalisePostcode brings a postcode to the form the index files store (blank pairs made one,
// and the blank of the British outward and inward codes placed as the files keep it).
//
// Any thread may call; each call opens and closes its own files.

#include "kernel/layers/builtin/TownRecord.h"

#include <string>
#include <vector>

namespace builtinlayers {

std::u16string NormalisePostcode(std::u16string postcode);

bool ExtendedPostcodeLookup(std::vector<TownRecord>& results,
                            const std::vector<std::u16string>& indexFiles,
                            const std::u16string& postcode, const std::u16string& street,
                            const std::u16string& houseNumber);

} // namespace builtinlayers
