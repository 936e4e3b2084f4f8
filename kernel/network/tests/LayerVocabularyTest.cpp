#include "kernel/network/LayerVocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace layer;

TEST(LayerVocabulary, ActionNamesAreFoundWithoutRegardToCase) {
    const struct {
        const char* name;
        bool found;
        int32_t kind;
    } cases[] = {
        {"BONUS_MALUS", true, 1}, {"bonus_malus", true, 1}, {"Bonus_Malus", true, 1},
        {"SEND_EVENT", true, 9},  {"UNDEFINED", true, 0},   {"BONUSMALUS", false, -1},
        {"SENDEVENT", false, -1}, {"", false, -1},          {"BONUS_MALUS ", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t kind = -1;
        EXPECT_EQ(FindActionKind(kActionKindNames, c.name, kind), c.found);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(LayerVocabulary, TablesHoldTheirNamesInValueOrder) {
    EXPECT_STREQ(kComparisonOperatorNames[compareBitwiseXor], "BITWISE_XOR");
    EXPECT_STREQ(kTimeDomainKindNames[domain3U2I], "3U2I");
    EXPECT_STREQ(kCallerKindNames[callerRenderer], "Renderer");
    EXPECT_STREQ(kDigitSystemNames[18], "HEBREW");
    EXPECT_STREQ(kOperandKindNames[operandAtWaypoint], "@AT_WAYPOINT");
}

TEST(LayerVocabulary, CompareValuesOrdersSignedAcrossBothHalves) {
    const int64_t big = 4294967296; // low half 0, high half 1
    const struct {
        int64_t left;
        int32_t op;
        int64_t right;
        bool expected;
    } cases[] = {
        {-1, compareGreaterThan, 0, false},
        {big, compareGreaterThan, 4294967295, true},
        {4294967295, compareLessThan, big, true},
        {-1, compareLessThan, 0, true},
        {5, compareEquals, 5, true},
        {5, compareNotEquals, 5, false},
        {5, compareGreaterOrEquals, 5, true},
        {-5, compareLessOrEquals, -6, false},
        {big, compareLogicalAnd, 1, true},
        {0, compareLogicalAnd, 1, false},
        {0, compareLogicalOr, big, true},
        {0, compareLogicalOr, 0, false},
        {big, compareBitwiseAnd, 4294967295, false},
        {6, compareBitwiseAnd, 4, true},
        {0, compareBitwiseOr, 0, false},
        {7, compareBitwiseXor, 7, false},
        {1, compareNone, 1, false},
        {1, 12, 1, false},
        {0, 12, 0, false},
        {1, -1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " op " + std::to_string(c.op) + " " +
                     std::to_string(c.right));
        EXPECT_EQ(CompareValues(c.left, c.op, c.right), c.expected);
    }
}

TEST(LayerVocabulary, ParseTypedValueReadsByValueType) {
    const struct {
        int32_t type;
        const char* text;
        int64_t expected;
    } cases[] = {
        {valueInt32, "-5", -5},
        {valueUInt32, "4294967295", 4294967295},
        {valueBool, "wahr", 1},
        {valueBool, "WAHR", 1},
        {valueBool, "On", 1},
        {valueBool, "aus", 0},
        {valueBool, "maybe", 0},
        {valueInt8, "7", 55}, // the character's code
        {valueInt8, "  \xff", -1},
        {valueUInt8, "\xff", 255},
        {valueInt16, "-32768", -32768},
        {valueUInt16, "65535", 65535},
        {valueInt64, "-9223372036854775808", INT64_MIN},
        {valueUInt64, "18446744073709551615", -1},
        // Texts that are no number of the type get 0.
        {valueInt32, "abc", 0},
        {valueInt32, "", 0},
        {valueInt16, "70000", 0},
        {valueUInt32, "4294967296", 0},
        {valueInt8, "   ", 0},
        // A number followed by other text reads the number.
        {valueInt32, "12km", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " \"" + c.text + "\"");
        int64_t value = 99;
        EXPECT_TRUE(ParseTypedValue(c.type, c.text, value));
        EXPECT_EQ(value, c.expected);
    }
    for (const int32_t type : {0, 10, -1}) {
        int64_t value = 99;
        EXPECT_FALSE(ParseTypedValue(type, "1", value));
        EXPECT_EQ(value, 99);
    }
}

TEST(LayerVocabulary, PropertyValueCopiesItsContent) {
    PropertyValue value(3, int64_t{-7});
    PropertyValue copy = value;
    value = PropertyValue(4, std::string("text"));
    int64_t read = 0;
    EXPECT_TRUE(copy.ReadInteger(read));
    EXPECT_EQ(read, -7);
    EXPECT_EQ(copy.Number(), 3);
    // Contents of another type, or none, are not read as integers.
    EXPECT_FALSE(value.ReadInteger(read));
    EXPECT_FALSE(PropertyValue(1, int32_t{5}).ReadInteger(read));
    EXPECT_FALSE(PropertyValue().ReadInteger(read));
    EXPECT_EQ(read, -7);
}
