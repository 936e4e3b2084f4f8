#pragma once
// The rows of a route list as the routing recordset serves them: one row of 79 column values
// per listed item, filled from the item and from what it points at (its RouteListEntry, or its
// RouteCorridorObject), whatever entry layout the route's list type gives the host's variants.
//
// Columns are the values of the type library's EGeoConnectionColums (the names below without
// the prefix "egc"). Columns 0 to 63 have an entry in the column table (name, value type and
// defined size); 64 to 78 are reached only by number. A column the item does not fill keeps
// its default: an empty text, 0, false, -1 for StationOrgIdx and TurnWeight to TimeFromStart,
// and an empty VARIANT for SegPoly, CrossingInfo and REAttributes.
//
// Km is the item's km and Mi the same in miles (x 0.6215) whichever unit the route lists in;
// DiffKm is the next km (the km of the next listed route entry; corridor objects are never
// next) minus the item's km, and 0 on corridor object rows.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/OwnedVariant.h"
#include "routing/lister/results/EntryLayouts.h"
#include "routing/lister/results/RouteListItem.h"

#include <cstdint>
#include <vector>

namespace rtg {

namespace routecolumn {
enum : int32_t {
    Comment = 0,
    Compass = 1,
    Coordinates = 2,
    Description = 3,
    DiffKm = 4,
    Direction = 5,
    Km = 6,
    Map = 7,
    Route = 8,
    Symbol = 9,
    Time = 10,
    EntryId = 11,
    PrintPoint = 12,
    CorridorObjectId = 13,
    RestType = 14,
    StayTime = 15,
    DiffAngle = 16,
    EntryType = 17,
    RoadType = 18,
    SegmentIdHigh = 19,
    SegmentIdLow = 20,
    SegmentLength = 21,
    NodeText = 22,
    AdditionalInfo = 23,
    DirectionInfo = 24,
    RealFearry = 25,
    AliasUsed = 26,
    Turn = 27,
    CountryCode = 28,
    SegmentType = 29,
    DirectionType = 30,
    SegPoly = 31,
    CrossingInfo = 32,
    TurnWeight = 36,
    TimeFromStart = 42,
    Mi = 43,
    DiffMi = 44,
    SegmentLengthYard = 45,
    ManeuverType = 46,
    ManeuverID = 47,
    ManeuverText = 48,
    NodeCountryCode = 49,
    XCoord = 50,
    YCoord = 51,
    RoutelistPos = 52,
    IsOneWay = 53,
    SuccRoad = 54,
    BreakDescription = 55,
    NetworkClass = 56,
    SpeedClass = 57,
    IsFerry = 58,
    IsRamp = 59,
    LocationInfo = 60,
    LocationType = 61,
    StationOrgIdx = 62,
    REAttributes = 63,
    IsUrban = 64,
    BrunnelType = 65,
    IsResidentialCar = 66, // to 78: the entry's restriction flags in their order
    Count = 79,
    Named = 64, // columns 0 to 63 have a table entry
};
} // namespace routecolumn

// A column's table entry: name (up to 31 characters), value type and defined size.
struct RouteColumnDefinition {
    const char* Name;
    VARTYPE Type;
    int32_t Size;
};

// The entry of column 0 to 78 (64 to 78 are not in the table a recordset hands out, but have
// their name and type here); null outside.
const RouteColumnDefinition* RouteColumnOfNumber(int32_t column) noexcept;

// One row: the values of columns 0 to 78 in order.
using RouteRowValues = std::vector<OwnedVariant>;

// Appends the row of item to rows: nextKm as the list gives it, entryId the position at which
// the item was reached (empty in the segment list), the context's list type (corridor rows)
// and metric flag (the corridor row's description). S_OK; E_FAIL with the message in error for
// an item that points outside its list. Throws std::bad_alloc when a value cannot be made.
HRESULT AddRouteRow(std::vector<RouteRowValues>& rows, const RouteListItem& item, double nextKm,
                    const ExtBSTR& entryId, const EntryListContext& context, ExtBSTR& error);

} // namespace rtg
