/*
 * Checks two independent pieces: how a TollVehicle is matched against a category's type mask and
 * conditions, and how CTollFlagReader decodes flag records. The reader tests set a record from
 * hand-written bytes and then query it. Those bytes show the format: a layout byte, a 16-bit count
 * with the low byte first, then the entries. Records whose count promises more than their bytes
 * hold must end in error codes.
 */
#include "routing/toll/TollFlagRecord.h"
#include "routing/toll/TollTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace toll {
namespace {

// A category matches when the type shares a bit with the mask and every condition holds, so type 1
// fits mask 3 while type 4 does not. A condition lists its kind, minimum and maximum, and the
// maximum itself still passes. A trailer weight or axle load of 0 passes even a minimum above 0,
// since its condition is then skipped.
TEST(TollVehicle, MatchesCategories) {
    const struct {
        const char* name;
        int32_t type;
        int32_t mask;
        std::vector<VehicleConditionRecord> conditions;
        void (*setup)(TollVehicleParameter&);
        bool expected;
    } cases[] = {
        {"type inside mask", 1, 3, {}, nullptr, true},
        {"type outside mask", 4, 3, {}, nullptr, false},
        {"total weight at maximum",
         1,
         1,
         {{2, 0, 3500}},
         [](TollVehicleParameter& v) { v.totalWeight = 3500; },
         true},
        {"total weight above",
         1,
         1,
         {{2, 0, 3500}},
         [](TollVehicleParameter& v) { v.totalWeight = 3501; },
         false},
        {"no trailer skips kind 1",
         1,
         1,
         {{1, 1, 100}},
         [](TollVehicleParameter& v) { v.trailerWeight = 0; },
         true},
        {"trailer too heavy",
         1,
         1,
         {{1, 1, 100}},
         [](TollVehicleParameter& v) { v.trailerWeight = 101; },
         false},
        {"emission class compares signed",
         1,
         1,
         {{8, 0, 6}},
         [](TollVehicleParameter& v) { v.emissionClass = -1; },
         false},
        {"no axle load skips kind 10",
         1,
         1,
         {{10, 5, 9}},
         [](TollVehicleParameter& v) { v.axleLoad = 0; },
         true},
        {"axles below minimum",
         1,
         1,
         {{7, 3, 9}},
         [](TollVehicleParameter& v) { v.axles = 2; },
         false},
        {"second condition fails",
         1,
         1,
         {{3, 0, 400}, {4, 0, 1000}},
         [](TollVehicleParameter& v) {
             // The height sits exactly on its maximum and passes, so the failure comes from the
             // length alone, 1200 against 1000.
             v.height = 400;
             v.length = 1200;
         },
         false},
        {"unknown kind always holds", 1, 1, {{99, 5, 5}}, nullptr, true},
        // Each kind reads its own field: the field set just outside the range fails.
        {"width above", 1, 1, {{5, 0, 250}}, [](TollVehicleParameter& v) { v.width = 251; }, false},
        {"cylinder capacity above",
         1,
         1,
         {{6, 0, 1599}},
         [](TollVehicleParameter& v) { v.cylinderCapacity = 1600; },
         false},
        {"passengers above",
         1,
         1,
         {{9, 0, 8}},
         [](TollVehicleParameter& v) { v.maxPassengers = 9; },
         false},
        {"first further field below",
         1,
         1,
         {{11, 2, 9}},
         [](TollVehicleParameter& v) {
             // The neighbouring field is put inside the range 2 to 9, so reading the wrong one
             // would make the condition hold and the test fail.
             v.further11 = 1;
             v.further12 = 5;
         },
         false},
        {"second further field below",
         1,
         1,
         {{12, 2, 9}},
         [](TollVehicleParameter& v) {
             v.further11 = 5;
             v.further12 = 1;
         },
         false},
        {"kind 13 compares signed",
         1,
         1,
         {{13, 0, 9}},
         [](TollVehicleParameter& v) { v.further13 = -1; },
         false},
        {"kind 13 inside",
         1,
         1,
         {{13, 0, 9}},
         [](TollVehicleParameter& v) { v.further13 = 9; },
         true},
        {"every condition met",
         1,
         1,
         {{3, 0, 400}, {4, 0, 1000}},
         [](TollVehicleParameter& v) {
             v.height = 400;
             v.length = 1000;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TollVehicle vehicle;
        vehicle.parameter.vehicleType = c.type;
        if (c.setup != nullptr) {
            c.setup(vehicle.parameter);
        }
        EXPECT_EQ(vehicle.MatchesCategory(c.mask, c.conditions), c.expected);
    }
}

TEST(TollVehicle, AnswersSpecialFactorSelections) {
    TollVehicle vehicle;
    // A marker value: it must survive both calls below, as neither finds a selected value to
    // write.
    uint8_t value = 42;
    EXPECT_TRUE(vehicle.SpecialFactorSelected(0, value));
    EXPECT_FALSE(vehicle.SpecialFactorSelected(5, value));
    EXPECT_EQ(value, 42);
    // Two entries for factor 5: the first one, with value 2, is the answer.
    vehicle.specialFactors = {{5, 2}, {5, 3}};
    EXPECT_TRUE(vehicle.SpecialFactorSelected(5, value));
    EXPECT_EQ(value, 2);
}

TEST(TollFlagRecord, DecodesBothLayouts) {
    using Flags = CTollFlagReader::Flags;
    CTollFlagReader reader;
    Flags flags{};
    EXPECT_EQ(reader.GetFlags(0, flags), -7006);
    uint16_t none = 0;
    EXPECT_EQ(reader.GetEntryCount(none), -7006);

    // Count 3, then one flag byte per position. Bit n becomes element n, so 0x05 sets elements 0
    // and 2 and 0x7F sets all seven.
    const uint8_t byPosition[] = {0x00, 0x03, 0x00, 0x05, 0x00, 0x7F};
    ASSERT_EQ(reader.SetRecord(byPosition, byPosition + sizeof byPosition), 0);
    uint16_t count = 0;
    EXPECT_EQ(reader.GetEntryCount(count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(reader.GetFlags(0, flags), 0);
    EXPECT_EQ(flags, (Flags{true, false, true, false, false, false, false}));
    ASSERT_EQ(reader.GetFlags(2, flags), 0);
    EXPECT_EQ(flags, (Flags{true, true, true, true, true, true, true}));
    EXPECT_EQ(reader.GetFlags(3, flags), -7007);

    // Count 2, then entries of three bytes: a 16-bit key with the low byte first and its flags.
    // Key 7 has 0x01 and key 0xFFFF has 0x02; here a lookup goes by key, not by position.
    const uint8_t keyed[] = {0x10, 0x02, 0x00, 0x07, 0x00, 0x01, 0xFF, 0xFF, 0x02};
    ASSERT_EQ(reader.SetRecord(keyed, keyed + sizeof keyed), 0);
    ASSERT_EQ(reader.GetFlags(7, flags), 0);
    EXPECT_EQ(flags, (Flags{true, false, false, false, false, false, false}));
    ASSERT_EQ(reader.GetFlags(-1, flags), 0);
    EXPECT_EQ(flags, (Flags{false, true, false, false, false, false, false}));
    EXPECT_EQ(reader.GetFlags(0xFFFF, flags), 0); // the key compares as int16
    EXPECT_EQ(reader.GetFlags(8, flags), -7009);

    // SetRecord accepts the layout bytes 0x20 and 0x30, yet a lookup in such a record finds no
    // flags.
    for (const uint8_t header : {0x20, 0x30}) {
        SCOPED_TRACE(static_cast<int>(header));
        const uint8_t other[] = {header, 0x01, 0x00, 0x01};
        ASSERT_EQ(reader.SetRecord(other, other + sizeof other), 0);
        EXPECT_EQ(reader.GetFlags(0, flags), -7009);
        EXPECT_EQ(reader.GetFlags(1, flags), -7009);
    }
    const uint8_t other[] = {0x20, 0x02, 0x00, 0x01};
    ASSERT_EQ(reader.SetRecord(other, other + sizeof other), 0);
    // Null and empty ranges fail with different codes, and neither disturbs the record already
    // held.
    EXPECT_EQ(reader.SetRecord(nullptr, other), -7006);
    EXPECT_EQ(reader.SetRecord(other, other), -7007);
    uint16_t kept = 0;
    EXPECT_EQ(reader.GetEntryCount(kept), 0); // the record set before stays
    EXPECT_EQ(kept, 2);
}

TEST(TollFlagRecord, NeverReadsPastTheRecord) {
    CTollFlagReader::Flags flags{};
    CTollFlagReader reader;
    // Counts of 200 entries over records that hold two.
    const uint8_t byPosition[] = {0x00, 0xC8, 0x00, 0x01, 0x02};
    ASSERT_EQ(reader.SetRecord(byPosition, byPosition + sizeof byPosition), 0);
    EXPECT_EQ(reader.GetFlags(1, flags), 0);
    // Position 2 is below the count of 200 but beyond the last byte, so the record's end decides.
    EXPECT_EQ(reader.GetFlags(2, flags), -7007);
    const uint8_t keyed[] = {0x10, 0xC8, 0x00, 0x07, 0x00, 0x01, 0x08, 0x00};
    ASSERT_EQ(reader.SetRecord(keyed, keyed + sizeof keyed), 0);
    EXPECT_EQ(reader.GetFlags(7, flags), 0);
    EXPECT_EQ(reader.GetFlags(8, flags), -7009); // the second entry is cut off
    // Two bytes hold the layout and half of the count. SetRecord still accepts them, and the
    // queries report the shortage.
    const uint8_t header[] = {0x00, 0x01};
    ASSERT_EQ(reader.SetRecord(header, header + sizeof header), 0);
    EXPECT_EQ(reader.GetFlags(0, flags), -7007);
    uint16_t count = 7;
    EXPECT_EQ(reader.GetEntryCount(count), -7007); // no room for the count itself
    EXPECT_EQ(count, 7);
}

} // namespace
} // namespace toll
