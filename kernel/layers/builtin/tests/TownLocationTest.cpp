/*
 * Checks the compass and attribute helpers directly, and DescribeLocation through two stub
 * connections, one for towns and one for streets. Each stub serves one packed record as its row
 * block and keeps the query texts it was given. The description is filled with marks beforehand,
 * so a test can tell an output that was written from one left alone. The town decides first:
 * without a town row set the street connection is not asked at all.
 */
#include "kernel/layers/builtin/TownLocation.h"

#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "kernel/layers/builtin/tests/GeoDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace builtinlayers;
using geodoubles::StubConnection;

TEST(TownLocation, CompassDirections) {
    const POINT town{1000000, 6000000};
    struct Case {
        int32_t dx;
        int32_t dy;
        ECompassDirection expected;
    };
    // Offsets run from the town to the point, with y growing northwards. A small side part is
    // dropped, so 1000 east of 10000 north is still north, while 9000 against 10000 stays
    // diagonal.
    const Case cases[] = {
        {0, 0, ecdExact},
        {10000, 0, ecdEast},
        {10000, 10000, ecdNorthEast},
        {1000, 10000, ecdNorth},
        {-10000, 1000, ecdWest},
        {0, -10000, ecdSouth},
        {-10000, -10000, ecdSouthWest},
        {10000, -9000, ecdSouthEast},
        {-9000, 10000, ecdNorthWest},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompassDirection(town, POINT{town.x + c.dx, town.y + c.dy}), c.expected)
            << c.dx << "," << c.dy;
    }
}

TEST(TownLocation, AttributesOutsideTheMaskAreRefused) {
    // The accepted mask covers 0x2F, that is 1, 2, 4, 8 and 32. So 33 (32 + 1) passes, while 16
    // and 64 each set a bit outside it.
    EXPECT_FALSE(TownQueryAttributesValid(16));
    EXPECT_FALSE(TownQueryAttributesValid(64));
    EXPECT_TRUE(TownQueryAttributesValid(33));
    EXPECT_TRUE(TownQueryAttributesValid(0x2F));
}

double Straight(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

// Builds a block of one row: a four-byte row count whose first byte is 1, then the serialized
// record. Clearing the block instead gives a query without a result.
geodoubles::PackedRows Packed(const layers::GeoRecordBase& record) {
    geodoubles::PackedRows bytes(4 + static_cast<size_t>(record.GetSerializedSize(0)));
    bytes[0] = 1;
    record.Serialize(bytes.data() + 4, 0);
    return bytes;
}

LocationDescription Untouched() {
    LocationDescription d;
    d.distanceTown = -5;
    d.street = u"old";
    d.mainLocation = u"old";
    d.referenceStreet = POINT{-9, -9};
    return d;
}

TEST(TownLocation, DescribesThePositionByTownAndStreet) {
    TownRecord town;
    town.m_x = 100;
    town.m_y = 200;
    town.m_town.Set(u"Berg");
    town.m_district.Set(u"Tal");
    town.m_postcode.Set(u"12345");
    // 40000 lies above the signed 16-bit range, so reading the code as signed would show up as
    // -25536 in countryTown.
    town.m_countryCode = 40000;
    StreetRecord street;
    street.SetName("\\Second Name");
    street.m_points = {{0, 0}, {400, 200}, {800, 200}};
    street.m_countryCode = 7;

    ComPtr<StubConnection> towns = MakeComObject<StubConnection>();
    ComPtr<StubConnection> streets = MakeComObject<StubConnection>();
    towns->packed = Packed(town);
    streets->packed = Packed(street);

    LocationDescription d = Untouched();
    // The 3 comes back as the upper category bound in the town query's text below.
    ASSERT_EQ(
        DescribeLocation(towns.Get(), streets->GetUnknown(), POINT{400, 200}, 3, 5, &Straight, d),
        S_OK);
    EXPECT_EQ(towns->commands,
              std::vector<std::u16string>{u"SELECT * WHERE CATEGORY IN (0,3) AND POINT IS "
                                          u"(400,200) RADIUS IS 1 NUMELEMENTS IN (1, 1)"});
    // The point (400,200) lies 300 east of the town at (100,200), on the same y.
    EXPECT_EQ(d.distanceTown, 300);
    EXPECT_EQ(d.directionTown, ecdEast);
    EXPECT_EQ(d.mainLocation, u"Berg");
    EXPECT_EQ(d.subLocation, u"Tal");
    EXPECT_EQ(d.postcode, u"12345");
    EXPECT_EQ(d.countryTown, u"40000");
    EXPECT_EQ(d.street, u"Second Name");
    // The point is itself a vertex of the street, hence distance 0 and no direction.
    EXPECT_EQ(d.referenceStreet.x, 400);
    EXPECT_EQ(d.directionStreet, ecdExact);
    EXPECT_EQ(d.distanceStreet, 0);
    EXPECT_EQ(d.countryStreet, u"7");

    // Without a street the street outputs stay as they were and the answer is S_OK.
    streets->packed.clear();
    LocationDescription noStreet = Untouched();
    EXPECT_EQ(DescribeLocation(towns.Get(), streets->GetUnknown(), POINT{400, 200}, 3, 5, &Straight,
                               noStreet),
              S_OK);
    EXPECT_EQ(noStreet.street, u"old");
    EXPECT_EQ(noStreet.referenceStreet.x, -9);
}

// The street is named without the separator of an empty first or second name.
TEST(TownLocation, TheStreetNameLosesTheSeparatorOfAnEmptyName) {
    struct Case {
        const char* stored;
        const char16_t* reported;
    };
    // A lone separator gives an empty name, which still replaces the "old" mark.
    const Case cases[] = {{"\\Second", u"Second"},
                          {"First\\", u"First"},
                          {"First\\Second", u"First\\Second"},
                          {"\\", u""}};
    // A default town is enough here, but one must be found: without it the street would not be
    // described.
    TownRecord town;
    ComPtr<StubConnection> towns = MakeComObject<StubConnection>();
    towns->packed = Packed(town);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StreetRecord street;
        street.SetName(c.stored);
        street.m_points = {{0, 0}};
        ComPtr<StubConnection> streets = MakeComObject<StubConnection>();
        streets->packed = Packed(street);
        LocationDescription d = Untouched();
        ASSERT_EQ(
            DescribeLocation(towns.Get(), streets->GetUnknown(), POINT{0, 0}, 3, 5, &Straight, d),
            S_OK);
        EXPECT_EQ(d.street, c.reported);
    }
}

// A town query whose recordset is not at its end but whose first block holds no row: the town
// outputs stay as they were, and the point is described by its street.
TEST(TownLocation, ATownBlockWithoutRowsLeavesTheTownAndDescribesTheStreet) {
    StreetRecord street;
    street.SetName("Feldweg\\");
    // The street runs along y = 0, so (200,300) falls on it at (200,0), 300 to the south. The
    // reference point lies between the vertices, not on one.
    street.m_points = {{0, 0}, {400, 0}};
    street.m_countryCode = 49;
    ComPtr<StubConnection> towns = MakeComObject<StubConnection>();
    ComPtr<StubConnection> streets = MakeComObject<StubConnection>();
    towns->packed = geodoubles::PackedRows(4, 0); // a row count of 0
    streets->packed = Packed(street);
    LocationDescription d = Untouched();
    ASSERT_EQ(
        DescribeLocation(towns.Get(), streets->GetUnknown(), POINT{200, 300}, 3, 5, &Straight, d),
        S_OK);
    EXPECT_FALSE(d.townFound);
    EXPECT_EQ(d.distanceTown, -5);
    EXPECT_EQ(d.mainLocation, u"old");
    ASSERT_EQ(streets->commands.size(), 1U);
    EXPECT_TRUE(d.streetFound);
    EXPECT_EQ(d.street, u"Feldweg");
    EXPECT_EQ(d.countryStreet, u"49");
    EXPECT_EQ(d.referenceStreet.x, 200);
    EXPECT_EQ(d.distanceStreet, 300);
    EXPECT_EQ(d.directionStreet, ecdNorth);
}

TEST(TownLocation, WithoutStreetModelOrTownNothingIsWritten) {
    ComPtr<StubConnection> towns = MakeComObject<StubConnection>();
    ComPtr<StubConnection> streets = MakeComObject<StubConnection>();
    TownRecord town;
    towns->packed = Packed(town);
    LocationDescription d = Untouched();
    // A missing street model is noticed before the town query is sent, so no command reaches the
    // towns.
    EXPECT_EQ(DescribeLocation(towns.Get(), nullptr, POINT{1, 2}, 3, 5, &Straight, d), S_FALSE);
    EXPECT_TRUE(towns->commands.empty());
    // With no block at all the town recordset is at its end, unlike a block with a row count of 0,
    // and the street is then not asked.
    towns->packed.clear();
    EXPECT_EQ(DescribeLocation(towns.Get(), streets->GetUnknown(), POINT{1, 2}, 3, 5, &Straight, d),
              S_FALSE);
    EXPECT_TRUE(streets->commands.empty());
    EXPECT_EQ(d.distanceTown, -5);
    EXPECT_EQ(d.mainLocation, u"old");
    EXPECT_EQ(d.street, u"old");
}

} // namespace
