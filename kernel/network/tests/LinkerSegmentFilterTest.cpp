/*
 * Checks the decision whether a road segment may be used on a route, and the two readers that
 * supply its input. IsSegmentAllowed takes vehicle parameters, a request, the segment's facts and
 * optional name facts, and returns a verdict plus a direction mode through its last argument. The
 * first four tests fill those facts by hand, while the last two encode small binary records and
 * run ReadSegmentFacts and ReadSegmentLineNames over them. Both readers return 0 on success, and a
 * line that is not found still counts as success.
 */
#include "kernel/network/LinkerSegmentFilter.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/network/LinkerSegmentRules.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/PlausibleSteetNames.h"
#include "testing/writers/MapRecordWriter.h"
#include "testing/writers/NetworkRecordWriter.h"

#include <gtest/gtest.h>

namespace {

// A car's one-way code sits in bits 12 and 13 of w1, so 0x1000 yields 1 and 0x3000 yields 3,
// closed in both directions.
constexpr uint16_t kCarOneWay1 = 0x1000;
constexpr uint16_t kCarClosedBoth = 0x3000;
// This flag and the next belong in w2, not w1. kRefused rejects under default parameters, while
// the kUrban row first switches urban segments off.
constexpr uint16_t kUrban = 0x0800;
constexpr uint16_t kRefused = 0x8000;

// One row of the table: adjust edits a default LinkerParameter, the numbers fill the segment and
// the request, and the last two fields are the expected results. The mode is checked for rejected
// rows too.
struct FilterCase {
    const char* name;
    uint16_t w1;
    uint16_t w2;
    uint8_t networkClass;
    uint8_t roadMarks;
    uint8_t tollFlags;
    uint8_t permissions;
    int32_t waypointType;
    void (*adjust)(LinkerParameter&);
    bool allowed;
    int32_t mode;
};

void NoChange(LinkerParameter& /*parameters*/) {}
void NoToll(LinkerParameter& p) {
    p.AllowTollSegments = false;
}
void NoVignette(LinkerParameter& p) {
    p.AllowVignetteSegments = false;
}
void NoUrban(LinkerParameter& p) {
    p.AllowUrbanSegments = false;
}
// Works only together with the kFreeForDelivery road mark; the mark without this switch leaves a
// closed segment closed.
void Delivery(LinkerParameter& p) {
    p.AllowFreeForDeliverySegments = true;
}
void NoWinter(LinkerParameter& p) {
    p.AllowBlockedInWinterSegments = false;
}
// Classes 0 and 4 fall outside this range, and 3 is still admitted, so the upper limit is
// inclusive.
void ClassOneToThree(LinkerParameter& p) {
    p.SetMinimumNetworkClass(1);
    p.SetMaximumNetworkClass(3);
}

TEST(LinkerSegmentFilterTest, TestsRunInOrderAndTheFirstFailureRejects) {
    // Permission bit 0 bars a car from starting on the link and bit 1 from arriving. Waypoint type
    // 0 is a start, 2 a destination, and 1 a via, which needs both, so 0x02 refuses it. The
    // delivery row carries 0x01 with type 0, which refuses a plain segment, yet it passes: opening
    // a closed segment for delivery also lifts the permission check.
    const FilterCase cases[] = {
        {"plain segment", 0, 0, 2, 0, 0, 0, 0, NoChange, true, 0},
        {"one way keeps mode", kCarOneWay1, 0, 2, 0, 0, 0, 0, NoChange, true, 1},
        {"closed both ways", kCarClosedBoth, 0, 2, 0, 0, 0, 0, NoChange, false, 3},
        {"closed but free for delivery", kCarClosedBoth, 0, 2, linkrule::kFreeForDelivery, 0, 0x01,
         0, Delivery, true, 0},
        {"start forbidden for a start", 0, 0, 2, 0, 0, 0x01, 0, NoChange, false, 0},
        {"start forbidden for a destination", 0, 0, 2, 0, 0, 0x01, 2, NoChange, true, 0},
        {"destination forbidden for a via", 0, 0, 2, 0, 0, 0x02, 1, NoChange, false, 0},
        {"car toll refused", 0, 0, 2, 0, LinkTollFlags::bitTollCar, 0, 0, NoToll, false, 0},
        {"truck toll ignored by a car", 0, 0, 2, 0, LinkTollFlags::bitTollTruck, 0, 0, NoToll, true,
         0},
        {"toll for all refused", 0, 0, 2, 0, 0x08, 0, 0, NoToll, false, 0},
        {"vignette refused", 0, 0, 2, 0, LinkTollFlags::bitVignetteCar, 0, 0, NoVignette, false, 0},
        {"class below minimum", 0, 0, 0, 0, 0, 0, 0, ClassOneToThree, false, 0},
        {"class above maximum", 0, 0, 4, 0, 0, 0, 0, ClassOneToThree, false, 0},
        {"class inside", 0, 0, 3, 0, 0, 0, 0, ClassOneToThree, true, 0},
        {"refused kind", 0, kRefused, 2, 0, 0, 0, 0, NoChange, false, 0},
        {"urban refused", 0, kUrban, 2, 0, 0, 0, 0, NoUrban, false, 0},
        {"blocked in winter refused", 0, 0, 2, linkrule::kBlockedInWinter, 0, 0, 0, NoWinter, false,
         0},
    };
    for (const auto& c : cases) {
        // The expectations below do not stop the loop, so the trace is what ties a failure to its
        // row.
        SCOPED_TRACE(c.name);
        LinkerParameter parameters;
        c.adjust(parameters);
        SegmentFacts segment;
        segment.link.w1 = c.w1;
        segment.link.w2 = c.w2;
        segment.link.b4 = c.networkClass;
        segment.roadMarks = c.roadMarks;
        segment.tollRead = true;
        segment.tollFlags = c.tollFlags;
        SegmentFilterRequest request;
        request.linkPermissions = c.permissions;
        request.waypointType = c.waypointType;
        // No row expects -1, so a match proves that the call wrote the mode, also when it rejected
        // the segment.
        int32_t mode = -1;
        EXPECT_EQ(IsSegmentAllowed(parameters, request, segment, nullptr, mode), c.allowed);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST(LinkerSegmentFilterTest, RestrictionsOffAdmitsAnySegmentEvenWithoutAName) {
    LinkerParameter parameters;
    SegmentFacts segment;
    // The closed code and the w2 flag each reject a segment on their own in the table above, yet
    // with restrictions off the segment passes and the mode is 0 instead of 3.
    segment.link.w1 = kCarClosedBoth;
    segment.link.w2 = kRefused;
    SegmentFilterRequest request;
    request.considerRestrictions = false;
    request.needStreetName = true;
    int32_t mode = -1;
    EXPECT_TRUE(IsSegmentAllowed(parameters, request, segment, nullptr, mode));
    EXPECT_EQ(mode, 0);
    request.considerRestrictions = true;
    EXPECT_FALSE(IsSegmentAllowed(parameters, request, segment, nullptr, mode));
}

TEST(LinkerSegmentFilterTest, GreenZoneOfATruck) {
    LinkerParameter truck;
    truck.VehicleType = linkrule::kTruck;
    truck.VehicleGreenZoneType = 2;
    const struct {
        uint8_t a;
        uint8_t b;
        bool allowed;
    } cases[] = {{15, 15, true}, {1, 2, true}, {1, 1, false}};
    // With green zone type 2, the pair 1 and 1 is refused while 1 and 2 passes, so a fitting value
    // in zoneB is enough even when zoneA does not fit.
    for (const auto& c : cases) {
        SegmentFacts segment;
        segment.zoneA = c.a;
        segment.zoneB = c.b;
        int32_t mode = -1;
        EXPECT_EQ(IsSegmentAllowed(truck, SegmentFilterRequest(), segment, nullptr, mode),
                  c.allowed);
    }
}

TEST(LinkerSegmentFilterTest, NamesDecideLast) {
    LinkerParameter parameters;
    SegmentFacts segment;
    SegmentFilterRequest request;
    int32_t mode = -1;
    SegmentNameFacts missing;
    SegmentNameFacts secondOnly;
    // A found line with text only in the second pool satisfies needAnyName but not needStreetName,
    // which wants the name field itself.
    secondOnly.lineFound = true;
    secondOnly.secondPoolText = WideString(u"B 27");
    SegmentNameFacts named;
    named.lineFound = true;
    named.name = WideString(u"Main St");

    request.needAnyName = true;
    EXPECT_FALSE(IsSegmentAllowed(parameters, request, segment, &missing, mode));
    EXPECT_TRUE(IsSegmentAllowed(parameters, request, segment, &secondOnly, mode));
    // Each name demand is switched off before the next is set, so every verdict below depends on a
    // single demand.
    request.needAnyName = false;
    request.needStreetName = true;
    EXPECT_FALSE(IsSegmentAllowed(parameters, request, segment, &secondOnly, mode));
    EXPECT_TRUE(IsSegmentAllowed(parameters, request, segment, &named, mode));

    request.needStreetName = false;
    PlausibleSteetNames street;
    // The lower-case text must still match "Main St". A failed Init ends the test here, before the
    // filter is handed the object.
    ASSERT_EQ(street.Init(WideString(u"main st")), 0);
    // The request holds a plain pointer, so street has to stay alive for as long as the request is
    // used in calls.
    request.streetName = &street;
    EXPECT_TRUE(IsSegmentAllowed(parameters, request, segment, &named, mode));
    EXPECT_FALSE(IsSegmentAllowed(parameters, request, segment, &secondOnly, mode));
    EXPECT_FALSE(IsSegmentAllowed(parameters, request, segment, &missing, mode));
}

TEST(LinkerSegmentFilterTest, ReadsTheSegmentsRecordsAndRefusesAnIndexPastTheTile) {
    fixtures::NetworkRecord r;
    r.nodes = {{.references = {fixtures::LinkReference(0), fixtures::LinkReference(1)}},
               {.references = {fixtures::LinkReference(0), fixtures::LinkReference(1)}}};
    // Link 0 sets every value that is read back below. Its greenZone byte packs two zones: 0x21
    // gives 1 for zoneA from the low four bits and 2 for zoneB from the high four.
    r.links = {{.nodeA = 0,
                .nodeB = 1,
                .carBlocking = 1,
                .networkClass = 3,
                .length = 100,
                .greenZone = 0x21,
                .routingFlags = linkrule::kBlockedInWinter,
                .tollFlags = LinkTollFlags::bitTollCar},
               {.nodeA = 1, .nodeB = 0, .length = 50}};
    const std::vector<uint8_t> bytes = fixtures::BuildNetworkRecord(r);
    NetworkTileRecord record;
    ASSERT_EQ(record.Attach(bytes.data(), bytes.data() + bytes.size()), 0);

    SegmentFacts first;
    // The third argument asks for the toll flags; when it is false, as for link 1 below, tollRead
    // stays false.
    ASSERT_EQ(ReadSegmentFacts(record, 0, true, first), 0);
    EXPECT_EQ(first.link.NetworkClass(), 3);
    EXPECT_EQ(VehicleOneWayCode(linkrule::kCar, first.link.w1), 1);
    EXPECT_EQ(first.roadMarks, linkrule::kBlockedInWinter);
    EXPECT_EQ(first.zoneA, 1);
    EXPECT_EQ(first.zoneB, 2);
    EXPECT_TRUE(first.tollRead);
    EXPECT_EQ(first.tollFlags & LinkTollFlags::bitTollCar, LinkTollFlags::bitTollCar);

    SegmentFacts second;
    ASSERT_EQ(ReadSegmentFacts(record, 1, false, second), 0);
    // Link 1 sets no green zone, and both zones then come back as kNoGreenZone rather than as two
    // ordinary zone numbers.
    EXPECT_EQ(second.zoneA, linkrule::kNoGreenZone);
    EXPECT_EQ(second.zoneB, linkrule::kNoGreenZone);
    EXPECT_FALSE(second.tollRead);

    // A host-supplied index at or past the tile's link count.
    EXPECT_EQ(ReadSegmentFacts(record, 2, false, second), geoerr::NoSuchElement);
    // Two links make 0 and 1 the valid indexes, so 2 is the first one refused. A far larger index
    // gives the same error with toll reading requested.
    EXPECT_EQ(ReadSegmentFacts(record, 4095, true, second), geoerr::NoSuchElement);
}

TEST(LinkerSegmentFilterTest, SegmentLineFoundByItsEndNodePositions) {
    fixtures::LineRecordV1 first;
    first.startMarker = 1;
    first.points = {{10, 10}, {20, 10}};
    first.endMarker = 2;
    fixtures::LineRecordV1 second;
    second.startMarker = 3;
    // Starts at the point where the first line ends, (20, 10), but with marker 3 instead of 2, so
    // position alone cannot tell the two end nodes apart.
    second.points = {{20, 10}, {25, 30}, {40, 40}};
    second.endMarker = 4;
    std::vector<uint8_t> tile = fixtures::EncodeLineV1(first);
    const std::vector<uint8_t> more = fixtures::EncodeLineV1(second);
    tile.insert(tile.end(), more.begin(), more.end());
    CLineReader_v1 reader(nullptr, nullptr, 0);
    // The pointers are taken after the second line is appended, because insert may reallocate the
    // vector and leave earlier ones dangling.
    reader.SetTileData(tile.data(), tile.data() + tile.size());

    SegmentNameFacts names;
    ASSERT_EQ(ReadSegmentLineNames(reader, {20, 10, 3}, {40, 40, 4}, names), 0);
    EXPECT_TRUE(names.lineFound);
    // Three points identify the second line, as the first has two; the reader is left on the line
    // that matched.
    EXPECT_EQ(reader.GetPointCount(), 3);
    EXPECT_TRUE(names.name.IsEmpty());

    // Another marker at the same place is another node: the line is not found and the
    // segment counts as nameless.
    names.lineFound = true;
    ASSERT_EQ(ReadSegmentLineNames(reader, {20, 10, 5}, {40, 40, 4}, names), 0);
    EXPECT_FALSE(names.lineFound);
    SegmentFilterRequest request;
    request.needStreetName = true;
    int32_t mode = -1;
    // Default parameters and facts pass when no name is demanded, so the refusal comes from the
    // missing name alone.
    EXPECT_FALSE(IsSegmentAllowed(LinkerParameter(), request, SegmentFacts(), &names, mode));
}

} // namespace
