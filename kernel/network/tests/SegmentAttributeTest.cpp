/*
 * Checks the value side of segment attributes: the names belonging to each code, which values a
 * code accepts, how a value converts between kinds, and how attributes copy and sit in a list.
 * Most tests are tables of inputs with expected results, so a new rule usually means a new row.
 * The expectations fix edge behaviour such as wrapping, truncation and empty values, which callers
 * could otherwise see change silently.
 */
#include "kernel/network/SegmentAttribute.h"
#include "kernel/network/SegmentAttributeCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Comparing as std::string compares the characters rather than pointers. CStr must not return
// null, even for an empty name, because std::string cannot be built from null.
std::string Std(const Utf8String& text) {
    return text.CStr();
}

TEST(AttributeCodeNames, TableEntries) {
    struct Case {
        int32_t code;
        const char* segment;
        const char* ferry;
        const char* segmentUpper;
        const char* ferryUpper;
    };
    // Codes such as 0, 9 and 255 are inside the table but nameless, so Get returns empty strings
    // for them instead of throwing. The upper-case names cannot be derived by splitting at
    // capitals: HeavyLoad becomes HEAVYLOAD, while ExtInfo becomes EXT_INFO.
    const Case cases[] = {
        {0, "", "", "", ""},
        {1, "segmentLength", "ferryDuration", "SEGMENT_LENGTH", "FERRY_DURATION"},
        {3, "IsRamp", "", "IS_RAMP", ""},
        {9, "", "", "", ""},
        {48, "HeavyLoad", "HeavyLoad", "HEAVYLOAD", "HEAVYLOAD"},
        {54, "ScenicRouteType5", "ScenicRouteType5", "SCENIC_ROUTE_TYPE5", "SCENIC_ROUTE_TYPE5"},
        {67, "TunnelRestriction", "TunnelRestriction", "TUNNEL_RESTRICTION", "TUNNEL_RESTRICTION"},
        {99, "OptBlocks10", "OptBlocks10", "OPT_BLOCKS10", "OPT_BLOCKS10"},
        {254, "ExtInfo", "ExtInfo", "EXT_INFO", "EXT_INFO"},
        {255, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const AttributeCodeName& name = AttributeCodeNames::Get(c.code);
        EXPECT_EQ(Std(name.segment), c.segment);
        EXPECT_EQ(Std(name.ferry), c.ferry);
        EXPECT_EQ(Std(name.segmentUpper), c.segmentUpper);
        EXPECT_EQ(Std(name.ferryUpper), c.ferryUpper);
    }
    EXPECT_THROW(AttributeCodeNames::Get(esacDirectlyPaintFirst), std::out_of_range);
}

TEST(AttributeCodeNames, SeventySevenSegmentAndSeventyOneFerryNames) {
    int segments = 0;
    int ferries = 0;
    // Every code below kNameCount must be accepted by Get, since an exception here would fail the
    // test.
    for (int32_t code = 0; code < attrcode::kNameCount; ++code) {
        segments += AttributeCodeNames::Get(code).segment.IsEmpty() ? 0 : 1;
        ferries += AttributeCodeNames::Get(code).ferry.IsEmpty() ? 0 : 1;
    }
    // Adding or removing a name in the table changes these totals. They differ because some codes,
    // such as 3, have a segment name but no ferry name.
    EXPECT_EQ(segments, 77);
    EXPECT_EQ(ferries, 71);
}

TEST(SegmentAttributeValue, ValidityByCode) {
    const AttributeValue none;
    const AttributeValue yes = AttributeValue::Bool(true);
    struct Case {
        int32_t code;
        AttributeValue first;
        AttributeValue second;
        int32_t expected;
    };
    // The empty check comes first: code 0 without values yields NoValue, and UndefinedCode only
    // once a value is present. Codes also differ in which side they need: 5 accepts a second value
    // alone, 7 does not. For 20 the limit works upwards only, so 65535 and -1 pass and 65536
    // fails.
    const Case cases[] = {
        {0, none, none, attrvalue::NoValue},
        {5, none, none, attrvalue::NoValue},
        {0, yes, none, attrvalue::UndefinedCode},
        {5, none, yes, 0},
        {7, none, yes, attrvalue::BadValue},
        {7, yes, none, 0},
        {20, AttributeValue::Int(65535), none, 0},
        {20, AttributeValue::Int(65536), none, attrvalue::BadValue},
        {20, AttributeValue::Int(-1), none, 0},
        {20, none, AttributeValue::Short(3), attrvalue::BadValue},
        {40, none, AttributeValue::Short(3), 0},
        {254, yes, none, attrvalue::UnknownCode},
        {126, yes, none, attrvalue::UnknownCode},
        {127, yes, none, attrvalue::UnknownCode},
        {-4, yes, none, attrvalue::UnknownCode},
        {450, AttributeValue::Int(7), none, 0},
        {450, AttributeValue::Int(7), yes, attrvalue::BadValue},
        {450, none, AttributeValue::Int(7), 0},
        {650, yes, yes, 0},
        {350, AttributeValue::Text("x"), AttributeValue::Int(1), attrvalue::BadValue},
        {550, AttributeValue::Double(1.5), none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SegmentAttributeValue(c.code, c.first, c.second).Validate(), c.expected);
    }
}

TEST(AttributeValue, Conversions) {
    // Doubles are cut towards zero, not rounded, so 3.9 gives 3 and -3.9 gives -3.
    EXPECT_EQ(AttributeValue::Double(3.9).ConvertTo(avkInt).AsInt(), 3);
    EXPECT_EQ(AttributeValue::Double(-3.9).ConvertTo(avkInt).AsInt(), -3);
    // Short is unsigned and keeps the low 16 bits: -1 wraps to 65535, and 0x12345 loses its top
    // digit and becomes 0x2345.
    EXPECT_EQ(AttributeValue::Double(-1.0).ConvertTo(avkShort).AsShort(), 65535);
    EXPECT_EQ(AttributeValue::Double(1e300).ConvertTo(avkInt).AsInt(), 0) << "out of range";
    EXPECT_EQ(AttributeValue::Int(0x12345).ConvertTo(avkShort).AsShort(), 0x2345);
    EXPECT_EQ(AttributeValue::Short(65535).ConvertTo(avkInt).AsInt(), 65535);
    // Bool tests the double itself against zero; going through an integer would cut 0.5 to 0 and
    // give false.
    EXPECT_TRUE(AttributeValue::Double(0.5).ConvertTo(avkBool).AsBool());
    EXPECT_FALSE(AttributeValue::Short(0).ConvertTo(avkBool).AsBool());
    EXPECT_EQ(AttributeValue::Text("42").ConvertTo(avkInt).AsInt(), 42);
    // Text that is not a number converts to zero rather than reporting an error, so callers cannot
    // tell it from a real "0".
    EXPECT_EQ(AttributeValue::Text("junk").ConvertTo(avkDouble).AsDouble(), 0.0);
    EXPECT_EQ(Std(AttributeValue::Int(-7).ConvertTo(avkText).AsText()), "-7");
    EXPECT_EQ(Std(AttributeValue::Bool(true).ConvertTo(avkText).AsText()), "1");
    EXPECT_EQ(Std(AttributeValue::Double(2.5).ConvertTo(avkText).AsText()), "2.500000");

    const AttributeValue text = AttributeValue::Text("9");
    const AttributeValue number = text.ConvertTo(avkShort);
    EXPECT_EQ(number.Kind(), avkShort);
    EXPECT_EQ(Std(number.AsText()), "9") << "a number conversion keeps the text";
    EXPECT_EQ(text.Kind(), avkText) << "the source is unchanged";
    // Even an empty value takes on the requested kind, so Kind alone does not show that there was
    // something to convert.
    EXPECT_EQ(AttributeValue().ConvertTo(avkInt).Kind(), avkInt);
}

TEST(SegmentAttributeValue, CopiesAndSelfAssignment) {
    SegmentAttributeValue value(21, AttributeValue::Short(75));
    // Identifier and period are set apart from the constructor, so a copy that misses either of
    // them is noticed below.
    value.identifier = 9;
    value.period.duration = 3600;
    // Source and target are the same object; an assignment that cleared its target before copying
    // would lose the code and the 75.
    value = *&value;
    EXPECT_EQ(value.code, 21);
    EXPECT_EQ(value.first.AsShort(), 75);
    const SegmentAttributeValue copy(value);
    EXPECT_EQ(copy.identifier, 9);
    EXPECT_EQ(copy.period.duration, 3600);

    auto list = SegmentAttributeList::Create();
    // An assertion that stops the test is needed, because the next lines dereference the list.
    ASSERT_NE(list, nullptr);
    list->Append(copy);
    list->Append(SegmentAttributeValue(5, AttributeValue::Bool(true)));
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ(list->At(1)->code, 5);
    // Reading through the base class must give the same elements in the same order of appending.
    const SegmentAttributeListBase& base = *list;
    EXPECT_EQ(base.At(0)->code, 21);
}

} // namespace
