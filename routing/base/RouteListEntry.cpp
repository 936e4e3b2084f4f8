/*
 * Copies, takes over and streams route-list entries. Copy construction, copy assignment and Assign
 * end in CopyFrom or TakeFrom, which hand the base part to its own assignment, treat this layer's
 * texts one by one and leave the plain numbers to CopyNumbers. WriteTo and ReadFrom mirror each
 * other: WriteTo adds no field names, so both must name the same fields in the same order with the
 * same versions. A stored count is checked against the bytes left before its items are read.
 * RouteAttribute owns a deep copy of its VARIANT, so copying one can throw while moving one
 * cannot.
 */
#include "routing/base/RouteListEntry.h"

#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"

#include <new>
#include <string>
#include <utility>

namespace rtg {

namespace {

// The route-file versions from which the later fields of an entry exist.
constexpr int32_t kAlways = RtgStream::kAlways;
constexpr int32_t kClassFlagsVersion = 502;
constexpr int32_t kBreakDescriptionVersion = 503;
constexpr int32_t kStationNumberVersion = 506;
// An upper bound, unlike its neighbours: versions up to and including 511 hold the value, 512 and
// later do not.
constexpr int32_t kLastVersionWithDroppedValue = 511;
constexpr int32_t kAttributesVersion = 513;
constexpr int32_t kLezClassVersion = 517;
constexpr int32_t kUrbanVersion = 519;
// The version decides whether a field is present, not where it stands: this id is stored fourth,
// ahead of fields that are older.
constexpr int32_t kMapLinkIdVersion = 521;
constexpr int32_t kBrunnelVersion = 523;
constexpr int32_t kRestrictionsVersion = 528;
constexpr int32_t kLinkDistanceVersion = 537;

// A stored point is two int32; a stored attribute at least its code, its type code and one
// byte of value (a boolean).
constexpr size_t kPointBytes = 8;
constexpr size_t kMinAttributeBytes = 9;

// For an attribute count of 500 the message reads "damaged route-list entry: attribute count 500
// exceeds the route data left".
[[noreturn]] void ThrowDamaged(const char* what, int32_t count) {
    const std::string text = std::string("damaged route-list entry: ") + what + " count " +
                             std::to_string(count) + " exceeds the route data left";
    throw RtgException(ExtBSTR(u"RouteListEntry::ReadFrom"), E_FAIL, ExtBSTR(text.c_str()));
}

// Dividing the bytes left, rather than multiplying the count, cannot overflow. With 100 bytes left
// and 8 per point, 100 / 8 = 12, so 12 points pass and 13 throw. Zero and negative counts pass;
// the callers then read no items.
void CheckCount(const RtgStream& stream, const char* what, int32_t count, size_t itemBytes) {
    if (count > 0 && static_cast<size_t>(count) > stream.Remaining() / itemBytes) {
        ThrowDamaged(what, count);
    }
}

} // namespace

RouteAttribute::RouteAttribute() noexcept = default;

// VariantCopy clears its destination before copying, so it relies on m_Value already being a valid
// variant when the body starts. Any failure code it returns leaves here as std::bad_alloc.
RouteAttribute::RouteAttribute(int32_t code, const VARIANT& value) : m_Code(code) {
    if (FAILED(VariantCopy(&m_Value.Get(), &value))) {
        throw std::bad_alloc();
    }
}

RouteAttribute::RouteAttribute(const RouteAttribute& other)
    : RouteAttribute(other.m_Code, other.m_Value.Get()) {}

// Being noexcept lets std::vector move attributes when it grows, instead of deep-copying each
// value.
RouteAttribute::RouteAttribute(RouteAttribute&& other) noexcept = default;

RouteAttribute& RouteAttribute::operator=(const RouteAttribute& other) {
    if (this != &other) {
        // The copy can throw, so it is made before this object changes; the move assignment that
        // follows cannot fail.
        RouteAttribute copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RouteAttribute& RouteAttribute::operator=(RouteAttribute&& other) noexcept = default;

RouteAttribute::~RouteAttribute() = default;

// The base part is copied by CopyFrom with the rest, in one place.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
RouteListEntry::RouteListEntry(const RouteListEntry& other) : RouteListEntryBase() {
    CopyFrom(other);
}

// Because the copy operations are declared, the class gets no implicit move operations: std::move
// on an entry still copies. Taking over happens only through Assign with move set.
RouteListEntry& RouteListEntry::operator=(const RouteListEntry& other) {
    if (&other != this) {
        CopyFrom(other);
    }
    return *this;
}

void RouteListEntry::Assign(RouteListEntry& source, bool move) {
    // Without this test, taking over from itself would end with the entry's own polygon cleared.
    if (&source == this) {
        return;
    }
    if (move) {
        TakeFrom(source);
    } else {
        CopyFrom(source);
    }
}

void RouteListEntry::CopyFrom(const RouteListEntry& source) {
    RouteListEntryBase::operator=(source);
    m_Text1 = source.m_Text1;
    m_Text2 = source.m_Text2;
    m_Comment = source.m_Comment;
    m_Text3 = source.m_Text3;
    m_BreakDescription = source.m_BreakDescription;
    m_ManeuverText = source.m_ManeuverText;
    // A new field of this layer belongs in CopyNumbers, or, if it owns memory, both here and in
    // TakeFrom; otherwise copies silently lose it.
    CopyNumbers(source);
}

void RouteListEntry::TakeFrom(RouteListEntry& source) {
    // The attribute list is copied, not taken; the copy is made first, so that running out
    // of memory leaves both entries as they were.
    std::vector<RouteAttribute> attributes = source.m_Attributes;
    RouteListEntryBase& sourceBase = source; // only the base part moves here
    RouteListEntryBase::operator=(std::move(sourceBase));
    // The base move has just brought the source's own list into m_Attributes. It goes back to the
    // source before the copy takes its place here, so both entries end with equal lists.
    source.m_Attributes = std::move(m_Attributes);
    m_Attributes = std::move(attributes);
    source.ClearPolygon();
    m_Text1 = std::move(source.m_Text1);
    m_Text2 = std::move(source.m_Text2);
    m_Comment = std::move(source.m_Comment);
    m_Text3 = std::move(source.m_Text3);
    m_BreakDescription = std::move(source.m_BreakDescription);
    m_ManeuverText = std::move(source.m_ManeuverText);
    CopyNumbers(source);
}

void RouteListEntry::CopyNumbers(const RouteListEntry& source) noexcept {
    m_Value1 = source.m_Value1;
    m_Value2 = source.m_Value2;
    m_Map = source.m_Map;
    m_Compass = source.m_Compass;
    m_PrintPointX = source.m_PrintPointX;
    m_PrintPointY = source.m_PrintPointY;
    m_RestType = source.m_RestType;
    m_StayTime = source.m_StayTime;
    m_ManeuverId = source.m_ManeuverId;
    m_ManeuverType = source.m_ManeuverType;
    m_Angle = source.m_Angle;
    m_LinkDistance = source.m_LinkDistance;
}

void RouteListEntry::ClearPolygon() noexcept {
    // Swapping with a temporary releases the storage, which clear() would keep as capacity.
    std::vector<POINT>().swap(m_Polygon);
}

// The stream's version selects the fields. At version 520, for example, the urban flag (519) is
// stored, while the map link id (521), brunnel type (523), restrictions (528) and link distance
// (537) are left out.
void RouteListEntry::WriteTo(RtgStream& stream) const {
    stream.AddLong(m_X, kAlways);
    stream.AddLong(m_Y, kAlways);
    stream.AddLongLong(m_FirstLinkId, kAlways);
    stream.AddLongLong(m_MapLinkId, kMapLinkIdVersion);
    stream.AddLong(m_Reference1, kAlways);
    stream.AddLong(m_Reference2, kAlways);
    stream.AddShort(m_NodeType, kAlways);
    for (int32_t value : {m_SegmentType, m_RoadType, m_Distance, m_Time, m_Importance, m_Angle}) {
        stream.AddLong(value, kAlways);
    }
    stream.AddShort(m_CountryCode, kAlways);
    stream.AddShort(m_SegmentCountryCode, kAlways);
    stream.AddChar(m_RealFerry, kAlways);
    stream.AddChar(m_SpareFlag, kAlways);
    stream.AddChar(m_AliasUsed, kAlways);
    stream.AddLongLong(m_SpareValue, kAlways);
    for (int32_t value : {m_Value1, m_Value2, m_Map, m_Compass, m_PrintPointX, m_PrintPointY,
                          m_RestType, m_StayTime}) {
        stream.AddLong(value, kAlways);
    }
    stream.AddLong(static_cast<int32_t>(m_Polygon.size()), kAlways);
    for (const POINT& point : m_Polygon) {
        stream.AddLong(point.x, kAlways);
        stream.AddLong(point.y, kAlways);
    }
    for (const ExtBSTR* text :
         {&m_StreetName, &m_NodeText, &m_AdditionalInfo, &m_DirectionInfo, &m_Text1, &m_Text2,
          &m_Comment, &m_Text3, &m_LocationInfo, &m_SignText, &m_SuccessorRoad}) {
        stream.AddString(*text, kAlways);
    }
    stream.AddChar(m_Turn, kAlways);
    stream.AddChar(m_ManeuverKind, kAlways);
    stream.AddShort(m_LocationType, kAlways);
    // m_Direction comes first here although the class declares it after the three flags; the
    // stored order is the one to keep.
    for (uint8_t flag : {m_Direction, m_TollFlag, m_FlagB, m_FlagC}) {
        stream.AddChar(flag, kAlways);
    }
    stream.AddShort(m_DirInfoNodeType, kAlways);
    stream.AddShort(m_ManeuverType, kAlways);
    // The id travels as the int32 with the same bits: 0xFFFFFFFF is stored as -1, and ReadFrom
    // casts it back.
    stream.AddLong(static_cast<int32_t>(m_ManeuverId), kAlways);
    stream.AddString(m_ManeuverText, kAlways);
    stream.AddChar(m_IsOneWay, kAlways);
    // The version argument gives only the first version of a field, so a slot that ends at 511
    // needs its own test. The zero keeps the later fields at their places.
    if (stream.Version() <= kLastVersionWithDroppedValue) {
        stream.AddLong(0, kAlways);
    }
    // Ferry precedes ramp, the reverse of their declaration.
    for (uint8_t flag : {m_NetworkClass, m_SpeedClass, m_IsFerry, m_IsRamp}) {
        stream.AddChar(flag, kClassFlagsVersion);
    }
    stream.AddString(m_BreakDescription, kBreakDescriptionVersion);
    stream.AddLong(m_StationNumber, kStationNumberVersion);
    stream.AddLong(static_cast<int32_t>(m_Attributes.size()), kAttributesVersion);
    for (const RouteAttribute& attribute : m_Attributes) {
        stream.AddLong(attribute.Code(), kAttributesVersion);
        stream.Add(attribute.Value(), kAttributesVersion);
    }
    stream.AddChar(m_LezClass, kLezClassVersion);
    stream.AddChar(m_IsUrban, kUrbanVersion);
    stream.AddChar(m_BrunnelType, kBrunnelVersion);
    // One byte per flag, so 13 in all. A flag added before rfCount would lengthen each stored
    // entry from version 528 on and shift what follows.
    for (uint8_t flag : m_Restrictions) {
        stream.AddChar(flag, kRestrictionsVersion);
    }
    stream.AddLong(m_LinkDistance, kLinkDistanceVersion);
}

void RouteListEntry::ReadFrom(RtgStream& stream) {
    // A stored count of zero leaves m_Polygon untouched below, so an old polygon would otherwise
    // survive the read.
    ClearPolygon();
    stream.ReadLong(m_X, kAlways);
    stream.ReadLong(m_Y, kAlways);
    stream.ReadLongLong(m_FirstLinkId, kAlways);
    stream.ReadLongLong(m_MapLinkId, kMapLinkIdVersion);
    stream.ReadLong(m_Reference1, kAlways);
    stream.ReadLong(m_Reference2, kAlways);
    stream.ReadShort(m_NodeType, kAlways);
    for (int32_t* value :
         {&m_SegmentType, &m_RoadType, &m_Distance, &m_Time, &m_Importance, &m_Angle}) {
        stream.ReadLong(*value, kAlways);
    }
    stream.ReadShort(m_CountryCode, kAlways);
    stream.ReadShort(m_SegmentCountryCode, kAlways);
    stream.ReadChar(m_RealFerry, kAlways);
    stream.ReadChar(m_SpareFlag, kAlways);
    stream.ReadChar(m_AliasUsed, kAlways);
    stream.ReadLongLong(m_SpareValue, kAlways);
    for (int32_t* value : {&m_Value1, &m_Value2, &m_Map, &m_Compass, &m_PrintPointX, &m_PrintPointY,
                           &m_RestType, &m_StayTime}) {
        stream.ReadLong(*value, kAlways);
    }
    int32_t points = 0;
    stream.ReadLong(points, kAlways);
    CheckCount(stream, "polygon point", points, kPointBytes);
    if (points > 0) {
        // Filled apart from the entry, so data that ends early leaves the entry without a polygon
        // rather than with a partly filled one.
        std::vector<POINT> polygon(static_cast<size_t>(points));
        for (POINT& point : polygon) {
            stream.ReadLong(point.x, kAlways);
            stream.ReadLong(point.y, kAlways);
        }
        m_Polygon = std::move(polygon);
    }
    for (ExtBSTR* text :
         {&m_StreetName, &m_NodeText, &m_AdditionalInfo, &m_DirectionInfo, &m_Text1, &m_Text2,
          &m_Comment, &m_Text3, &m_LocationInfo, &m_SignText, &m_SuccessorRoad}) {
        stream.ReadString(*text, kAlways);
    }
    stream.ReadChar(m_Turn, kAlways);
    stream.ReadChar(m_ManeuverKind, kAlways);
    stream.ReadShort(m_LocationType, kAlways);
    for (uint8_t* flag : {&m_Direction, &m_TollFlag, &m_FlagB, &m_FlagC}) {
        stream.ReadChar(*flag, kAlways);
    }
    stream.ReadShort(m_DirInfoNodeType, kAlways);
    stream.ReadShort(m_ManeuverType, kAlways);
    int32_t maneuverId = static_cast<int32_t>(m_ManeuverId);
    stream.ReadLong(maneuverId, kAlways);
    m_ManeuverId = static_cast<uint32_t>(maneuverId);
    stream.ReadString(m_ManeuverText, kAlways);
    stream.ReadChar(m_IsOneWay, kAlways);
    if (stream.Version() <= kLastVersionWithDroppedValue) {
        int32_t dropped = 0;
        stream.ReadLong(dropped, kAlways);
    }
    for (uint8_t* flag : {&m_NetworkClass, &m_SpeedClass, &m_IsFerry, &m_IsRamp}) {
        stream.ReadChar(*flag, kClassFlagsVersion);
    }
    stream.ReadString(m_BreakDescription, kBreakDescriptionVersion);
    stream.ReadLong(m_StationNumber, kStationNumberVersion);
    // Files older than version 513 hold no count; the zero then stands and the loop is skipped.
    int32_t attributes = 0;
    stream.ReadLong(attributes, kAttributesVersion);
    CheckCount(stream, "attribute", attributes, kMinAttributeBytes);
    for (int32_t i = 0; i < attributes; ++i) {
        RouteAttribute attribute;
        int32_t code = 0;
        stream.ReadLong(code, kAttributesVersion);
        attribute.SetCode(code);
        stream.ReadVariant(attribute.MutableValue(), kAttributesVersion);
        // Attributes read before a later failure stay in the list.
        m_Attributes.push_back(std::move(attribute));
    }
    stream.ReadChar(m_LezClass, kLezClassVersion);
    stream.ReadChar(m_IsUrban, kUrbanVersion);
    stream.ReadChar(m_BrunnelType, kBrunnelVersion);
    for (uint8_t& flag : m_Restrictions) {
        stream.ReadChar(flag, kRestrictionsVersion);
    }
    stream.ReadLong(m_LinkDistance, kLinkDistanceVersion);
}

} // namespace rtg
