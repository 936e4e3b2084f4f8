#include "routing/engine/facade/SegmentEditorAttributes.h"

#include "common/variant/VariantArray.h"
#include "interfaces/roadeditor/RoadEditorEnums.h"
#include "routing/engine/facade/SegmentRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace rtg {
namespace {

VARIANT Cell(VARIANT& array, int32_t row, int32_t column) {
    VariantArray reader(array);
    return reader.GetAt(row, column);
}

constexpr int32_t kTextCode = 300;

std::vector<SegmentAttributeValue> Attributes() {
    return {
        // Closed for cars in the first direction only.
        {esacIsBlockedForPKW, AttributeValue::Int(1), AttributeValue::Int(0)},
        // Heavy load: bit 0 of the first value counts, the higher bits do not.
        {esacIsBlockedForHeavyLoad, AttributeValue::Int(3)},
        {esacHasTollPKW, AttributeValue::Int(70), AttributeValue::Int(5)},
        {esacHasTollLKW, AttributeValue::Int(40)},
        {kTextCode,
         AttributeValue::Text(Utf8String::FromUtf8("Br\xC3\xBC"
                                                   "cke")),
         AttributeValue()},
        {kTextCode + 1, AttributeValue::Bool(true), AttributeValue::Double(2.5)},
        {kTextCode + 2, AttributeValue::Short(65535), AttributeValue::Int(-7)},
    };
}

TEST(SegmentEditorAttributesTest, RowsHoldTheCodeAndBothValuesInTheirKinds) {
    SegmentRecord record;
    ApplyRoadEditorAttributes(Attributes(), 0, record);
    ASSERT_EQ(record.roadEditorAttributeCount, 7);
    VARIANT& array = record.roadEditorAttributes.Get();
    VariantArray reader(array);
    EXPECT_EQ(reader.Rows(), 7);
    EXPECT_EQ(reader.Columns(), 3);

    struct Expected {
        int32_t row;
        int32_t column;
        VARTYPE type;
    };
    for (const Expected& e : {Expected{0, 0, VT_I2},
                              {0, 1, VT_UI2},
                              {0, 2, VT_UI2},
                              {1, 2, VT_UI2},
                              {4, 1, VT_BSTR},
                              {4, 2, VT_NULL},
                              {5, 1, VT_BOOL},
                              {5, 2, VT_R8},
                              {6, 1, VT_UI2},
                              {6, 2, VT_INT}}) {
        EXPECT_EQ(Cell(array, e.row, e.column).vt, e.type) << e.row << "," << e.column;
    }
    EXPECT_EQ(Cell(array, 0, 0).iVal, esacIsBlockedForPKW);
    EXPECT_EQ(Cell(array, 1, 1).uiVal, 3);
    EXPECT_EQ(Cell(array, 2, 2).uiVal, 5);
    EXPECT_EQ(Cell(array, 4, 0).iVal, kTextCode);
    EXPECT_EQ(std::u16string(Cell(array, 4, 1).bstrVal), u"Br\u00FCcke");
    EXPECT_EQ(Cell(array, 5, 1).boolVal, VARIANT_TRUE);
    EXPECT_DOUBLE_EQ(Cell(array, 5, 2).dblVal, 2.5);
    EXPECT_EQ(Cell(array, 6, 1).uiVal, 65535);
    EXPECT_EQ(Cell(array, 6, 2).intVal, -7);
}

TEST(SegmentEditorAttributesTest, ClosureCodesSetTheirBitsAndTheVehicleTollCodeTheExtraValue) {
    SegmentRecord car;
    // Bit 2 (truck) was set by the network and stays; bit 6 is cleared by a 0 value.
    car.closures = 0x44;
    std::vector<SegmentAttributeValue> attributes = Attributes();
    attributes.push_back({esacIsBlockedForHazardousGoods, AttributeValue::Int(0)});
    attributes.push_back({esacIsBlockedForHazardousToWaters, AttributeValue::Int(1)});
    ApplyRoadEditorAttributes(attributes, 0, car);
    EXPECT_EQ(car.closures, (1U << 0U) | (1U << 2U) | (1U << 4U) | (1U << 8U));
    EXPECT_EQ(car.normalSpeed, 70);

    SegmentRecord truck;
    ApplyRoadEditorAttributes(Attributes(), kTruckVehicleType, truck);
    EXPECT_EQ(truck.normalSpeed, 40);
    EXPECT_EQ(truck.closures, (1U << 0U) | (1U << 4U));

    // Only a car takes the car's toll value: a pedestrian or a bike takes neither.
    for (const int32_t other : {2, 3}) {
        SegmentRecord record;
        ApplyRoadEditorAttributes(Attributes(), other, record);
        EXPECT_EQ(record.normalSpeed, 0) << other;
    }

    SegmentRecord lorryClosed;
    ApplyRoadEditorAttributes({{esacIsBlockedForLKW, AttributeValue::Int(1)}}, 0, lorryClosed);
    EXPECT_EQ(lorryClosed.closures, 1U << 2U);
    EXPECT_EQ(lorryClosed.normalSpeed, 0);
}

TEST(SegmentEditorAttributesTest, NoAttributesLeaveTheCountZeroAndTheArrayEmpty) {
    SegmentRecord record;
    ApplyRoadEditorAttributes(Attributes(), 0, record);
    record.normalSpeed = 9;
    ApplyRoadEditorAttributes({}, 0, record);
    EXPECT_EQ(record.roadEditorAttributeCount, 0);
    EXPECT_EQ(record.roadEditorAttributes.Get().vt, VT_EMPTY);
    EXPECT_EQ(record.normalSpeed, 9);
}

} // namespace
} // namespace rtg
