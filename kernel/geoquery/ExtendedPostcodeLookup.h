#pragma once
// The lookup of a full postcode in a map's extended postcode index files (B+ trees of
// PostcodeTree.h) that the address search tries before it asks the address search engine.
//
// The postcode is normalised before each lookup: runs of two blanks become one (except in a
// text of 7 characters with blanks at 2 and 3); 8 characters with a blank at 4 lose their
// blanks; 6 characters with a blank at 2 get a second blank there; 7 characters with a blank
// at 4 lose their blanks. Every entry of a file with that postcode becomes a row (handle 0, the
// entry's map position, its town, town part, postcode, country and street split into street and
// house number, search flags 0x8000). With a house number (or one split off the street) and
// more than one row, a row whose range holds the number on the same side (odd or even) is
// kept alone when it is the only one. Rows equal in country, postcode, town, town part, street
// and house number are kept once.
//
// Files that cannot be opened, that lack the postcode's length or that fail while being read
// are skipped (rows read before a failure stay). No exception leaves the lookup. Any thread; the
// files are opened per call.

#include "kernel/geoquery/LocatingResultRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace geoquery {

// The postcode as the index files key it.
std::u16string NormaliseExtendedPostcode(std::u16string_view postcode);

// results is emptied first; true when at least one file held the postcode (results then hold
// the rows). files (UTF-8 paths) may be null.
bool ExtendedPostcodeLookup(std::vector<CLocatingResultRecord>& results,
                            const std::vector<std::string>* files, std::u16string_view postcode,
                            std::u16string_view street, std::u16string_view houseNumber);

} // namespace geoquery
