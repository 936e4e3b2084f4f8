#pragma once

// One parsed conversion directive of the formatting engine, as the output steps see it
// once width, precision and base are resolved.

#include <cstdint>

namespace text {

// Qualifier and conversion flags of a directive.
enum FormatFlag : uint32_t {
    fmtSticky = 1u << 0,
    fmtSpace = 1u << 1,
    fmtShowSign = 1u << 2,
    fmtLeftAdjust = 1u << 3,
    fmtAlternative = 1u << 4,
    fmtShort = 1u << 5,
    fmtShortShort = 1u << 6,
    fmtLong = 1u << 7,
    fmtQuad = 1u << 8,
    fmtLongDouble = 1u << 9,
    fmtSize = 1u << 10,
    fmtPtrdiff = 1u << 11,
    fmtIntmax = 1u << 12,
    fmtZeroFill = 1u << 13,
    fmtUnsigned = 1u << 14,
    fmtUpperCase = 1u << 15,
    fmtWidthGiven = 1u << 16,
    fmtWidthFromArg = 1u << 17,
    fmtPrecisionGiven = 1u << 18,
    fmtPrecisionFromArg = 1u << 19,
    fmtBaseGiven = 1u << 20,
    fmtBaseFromArg = 1u << 21,
    fmtExponential = 1u << 22,
    fmtGeneral = 1u << 23,
    fmtQuote = 1u << 24,
    fmtWide = 1u << 25,
    fmtSizeFromArg = 1u << 26,
    fmtFixedSize = 1u << 27,
    fmtRound = 1u << 28, // "R": round to the significant digits of the type
};

// The flags that shape a field (as opposed to argument sizes and conversion kinds).
constexpr uint32_t kFieldFlags =
    fmtSpace | fmtShowSign | fmtLeftAdjust | fmtAlternative | fmtZeroFill | fmtQuote;

struct FormatDirective {
    char conversion = 0;    // the conversion character
    uint32_t flags = 0;     // FormatFlag set
    int32_t width = 0;      // minimum field width, 0 when none
    int32_t precision = -1; // -1 when none
    int32_t base = -1;      // 2 to 36; -1 means 10
};

} // namespace text
