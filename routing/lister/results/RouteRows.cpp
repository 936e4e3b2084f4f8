/*
 * Defines the columns of the routing recordset and turns one list item into one row of them.
 * AddRouteRow starts from a row of defaults, looks up the entry or corridor object the item's
 * index points to, and lets WriteEntryRow or WriteCorridorRow overwrite the cells they know
 * through RowCells. Columns that a writer does not touch therefore keep their default, and the row
 * joins the caller's vector only when it is complete. The column numbers of routecolumn index both
 * the table and the row, so their order has to agree.
 */
#include "routing/lister/results/RouteRows.h"

#include "interfaces/routing/RouteListFields.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace rtg {

namespace {

namespace rc = routecolumn;

// Subtracted from m_Angle for the DiffAngle column, so an angle of 90 is shown as 0.
constexpr int32_t kAngleOffset = 90;
// The highest m_Importance for which an entry row gets an EntryType; above it the column keeps its
// default of 0.
constexpr int32_t kDetailKind = 12;
// Stands in the Map column of corridor rows, where entry rows have the entry's m_Map.
constexpr int32_t kCorridorMap = -150;

// Looked up by column number, so each line has to stand at the place of its number in routecolumn;
// a line moved alone would give two columns the wrong name and type. DefaultRow picks the kind of
// default from the type given here.
constexpr std::array<RouteColumnDefinition, rc::Count> kColumns{{
    {"Comment", VT_BSTR, 256},
    {"Compass", VT_I4, 4},
    {"Coordinates", VT_BSTR, 256},
    {"Description", VT_BSTR, 256},
    {"DiffKm", VT_R8, 8},
    {"Direction", VT_BSTR, 256},
    {"Km", VT_R8, 8},
    {"Map", VT_I4, 4},
    {"Route", VT_BSTR, 256},
    {"Symbol", VT_BSTR, 256},
    {"Time", VT_DATE, 8},
    {"EntryId", VT_BSTR, 256},
    {"PrintPoint", VT_BSTR, 256},
    {"CorridorObjectId", VT_BSTR, 256},
    {"RestType", VT_I4, 4},
    {"StayTime", VT_I4, 4},
    {"DiffAngle", VT_I4, 4},
    {"EntryType", VT_I4, 4},
    {"RoadType", VT_I4, 4},
    {"SegmentIdHigh", VT_UI4, 4},
    {"SegmentIdLow", VT_UI4, 4},
    {"SegmentLength", VT_I4, 4},
    {"NodeText", VT_BSTR, 256},
    {"AdditionalInfo", VT_BSTR, 256},
    {"DirectionInfo", VT_BSTR, 256},
    {"RealFearry", VT_BOOL, 2},
    {"AliasUsed", VT_BOOL, 2},
    {"Turn", VT_BSTR, 256},
    {"CountryCode", VT_I4, 4},
    {"SegmentType", VT_I4, 4},
    {"DirectionType", VT_I4, 4},
    {"SegPoly", VT_ARRAY | VT_I4, 4},
    {"CrossingInfo", VT_ARRAY | VT_VARIANT, 8},
    {"CrossingMode", VT_I4, 4},
    {"NumInCrossing", VT_I4, 4},
    {"SpeechRegionCountry", VT_BOOL, 2},
    {"TurnWeight", VT_I4, 4},
    {"TurnOrient", VT_I4, 4},
    {"TurnType", VT_I4, 4},
    {"Importance", VT_I4, 4},
    {"NextImportantIndex", VT_I4, 4},
    {"SegmentTime", VT_I4, 4},
    {"TimeFromStart", VT_I4, 4},
    {"Mi", VT_R8, 8},
    {"DiffMi", VT_R8, 8},
    {"SegmentLengthYard", VT_R8, 8},
    {"ManeuverType", VT_I4, 4},
    {"ManeuverID", VT_I4, 4},
    {"ManeuverText", VT_BSTR, 256},
    {"NodeCountryCode", VT_I4, 4},
    {"XCoord", VT_I4, 4},
    {"YCoord", VT_I4, 4},
    {"RoutelistPos", VT_I4, 4},
    {"IsOneWay", VT_BOOL, 2},
    {"SuccRoad", VT_BSTR, 256},
    {"BreakDescription", VT_BSTR, 256},
    {"NetworkClass", VT_I4, 4},
    {"SpeedClass", VT_I4, 4},
    {"IsFerry", VT_BOOL, 4},
    {"IsRamp", VT_BOOL, 4},
    {"LocationInfo", VT_BSTR, 256},
    {"LocationType", VT_I4, 4},
    {"StationOrgIdx", VT_I4, 4},
    {"REAttributes", VT_ARRAY | VT_VARIANT, 0},
    {"IsUrban", VT_BOOL, 2},
    {"BrunnelType", VT_I4, 4},
    {"IsResidentialCar", VT_BOOL, 2},
    {"IsResidentialTruck", VT_BOOL, 2},
    {"IsFreeForDelivery", VT_BOOL, 2},
    {"IsFreeForEmergency", VT_BOOL, 2},
    {"IsBlockedInWinter", VT_BOOL, 2},
    {"IsBlockedTimeDependent", VT_BOOL, 2},
    {"IsFreeForProject", VT_BOOL, 2},
    {"IsBlockedForProject", VT_BOOL, 2},
    {"HasIgnoredBannedTurnAtTarget", VT_BOOL, 2},
    {"BannedTurnIsFreeForNonTruck", VT_BOOL, 2},
    {"BannedTurnIsFreeForAuthorizedVehicles", VT_BOOL, 2},
    {"BannedTurnIsFreeForEmergency", VT_BOOL, 2},
    {"BannedTurnIsFreeForProject", VT_BOOL, 2},
}};

// The restriction columns must be the last ones and as many as the flags, because WriteEntryRow
// reaches them by counting up from IsResidentialCar. A flag added without its column would make
// that loop write past the row.
static_assert(int32_t{rc::IsResidentialCar} + int32_t{rfCount} == int32_t{rc::Count},
              "a column per restriction flag");

// The cells of one row, each set to its column's type.
class RowCells {
public:
    // Borrows the row, which has to outlive this object and keep its size.
    explicit RowCells(RouteRowValues& cells) : m_Cells(cells) {}

    // A null text becomes an empty string, so a text cell does not hold a null BSTR. Copying by
    // length keeps characters after an embedded zero. The type is set only after the allocation
    // succeeded, so a throw does not leave a cell marked VT_BSTR without its string.
    void Text(int32_t column, const ExtBSTR& text) {
        VARIANT& v = Cell(column);
        BSTR copy = SysAllocStringLen(text.Get() != nullptr ? text.Get() : u"",
                                      static_cast<UINT>(text.Length()));
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
        v.vt = VT_BSTR;
        v.bstrVal = copy;
    }
    void I4(int32_t column, int32_t value) {
        VARIANT& v = Cell(column);
        v.vt = VT_I4;
        v.lVal = value;
    }
    void UI4(int32_t column, uint32_t value) {
        VARIANT& v = Cell(column);
        v.vt = VT_UI4;
        v.ulVal = value;
    }
    void R8(int32_t column, double value) {
        VARIANT& v = Cell(column);
        v.vt = VT_R8;
        v.dblVal = value;
    }
    void Date(int32_t column, double value) {
        VARIANT& v = Cell(column);
        v.vt = VT_DATE;
        v.date = value;
    }
    // VARIANT_TRUE is -1, so the bool cannot be stored as it is.
    void Bool(int32_t column, bool value) {
        VARIANT& v = Cell(column);
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // There is no range check: column has to be below the row's size, which DefaultRow makes
    // rc::Count.
    VARIANT& Cell(int32_t column) { return *m_Cells[static_cast<size_t>(column)].Out(); }

private:
    RouteRowValues& m_Cells;
};

// Every column at its default.
RouteRowValues DefaultRow() {
    RouteRowValues row(rc::Count);
    RowCells cells(row);
    for (int32_t c = 0; c < rc::Count; ++c) {
        switch (kColumns[static_cast<size_t>(c)].Type) {
        case VT_BSTR:
            cells.Text(c, ExtBSTR());
            break;
        case VT_R8:
            cells.R8(c, 0);
            break;
        case VT_DATE:
            cells.Date(c, 0);
            break;
        case VT_BOOL:
            cells.Bool(c, false);
            break;
        case VT_UI4:
            cells.UI4(c, 0);
            break;
        case VT_I4:
            // -1 marks a number that is not known where 0 could be a real value. WriteEntryRow
            // sets StationOrgIdx but none of the columns from TurnWeight to TimeFromStart, so
            // these stay -1 in entry rows too.
            cells.I4(c, c == rc::StationOrgIdx || (c >= rc::TurnWeight && c <= rc::TimeFromStart)
                            ? -1
                            : 0);
            break;
        default:
            break; // an array column: no value
        }
    }
    return row;
}

ExtBSTR PointText(int32_t x, int32_t y) {
    ExtBSTR text(x);
    text.Append(ExtBSTR(u","));
    text.Append(ExtBSTR(y));
    return text;
}

// The number at the start of text (0 when it holds none), as strtol reads it.
int32_t LeadingNumber(const std::u16string& text) {
    // Characters outside ASCII become "?", which ends the number for strtol just as the character
    // itself should not count as a digit: "12" followed by a full-width digit gives 12.
    std::string narrow;
    for (const char16_t ch : text) {
        narrow += static_cast<char>(ch < 0x80 ? ch : '?');
    }
    return static_cast<int32_t>(std::strtol(narrow.c_str(), nullptr, 10));
}

// Takes the texts, km and time from the item and nearly everything else from the entry. Cells it
// leaves out, such as SegPoly and CrossingInfo, keep what DefaultRow gave them.
void WriteEntryRow(RowCells& cells, const RouteListItem& item, const RouteListEntry& entry,
                   double nextKm, const ExtBSTR& entryId, const EntryListContext& context) {
    // An item at 5 km with the next one at 12 km gives 7 here; DiffMi is the same difference in
    // miles.
    const double difference = nextKm - item.Km;
    cells.Text(rc::Comment, entry.m_Comment);
    cells.I4(rc::Compass, entry.m_Compass);
    cells.Text(rc::Coordinates, PointText(entry.m_X, entry.m_Y));
    cells.Text(rc::Description, item.Description);
    cells.R8(rc::DiffKm, difference);
    cells.Text(rc::Direction, item.Direction);
    cells.R8(rc::Km, item.Km);
    cells.I4(rc::Map, entry.m_Map);
    cells.Text(rc::Route, item.Route);
    cells.Text(rc::Symbol, item.Symbol);
    cells.Date(rc::Time, item.Time);
    cells.Text(rc::EntryId, entryId);
    // The print point counts only together with a map; with m_Map 0 the cell is empty rather than
    // "0,0".
    cells.Text(rc::PrintPoint,
               entry.m_Map != 0 ? PointText(entry.m_PrintPointX, entry.m_PrintPointY) : ExtBSTR());
    cells.I4(rc::RestType, entry.m_RestType);
    cells.I4(rc::StayTime, entry.m_StayTime);
    cells.I4(rc::DiffAngle, entry.m_Angle - kAngleOffset);
    if (entry.m_Importance <= kDetailKind) {
        cells.I4(rc::EntryType, EntryTypeOf(entry, context.ListType));
    }
    cells.I4(rc::RoadType, entry.m_RoadType);
    // The 64-bit id is split over two 32-bit columns: 0x100000002 gives 1 in the high and 2 in the
    // low one. It is made unsigned first so that the shift brings in zeros.
    const auto segmentId = static_cast<uint64_t>(entry.m_FirstLinkId);
    cells.UI4(rc::SegmentIdHigh, static_cast<uint32_t>(segmentId >> 32U));
    cells.UI4(rc::SegmentIdLow, static_cast<uint32_t>(segmentId & 0xFFFFFFFFU));
    // A listed entry holds no ferry length of its own (EntryLayouts.h): a ferry's segment
    // length is its length in metres too.
    cells.I4(rc::SegmentLength, entry.m_Distance);
    cells.Text(rc::NodeText, entry.m_NodeText);
    cells.Text(rc::AdditionalInfo, entry.m_AdditionalInfo);
    cells.Text(rc::DirectionInfo, entry.m_DirectionInfo);
    cells.Bool(rc::RealFearry, entry.m_RealFerry != 0);
    cells.Bool(rc::AliasUsed, entry.m_AliasUsed != 0);
    // Turn repeats the description, in corridor rows as well.
    cells.Text(rc::Turn, item.Description);
    cells.I4(rc::CountryCode, entry.m_CountryCode);
    cells.I4(rc::SegmentType, entry.m_SegmentType);
    cells.I4(rc::DirectionType, DirectionTypeOf(entry));
    cells.R8(rc::Mi, item.Km * kMilesPerKm);
    cells.R8(rc::DiffMi, difference * kMilesPerKm);
    cells.R8(rc::SegmentLengthYard, static_cast<double>(entry.m_Distance) * kYardsPerMetre);
    cells.I4(rc::ManeuverType, entry.m_ManeuverType);
    cells.I4(rc::ManeuverID, static_cast<int32_t>(entry.m_ManeuverId));
    cells.Text(rc::ManeuverText, entry.m_ManeuverText);
    cells.I4(rc::NodeCountryCode, entry.m_NodeCountryCode);
    cells.I4(rc::XCoord, entry.m_X);
    cells.I4(rc::YCoord, entry.m_Y);
    cells.I4(rc::RoutelistPos, item.Index);
    cells.Bool(rc::IsOneWay, entry.m_IsOneWay != 0);
    cells.Text(rc::SuccRoad, entry.m_SuccessorRoad);
    cells.Text(rc::BreakDescription, entry.m_BreakDescription);
    cells.I4(rc::NetworkClass, entry.m_NetworkClass);
    cells.I4(rc::SpeedClass, entry.m_SpeedClass);
    cells.Bool(rc::IsFerry, entry.m_IsFerry != 0);
    cells.Bool(rc::IsRamp, entry.m_IsRamp != 0);
    cells.Text(rc::LocationInfo, entry.m_LocationInfo);
    cells.I4(rc::LocationType, entry.m_LocationType);
    cells.I4(rc::StationOrgIdx, entry.m_StationNumber);
    // An array column has no value from DefaultRow, so the function is given the cell itself to
    // fill.
    RoadEditorAttributes(cells.Cell(rc::REAttributes), entry);
    cells.Bool(rc::IsUrban, entry.m_IsUrban != 0);
    cells.I4(rc::BrunnelType, entry.m_BrunnelType);
    for (int32_t i = 0; i < rfCount; ++i) {
        // The flag number is added to the first restriction column, so the flags and the columns
        // must be in the same order.
        cells.Bool(rc::IsResidentialCar + i, entry.m_Restrictions[static_cast<size_t>(i)] != 0);
    }
}

// A corridor object has no distance to a next entry and no time here, so DiffKm, DiffMi and Time
// stay 0. The item's Route text holds the object's id and goes to CorridorObjectId, not to the
// Route column.
void WriteCorridorRow(RowCells& cells, const RouteListItem& item, const RouteCorridorObject& object,
                      const ExtBSTR& entryId, const EntryListContext& context) {
    const std::u16string coordinates =
        item.Coordinates.Get() != nullptr ? std::u16string(item.Coordinates.Get()) : u"";
    const size_t comma = coordinates.find(u',');
    // Without a comma the whole text is read as x and y is 0. "3500,-42" gives 3500 and -42, and
    // an empty text gives 0 for both.
    const int32_t x = LeadingNumber(coordinates.substr(0, comma));
    const int32_t y =
        comma == std::u16string::npos ? 0 : LeadingNumber(coordinates.substr(comma + 1));
    cells.Text(rc::Coordinates, PointText(x, y));
    std::array<char, 64> number{};
    // The description gets the item's distance in the caller's units: 12.5 km is added as ", 12.50
    // km". The Km and Mi columns do not depend on metric, and both are filled.
    std::snprintf(number.data(), number.size(), "%0.2f",
                  context.Metric ? item.Km : item.Km * kMilesPerKm);
    ExtBSTR description = item.Description;
    description.Append(ExtBSTR(u", "));
    description.Append(ExtBSTR(number.data()));
    description.Append(ExtBSTR(context.Metric ? u" km" : u" mi"));
    cells.Text(rc::Description, description);
    cells.Text(rc::Turn, description);
    // The source of the km depends on the list type: Variant1 takes the object's own distance, so
    // 1500 becomes 1.5, Variant2 the item's km, and other types leave 0. The description above
    // uses the item's km in each case.
    double km = 0;
    if (context.ListType == listtype::Variant1) {
        km = object.RouteDistance / 1000.0;
    } else if (context.ListType == listtype::Variant2) {
        km = item.Km;
    }
    cells.R8(rc::Km, km);
    cells.R8(rc::Mi, km * kMilesPerKm);
    cells.I4(rc::Map, kCorridorMap);
    cells.Text(rc::Symbol, item.Symbol);
    cells.Text(rc::EntryId, entryId);
    // Passes the item's text on as it is, while Coordinates is put together again from the two
    // numbers read.
    cells.Text(rc::PrintPoint, item.Coordinates);
    ExtBSTR id = item.Route;
    // In this list type the id is followed by ", " and the object's info, so the cell is not the
    // bare id there.
    if (context.ListType == listtype::Variant1) {
        id.Append(ExtBSTR(u", "));
        id.Append(object.Info);
    }
    cells.Text(rc::CorridorObjectId, id);
    cells.I4(rc::StayTime, object.StayTime);
    cells.I4(rc::EntryType, etCorridorObject);
    cells.I4(rc::XCoord, x);
    cells.I4(rc::YCoord, y);
}

// Checks the index an item carries against the list it points into; null stands for a list not
// bound or an index outside it. The pointer is into the vector and is good only while that stays
// unchanged.
template <typename T> const T* Target(const std::vector<T>* list, int32_t index) noexcept {
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) {
        return nullptr;
    }
    return &(*list)[static_cast<size_t>(index)];
}

} // namespace

// Null for a number outside the table, so a caller can count up from 0 until it gets null. The
// definitions are constants and stay valid for the whole run.
const RouteColumnDefinition* RouteColumnOfNumber(int32_t column) noexcept {
    return column >= 0 && column < rc::Count ? &kColumns[static_cast<size_t>(column)] : nullptr;
}

// Answers S_OK or E_FAIL and has no S_FALSE case, so each item of a list that succeeds has its
// row. nextKm matters only for route entries. A failed allocation leaves as std::bad_alloc, which
// GetRoute catches.
HRESULT AddRouteRow(std::vector<RouteRowValues>& rows, const RouteListItem& item, double nextKm,
                    const ExtBSTR& entryId, const EntryListContext& context, ExtBSTR& error) {
    RouteRowValues row = DefaultRow();
    RowCells cells(row);
    if (item.Kind == RouteListItem::kCorridorObject) {
        const RouteCorridorObject* object = Target(context.CorridorObjects, item.Index);
        if (object == nullptr) {
            error = ExtBSTR(u"TreeNavigator::AddRouteRow: Unknown error");
            return E_FAIL;
        }
        WriteCorridorRow(cells, item, *object, entryId, context);
    } else {
        // A kind other than corridor object is taken as a route entry, with the index checked
        // against the entries.
        const RouteListEntry* entry = Target(context.Entries, item.Index);
        if (entry == nullptr) {
            error = ExtBSTR(u"TreeNavigator::AddRouteRow: Unknown error");
            return E_FAIL;
        }
        WriteEntryRow(cells, item, *entry, nextKm, entryId, context);
    }
    // Appended last, so a failed lookup or an exception while filling adds no half-filled row.
    rows.push_back(std::move(row));
    return S_OK;
}

} // namespace rtg
