// Manoeuvre grouping: record sequences with the ids, types and texts they are expected to get,
// and the distances between records.

#include "routing/lister/itinerary/ManeuverInfoBuilder.h"

#include "routing/base/RouteListEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rtg;

// An ExtBSTR may hold a null pointer, which a u16string must not be built from; null is read as
// empty text.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// One segment record of a sketch.
struct Rec {
    const char16_t* road = u"";
    int segmentType = 0;
    int nodeType = 0;
    const char16_t* node = u"";
    int roadType = 0;
    // In the roundabout cases 6 marks the first record, 7 those between and 8 the last.
    int kind = 0;
    // Level 1 makes the record a station in the cases below; 12 is an ordinary record.
    int level = 12;
    // Short enough that manoeuvres a few records apart count as near each other.
    int length = 100;
};

std::vector<RouteListEntry> Records(const std::vector<Rec>& sketch) {
    std::vector<RouteListEntry> records(sketch.size());
    for (size_t i = 0; i < sketch.size(); ++i) {
        RouteListEntry& r = records[i];
        r.m_StreetName = sketch[i].road;
        r.m_SegmentType = sketch[i].segmentType;
        r.m_NodeType = static_cast<int16_t>(sketch[i].nodeType);
        r.m_NodeText = sketch[i].node;
        r.m_RoadType = sketch[i].roadType;
        r.m_ManeuverKind = static_cast<uint8_t>(sketch[i].kind);
        r.m_Importance = sketch[i].level;
        r.m_Distance = sketch[i].length;
    }
    return records;
}

// Drives one builder over the records in order, as EvaluateSegments does: the constructor gets the
// last index, and the flag is true for the last record alone. Results are complete only after the
// whole pass, because later records still change earlier ones; a roundabout's text on its first
// record ends with the road after it.
void Group(std::vector<RouteListEntry>& records) {
    ManeuverInfoBuilder builder(records, static_cast<int32_t>(records.size()) - 1);
    for (size_t i = 0; i < records.size(); ++i) {
        builder.BuildManeuverInfo(static_cast<int32_t>(i), i + 1 == records.size());
    }
}

struct GroupCase {
    const char* name;
    std::vector<Rec> sketch;
    // One id per record of the sketch; ids, and types and texts unless empty, are read by the
    // record's index, so a shorter list would be read past its end.
    std::vector<uint32_t> ids;
    std::vector<int16_t> types;
    std::vector<std::u16string> texts; // empty: not checked
};

// Each case is a small route with the grouping it must yield. Records of one manoeuvre share an
// id, while type and text sit on a single record of it. The text is the junction's name, the road
// before and the road after, joined with "@", as in "AD Ulm@A7@A70". Without a name it begins with
// "@", as in "@B3@B10".
TEST(ManeuverGrouping, RecordSequences) {
    const Rec plain{u"B3"};
    const Rec motorway{u"A7", 1};
    // A motorway exit node on a ramp: it opens an entry manoeuvre.
    const Rec exitNode{u"", 0, 5, u"AS Ulm", 5};
    // The same 1 km long, so that no manoeuvre is near another.
    const Rec far{u"B3", 0, 0, u"", 0, 0, 12, 1000};
    const Rec farExit{u"", 0, 5, u"AS Ulm", 5, 0, 12, 1000};
    const Rec farMotorway{u"A7", 1, 0, u"", 0, 0, 12, 1000};
    // Node type 6 yields type 6 when the road goes on and 7 when it changes; node type 7 yields 4
    // and 5. "A7/E45" followed by "A7" counts as the same road, and so do "A1\x" and "A1\y", whose
    // text shows only "A1". Ids may have gaps: the kept motorway entry gives 0, 2, 2, 3, 4, and
    // the withdrawn one leaves out 5.
    const std::vector<GroupCase> cases{
        {"no junctions",
         {plain, plain, plain, plain},
         {0, 1, 2, 3},
         {0, 0, 0, 0},
         {u"", u"", u"", u""}},
        {"roundabout",
         {{u"B3"},
          {u"", 0, 0, u"", 0, 6},
          {u"", 0, 0, u"", 0, 7},
          {u"", 0, 0, u"", 0, 7},
          {u"", 0, 0, u"", 0, 8},
          {u"B10"}},
         {0, 1, 1, 1, 1, 2},
         {0, 10, 0, 0, 0, 0},
         {u"", u"@B3@B10", u"", u"", u"", u""}},
        {"roundabout text from the next record's node",
         {{u"B3", 0, 0, u"Ulm"}, {u"", 0, 0, u"", 0, 6}, {u"", 0, 0, u"Kreisel", 0, 8}, {u"B10"}},
         {0, 1, 1, 2},
         {0, 10, 0, 0},
         {u"", u"Kreisel@B3@B10", u"", u""}},
        {"road type 5 run",
         {plain, {u"", 0, 0, u"", 5}, {u"", 0, 0, u"", 5}, {u"", 0, 0, u"", 5}, plain},
         {0, 1, 1, 1, 2},
         {0, 0, 0, 0, 0},
         {}},
        {"three-leg keeps the road",
         {{u"A7/E45", 1}, {u"A7/E45", 1, 6, u"AD Ulm"}, motorway, motorway},
         {0, 1, 2, 3},
         {0, 6, 0, 0},
         {u"", u"AD Ulm@A7/E45@A7", u"", u""}},
        {"three-leg without a name takes the one of the record before",
         {{u"A7/E45", 1, 0, u"West"}, {u"A7/E45", 1, 6, u""}, {u"A7", 1, 0, u"Ost"}, motorway},
         {0, 1, 2, 3},
         {0, 6, 0, 0},
         {u"", u"West@A7/E45@A7", u"", u""}},
        {"three-leg changes the road",
         {motorway, {u"A7", 1, 6, u"AD Ulm"}, {u"A70", 1}, {u"A70", 1}},
         {0, 1, 2, 3},
         {0, 7, 0, 0},
         {u"", u"AD Ulm@A7@A70", u"", u""}},
        {"interchange keeps the road",
         {{u"A1\\x", 1}, {u"A1\\x", 1, 7, u"AK Lotte"}, {u"A1\\y", 1}, {u"A1", 1}},
         {0, 1, 2, 3},
         {0, 4, 0, 0},
         {u"", u"AK Lotte@A1@A1", u"", u""}},
        {"interchange changes the road",
         {motorway, {u"A7", 1, 7, u"AK"}, {u"A70", 1}, {u"A70", 1}},
         {0, 1, 2, 3},
         {0, 5, 0, 0},
         {}},
        {"motorway entry kept when the motorway follows",
         {{u"B10"}, {u"B10"}, motorway, motorway, motorway},
         {0, 2, 2, 3, 4},
         {0, 8, 0, 0, 0},
         {u"", u"@B10@A7", u"", u"", u""}},
        {"station closes the junction",
         {motorway, {u"A7", 1, 6, u"AD"}, {u"", 1, 0, u"Lager", 0, 0, 1}, motorway},
         {0, 1, 2, 3},
         {},
         {}},
        {"station right after an entry keeps it open",
         {plain, exitNode, {u"", 0, 0, u"", 0, 0, 1}, motorway},
         {0, 1, 1, 2},
         {0, 2, 0, 0},
         {u"", u"AS Ulm@B3@A7", u"", u""}},
        {"entry off the motorway kept when a motorway follows in time",
         {far, farExit, far, far, far, far, farMotorway, farMotorway},
         {0, 1, 1, 2, 3, 4, 5, 6},
         {0, 2, 0, 0, 0, 0, 0, 0},
         {}},
        {"entry off the motorway withdrawn at the third record after its close",
         {far, farExit, far, far, far, far, far, farMotorway},
         {0, 1, 1, 2, 3, 4, 6, 6},
         {0, 0, 0, 0, 0, 0, 8, 0},
         {}},
        {"a manoeuvre opened near the last one joins it",
         {plain, exitNode, plain, plain, plain, plain, plain, motorway},
         {0, 1, 1, 1, 1, 1, 1, 1},
         {0, 0, 0, 0, 0, 0, 8, 0},
         {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RouteListEntry> records = Records(c.sketch);
        Group(records);
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(records[i].m_ManeuverId, c.ids[i]);
            if (!c.types.empty()) {
                EXPECT_EQ(records[i].m_ManeuverType, c.types[i]);
            }
            if (!c.texts.empty()) {
                EXPECT_EQ(Text(records[i].m_ManeuverText), c.texts[i]);
            }
        }
    }
}

// Only the lengths matter here. The sum takes the records from the first index up to, but not
// including, the second.
TEST(ManeuverGrouping, DistanceBetweenRecords) {
    std::vector<RouteListEntry> records = Records({{u"", 0, 0, u"", 0, 0, 12, 100},
                                                   {u"", 0, 0, u"", 0, 0, 12, 200},
                                                   {u"", 0, 0, u"", 0, 0, 12, 60000},
                                                   {u"", 0, 0, u"", 0, 0, 12, 60000},
                                                   {u"", 0, 0, u"", 0, 0, 12, 60000},
                                                   {u"", 0, 0, u"", 0, 0, 12, 5}});
    ManeuverInfoBuilder builder(records, 5);
    EXPECT_EQ(builder.DistanceBetween(2, 2), 0);
    // Neighbours count as 0 apart, although record 0 is 100 long; two records on, the sum is 100 +
    // 200 = 300.
    EXPECT_EQ(builder.DistanceBetween(0, 1), 0);
    EXPECT_EQ(builder.DistanceBetween(0, 2), 300);
    EXPECT_EQ(builder.DistanceBetween(0, 3), 60300);
    // 100 + 200 + 60000 + 60000 = 120300 passes 100000, so the sum stops there and the record at
    // index 4 is not added; the full sum would be 180300.
    EXPECT_EQ(builder.DistanceBetween(0, 5), 120300); // the first sum above 100000
    EXPECT_EQ(builder.DistanceBetween(4, 1), 100001); // backwards: beyond every limit
}

} // namespace
