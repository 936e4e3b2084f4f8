#pragma once
// The texts and codes that the route lists derive from a route-list entry, shared by the
// tree's entry variants and the flat segment list.
//
// The entry's kind code is its importance (1 station, 2 pause, 4 to 10 important, 12 detail).

#include "common/bstr/ExtBSTR.h"
#include "routing/base/RouteListEntry.h"

#include <cstdint>

namespace rtg {

// Positions of an entry in its list, for its flags text.
inline constexpr int32_t kFirstInList = 0;
inline constexpr int32_t kInsideList = 1;
inline constexpr int32_t kLastInList = 2;

// EDirectionType of the type library: the turn an entry makes.
enum EDirectionType : int32_t {
    edtStay = 1,
    edtHalfLeft = 3,
    edtLeft = 4,
    edtBackLeft = 5,
    edtHalfRight = 6,
    edtRight = 7,
    edtBackRight = 8,
};

// The direction type from the entry's turn side (m_Turn: 1 left, 2 right, anything else
// straight on), turn strength (m_Direction) and angle class (m_ManeuverKind).
EDirectionType DirectionTypeOf(const RouteListEntry& entry) noexcept;

// Extends text with the flags of entry: station marks ("sflag", "zflag", "eflag" by position,
// replacing the text), rest and driving-time marks, "sb", "tb", "maut", the border mark "gzg"
// (previousCountry: the country code of the entry before, -1 for none; 0 counts as 99) and the
// low-emission zone ("lezg", "lezy", "lezr", "lezunk"), comma-separated.
void AppendFlagsText(const RouteListEntry& entry, int32_t position, ExtBSTR& text,
                     int32_t previousCountry);

} // namespace rtg
