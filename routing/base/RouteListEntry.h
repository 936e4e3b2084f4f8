#pragma once
// RouteListEntry: one element of a calculated route list, a station entry or a road-segment
// entry, with its position, polygon, identifiers, names, classes, flags, manoeuvre data, break
// data and road-editor attributes. Route-list building fills entries; the route lister and the
// route objects keep them, present them as route-list columns and store them in route files.
//
// Two layers: RouteListEntryBase (segment and manoeuvre data) and RouteListEntry (list, break
// and manoeuvre-text data). The entry owns its texts (empty = null), its polygon and its
// attribute values. Assign copies or takes over; the attribute list is always copied.
//
// The route lister's names for the fields (its segment record is this entry): turn side, turn
// grade and turn kind are m_Turn, m_Direction and m_ManeuverKind; the level code (entry kind
// code: 1 station, 2 pause, 4 to 10 important, 12 detail) is m_Importance; distance and time
// from the start are m_Value1 and m_Value2; the toll amount is m_SpareValue; length and
// duration are m_Distance and m_Time; the second coordinate pair is m_Reference1 and
// m_Reference2; the second country code is m_SegmentCountryCode; the road text is
// m_StreetName; the location text is m_LocationInfo; the "sb" and "tb" marks are m_FlagB and
// m_FlagC. Its fields without a counterpart here are not stored.
//
// WriteTo/ReadFrom store the entry on an RtgStream, each field from the route-file version
// in which it appeared (fields a file lacks keep their defaults). ReadFrom throws RtgException:
// -2005 at "RtgStream::Add" for an attribute of a type the stream cannot hold, and E_FAIL at
// "RouteListEntry::ReadFrom" when a polygon or attribute count cannot fit in the bytes left
// (nothing is allocated for it), E_FAIL at "RtgStream::Read" when the data ends early; the
// entry read so far stays incomplete. One thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Rect.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rtg {

class RtgStream;

// One road-editor attribute of an entry: its code and an owned value.
class RouteAttribute {
public:
    RouteAttribute() noexcept;
    // Takes a deep copy of value (std::bad_alloc when memory is out).
    RouteAttribute(int32_t code, const VARIANT& value);
    RouteAttribute(const RouteAttribute& other);
    RouteAttribute(RouteAttribute&& other) noexcept;
    RouteAttribute& operator=(const RouteAttribute& other);
    RouteAttribute& operator=(RouteAttribute&& other) noexcept;
    ~RouteAttribute();

    int32_t Code() const noexcept { return m_Code; }
    const VARIANT& Value() const noexcept { return m_Value.Get(); }
    // The value for filling (a stream read replaces it).
    VARIANT& MutableValue() noexcept { return m_Value.Get(); }
    void SetCode(int32_t code) noexcept { m_Code = code; }

private:
    int32_t m_Code = 0;
    OwnedVariant m_Value;
};

// The restriction flags of an entry, in their stored order.
enum ERestrictionFlag {
    rfResidentialCar,
    rfResidentialTruck,
    rfFreeForDelivery,
    rfFreeForEmergency,
    rfBlockedInWinter,
    rfBlockedTimeDependent,
    rfFreeForProject,
    rfBlockedForProject,
    rfHasIgnoredBannedTurnAtTarget,
    rfBannedTurnIsFreeForNonTruck,
    rfBannedTurnIsFreeForAuthorizedVehicles,
    rfBannedTurnIsFreeForEmergency,
    rfBannedTurnIsFreeForProject,
    rfCount
};

// Low-emission zone classes; other values stand for an unknown class.
enum EVehicleLEZClass : uint8_t { vgtGreen = 1, vgtYellow = 2, vgtRed = 3, vgtNone = 15 };

class RouteListEntryBase {
public:
    virtual ~RouteListEntryBase() = default;

    int32_t m_X = 0; // position in map coordinates
    int32_t m_Y = 0;
    int64_t m_FirstLinkId = 0; // 0 for the last segment of a leg and for segments without links
    int64_t m_MapLinkId = 0;   // last link of the segment in the map data
    int32_t m_Reference1 = -1; // kept and stored unchanged; segment entries set both to 0
    int32_t m_Reference2 = -1;
    ExtBSTR m_StreetName; // name and number of the segment joined with "\"
    ExtBSTR m_NodeText;   // station name, or the second sign text of a manoeuvre
    int16_t m_NodeType = 0;
    int32_t m_SegmentType = 0; // ESegmentTypes
    int32_t m_RoadType = 0;    // ERoadSpeedTypes
    uint8_t m_NetworkClass = 0;
    uint8_t m_SpeedClass = 0;
    uint8_t m_IsRamp = 0;
    uint8_t m_IsFerry = 0;
    uint8_t m_IsUrban = 0;
    uint8_t m_BrunnelType = 0;
    std::array<uint8_t, rfCount> m_Restrictions{}; // indexed by ERestrictionFlag
    int32_t m_Distance = 0;                        // metres
    int32_t m_Time = 0;                            // in the unit of the engine's list times
    int32_t m_Importance = 255;                    // 1 for stations; 4, 12 or 255
    int32_t m_StationNumber = -1;                  // index in the station list on station entries
    std::vector<POINT> m_Polygon;                  // map coordinates
    int16_t m_CountryCode = 0;
    int16_t m_SegmentCountryCode = 0;
    int16_t m_NodeCountryCode = 0; // shown in the list, not stored in route files
    ExtBSTR m_AdditionalInfo;
    ExtBSTR m_DirectionInfo;
    uint8_t m_RealFerry = 1;
    uint8_t m_SpareFlag = 0;
    uint8_t m_AliasUsed = 0;
    int64_t m_SpareValue = 0;
    uint8_t m_TollFlag = 0;
    uint8_t m_FlagB = 0;
    uint8_t m_FlagC = 0;
    uint8_t m_Direction = 0;
    uint8_t m_Turn = 0;
    uint8_t m_ManeuverKind = 0;
    int16_t m_LocationType = 0;    // ELocationType
    int16_t m_DirInfoNodeType = 0; // ELocationType
    ExtBSTR m_SignText;            // first sign text, "#" replaced by "/"
    ExtBSTR m_LocationInfo;
    ExtBSTR m_SuccessorRoad;
    uint8_t m_IsOneWay = 0;
    std::vector<RouteAttribute> m_Attributes;
    uint8_t m_LezClass = vgtNone; // EVehicleLEZClass

protected:
    RouteListEntryBase() = default;
    RouteListEntryBase(const RouteListEntryBase&) = default;
    RouteListEntryBase& operator=(const RouteListEntryBase&) = default;
    RouteListEntryBase& operator=(RouteListEntryBase&&) noexcept = default;
};

class RouteListEntry : public RouteListEntryBase {
public:
    RouteListEntry() = default;
    RouteListEntry(const RouteListEntry& other);
    RouteListEntry& operator=(const RouteListEntry& other);
    ~RouteListEntry() override = default;

    // Every field of both layers from source. move clear: texts copied, polygon duplicated;
    // move set: texts and polygon taken over, the source keeps neither. The attribute list
    // becomes a copy of the source's either way. Nothing happens for the entry itself.
    void Assign(RouteListEntry& source, bool move);
    void ClearPolygon() noexcept;

    void WriteTo(RtgStream& stream) const;
    // Clears the polygon first; attributes read are appended to the list.
    void ReadFrom(RtgStream& stream);

    ExtBSTR m_Text1; // kept and stored unchanged
    ExtBSTR m_Text2;
    ExtBSTR m_Comment;
    ExtBSTR m_Text3;
    int32_t m_Value1 = 0; // kept and stored unchanged
    int32_t m_Value2 = 0;
    int32_t m_Map = 0;
    int32_t m_Compass = -1;
    int32_t m_PrintPointX = 0;
    int32_t m_PrintPointY = 0;
    int32_t m_RestType = 0; // 1 to 7; bit 0x1000 marks further break marks in the other bits
    int32_t m_StayTime = 0;
    ExtBSTR m_BreakDescription;
    uint32_t m_ManeuverId = 0;
    int16_t m_ManeuverType = 0; // -k: the manoeuvre of the entry k places before
    ExtBSTR m_ManeuverText;
    int32_t m_Angle = 0;        // shown as angle - 90
    int32_t m_LinkDistance = 0; // of a station

private:
    void CopyFrom(const RouteListEntry& source);
    void TakeFrom(RouteListEntry& source);
    // The fields of this layer that own nothing.
    void CopyNumbers(const RouteListEntry& source) noexcept;
};

} // namespace rtg
