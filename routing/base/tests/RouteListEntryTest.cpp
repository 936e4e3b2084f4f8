// Route-list entries: the stored record of every route-file version, compared with bytes
// written from the record's layout table, copy and move, and damaged records.

#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"

#include "testing/writers/RouteListEntryBytes.h"

#include <string>
#include <vector>

namespace {

using fixtures::RouteListEntryItems;
using fixtures::StoredAttribute;
using rtg::RouteListEntry;
using rtg::RtgStream;

// A null BSTR gives an empty string here, so comparisons made through this helper cannot tell null
// from empty. Code that has to see the null itself, as the check after a move does, calls Get()
// directly.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// Every item with a value of its own, so that a swapped or shifted field shows.
RouteListEntryItems FullItems() {
    RouteListEntryItems e;
    e.x = 1001;
    e.y = -1002;
    // The eight bytes all differ, so a reversed byte order or swapped halves change the value. The
    // next id does the same with a negative number.
    e.firstLinkId = 0x0102030405060708LL;
    e.mapLinkId = -0x1112131415161718LL;
    e.reference1 = 21;
    e.reference2 = 22;
    e.nodeType = 31;
    e.segmentType = 41;
    e.roadType = 42;
    e.distance = 43000;
    e.time = 44;
    e.importance = 12;
    e.angle = 135;
    e.countryCode = 49;
    e.segmentCountryCode = 43;
    e.realFerry = 0;
    e.spareFlag = 2;
    e.aliasUsed = 3;
    e.spareValue = 123456789012LL;
    e.value1 = 51;
    e.value2 = 52;
    e.map = 53;
    e.compass = 54;
    e.printPointX = 55;
    e.printPointY = 56;
    e.restType = 0x1003;
    e.stayTime = 58;
    e.polygon = {{10, 20}, {-30, 40}, {50, -60}};
    // The order matters: FullEntry pairs these strings by index with its own list of field
    // pointers. Index 8 is the location and index 9 the sign text, for example. The first string
    // holds a backslash and a non-ASCII letter, so both have to survive storing.
    const char16_t* texts[11] = {u"B 27\\Hauptstra\u00DFe",
                                 u"Nodetext",
                                 u"Additional",
                                 u"Direction",
                                 u"Text one",
                                 u"Text two",
                                 u"Comment",
                                 u"Text three",
                                 u"Location",
                                 u"Sign/Text",
                                 u"Successor"};
    for (int i = 0; i < 11; ++i) {
        e.texts[i] = texts[i];
    }
    e.turn = 61;
    e.maneuverKind = 62;
    e.locationType = 63;
    e.direction = 71;
    e.tollFlag = 72;
    e.flagB = 73;
    e.flagC = 74;
    e.dirInfoNodeType = 75;
    e.maneuverType = -2;
    e.maneuverId = 77;
    e.maneuverText = u"Turn left";
    e.oneWay = 78;
    // FullEntry sets no field from this value, because it exists only in stored records of
    // versions up to 511. Its four bytes are equal, so a reader that wrongly takes them for
    // another item gets 0x5A from each of them.
    e.droppedValue = 0x5A5A5A5A;
    e.networkClass = 81;
    e.speedClass = 82;
    e.ferry = 83;
    e.ramp = 84;
    e.breakDescription = u"Pause";
    e.stationNumber = 85;
    // Each element gives code, VARIANT type, number, real and text, and the type decides which of
    // the last three counts. The types are VT_I4 (3), VT_R8 (5), VT_BSTR (8), VT_BOOL (11) and
    // VT_INT (22), one of each. 0.25 is exact in binary, so it can later be compared with plain
    // equality.
    e.attributes = {{101, 3, 42, 0, u""},
                    {102, 5, 0, 0.25, u""},
                    {103, 8, 0, 0, u"Tor"},
                    {104, 11, 1, 0, u""},
                    {105, 22, -3, 0, u""}};
    e.lezClass = 2;
    e.urban = 91;
    e.brunnelType = 92;
    for (int i = 0; i < 13; ++i) {
        e.restrictions[i] = static_cast<uint8_t>(100 + i);
    }
    e.linkDistance = 99;
    return e;
}

// Builds the attribute through a temporary VARIANT that is cleared before the return. The result
// therefore has to hold its own copy of a string value, which ExpectSameAttributes relies on when
// it reads the text.
rtg::RouteAttribute Attribute(const StoredAttribute& stored) {
    VARIANT value;
    VariantInit(&value);
    // The type has to match the union member filled below: VariantClear uses it to decide whether
    // there is a string to free.
    value.vt = static_cast<VARTYPE>(stored.type);
    switch (stored.type) {
    case VT_R8:
        value.dblVal = stored.real;
        break;
    case VT_BSTR:
        // The string must come from SysAllocString, since VariantClear releases it with the
        // matching BSTR call. A pointer into the stored text would be freed wrongly.
        value.bstrVal = SysAllocString(stored.text.c_str());
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1, not 1, so the stored number 1 is translated rather than copied into
        // boolVal.
        value.boolVal = stored.number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        // Serves both VT_I4 and VT_INT: lVal and intVal are 32-bit members sharing the same
        // storage, so -3 stored as type 22 reads back the same through either.
        value.lVal = stored.number;
    }
    rtg::RouteAttribute attribute(stored.code, value);
    VariantClear(&value);
    return attribute;
}

// The entry that FullItems describes, set field by field.
RouteListEntry FullEntry() {
    // Both descriptions come from FullItems, so a new item has to be added there, here and in
    // ExpectSameEntry to be covered. The dropped value and the two count overrides have no
    // counterpart in the entry.
    const RouteListEntryItems i = FullItems();
    RouteListEntry e;
    e.m_X = i.x;
    e.m_Y = i.y;
    e.m_FirstLinkId = i.firstLinkId;
    e.m_MapLinkId = i.mapLinkId;
    e.m_Reference1 = i.reference1;
    e.m_Reference2 = i.reference2;
    e.m_NodeType = i.nodeType;
    e.m_SegmentType = i.segmentType;
    e.m_RoadType = i.roadType;
    e.m_Distance = i.distance;
    e.m_Time = i.time;
    e.m_Importance = i.importance;
    e.m_Angle = i.angle;
    e.m_CountryCode = i.countryCode;
    e.m_SegmentCountryCode = i.segmentCountryCode;
    e.m_RealFerry = i.realFerry;
    e.m_SpareFlag = i.spareFlag;
    e.m_AliasUsed = i.aliasUsed;
    e.m_SpareValue = i.spareValue;
    e.m_Value1 = i.value1;
    e.m_Value2 = i.value2;
    e.m_Map = i.map;
    e.m_Compass = i.compass;
    e.m_PrintPointX = i.printPointX;
    e.m_PrintPointY = i.printPointY;
    e.m_RestType = i.restType;
    e.m_StayTime = i.stayTime;
    for (const auto& [x, y] : i.polygon) {
        e.m_Polygon.push_back(POINT{x, y});
    }
    // Same order as the texts in FullItems, not the order of the fields in the class. Moving one
    // pointer without its string would put a text into the wrong field and make the byte
    // comparison fail.
    ExtBSTR* texts[11] = {&e.m_StreetName,   &e.m_NodeText, &e.m_AdditionalInfo, &e.m_DirectionInfo,
                          &e.m_Text1,        &e.m_Text2,    &e.m_Comment,        &e.m_Text3,
                          &e.m_LocationInfo, &e.m_SignText, &e.m_SuccessorRoad};
    for (int n = 0; n < 11; ++n) {
        *texts[n] = i.texts[n].c_str();
    }
    e.m_Turn = i.turn;
    e.m_ManeuverKind = i.maneuverKind;
    e.m_LocationType = i.locationType;
    e.m_Direction = i.direction;
    e.m_TollFlag = i.tollFlag;
    e.m_FlagB = i.flagB;
    e.m_FlagC = i.flagC;
    e.m_DirInfoNodeType = i.dirInfoNodeType;
    e.m_ManeuverType = i.maneuverType;
    e.m_ManeuverId = static_cast<uint32_t>(i.maneuverId);
    e.m_ManeuverText = i.maneuverText.c_str();
    e.m_IsOneWay = i.oneWay;
    e.m_NetworkClass = i.networkClass;
    e.m_SpeedClass = i.speedClass;
    e.m_IsFerry = i.ferry;
    e.m_IsRamp = i.ramp;
    e.m_BreakDescription = i.breakDescription.c_str();
    e.m_StationNumber = i.stationNumber;
    for (const StoredAttribute& stored : i.attributes) {
        e.m_Attributes.push_back(Attribute(stored));
    }
    e.m_LezClass = i.lezClass;
    e.m_IsUrban = i.urban;
    e.m_BrunnelType = i.brunnelType;
    for (int n = 0; n < 13; ++n) {
        e.m_Restrictions[n] = i.restrictions[n];
    }
    e.m_LinkDistance = i.linkDistance;
    return e;
}

// The asserts return from this helper only, so a caller goes on with its remaining checks after a
// failure here. The size has to match before the loop, because the loop indexes both lists by the
// length of the first.
void ExpectSameAttributes(const std::vector<rtg::RouteAttribute>& a,
                          const std::vector<rtg::RouteAttribute>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t n = 0; n < a.size(); ++n) {
        SCOPED_TRACE(n);
        const VARIANT& va = a[n].Value();
        const VARIANT& vb = b[n].Value();
        EXPECT_EQ(a[n].Code(), b[n].Code());
        // Has to be an assert: the switch reads the union member of b by the type of a, and with
        // different types it could take a number for a string pointer.
        ASSERT_EQ(va.vt, vb.vt);
        switch (va.vt) {
        case VT_R8:
            EXPECT_EQ(va.dblVal, vb.dblVal);
            break;
        case VT_BSTR:
            EXPECT_EQ(Text(ExtBSTR(va)), Text(ExtBSTR(vb)));
            EXPECT_NE(va.bstrVal, vb.bstrVal); // each entry owns its value
            break;
        case VT_BOOL:
            EXPECT_EQ(va.boolVal, vb.boolVal);
            break;
        default:
            EXPECT_EQ(va.lVal, vb.lVal);
        }
    }
}

// Every field of both layers.
void ExpectSameEntry(const RouteListEntry& a, const RouteListEntry& b) {
    // The checks are expectations rather than asserts, so one run reports each differing field.
    // The exception is the polygon size, where a mismatch ends the comparison, since the loop
    // after it would index past the shorter list.
    EXPECT_EQ(a.m_X, b.m_X);
    EXPECT_EQ(a.m_Y, b.m_Y);
    EXPECT_EQ(a.m_FirstLinkId, b.m_FirstLinkId);
    EXPECT_EQ(a.m_MapLinkId, b.m_MapLinkId);
    EXPECT_EQ(a.m_Reference1, b.m_Reference1);
    EXPECT_EQ(a.m_Reference2, b.m_Reference2);
    EXPECT_EQ(Text(a.m_StreetName), Text(b.m_StreetName));
    EXPECT_EQ(Text(a.m_NodeText), Text(b.m_NodeText));
    EXPECT_EQ(a.m_NodeType, b.m_NodeType);
    EXPECT_EQ(a.m_SegmentType, b.m_SegmentType);
    EXPECT_EQ(a.m_RoadType, b.m_RoadType);
    EXPECT_EQ(a.m_NetworkClass, b.m_NetworkClass);
    EXPECT_EQ(a.m_SpeedClass, b.m_SpeedClass);
    EXPECT_EQ(a.m_IsRamp, b.m_IsRamp);
    EXPECT_EQ(a.m_IsFerry, b.m_IsFerry);
    EXPECT_EQ(a.m_IsUrban, b.m_IsUrban);
    EXPECT_EQ(a.m_BrunnelType, b.m_BrunnelType);
    EXPECT_EQ(a.m_Restrictions, b.m_Restrictions);
    EXPECT_EQ(a.m_Distance, b.m_Distance);
    EXPECT_EQ(a.m_Time, b.m_Time);
    EXPECT_EQ(a.m_Importance, b.m_Importance);
    EXPECT_EQ(a.m_StationNumber, b.m_StationNumber);
    ASSERT_EQ(a.m_Polygon.size(), b.m_Polygon.size());
    for (size_t n = 0; n < a.m_Polygon.size(); ++n) {
        EXPECT_EQ(a.m_Polygon[n].x, b.m_Polygon[n].x);
        EXPECT_EQ(a.m_Polygon[n].y, b.m_Polygon[n].y);
    }
    EXPECT_EQ(a.m_CountryCode, b.m_CountryCode);
    EXPECT_EQ(a.m_SegmentCountryCode, b.m_SegmentCountryCode);
    // FullEntry does not set this field, so for its entries this compares the default on both
    // sides.
    EXPECT_EQ(a.m_NodeCountryCode, b.m_NodeCountryCode);
    EXPECT_EQ(Text(a.m_AdditionalInfo), Text(b.m_AdditionalInfo));
    EXPECT_EQ(Text(a.m_DirectionInfo), Text(b.m_DirectionInfo));
    EXPECT_EQ(a.m_RealFerry, b.m_RealFerry);
    EXPECT_EQ(a.m_SpareFlag, b.m_SpareFlag);
    EXPECT_EQ(a.m_AliasUsed, b.m_AliasUsed);
    EXPECT_EQ(a.m_SpareValue, b.m_SpareValue);
    EXPECT_EQ(a.m_TollFlag, b.m_TollFlag);
    EXPECT_EQ(a.m_FlagB, b.m_FlagB);
    EXPECT_EQ(a.m_FlagC, b.m_FlagC);
    EXPECT_EQ(a.m_Direction, b.m_Direction);
    EXPECT_EQ(a.m_Turn, b.m_Turn);
    EXPECT_EQ(a.m_ManeuverKind, b.m_ManeuverKind);
    EXPECT_EQ(a.m_LocationType, b.m_LocationType);
    EXPECT_EQ(a.m_DirInfoNodeType, b.m_DirInfoNodeType);
    EXPECT_EQ(Text(a.m_SignText), Text(b.m_SignText));
    EXPECT_EQ(Text(a.m_LocationInfo), Text(b.m_LocationInfo));
    EXPECT_EQ(Text(a.m_SuccessorRoad), Text(b.m_SuccessorRoad));
    EXPECT_EQ(a.m_IsOneWay, b.m_IsOneWay);
    ExpectSameAttributes(a.m_Attributes, b.m_Attributes);
    EXPECT_EQ(a.m_LezClass, b.m_LezClass);
    EXPECT_EQ(Text(a.m_Text1), Text(b.m_Text1));
    EXPECT_EQ(Text(a.m_Text2), Text(b.m_Text2));
    EXPECT_EQ(Text(a.m_Comment), Text(b.m_Comment));
    EXPECT_EQ(Text(a.m_Text3), Text(b.m_Text3));
    EXPECT_EQ(a.m_Value1, b.m_Value1);
    EXPECT_EQ(a.m_Value2, b.m_Value2);
    EXPECT_EQ(a.m_Map, b.m_Map);
    EXPECT_EQ(a.m_Compass, b.m_Compass);
    EXPECT_EQ(a.m_PrintPointX, b.m_PrintPointX);
    EXPECT_EQ(a.m_PrintPointY, b.m_PrintPointY);
    EXPECT_EQ(a.m_RestType, b.m_RestType);
    EXPECT_EQ(a.m_StayTime, b.m_StayTime);
    EXPECT_EQ(Text(a.m_BreakDescription), Text(b.m_BreakDescription));
    EXPECT_EQ(a.m_ManeuverId, b.m_ManeuverId);
    EXPECT_EQ(a.m_ManeuverType, b.m_ManeuverType);
    EXPECT_EQ(Text(a.m_ManeuverText), Text(b.m_ManeuverText));
    EXPECT_EQ(a.m_Angle, b.m_Angle);
    EXPECT_EQ(a.m_LinkDistance, b.m_LinkDistance);
}

// The bytes are compared with a record built independently of WriteTo. A round trip alone would
// still pass if WriteTo and ReadFrom shared the same mistake, such as two swapped items.
TEST(RouteListEntry, WritesTheCurrentRecordAndReadsItBack) {
    const RouteListEntry original = FullEntry();
    RtgStream writer;
    original.WriteTo(writer);
    EXPECT_EQ(writer.Bytes(), fixtures::RouteListEntryRecord(FullItems(), 538));

    RtgStream reader(writer.Bytes(), RtgStream::kCurrentVersion);
    RouteListEntry read;
    read.ReadFrom(reader);
    // The read has to use up the record exactly. A byte too few or too many would shift whatever
    // is stored after it.
    EXPECT_EQ(reader.Remaining(), 0u);
    ExpectSameEntry(read, original);
}

TEST(RouteListEntry, ReadsEachVersionsItems) {
    const RouteListEntryItems items = FullItems();
    const RouteListEntry full = FullEntry();
    const RouteListEntry defaults;
    // The versions lie on both sides of the thresholds from 506 up. At 516, for example, the
    // attributes (from 513) are read, while the low-emission class item (from 517) keeps its
    // default of 15; at 520 the urban flag (from 519) is read, but the map link id (from 521)
    // stays 0.
    for (int32_t version : {504, 505, 511, 512, 516, 520, 536, 538}) {
        SCOPED_TRACE(version);
        RtgStream reader(fixtures::RouteListEntryRecord(items, version), version);
        // A fresh entry for each version is needed because ReadFrom appends attributes: a reused
        // one would carry over those of the previous round, and the count of 5 or 0 expected below
        // would no longer hold.
        RouteListEntry e;
        e.ReadFrom(reader);
        EXPECT_EQ(reader.Remaining(), 0u);
        // Items every version has, before and after the dropped int32.
        EXPECT_EQ(e.m_X, full.m_X);
        EXPECT_EQ(e.m_Reference2, full.m_Reference2);
        EXPECT_EQ(Text(e.m_SuccessorRoad), Text(full.m_SuccessorRoad));
        EXPECT_EQ(e.m_IsOneWay, full.m_IsOneWay);
        // Items a version lacks keep their defaults.
        const auto pick = [&](int32_t from, const RouteListEntry& entry) -> const RouteListEntry& {
            // Gives the entry whose field is expected: the full one once the version has the item,
            // otherwise the one passed in. The stated reference return type avoids copying a whole
            // entry at each call.
            return version >= from ? full : entry;
        };
        EXPECT_EQ(e.m_MapLinkId, pick(521, defaults).m_MapLinkId);
        // The lowest version tried is 504, so the thresholds 502 and 503 pick the full value in
        // every round.
        EXPECT_EQ(e.m_NetworkClass, pick(502, defaults).m_NetworkClass);
        EXPECT_EQ(e.m_IsRamp, pick(502, defaults).m_IsRamp);
        EXPECT_EQ(Text(e.m_BreakDescription), Text(pick(503, defaults).m_BreakDescription));
        EXPECT_EQ(e.m_StationNumber, pick(506, defaults).m_StationNumber);
        EXPECT_EQ(e.m_Attributes.size(), pick(513, defaults).m_Attributes.size());
        EXPECT_EQ(e.m_LezClass, pick(517, defaults).m_LezClass);
        EXPECT_EQ(e.m_IsUrban, pick(519, defaults).m_IsUrban);
        EXPECT_EQ(e.m_BrunnelType, pick(523, defaults).m_BrunnelType);
        EXPECT_EQ(e.m_Restrictions, pick(528, defaults).m_Restrictions);
        EXPECT_EQ(e.m_LinkDistance, pick(537, defaults).m_LinkDistance);
    }
    // The boundaries the file versions are known for.
    EXPECT_EQ(defaults.m_MapLinkId, 0);
    // The loop compares with a default-built entry, so a changed default would pass unnoticed
    // there. The literal numbers here pin the defaults that older files rely on.
    EXPECT_EQ(defaults.m_StationNumber, -1);
    EXPECT_TRUE(defaults.m_Attributes.empty());
    EXPECT_EQ(defaults.m_LezClass, 15);
    EXPECT_EQ(defaults.m_LinkDistance, 0);
}

// The record does not carry its version; the stream's version alone decides which items are read.
// The same bytes can therefore be read as 511 or as 512, and the two records differ by just the
// four bytes of the int32.
TEST(RouteListEntry, VersionsUpTo511HoldTheDroppedValue) {
    const RouteListEntryItems items = FullItems();
    const auto b511 = fixtures::RouteListEntryRecord(items, 511);
    const auto b512 = fixtures::RouteListEntryRecord(items, 512);
    EXPECT_EQ(b511.size(), b512.size() + 4);
    // Read as 512, the 511 record leaves the dropped value's bytes over.
    RtgStream reader(b511, 512);
    RouteListEntry e;
    e.ReadFrom(reader);
    // At 512 the reader does not skip the dropped value, so its bytes are taken for items that
    // follow and the network class no longer comes out as 81.
    EXPECT_NE(e.m_NetworkClass, items.networkClass);
}

// Reads into an entry that already holds three points and five attributes, to show that the two
// lists are treated differently.
TEST(RouteListEntry, ReadingClearsThePolygonAndAppendsAttributes) {
    RouteListEntryItems items;
    // Overrides the stored point count. A negative count is accepted as no points, and the three
    // old points still have to go.
    items.polygonCount = -5;
    items.attributes = {{7, 3, 1, 0, u""}};
    RouteListEntry e = FullEntry();
    RtgStream reader(fixtures::RouteListEntryRecord(items, 538), 538);
    e.ReadFrom(reader);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_TRUE(e.m_Polygon.empty());
    // Five attributes from FullEntry plus the one read make six, with the new one last. A caller
    // that reuses an entry and wants only the new attributes has to clear the list first.
    ASSERT_EQ(e.m_Attributes.size(), 6u);
    EXPECT_EQ(e.m_Attributes.back().Code(), 7);
}

TEST(RouteListEntry, CopyKeepsTheSourceAndMoveEmptiesIt) {
    RouteListEntry source = FullEntry();
    RouteListEntry copy(source);
    ExpectSameEntry(copy, FullEntry());
    ExpectSameEntry(source, FullEntry());
    // The points must lie in separate blocks, or a change to one entry would show in the other.
    EXPECT_NE(copy.m_Polygon.data(), source.m_Polygon.data());

    RouteListEntry assigned;
    // The second argument chooses between copying (false) and moving (true).
    assigned.Assign(source, false);
    ExpectSameEntry(assigned, FullEntry());
    ExpectSameEntry(source, FullEntry());

    RouteListEntry moved;
    moved.Assign(source, true);
    ExpectSameEntry(moved, FullEntry());
    EXPECT_TRUE(source.m_Polygon.empty());
    for (const ExtBSTR* text :
         {&source.m_StreetName, &source.m_NodeText, &source.m_AdditionalInfo,
          &source.m_DirectionInfo, &source.m_SignText, &source.m_LocationInfo,
          &source.m_SuccessorRoad, &source.m_Text1, &source.m_Text2, &source.m_Comment,
          &source.m_Text3, &source.m_BreakDescription, &source.m_ManeuverText}) {
        // Checks the pointer itself, because Text would also accept an empty string that is still
        // allocated. After a move the source has to have given its strings away.
        EXPECT_EQ(text->Get(), nullptr);
    }
    // The attribute list is copied either way.
    ExpectSameAttributes(source.m_Attributes, moved.m_Attributes);
    // Plain numbers stay in the source after a move; only the polygon and the texts are emptied.
    EXPECT_EQ(source.m_X, moved.m_X);

    // Moving an entry onto itself must change nothing. Emptying the source as usual would lose its
    // own polygon and texts, and copying the attributes carelessly could double or drop them.
    moved.Assign(moved, true);
    ExpectSameEntry(moved, FullEntry());
}

// The entry is passed by reference so that the caller can look at what the failed read left in it.
// Code and location are both checked, since the location tells whether the entry or the stream
// refused the data.
void ExpectFailure(RouteListEntry& entry, RtgStream& stream, HRESULT code,
                   const char16_t* location) {
    try {
        entry.ReadFrom(stream);
        // Records a failure when the read succeeds; without it, a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no exception";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(Text(e.Location()), location);
    }
}

TEST(RouteListEntry, AttributesOfTypesTheStreamCannotHoldAreRefused) {
    RouteListEntry entry = FullEntry();
    VARIANT value;
    VariantInit(&value);
    // An unsigned 16-bit value is not among the five types FullItems stores. The entry accepts the
    // attribute; the refusal comes only when it is written.
    value.vt = VT_UI2;
    value.uiVal = 5;
    entry.m_Attributes.emplace_back(200, value);
    RtgStream writer;
    try {
        entry.WriteTo(writer);
        ADD_FAILURE() << "no exception";
    } catch (const rtg::RtgException& e) {
        EXPECT_EQ(e.Code(), -2005);
        EXPECT_EQ(Text(e.Location()), u"RtgStream::Add");
    }

    RouteListEntryItems items = FullItems();
    // Type 7 is VT_DATE, which the reader has to refuse just as the writer refuses VT_UI2 above.
    items.attributes.push_back({201, 7, 0, 0, u""});
    items.attributes.push_back({202, 3, 1, 0, u""}); // keeps the count within the bytes
    RtgStream reader(fixtures::RouteListEntryRecord(items, 538), 538);
    RouteListEntry read;
    // Code -2005 from the stream, rather than E_FAIL from the entry, shows that the attribute
    // count was accepted and the read got as far as the unsupported type.
    ExpectFailure(read, reader, -2005, u"RtgStream::Add");
}

TEST(RouteListEntry, CountsBeyondTheDataFailTheRecordBeforeAllocating) {
    struct Case {
        const char* name;
        int32_t polygonCount;
        int32_t attributeCount;
    };
    // A count of -2 leaves the real one in the record, as the three points expected in the last
    // case show. At 8 bytes a point, 0x10000000 points need 2^31 bytes, one more than a signed
    // 32-bit size can hold, so the check must not overflow.
    const Case cases[] = {
        {"polygon", 0x10000000, -2},
        {"polygon of one point more", 4, -2},
        {"attributes", -2, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteListEntryItems items = FullItems();
        items.polygon = {{1, 2}, {3, 4}, {5, 6}};
        items.polygonCount = c.polygonCount;
        items.attributeCount = c.attributeCount;
        std::vector<uint8_t> bytes = fixtures::RouteListEntryRecord(items, 538);
        // Four points need 32 bytes, but the cut leaves 24 after the count. Without the cut, the
        // bytes of the following items would pass for the fourth point and the count would seem to
        // fit.
        if (c.polygonCount == 4) {
            // The record ends right after its three points: items 1 to 12 take 105 bytes.
            bytes.resize(105 + 4 + 3 * 8);
        }
        RtgStream reader(bytes, 538);
        RouteListEntry entry;
        ExpectFailure(entry, reader, E_FAIL, u"RouteListEntry::ReadFrom");
        // Nothing was allocated for the count that failed.
        if (c.polygonCount != -2) {
            EXPECT_TRUE(entry.m_Polygon.empty());
        } else {
            // A failed read is not rolled back: the polygon comes before the attributes in the
            // record, so its points are already in the entry when the attribute count is refused.
            EXPECT_EQ(entry.m_Polygon.size(), 3u);
        }
        // Holds in all cases: a refused polygon count ends the read before the attributes, and a
        // refused attribute count adds none.
        EXPECT_TRUE(entry.m_Attributes.empty());
    }
}

TEST(RouteListEntry, ClearPolygonFreesThePoints) {
    RouteListEntry e = FullEntry();
    e.ClearPolygon();
    EXPECT_TRUE(e.m_Polygon.empty());
    // The capacity is checked as well, because a vector's clear() alone empties it but keeps its
    // memory. ClearPolygon has to give the block back.
    EXPECT_EQ(e.m_Polygon.capacity(), 0u);
}

} // namespace
