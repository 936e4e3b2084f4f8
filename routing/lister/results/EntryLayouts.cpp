/*
 * Converts one route list item into the two-column VARIANT array a host reads, with a field id and
 * a value in each row. CreateSingleRouteEntryVariant finds the record behind the item, picks a
 * layout from the list type, lets a Write function fill a RowWriter and detaches the finished
 * array into the output. The layouts differ in row numbers and in some value types, while the
 * field ids tell the host what a row holds. Calls for one list share lastManeuver, so entries must
 * be converted in list order. DirectionTypeOf, AppendFlagsText and EntryTypeOf derive single
 * properties of an entry and need no array.
 */
#include "routing/lister/results/EntryLayouts.h"

#include "platform/com/SafeArray.h"

#include <array>
#include <cstdio>
#include <new>

namespace rtg {

namespace {

constexpr int32_t kStationKind = 1;
constexpr int16_t kBorderLocation = 9; // eloctBorder
constexpr int16_t kUnknownCountry = 99;

// A token and the bits that select it. Every mask in the table combines 0x1000 with one further
// bit, and both must be set: a plain rest type of 2 shares a bit with 0x1002 but lacks 0x1000, so
// it does not read as waiting.
struct RestMark {
    int32_t mask;
    const char16_t* token;
};

// The driving-time kinds of ERestTypes, in the order their tokens are written.
constexpr std::array<RestMark, 16> kRestMarks = {{
    {0x1002, u"waiting"},
    {0x1004, u"service"},
    {0x1008, u"idle"},
    {0x1020, u"bpas"},
    {0x1040, u"bass"},
    {0x1010, u"bor"},
    {0x1100, u"rpas"},
    {0x1200, u"rass"},
    {0x1080, u"ror"},
    {0x1400, u"ei"},
    {0x1800, u"bassoi"},
    {0x11000, u"boi"},
    {0x21000, u"soi"},
    {0x41000, u"im"},
    {0x81000, u"baim"},
    {0x401000, u"disturb"},
}};

// These values are an enumeration, not bit flags: 3 is respite alone, while 4 is pause and rest
// together. The match is on the whole number, so a rest type carrying driving-time bits such as
// 0x1002 yields the empty text and is described by kRestMarks instead.
const char16_t* RestText(int32_t restType) noexcept {
    switch (restType) {
    case 1:
        return u"rest";
    case 2:
        return u"pause";
    case 3:
        return u"respite";
    case 4:
        return u"pause,rest";
    case 5:
        return u"rest,respite";
    case 6:
        return u"pause,respite";
    case 7:
        return u"pause,rest,respite";
    default:
        return u"";
    }
}

// Puts the comma before the token and only when text already has content, so a list never starts
// with a separator.
void AppendToken(ExtBSTR& text, const char16_t* token) {
    if (text.Length() > 0) {
        text.Append(ExtBSTR(u","));
    }
    text.Append(ExtBSTR(token));
}

} // namespace

EDirectionType DirectionTypeOf(const RouteListEntry& entry) noexcept {
    constexpr uint8_t kLeft = 1;
    constexpr uint8_t kRight = 2;
    constexpr uint8_t kSharpAngleClass = 6;
    const uint8_t side = entry.m_Turn;
    if (side != kLeft && side != kRight) {
        return edtStay;
    }
    // The result is computed, so it depends on the numeric order of EDirectionType: left turns
    // take the values 3 to 5 and right turns 6 to 8. For example, a right turn with m_Direction 1
    // gives 3 + 3 = 6, and a left turn with m_Direction 0 gives 0 + 4 = 4.
    const int32_t base = side == kLeft ? 0 : 3;
    int32_t step = 0;
    if (entry.m_Direction == 0) {
        step = 4;
    } else if (entry.m_Direction == 1) {
        step = 3;
    } else {
        // For the remaining directions a manoeuvre kind below 6 takes the third step, and one from
        // 6 up shares the step of m_Direction 0.
        step = entry.m_ManeuverKind < kSharpAngleClass ? 5 : 4;
    }
    return static_cast<EDirectionType>(base + step);
}

void AppendFlagsText(const RouteListEntry& entry, int32_t position, ExtBSTR& text,
                     int32_t previousCountry) {
    if (entry.m_Importance == kStationKind) {
        // A station replaces whatever text held; for other kinds the tokens below are added to the
        // caller's text.
        text = ExtBSTR(position == kFirstInList  ? u"sflag"
                       : position == kInsideList ? u"zflag"
                                                 : u"eflag");
    }
    const int32_t rest = entry.m_RestType;
    if (rest != 0) {
        if (text.Length() > 0) {
            text.Append(ExtBSTR(u","));
        }
        text.Append(ExtBSTR(RestText(rest)));
        ExtBSTR marks;
        for (const RestMark& mark : kRestMarks) {
            // Several marks can apply at once: 0x1006 contains both 0x1002 and 0x1004 and gives
            // "waiting,service". The order comes from the table, not from the bit values.
            if ((rest & mark.mask) == mark.mask) {
                AppendToken(marks, mark.token);
            }
        }
        if (marks.Length() > 0) {
            // RestText may have added nothing after the comma written above, as with a station
            // inside the list and rest type 0x1002. Text is then "zflag," and a second comma must
            // not follow, so that the result is "zflag,waiting".
            if (text.Length() > 0 && text.Get()[text.Length() - 1] != u',') {
                text.Append(ExtBSTR(u","));
            }
            text.Append(marks);
        }
    }
    if (entry.m_FlagB != 0) {
        AppendToken(text, u"sb");
    }
    if (entry.m_FlagC != 0) {
        AppendToken(text, u"tb");
    }
    if (entry.m_TollFlag != 0) {
        AppendToken(text, u"maut");
    }
    // A previous country of 0 is treated as unknown, and an unknown previous country cannot make a
    // border by comparison.
    const int32_t previous = previousCountry == 0 ? kUnknownCountry : previousCountry;
    // Three ways to a border: the location says so, the country differs from a known previous one,
    // or previousCountry is -1 and the entry's own country is 99. With previous 49, a code of 43
    // is a border; with previous 0, the same code is not.
    const bool border =
        entry.m_LocationType == kBorderLocation ||
        (previous == -1 ? entry.m_CountryCode == kUnknownCountry
                        : previous != entry.m_CountryCode && previous != kUnknownCountry);
    if (border) {
        AppendToken(text, u"gzg");
    }
    // Relies on vgtNone being greater than the classes that get a token; a class below it that is
    // none of the three colours is written as "lezunk".
    if (entry.m_LezClass < vgtNone) {
        AppendToken(text, entry.m_LezClass == vgtGreen    ? u"lezg"
                          : entry.m_LezClass == vgtYellow ? u"lezy"
                          : entry.m_LezClass == vgtRed    ? u"lezr"
                                                          : u"lezunk");
    }
}

namespace {

constexpr int32_t kPauseKind = 2;
constexpr int32_t kBorderKind = 4;
constexpr int32_t kLastImportantKind = 10;
constexpr int32_t kDetailKind = 12;
constexpr int16_t kFerryLocation = 11; // eloctFerry
constexpr int32_t kAngleOffset = 90;
constexpr int32_t kCorridorMap = -150;

// Writes the rows of one entry variant straight into its array (rows 1..R, columns 1..2;
// the row varies fastest). The array is destroyed unless it is handed out.
class RowWriter {
public:
    // Creation does not throw on failure: m_Data stays null, so callers must check Ready before
    // writing a row. SafeArrayCreate zeroes the elements, which makes each slot VT_EMPTY until it
    // is written.
    explicit RowWriter(int32_t rows) : m_Rows(rows) {
        std::array<SAFEARRAYBOUND, 2> bounds{{{static_cast<ULONG>(rows), 1}, {2, 1}}};
        m_Array = SafeArrayCreate(VT_VARIANT, 2, bounds.data());
        void* data = nullptr;
        if (m_Array != nullptr && SUCCEEDED(SafeArrayAccessData(m_Array, &data))) {
            m_Data = static_cast<VARIANT*>(data);
        }
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    ~RowWriter() {
        // The access lock has to be released first, since SafeArrayDestroy refuses a locked array.
        // Destroying the array also clears its elements, so strings and nested arrays already
        // written are freed with it.
        if (m_Data != nullptr) {
            SafeArrayUnaccessData(m_Array);
        }
        if (m_Array != nullptr) {
            SafeArrayDestroy(m_Array);
        }
    }

    bool Ready() const noexcept { return m_Data != nullptr; }

    // The value slot of row (1..R) after writing its field id.
    VARIANT& Row(int32_t row, int32_t field) noexcept {
        // The first m_Rows elements are the ids and the next m_Rows the values. In an array of 3
        // rows, row 2 has its id at element 1 and its value at element 4. The row is not checked,
        // so it must lie in 1 to m_Rows.
        VARIANT& id = m_Data[row - 1];
        id.vt = VT_I4;
        id.lVal = field;
        return m_Data[row - 1 + m_Rows];
    }
    void I4(int32_t row, int32_t field, int32_t value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_I4;
        v.lVal = value;
    }
    void UI4(int32_t row, int32_t field, uint32_t value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_UI4;
        v.ulVal = value;
    }
    // The signed field is reinterpreted as unsigned, so -1 reaches the host as 65535.
    void UI2(int32_t row, int32_t field, int16_t value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_UI2;
        v.uiVal = static_cast<USHORT>(value);
    }
    void I2(int32_t row, int32_t field, int16_t value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_I2;
        v.iVal = value;
    }
    void R8(int32_t row, int32_t field, double value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_R8;
        v.dblVal = value;
    }
    void Date(int32_t row, int32_t field, double value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_DATE;
        v.date = value;
    }
    void Bool(int32_t row, int32_t field, bool value) noexcept {
        VARIANT& v = Row(row, field);
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // Writes the field id alone; the value slot keeps the VT_EMPTY it was created with, so the
    // host still sees which field has no value.
    void Empty(int32_t row, int32_t field) noexcept { Row(row, field); }
    void Text(int32_t row, int32_t field, const ExtBSTR& text) {
        VARIANT& v = Row(row, field);
        // The array needs a BSTR of its own because destroying it frees the string. The type is
        // set only after the allocation succeeded, so a throw leaves a valid empty slot behind.
        BSTR copy = SysAllocStringLen(text.Get(), static_cast<UINT>(text.Length()));
        if (copy == nullptr) {
            throw std::bad_alloc();
        }
        v.vt = VT_BSTR;
        v.bstrVal = copy;
    }

    // Hands the array to out.
    void Detach(VARIANT& out) noexcept {
        // The lock must be gone before the host gets the array. Clearing both pointers then leaves
        // the destructor nothing to release, so out is the sole owner.
        SafeArrayUnaccessData(m_Array);
        m_Data = nullptr;
        out.vt = VT_ARRAY | VT_VARIANT;
        out.parray = m_Array;
        m_Array = nullptr;
    }

private:
    int32_t m_Rows;
    SAFEARRAY* m_Array = nullptr;
    VARIANT* m_Data = nullptr;
};

ExtBSTR PointText(int32_t x, int32_t y) {
    ExtBSTR text(x);
    text.Append(ExtBSTR(u","));
    text.Append(ExtBSTR(y));
    return text;
}

// Maps the record kind to the host's entry type for every layout except variant 2. Kind 4 alone
// looks at the location: 9 gives a border, 11 a ferry and anything else a normal entry.
int32_t EntryType(int32_t kind, int16_t locationType) noexcept {
    switch (kind) {
    case kStationKind:
        return etStation;
    case kPauseKind:
        return etPause;
    case kBorderKind:
        return locationType == kBorderLocation  ? etBorder
               : locationType == kFerryLocation ? etFerry
                                                : etNormal;
    case kDetailKind:
        return etDetail;
    default:
        return etNormal;
    }
}

// Variant 2 has a coarser scheme in which the location plays no part: kinds 4 to 10 are important,
// and what is neither station, pause nor important is a detail. Kind 3, for example, is etDetail
// here but etNormal in EntryType.
int32_t Variant2EntryType(int32_t kind) noexcept {
    if (kind == kStationKind) {
        return etStation;
    }
    if (kind == kPauseKind) {
        return etPause;
    }
    return kind >= kBorderKind && kind <= kLastImportantKind ? etImportant : etDetail;
}

// The manoeuvre rows (type, id, text) at rows first..first + 2.
void WriteManeuver(RowWriter& rows, int32_t first, const RouteListItem& item,
                   const RouteListEntry& entry, const std::vector<RouteListEntry>& entries,
                   int32_t& lastManeuver) {
    // A type of zero or more is the entry's own manoeuvre. A negative type is a distance back to
    // the entry that carries it, so type -3 at index 7 refers to entry 4.
    const int16_t type = entry.m_ManeuverType;
    if (type >= 0) {
        // This type and the one for a repeated manoeuvre are VT_I4, whereas a type fetched from an
        // earlier entry is written as VT_I2, so readers of this field have to accept both.
        rows.I4(first, erManeuverType, type);
        rows.Text(first + 2, erManeuverText, entry.m_ManeuverText);
    } else if (lastManeuver == static_cast<int32_t>(entry.m_ManeuverId)) {
        // The previous call already wrote this manoeuvre id, so its text is not repeated.
        rows.I4(first, erManeuverType, 0);
        rows.Text(first + 2, erManeuverText, ExtBSTR());
    } else {
        // The manoeuvre of the entry -type places before; none before the list's start.
        const int64_t source = static_cast<int64_t>(item.Index) + type;
        // The sum is taken in 64 bits, so it cannot overflow before the test. Since type is
        // negative here, source lies before the current entry and needs no upper check.
        if (source >= 0) {
            const RouteListEntry& earlier = entries[static_cast<size_t>(source)];
            rows.I2(first, erManeuverType, earlier.m_ManeuverType);
            rows.Text(first + 2, erManeuverText, earlier.m_ManeuverText);
        } else {
            rows.I2(first, erManeuverType, 0);
            rows.Text(first + 2, erManeuverText, ExtBSTR());
        }
    }
    rows.UI4(first + 1, erManeuverID, entry.m_ManeuverId);
    // Updated in all cases, so the next entry is compared with its direct predecessor in the
    // conversion order.
    lastManeuver = static_cast<int32_t>(entry.m_ManeuverId);
}

// The unit changes the field id as well as the number: a host tells kilometres from miles by erKm
// or erMi, not by the row.
void WriteKm(RowWriter& rows, int32_t row, double km, bool metric) {
    if (metric) {
        rows.R8(row, erKm, km);
    } else {
        rows.R8(row, erMi, km * kMilesPerKm);
    }
}

void WriteDifference(RowWriter& rows, int32_t row, double difference, bool metric) {
    if (metric) {
        rows.R8(row, erDiffKm, difference);
    } else {
        rows.R8(row, erDiffMi, difference * kMilesPerKm);
    }
}

// Rows 1 to 17, which the standard layout and variant 1 share.
void WriteCommonRows(RowWriter& rows, const RouteListItem& item, const RouteListEntry& entry,
                     double difference, const ExtBSTR& entryId, bool metric) {
    // Variant 1 is written through the same esf row numbers, so moving one of these rows changes
    // both layouts.
    const int32_t kind = entry.m_Importance;
    rows.Text(esfDescription, erDescription, item.Description);
    rows.Text(esfDirection, erDirection, item.Direction);
    rows.Text(esfRoute, erRoute, item.Route);
    rows.Date(esfTime, erTime, item.Time);
    WriteKm(rows, esfKm, item.Km, metric);
    WriteDifference(rows, esfDiffKm, difference, metric);
    rows.Text(esfCoordinates, erCoordinates, item.Coordinates);
    rows.I4(esfCompass, erCompass, entry.m_Compass);
    rows.I4(esfMap, erMap, entry.m_Map);
    rows.Text(esfSymbol, erSymbol, item.Symbol);
    rows.Text(esfComment, erComment, entry.m_Comment);
    rows.Text(esfEntryId, erEntryId, entryId);
    // Kinds above 12 have neither a print point nor an entry type. Within the range, an entry
    // without a map gets an empty string instead, which a host can tell from the VT_EMPTY of the
    // higher kinds.
    if (kind <= kDetailKind) {
        rows.Text(esfPrintPoint, erPrintPoint,
                  entry.m_Map != 0 ? PointText(entry.m_PrintPointX, entry.m_PrintPointY)
                                   : ExtBSTR(u""));
    } else {
        rows.Empty(esfPrintPoint, erPrintPoint);
    }
    rows.I4(esfRestType, erRestType, entry.m_RestType);
    rows.I4(esfStayTime, erStayTime, entry.m_StayTime);
    // The stored angle is shifted by 90, so a stored 90 is reported as 0 and smaller angles become
    // negative.
    rows.I4(esfDiffAngle, erDiffAngle, entry.m_Angle - kAngleOffset);
    if (kind <= kDetailKind) {
        rows.I4(esfEntryType, erEntryType, EntryType(kind, entry.m_LocationType));
    } else {
        rows.Empty(esfEntryType, erEntryType);
    }
}

void WriteStandard(RowWriter& rows, const RouteListItem& item, const RouteListEntry& entry,
                   double difference, const ExtBSTR& entryId, const EntryListContext& context,
                   int32_t& lastManeuver) {
    WriteCommonRows(rows, item, entry, difference, entryId, context.Metric);
    rows.I4(esfCountryCode, erCountryCode, entry.m_CountryCode);
    rows.I4(esfSegmentType, erSegmentType, entry.m_SegmentType);
    rows.I4(esfDirectionType, erDirectionType, DirectionTypeOf(entry));
    rows.I4(esfRoadType, erRoadType, entry.m_RoadType);
    // Fills three consecutive rows starting here, so the id and text rows must directly follow the
    // type row.
    WriteManeuver(rows, esfManeuverType, item, entry, *context.Entries, lastManeuver);
    rows.I4(esfRoutelistPos, erRoutelistPos, item.Index);
    rows.Bool(esfIsOneWay, erIsOneWay, entry.m_IsOneWay != 0);
    rows.Text(esfSuccRoad, erSuccRoad, entry.m_SuccessorRoad);
    rows.Text(esfBreakDescription, erBreakDescription, entry.m_BreakDescription);
    rows.Text(esfAdditionalInfo, erAdditionalInfo, entry.m_AdditionalInfo);
    rows.Text(esfDirectionInfo, erDirectionInfo, entry.m_DirectionInfo);
    rows.I4(esfNetworkClass, erNetworkClass, entry.m_NetworkClass);
    rows.I4(esfSpeedClass, erSpeedClass, entry.m_SpeedClass);
    rows.I4(esfIsFerry, erIsFerry, entry.m_IsFerry);
    rows.I4(esfIsRamp, erIsRamp, entry.m_IsRamp);
    rows.Text(esfLocationInfo, erLocationInfo, entry.m_LocationInfo);
    rows.UI2(esfLocationType, erLocationType, entry.m_LocationType);
    rows.I4(esfStationOrgIdx, erStationOrgIdx, entry.m_StationNumber);
    // The nested array is built directly in the value slot. Without attributes the slot stays
    // VT_EMPTY, and if filling it throws, the row array already owns the partial result.
    RoadEditorAttributes(rows.Row(esfREAttributes, erREAttributes), entry);
    // The fifteen flag bytes in the order of their field ids: urban, brunnel type, then the
    // restriction flags.
    rows.I4(esfIsUrban, erIsUrban, entry.m_IsUrban);
    rows.I4(esfBrunnelType, erBrunnelType, entry.m_BrunnelType);
    // One loop covers all restriction flags, so their row numbers and their field ids must both be
    // consecutive and in the order of m_Restrictions.
    for (int32_t i = 0; i < rfCount; ++i) {
        rows.I4(esfIsResidentialCar + i, erIsResidentialCar + i,
                entry.m_Restrictions[static_cast<size_t>(i)]);
    }
    rows.I4(esfLinkDistance, erLinkDistance,
            entry.m_Importance == kStationKind ? entry.m_LinkDistance : 0);
}

void WriteVariant1(RowWriter& rows, const RouteListItem& item, const RouteListEntry& entry,
                   double difference, const ExtBSTR& entryId, const EntryListContext& context,
                   int32_t& lastManeuver) {
    WriteCommonRows(rows, item, entry, difference, entryId, context.Metric);
    rows.I4(ev1fRoadType, erRoadType, entry.m_RoadType);
    // The id is split into two 32-bit halves for the host: 0x0000000500000007 gives high 5 and low
    // 7. Going through the unsigned type keeps the shift free of sign extension.
    const auto segmentId = static_cast<uint64_t>(entry.m_FirstLinkId);
    rows.UI4(ev1fSegmentIdHigh, erSegmentIdHigh, static_cast<uint32_t>(segmentId >> 32U));
    rows.UI4(ev1fSegmentIdLow, erSegmentIdLow, static_cast<uint32_t>(segmentId & 0xFFFFFFFFU));
    if (context.Metric) {
        rows.I4(ev1fSegmentLength, erSegmentLength, entry.m_Distance);
    } else {
        // The length in yards has its own field id and loses its fraction in the cast, which
        // truncates towards zero.
        rows.I4(ev1fSegmentLength, erSegmentLengthYard,
                static_cast<int32_t>(static_cast<double>(entry.m_Distance) * kYardsPerMetre));
    }
    rows.Text(ev1fNodeText, erNodeText, entry.m_NodeText);
    rows.Text(ev1fAdditionalInfo, erAdditionalInfo, entry.m_AdditionalInfo);
    rows.Text(ev1fDirectionInfo, erDirectionInfo, entry.m_DirectionInfo);
    rows.Bool(ev1fRealFerry, erRealFearry, entry.m_RealFerry != 0);
    rows.Bool(ev1fAliasUsed, erAliasUsed, entry.m_AliasUsed != 0);
    WriteManeuver(rows, ev1fManeuverType, item, entry, *context.Entries, lastManeuver);
    rows.UI2(ev1fNodeCountryCode, erNodeContryCode, entry.m_NodeCountryCode);
    rows.I4(ev1fDirectionType, erDirectionType, DirectionTypeOf(entry));
    rows.UI2(ev1fNodeType, erNodeType, entry.m_NodeType);
    rows.UI2(ev1fDirInfoNodeType, erDirInfoNodeType, entry.m_DirInfoNodeType);
    rows.Text(ev1fSuccRoad, erSuccRoad, entry.m_SuccessorRoad);
}

// This layout has no manoeuvre rows and no entry id, so it takes no lastManeuver and leaves the
// caller's value as it was.
void WriteVariant2(RowWriter& rows, const RouteListItem& item, const RouteListEntry& entry,
                   double difference, const EntryListContext& context) {
    rows.Date(ev2Time, erTime, item.Time);
    WriteKm(rows, ev2Km, item.Km, context.Metric);
    WriteDifference(rows, ev2DiffKm, difference, context.Metric);
    rows.Text(ev2NodeText, erNodeText, entry.m_NodeText);
    // The item's description goes out under erTurn here, not under erDescription as in the other
    // layouts.
    rows.Text(ev2Turn, erTurn, item.Description);
    rows.Text(ev2Route, erRoute, item.Route);
    rows.Text(ev2Direction, erDirection, item.Direction);
    rows.Text(ev2Coordinates, erCoordinates, item.Coordinates);
    rows.I4(ev2Compass, erCompass, entry.m_Compass);
    rows.Text(ev2Comment, erComment, entry.m_Comment);
    rows.I4(ev2Map, erMap, entry.m_Map);
    rows.Text(ev2Symbol, erSymbol, item.Symbol);
    rows.I4(ev2RoadType, erRoadType, entry.m_RoadType);
    rows.I4(ev2EntryType, erEntryType, Variant2EntryType(entry.m_Importance));
    rows.I4(ev2RestType, erRestType, entry.m_RestType);
    rows.I4(ev2StayTime, erStayTime, entry.m_StayTime);
}

void WriteCorridor(RowWriter& rows, const RouteListItem& item, const RouteCorridorObject& object,
                   const ExtBSTR& entryId, const EntryListContext& context) {
    const bool metric = context.Metric;
    std::array<char, 64> number{};
    // The distance becomes part of the description with two decimals, so an item at 12.5 km ends
    // in ", 12.50 km". The buffer size bounds the output.
    std::snprintf(number.data(), number.size(), "%0.2f", metric ? item.Km : item.Km * kMilesPerKm);
    ExtBSTR description = item.Description;
    description.Append(ExtBSTR(u", "));
    description.Append(ExtBSTR(number.data()));
    description.Append(ExtBSTR(metric ? u" km" : u" mi"));
    rows.Text(ecDescription, erDescription, description);
    rows.Text(ecCoordinates, erCoordinates, item.Coordinates);
    rows.Text(ecSymbol, erSymbol, item.Symbol);
    rows.Text(ecEntryId, erEntryId, entryId);
    ExtBSTR id = item.Route;
    // Only variant 1 adds the object's info to the id.
    if (context.ListType == listtype::Variant1) {
        id.Append(ExtBSTR(u", "));
        id.Append(object.Info);
    }
    rows.Text(ecCorridorObjectId, erCorridorObjectId, id);
    rows.I4(ecRestType, erRestType, 0);
    rows.I4(ecStayTime, erStayTime, object.StayTime);
    rows.I4(ecMap, erMap, kCorridorMap);
    rows.Text(ecPrintPoint, erPrintPoint, item.Coordinates);
    rows.I4(ecEntryType, erEntryType, etCorridorObject);
    // Which distance is shown depends on the list type: variant 1 uses the object's own
    // RouteDistance divided by 1000, so 12500 gives 12.5 km, variant 2 uses the item's position,
    // and other types get the field id with an empty value.
    const int32_t kmField = metric ? erKm : erMi;
    if (context.ListType == listtype::Variant1) {
        const double km = object.RouteDistance / 1000.0;
        rows.R8(ecKm, kmField, metric ? km : km * kMilesPerKm);
    } else if (context.ListType == listtype::Variant2) {
        rows.R8(ecKm, kmField, metric ? item.Km : item.Km * kMilesPerKm);
    } else {
        rows.Empty(ecKm, kmField);
    }
}

// The single bounds check for item indexes: a missing list, a negative index and one past the end
// all give null. The pointer refers into the vector and is valid only while the vector is
// unchanged.
template <typename T> const T* ItemTarget(const std::vector<T>* list, int32_t index) noexcept {
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) {
        return nullptr;
    }
    return &(*list)[static_cast<size_t>(index)];
}

constexpr const char16_t* kNoMemory =
    u"TreeNavigator::CreateSingleRouteEntryVariant: No memory for array";
constexpr const char16_t* kUnknownError =
    u"TreeNavigator::CreateSingleRouteEntryVariant: Unknown error";

} // namespace

// Returns S_OK with a filled array, S_FALSE with an empty out for item kinds that have no layout,
// or a failure code with a text in error. The error text is not touched in the first two cases.
HRESULT CreateSingleRouteEntryVariant(VARIANT& out, const RouteListItem& item, double nextKm,
                                      const ExtBSTR& entryId, const EntryListContext& context,
                                      int32_t& lastManeuver, ExtBSTR& error) {
    // Initialises without clearing, so the caller must not pass a variant that still owns
    // something.
    VariantInit(&out);
    try {
        if (item.Kind == RouteListItem::kCorridorObject) {
            const RouteCorridorObject* object = ItemTarget(context.CorridorObjects, item.Index);
            if (object == nullptr) {
                error = ExtBSTR(kUnknownError);
                return E_FAIL;
            }
            RowWriter rows(kCorridorRows);
            if (!rows.Ready()) {
                error = ExtBSTR(kNoMemory);
                return E_OUTOFMEMORY;
            }
            WriteCorridor(rows, item, *object, entryId, context);
            rows.Detach(out);
            return S_OK;
        }
        if (item.Kind != RouteListItem::kRouteEntry) {
            return S_FALSE;
        }
        const RouteListEntry* entry = ItemTarget(context.Entries, item.Index);
        // An entry the host added stands for no record: it is listed with its own texts and
        // the empty record's figures.
        static const RouteListEntry kNoRecord{};
        // Only a negative index stands for an added entry. An index beyond the list stays null and
        // fails below.
        if (entry == nullptr && item.Index < 0) {
            entry = &kNoRecord;
        }
        int32_t rowCount = 0;
        switch (context.ListType) {
        case listtype::Standard:
        case listtype::StandardToo:
            rowCount = kStandardRows;
            break;
        case listtype::Variant1:
            rowCount = kVariant1Rows;
            break;
        case listtype::Variant2:
            rowCount = kVariant2Rows;
            break;
        // An unknown list type keeps the row count at 0 and is refused below. The corridor branch
        // above has no such check and treats it like the standard type.
        default:
            break;
        }
        if (entry == nullptr || rowCount == 0) {
            error = ExtBSTR(kUnknownError);
            return E_FAIL;
        }
        // A last station that ends the list shows no distance to a next entry.
        const bool endsList =
            entry->m_Importance == kStationKind && item.Symbol == ExtBSTR(u"eflag");
        // An end station is measured against itself and so gives 0. Otherwise an item at 10.0 with
        // nextKm 12.5 gives 2.5, still in kilometres; the writers convert it to miles.
        const double difference = (endsList ? item.Km : nextKm) - item.Km;
        RowWriter rows(rowCount);
        if (!rows.Ready()) {
            error = ExtBSTR(kNoMemory);
            return E_OUTOFMEMORY;
        }
        // The layout is chosen by row count, so this works only as long as the three counts differ
        // from one another.
        if (rowCount == kStandardRows) {
            WriteStandard(rows, item, *entry, difference, entryId, context, lastManeuver);
        } else if (rowCount == kVariant1Rows) {
            WriteVariant1(rows, item, *entry, difference, entryId, context, lastManeuver);
        } else {
            WriteVariant2(rows, item, *entry, difference, context);
        }
        rows.Detach(out);
        return S_OK;
    } catch (...) {
        // The row writers free what they built; out is written only by the last, non-throwing
        // step.
        error = ExtBSTR(kUnknownError);
        return E_FAIL;
    }
}

// Uses the same mappings as the arrays, with one difference: for a kind above 12 the standard and
// variant 1 arrays leave the entry type empty, while this returns etNormal.
int32_t EntryTypeOf(const RouteListEntry& entry, int32_t listType) noexcept {
    return listType == listtype::Variant2 ? Variant2EntryType(entry.m_Importance)
                                          : EntryType(entry.m_Importance, entry.m_LocationType);
}

void RoadEditorAttributes(VARIANT& out, const RouteListEntry& entry) {
    if (entry.m_Attributes.empty()) {
        return;
    }
    // Both dimensions start at 0 here, unlike the row arrays, which start at 1. The first index is
    // the attribute, and the second selects code (0) or value (1).
    std::array<SAFEARRAYBOUND, 2> bounds{
        {{static_cast<ULONG>(entry.m_Attributes.size()), 0}, {2, 0}}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds.data());
    if (array == nullptr) {
        throw std::bad_alloc();
    }
    // Handed to out before it is filled, so a throw below leaves the array with its owner instead
    // of leaking it. Out must be empty on entry, because its old content is overwritten without
    // being cleared.
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    for (size_t i = 0; i < entry.m_Attributes.size(); ++i) {
        const RouteAttribute& attribute = entry.m_Attributes[i];
        std::array<LONG, 2> at{static_cast<LONG>(i), 0};
        VARIANT code;
        VariantInit(&code);
        code.vt = VT_I4;
        code.lVal = attribute.Code();
        VARIANT value = attribute.Value();
        // SafeArrayPutElement stores a copy of the variant, so the locals can be reused for the
        // next element. A failure of any sort is raised as bad_alloc, which
        // CreateSingleRouteEntryVariant turns into E_FAIL.
        if (FAILED(SafeArrayPutElement(array, at.data(), &code))) {
            throw std::bad_alloc();
        }
        at[1] = 1;
        if (FAILED(SafeArrayPutElement(array, at.data(), &value))) {
            throw std::bad_alloc();
        }
    }
}

} // namespace rtg
