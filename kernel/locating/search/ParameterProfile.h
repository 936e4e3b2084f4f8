#pragma once
// Parameter profiles: XML documents that carry values for the search parameter set and a
// complete sort order of the result list. The root (written "LocatingEngineParameters", read
// under any name) holds "SearchParameters", one element per parameter with "Value" and "Type"
// ("bool", "long", "string"), and "SortingOrder" with "SortFieldsNumber" and the elements
// "Field0" ... each with "FieldName" and "Ascending".
//
// Codes: 0; -4019 when the text does not parse or a section is malformed (a load applies the
// parameters read before the fault; the sort order is replaced whole or not at all); -4203
// when the file cannot be opened (logged on "ZudoradaZev" at level 20); -4018 from
// WriteProfile when a sort field has no name (the file is still written). Only the allocator
// throws.
// WriteProfile writes beside the target and replaces it only once the whole text is on disk:
// a write or close that fails answers -4202 and leaves the previous profile as it was, where
// writing in place would leave a cut-off profile and report the sort section's 0. ReadProfile
// answers -4204 for a file that cannot be read to its end instead of loading what came.
// SortFieldsNumber below 0 is a malformed section (-4019).
// Threads: the caller's, on parameters and an order no other thread uses meanwhile.

#include <cstdint>

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"

class CLocatingParameters;
class CSortingOrder;

// Writes the parameters and the sort order as a profile file, replacing an existing one.
int32_t WriteProfile(const CLocatingParameters& parameters, const CSortingOrder& order,
                     const WideString& fileName);
// Reads a profile file and loads it (LoadProfileText).
int32_t ReadProfile(CLocatingParameters& parameters, CSortingOrder& order,
                    const WideString& fileName);
// Loads a profile held in memory: both sections are read; the result is the OR of theirs.
int32_t LoadProfileText(CLocatingParameters& parameters, CSortingOrder& order,
                        const AnsiString& text);
// The profile as WriteProfile writes it: UTF-8 with the declaration, CR LF line ends and one
// tab per nesting level. sortResult receives 0 or -4018 as WriteXml of the order gives it.
AnsiString ProfileText(const CLocatingParameters& parameters, const CSortingOrder& order,
                       int32_t& sortResult);
