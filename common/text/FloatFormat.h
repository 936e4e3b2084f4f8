#pragma once

// Floating-point output of the formatting engine ("f", "F", "e", "E", "g", "G", "a", "A").
//
// Digits come from the engine's own double arithmetic (scale, add half a unit of the last
// digit, take floors), not from a correctly rounded conversion; the texts the system stores
// (ini files, number strings) are made this way. Numbers always use "." and no grouping.
// Not a number and the infinities go through the string field ("nan", "inf", "-inf", upper
// case for the upper-case conversions). Reentrant; no state.
//
// Rounding that carries into a new integer digit moves the exponent of the exponential form
// only when the carry reaches the base (9.996 gives "1.00e+01"); a carry within the digit
// (1.999 to "2.00e+00") rounds as in the fixed form. Moving the exponent on every carry would
// print 1.999 as "0.20e+01".

namespace text {

class FormatSink;
struct FormatDirective;

// Writes `value` by `directive` (conversion, flags, width, precision -1 when none, base -1 for 10).
void FormatFloat(FormatSink& sink, double value, const FormatDirective& directive);

} // namespace text
