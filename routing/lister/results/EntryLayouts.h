#pragma once
// The texts and codes that the route lists derive from a route-list entry, shared by the
// tree's entry variants and the flat segment list.
//
// The entry's kind code is its importance (1 station, 2 pause, 4 to 10 important, 12 detail).
//
// The segment length of variant 1 is the entry's length in metres (or yards) for ferries too:
// a listed entry holds no ferry length of its own. The route-file position that could carry one
// holds the entry's duration, which the pauses, the section times and the country times read.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/routing/RouteListFields.h"
#include "interfaces/routing/RouteListLayouts.h"
#include "routing/base/RouteListEntry.h"
#include "routing/lister/results/RouteCorridorObject.h"
#include "routing/lister/results/RouteListItem.h"

#include <cstdint>
#include <vector>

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

// Values of the route's RouteListType that choose an entry layout.
namespace listtype {
inline constexpr int32_t Standard = 1;
inline constexpr int32_t Variant1 = 2;
inline constexpr int32_t Variant2 = 3;
inline constexpr int32_t StandardToo = 5;
} // namespace listtype

// Rows of each layout: the number of its last row.
inline constexpr int32_t kStandardRows = esfLinkDistance;
inline constexpr int32_t kVariant1Rows = ev1fSuccRoad;
inline constexpr int32_t kVariant2Rows = ev2StayTime;
inline constexpr int32_t kCorridorRows = ecKm;
// Miles per kilometre and yards per metre, as the lists convert them.
inline constexpr double kMilesPerKm = 0.6215;
inline constexpr double kYardsPerMetre = 1.0936;

// What every entry of one list shares: the alternative's entries and corridor objects (which
// items point into), the layout and the units.
struct EntryListContext {
    const std::vector<RouteListEntry>* Entries = nullptr;
    const std::vector<RouteCorridorObject>* CorridorObjects = nullptr;
    int32_t ListType = listtype::Standard;
    bool Metric = true;
};

// The EEntryTypes value of entry as the layouts of listType give it (variant 2 has its own
// mapping).
int32_t EntryTypeOf(const RouteListEntry& entry, int32_t listType) noexcept;

// The road-editor attributes of entry into out (empty on entry) as a two-dimensional array
// from 0 of (attribute id, value) rows; out stays empty without attributes. Throws
// std::bad_alloc when the array cannot be made.
void RoadEditorAttributes(VARIANT& out, const RouteListEntry& entry);

// The entry variant of item into out (overwritten, as an out parameter): a two-dimensional
// array of VARIANT, rows 1..R and columns 1..2 (field id as VT_I4, then the value), laid out
// by the item's kind and the context's list type. nextKm is the km of the next listed entry;
// lastManeuver the manoeuvre id of the entry before in this list (-1 at its start), updated.
// S_FALSE and out empty for an item of another kind. E_FAIL with the message in error for a
// route entry under an unknown list type or an item that points outside its list,
// E_OUTOFMEMORY when the array cannot be made; out is then empty.
HRESULT CreateSingleRouteEntryVariant(VARIANT& out, const RouteListItem& item, double nextKm,
                                      const ExtBSTR& entryId, const EntryListContext& context,
                                      int32_t& lastManeuver, ExtBSTR& error);

} // namespace rtg
