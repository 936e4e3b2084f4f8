#pragma once
// The texts the route's drawing data shows beside the route: the quick-info text of an entry,
// filled from the route's QuickInfoText template.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>

namespace rtg {

// The quick-info text of an entry metres and seconds from the start of an alternative that
// starts at startDate (an OLE date, local time). The template is read in parts separated by
// "@": each part's text is copied, and the character after an "@" selects a value: "1" the
// distance in kilometres (miles without the metric system), "2" the time from the start as
// hours ":" two-digit minutes, "3" the clock time, the rest of the template being its format
// ("D" day, "M" month, "Y" four-digit year, "y" year modulo 100, "H" hour, "m" two-digit
// minute; "@" dropped, everything else copied), empty for a clock time outside the days an OLE
// date names (1 January 100 to 31 December 9999). Any other selector is skipped.
ExtBSTR QuickInfoText(const ExtBSTR& pattern, int32_t metres, int32_t seconds, double startDate,
                      bool metric);

} // namespace rtg
