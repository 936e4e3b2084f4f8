#pragma once
// How the current graphical filter dresses one record: its condition table evaluated against
// the record's cells of the colour, size and shape columns gives the symbol's colour, pixel
// size, shape, picture file and stretch flag.
//
// Rows are walked in table order. A row of a part already decided by a bounded row is skipped;
// a bounded row (a low or high bound given) applies when the tested value lies within both
// bounds inclusive, converted to the tested value's type (a bound that cannot be converted
// makes the row not apply); an unbounded row always applies, so a later unbounded row
// overrides an earlier one. Size rows carry a maximum scale: one is looked at only while the
// scale is above the maximum scale of the size row taken last (-1 before the first); outside
// the selection pass and without ignoreScale a row whose maximum scale is not 0 and below the
// scale gives size -1. A colour below -1 is a system colour (its low byte the index).
//
// Pure function of its arguments; any thread. Lack of memory throws std::bad_alloc.

#include "platform/com/Variant.h"

#include <cstdint>
#include <string>

namespace addressmonitor {

struct SymbolProperties {
    int32_t color = -1;
    int32_t size = -1;
    int32_t shape = -1;
    std::u16string imageFile;
    bool stretch = false;
};

// The record's values of the three parts (colour, size, shape); a part without a condition
// column tests the integer -1 (a null pointer stands for that).
struct TestedValues {
    const VARIANT* color = nullptr;
    const VARIANT* size = nullptr;
    const VARIANT* shape = nullptr;
};

// The properties for one record; defaults are the filter's placeholder values. table is the
// condition table (rows x condition fields); an empty table gives the defaults.
SymbolProperties EvaluateSymbolConditions(VARIANT& table, const SymbolProperties& defaults,
                                          const TestedValues& tested, double scale,
                                          bool selectionPass, bool ignoreScale);

// The colour to draw for a condition colour: a system colour (below -1) resolved through
// GetSysColor, any other value as it is.
int32_t ResolvedColor(int32_t color);

} // namespace addressmonitor
