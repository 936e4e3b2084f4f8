/*
 * Pins the numeric values of the road editor enumerations and checks attribute validation and
 * result arrays against expectations written out by hand. The member tests pass name, value and
 * expectation to one shared checker. The validation tests restate the code tables as ranges and
 * the verdict as a small function, then compare both with the real tables and validators, first
 * over a whole span of codes and value pairs and afterwards with named cases. The last tests look
 * at the shape, content and failure of the VARIANT arrays that carry rows to callers.
 */
#include "interfaces/roadeditor/RoadEditorEnums.h"
#include "kernel/network/SegmentAttribute.h"
#include "roadeditor/objects/AttributeValidation.h"
#include "roadeditor/objects/ResultArray.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// The value is held as int32_t so that members of unrelated enums fit into one list and compare
// with plain numbers.
struct Member {
    const char* name;
    int32_t value;
    int32_t expected;
};

// The # operator keeps the spelling of the argument: MEMBER(easfID, 0) becomes Member{"easfID",
// easfID, 0}, so a mismatch is reported under the enumerator's name and not as two bare numbers.
#define MEMBER(name, expected)                                                                     \
    Member {                                                                                       \
#name, name, expected                                                                      \
    }

// Uses EXPECT and not ASSERT, so one run reports every member that has moved instead of stopping
// at the first.
void ExpectMembers(const std::vector<Member>& members) {
    for (const Member& m : members) {
        EXPECT_EQ(m.value, m.expected) << m.name;
    }
}

} // namespace

// The field enums number the first index of the result arrays, as esafID does in the ResultArray
// test below. Inserting a member in the middle of one would make existing readers pick up a
// neighbouring field, which is why each enum is pinned from 0 upwards.
TEST(RoadEditorEnums, FieldAndOptionMembersHaveTheirValues) {
    // eaoAmountFields is one past the last option: the options run from 0 to 13, so it must be 14.
    // A new option has to go before it and raise this number.
    ExpectMembers({MEMBER(easfID, 0),
                   MEMBER(easfName, 1),
                   MEMBER(easfDescription, 2),
                   MEMBER(easfCreationTime, 3),
                   MEMBER(easfLastModifiedTime, 4),
                   MEMBER(eaafName, 0),
                   MEMBER(eaafDataSource, 1),
                   MEMBER(esafID, 0),
                   MEMBER(esafCode, 1),
                   MEMBER(esafValueDirection1, 2),
                   MEMBER(esafValueDirection2, 3),
                   MEMBER(esafHasValidityTime, 4),
                   MEMBER(esafPeriodID, 5),
                   MEMBER(efafID, 0),
                   MEMBER(efafCode, 1),
                   MEMBER(efafValueDirection1, 2),
                   MEMBER(efafValueDirection2, 3),
                   MEMBER(efafHasValidityTime, 4),
                   MEMBER(efafPeriodID, 5),
                   MEMBER(easifSegmentIDHi, 0),
                   MEMBER(easifSegmentIDLo, 1),
                   MEMBER(eafifSegmentIDHi, 0),
                   MEMBER(eafifSegmentIDLo, 1),
                   MEMBER(eafifKXOffsets, 2),
                   MEMBER(eafifCountryCodeFrom, 3),
                   MEMBER(eafifCountryCodeTo, 4),
                   MEMBER(eisfSegmentIDHi, 0),
                   MEMBER(eisfSegmentIDLo, 1),
                   MEMBER(eisfKXOffsets, 2),
                   MEMBER(eisfX1, 3),
                   MEMBER(eisfY1, 4),
                   MEMBER(eisfX2, 5),
                   MEMBER(eisfY2, 6),
                   MEMBER(eiffSegmentIDHi, 0),
                   MEMBER(eiffSegmentIDLo, 1),
                   MEMBER(eiffKXOffsets, 2),
                   MEMBER(eiffCountryCodeFrom, 3),
                   MEMBER(eiffCountryCodeTo, 4),
                   MEMBER(eiffX1, 5),
                   MEMBER(eiffY1, 6),
                   MEMBER(eiffX2, 7),
                   MEMBER(eiffY2, 8),
                   MEMBER(ecsAttributeSetOrder, 0),
                   MEMBER(ecsValueStrength, 1),
                   MEMBER(eaoHeight, 0),
                   MEMBER(eaoWeight, 1),
                   MEMBER(eaoWidth, 2),
                   MEMBER(eaoLength, 3),
                   MEMBER(eaoAxleLoad, 4),
                   MEMBER(eaoHasHazardousToWaters, 5),
                   MEMBER(eaoHasHazardousGoods, 6),
                   MEMBER(eaoHasCombustibles, 7),
                   MEMBER(eaoHasTrailer, 8),
                   MEMBER(eaoResidentialTruckMalus, 9),
                   MEMBER(eaoDeliveryTruckMalus, 10),
                   MEMBER(eaoPublicTruckMalus, 11),
                   MEMBER(eaoPreferredTruckMalus, 12),
                   MEMBER(eaoPreferredHazardousTruckMalus, 13),
                   MEMBER(eaoAmountFields, 14)});
}

// Codes are stored with the attributes, so their numbers must stay put. For the longer series the
// list holds the two ends. Some values appear under two names on purpose of the check: 1 is both
// efacFerryDuration and efacFerryLength, and 1000 is both esacDirectlyPaintFirst and
// esacCombinedRoutingFlags.
TEST(RoadEditorEnums, AttributeCodeMembersHaveTheirValues) {
    ExpectMembers({MEMBER(esacUndefined, 0),
                   MEMBER(esacSegmentLength, 1),
                   MEMBER(esacIsUrbanArea, 2),
                   MEMBER(esacIsRamp, 3),
                   MEMBER(esacVNormal, 4),
                   MEMBER(esacIsBlockedForPKW, 5),
                   MEMBER(esacIsBlockedForLKW, 6),
                   MEMBER(esacHasTollPKW, 7),
                   MEMBER(esacHasTollLKW, 8),
                   MEMBER(esacMaxHeight, 20),
                   MEMBER(esacMaxAxleLoad, 24),
                   MEMBER(esacMaxHeightDir, 40),
                   MEMBER(esacMaxAxleLoadDir, 44),
                   MEMBER(esacIsBlockedForHazardousToWaters, 45),
                   MEMBER(esacNeedsVignette, 49),
                   MEMBER(esacIsScenicRoute1, 50),
                   MEMBER(esacIsScenicRoute5, 54),
                   MEMBER(esacHasMalusForTrailer, 60),
                   MEMBER(esacHasMalusForHazardousTrucks, 65),
                   MEMBER(esacMaxForMalusDir1, 70),
                   MEMBER(esacMaxForMalusDir10, 79),
                   MEMBER(esacIsBlocked1, 90),
                   MEMBER(esacIsBlocked10, 99),
                   MEMBER(esacHasMalus1, 100),
                   MEMBER(esacHasMalus20, 119),
                   MEMBER(esacHasAbsoluteTimeMalus, 150),
                   MEMBER(esacTextFirst, 300),
                   MEMBER(esacTextLast, 399),
                   MEMBER(esacIntFirst, 400),
                   MEMBER(esacIntLast, 499),
                   MEMBER(esacFloatFirst, 500),
                   MEMBER(esacFloatLast, 599),
                   MEMBER(esacBoolFirst, 600),
                   MEMBER(esacBoolLast, 699),
                   MEMBER(esacDirectlyPaintFirst, 1000),
                   MEMBER(esacCombinedRoutingFlags, 1000),
                   MEMBER(esacFreeForDelivery, 1001),
                   MEMBER(esacFreeForEmergency, 1002),
                   MEMBER(esacBlockedInWinter, 1003),
                   MEMBER(esacResidentialCar, 1004),
                   MEMBER(esacResidentialTruck, 1005),
                   MEMBER(esacDirectlyPaintLast, 1005),
                   MEMBER(efacUndefined, 0),
                   MEMBER(efacFerryDuration, 1),
                   MEMBER(efacFerryLength, 1),
                   MEMBER(efacIsBlockedForPKW, 5),
                   MEMBER(efacIsBlockedForLKW, 6),
                   MEMBER(efacHasTollPKW, 7),
                   MEMBER(efacHasTollLKW, 8),
                   MEMBER(efacMaxHeight, 20),
                   MEMBER(efacMaxAxleLoad, 24),
                   MEMBER(efacIsBlockedForHazardousToWaters, 45),
                   MEMBER(efacNeedsVignette, 49),
                   MEMBER(efacIsScenicRoute1, 50),
                   MEMBER(efacIsScenicRoute5, 54),
                   MEMBER(efacHasMalusForTrailer, 60),
                   MEMBER(efacHasMalusForHazardousTrucks, 65),
                   MEMBER(efacMaxForMalusDir1, 70),
                   MEMBER(efacMaxForMalusDir10, 79),
                   MEMBER(efacIsBlocked1, 90),
                   MEMBER(efacIsBlocked10, 99),
                   MEMBER(efacHasMalus1, 100),
                   MEMBER(efacHasMalus20, 119),
                   MEMBER(efacHasAbsoluteTimeMalus, 150),
                   MEMBER(efacTextFirst, 300),
                   MEMBER(efacTextLast, 399),
                   MEMBER(efacIntFirst, 400),
                   MEMBER(efacIntLast, 499),
                   MEMBER(efacFloatFirst, 500),
                   MEMBER(efacFloatLast, 599),
                   MEMBER(efacBoolFirst, 600),
                   MEMBER(efacBoolLast, 699)});
    // The series rows: one value each, in order.
    EXPECT_EQ(esacIsScenicRoute3, 52);
    // Suffixes count from 1, so member n of a series is its first value plus n - 1: 70 + 4 = 74
    // here, 90 + 6 = 96 and 100 + 12 = 112 below.
    EXPECT_EQ(esacMaxForMalusDir5, 74);
    EXPECT_EQ(esacIsBlocked7, 96);
    EXPECT_EQ(esacHasMalus13, 112);
    EXPECT_EQ(efacHasMalus13, 112);
    EXPECT_EQ(efacMaxForMalusDir5, 74);
}

namespace {

// The accepted kinds, typed from the code tables as ranges, independent of the header.
AttributeValues ExpectedSegment(int32_t c) {
    // Both bounds are inside the range: in(20, 24) holds for 20 and for 24.
    const auto in = [c](int32_t a, int32_t b) { return c >= a && c <= b; };
    // Code 0 has a kind of its own because validation answers it with UndefinedCode, while other
    // codes outside the table give UnknownCode.
    if (c == 0)
        return AttributeValues::Refused;
    // Num1 looks at the first value alone. Code 67 stands apart from the 60 to 65 range below; its
    // neighbours 66 and 68 match no line and end as Unrecognised.
    if (c == 1 || c == 4 || in(20, 24) || c == 67 || c == 150)
        return AttributeValues::Num1;
    if (in(2, 3) || in(7, 8) || in(50, 54))
        return AttributeValues::Bool1;
    // The Any kinds accept a value in either direction, so a restriction that holds just for
    // direction 2 can be given with the first value empty.
    if (in(5, 6) || in(45, 49) || in(60, 65) || in(90, 119))
        return AttributeValues::BoolAny;
    if (in(40, 44) || in(70, 79))
        return AttributeValues::NumAny;
    // From 300 to 699 each block of a hundred codes has one fixed value type, matching the First
    // and Last members pinned above.
    if (in(300, 399))
        return AttributeValues::Text;
    if (in(400, 499))
        return AttributeValues::Integer;
    if (in(500, 599))
        return AttributeValues::Float;
    if (in(600, 699))
        return AttributeValues::Bool;
    // Codes 1000 to 1005 have enumerators, yet they reach this line: having a name does not make a
    // code valid for validation.
    return AttributeValues::Unrecognised;
}
// Not a copy of the segment table. For ferries code 2 is numeric, 70 to 79 take a number in the
// first value alone, and 3, 4, 40 to 44 and 67 are not recognised.
AttributeValues ExpectedFerry(int32_t c) {
    const auto in = [c](int32_t a, int32_t b) { return c >= a && c <= b; };
    if (c == 0)
        return AttributeValues::Refused;
    if (in(1, 2) || in(20, 24) || in(70, 79) || c == 150)
        return AttributeValues::Num1;
    if (in(7, 8) || in(50, 54))
        return AttributeValues::Bool1;
    // 256 is accepted for ferries alone; ExpectedSegment(256) falls through to Unrecognised.
    if (in(5, 6) || in(45, 49) || in(60, 65) || in(90, 119) || c == 256) {
        return AttributeValues::BoolAny;
    }
    if (in(300, 399))
        return AttributeValues::Text;
    if (in(400, 499))
        return AttributeValues::Integer;
    if (in(500, 599))
        return AttributeValues::Float;
    if (in(600, 699))
        return AttributeValues::Bool;
    return AttributeValues::Unrecognised;
}

// What the validation must answer for a code of the given kinds and one pair of values.
int32_t Expected(AttributeValues kinds, const AttributeValue& a, const AttributeValue& b) {
    // This test has to come before those on the kind: two empty values give NoValue even for code
    // 0 or an unknown code, so the order of these returns is part of the expected behaviour.
    if (a.IsEmpty() && b.IsEmpty())
        return attrvalue::NoValue;
    if (kinds == AttributeValues::Refused)
        return attrvalue::UndefinedCode;
    if (kinds == AttributeValues::Unrecognised)
        return attrvalue::UnknownCode;
    // True when at least one value has kind k and the other has the same kind or is empty. For
    // avkInt, (12, empty) and (empty, 12) pass, while (12, true) fails because the second value is
    // neither.
    const auto fixed = [&](AttributeValueKind k) {
        return (a.Kind() == k && (b.Kind() == k || b.IsEmpty())) || (a.IsEmpty() && b.Kind() == k);
    };
    bool ok = false;
    switch (kinds) {
    case AttributeValues::Bool1:
        // The second value is not looked at: (true, text) passes, and (empty, true) fails.
        ok = a.Kind() == avkBool;
        break;
    case AttributeValues::BoolAny:
        // One boolean is enough, whatever the other value holds; even (text, true) passes.
        ok = a.Kind() == avkBool || b.Kind() == avkBool;
        break;
    case AttributeValues::Num1:
        // IsShort asks whether the number fits 16 bits and not how it was made, so Int(-5) passes
        // and Int(65536) does not.
        ok = a.IsShort();
        break;
    case AttributeValues::NumAny:
        ok = a.IsShort() || b.IsShort();
        break;
    case AttributeValues::Text:
        ok = fixed(avkText);
        break;
    case AttributeValues::Integer:
        ok = fixed(avkInt);
        break;
    case AttributeValues::Float:
        ok = fixed(avkDouble);
        break;
    case AttributeValues::Bool:
        ok = fixed(avkBool);
        break;
    // Refused and Unrecognised have returned above. A kind added to AttributeValues without a case
    // here would leave ok false and so expect BadValue.
    default:
        break;
    }
    // Zero is the success answer; the attrvalue constants name the refusals.
    return ok ? 0 : attrvalue::BadValue;
}

} // namespace

// Runs 1104 codes against all 49 ordered pairs of the seven values, for segments and for ferries,
// so a wrong range bound or a wrong rule for one direction shows up at the exact code.
TEST(RoadEditorEnums, ValidationWalksEveryCodeThroughTheTable) {
    // One value for each distinction the rules make: empty, boolean, small number, integers that
    // do and do not fit 16 bits, floating point and text.
    const std::vector<AttributeValue> values{
        AttributeValue(),          AttributeValue::Bool(true), AttributeValue::Short(7),
        AttributeValue::Int(-5),   AttributeValue::Int(65536), AttributeValue::Double(1.5),
        AttributeValue::Text("t"),
    };
    // Starts below zero and ends beyond 1005 so that negative codes, the gaps between ranges and
    // the named codes from 1000 are covered too.
    for (int32_t code = -3; code <= 1100; ++code) {
        // Puts the code into any failure message below; the assertions themselves would not show
        // it.
        SCOPED_TRACE(code);
        // The tables are compared before the validators, so a wrong kind is reported as such and
        // not as a series of wrong verdicts. ASSERT ends the test at the first bad code.
        ASSERT_EQ(AttributeCodeValues::Segment(code), ExpectedSegment(code));
        ASSERT_EQ(AttributeCodeValues::Ferry(code), ExpectedFerry(code));
        for (const AttributeValue& a : values) {
            for (const AttributeValue& b : values) {
                ASSERT_EQ(ValidateSegmentAttribute(code, a, b),
                          Expected(ExpectedSegment(code), a, b));
                ASSERT_EQ(ValidateFerryAttribute(code, a, b), Expected(ExpectedFerry(code), a, b));
            }
        }
    }
}

// The answers are literal here and do not pass through Expected, so an error shared by that helper
// and the validators would still be noticed.
TEST(RoadEditorEnums, ValidationCases) {
    const AttributeValue none;
    const AttributeValue yes = AttributeValue::Bool(true);
    const AttributeValue num = AttributeValue::Short(10);
    const AttributeValue integer = AttributeValue::Int(12);
    // The ferry flag picks the validator, which lets one code appear under both tables with
    // different answers.
    struct Case {
        const char* name;
        bool ferry;
        int32_t code;
        AttributeValue first, second;
        int32_t expected;
    };
    // The cases sit where the tables differ or a limit lies. Code 2 wants a boolean for a segment
    // and a number for a ferry; code 75 takes a lone second value for a segment but not for a
    // ferry.
    const Case cases[] = {
        {"segment 2 boolean", false, 2, yes, none, 0},
        {"segment 2 number", false, 2, num, none, attrvalue::BadValue},
        {"ferry 2 number", true, 2, num, none, 0},
        {"ferry 2 boolean", true, 2, yes, none, attrvalue::BadValue},
        {"segment 40 second only", false, 40, none, num, 0},
        {"segment 75 second only", false, 75, none, num, 0},
        {"ferry 40", true, 40, none, num, attrvalue::UnknownCode},
        {"ferry 75 second only", true, 75, none, num, attrvalue::BadValue},
        {"segment 1000", false, esacCombinedRoutingFlags, yes, none, attrvalue::UnknownCode},
        {"450 integer", false, 450, integer, none, 0},
        {"450 integer and boolean", false, 450, integer, yes, attrvalue::BadValue},
        {"-5 is 16-bit", false, 20, AttributeValue::Int(-5), none, 0},
        {"65536 is not", false, 20, AttributeValue::Int(65536), none, attrvalue::BadValue},
        {"both empty", false, 20, none, none, attrvalue::NoValue},
        {"code 0", false, 0, num, none, attrvalue::UndefinedCode},
        {"ferry code 1 by either name", true, efacFerryLength, num, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ferry ? ValidateFerryAttribute(c.code, c.first, c.second)
                          : ValidateSegmentAttribute(c.code, c.first, c.second),
                  c.expected);
    }
}

TEST(ResultArray, OneRowIsTwoDimensionalAndNoRowsIsEmpty) {
    VARIANT out;
    VariantInit(&out);
    {
        // Six fields and one row. The block ends the life of the accessor before the finished
        // VARIANT is examined.
        const auto array = MakeResultArray(out, 6, 1);
        ASSERT_TRUE(array && array->HasData());
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = 42;
        // The field comes first and the row second; the same order holds for GetAt.
        array->SetAt(id, esafID, 0);
    }
    ASSERT_EQ(out.vt, VT_ARRAY | VT_VARIANT);
    // A single row must not collapse into a one-dimensional array, because readers index by field
    // and row whatever the row count.
    EXPECT_EQ(SafeArrayGetDim(out.parray), 2U);
    // Starting at -1 makes a call that writes nothing visible, since neither expected bound is
    // negative. SafeArray numbers its dimensions from 1: 1 is the fields, 0 to 5, and 2 is the
    // rows, 0 to 0.
    LONG low = -1, high = -1;
    ASSERT_EQ(SafeArrayGetLBound(out.parray, 1, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(out.parray, 1, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 5);
    ASSERT_EQ(SafeArrayGetLBound(out.parray, 2, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(out.parray, 2, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    {
        VariantArray read(out);
        EXPECT_EQ(read.GetAt(esafID, 0).lVal, 42);
    }
    // Frees the array before the same VARIANT is handed out again below.
    VariantClear(&out);

    // With no rows there is no accessor and the output is VT_EMPTY, so callers must test the type
    // before they treat the result as an array.
    EXPECT_EQ(MakeResultArray(out, 5, 0), nullptr);
    EXPECT_EQ(out.vt, VT_EMPTY);
}

// An array too large to make is a failure of the method, never a list without its array.
TEST(ResultArray, AnArrayThatCannotBeMadeIsAFailure) {
    VARIANT out;
    VariantInit(&out);
    // A type other than VT_EMPTY is set beforehand, so the last check proves that the output was
    // reset before the exception left the function.
    out.vt = VT_I4;
    // Nine fields times 2147483647 rows is over 19 thousand million elements, more than can be
    // allocated.
    EXPECT_THROW(MakeResultArray(out, 9, 0x7FFFFFFF), std::bad_alloc);
    EXPECT_EQ(out.vt, VT_EMPTY);
}
