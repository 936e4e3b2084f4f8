/*
 * Fills a segment record from road-editor attributes in one pass. Each attribute becomes a row of
 * the record's array, and closure and toll codes also update plain fields of the record.
 * ValueVariant chooses the form of a value cell by the attribute's code, and kClosureBits links
 * closure codes to bits.
 */
#include "routing/engine/facade/SegmentEditorAttributes.h"

#include "common/variant/VariantArray.h"
#include "interfaces/roadeditor/RoadEditorEnums.h"
#include "kernel/network/AttributeValueVariant.h"
#include "platform/com/OwnedVariant.h"
#include "routing/engine/facade/SegmentRecord.h"

#include <array>
#include <new>

namespace rtg {

namespace {

// Codes up to this one carry 16-bit layer values; above it the road editor's typed values.
constexpr int32_t kLastLayerValueCode = 255;
constexpr int32_t kColumns = 3;

// Pairs an attribute code with the bit it controls in the record's closures. The table uses even
// bits only, so the odd ones keep what the record held.
struct ClosureBit {
    int32_t code;
    uint16_t bit;
};
constexpr std::array<ClosureBit, 5> kClosureBits{{
    {esacIsBlockedForPKW, 0},
    {esacIsBlockedForLKW, 2},
    {esacIsBlockedForHeavyLoad, 4},
    {esacIsBlockedForHazardousGoods, 6},
    {esacIsBlockedForHazardousToWaters, 8},
}};

// VariantInit frees nothing, so out must not own a string or array on entry.
void ValueVariant(int32_t code, const AttributeValue& value, VARIANT& out) {
    if (code <= kLastLayerValueCode) {
        VariantInit(&out);
        out.vt = VT_UI2;
        out.uiVal = value.AsShort();
        return;
    }
    AttributeValueToVariant(value, out);
}

} // namespace

void ApplyRoadEditorAttributes(const std::vector<SegmentAttributeValue>& attributes,
                               int32_t vehicleType, SegmentRecord& out) {
    // Reset before the early return, so a reused record does not keep the array of an earlier
    // segment.
    out.roadEditorAttributes = OwnedVariant();
    out.roadEditorAttributeCount = static_cast<int32_t>(attributes.size());
    if (attributes.empty()) {
        return;
    }
    VariantArray array(out.roadEditorAttributes.Get(), out.roadEditorAttributeCount, 0, kColumns,
                       0);
    if (!array.HasData()) {
        throw std::bad_alloc();
    }
    // The extra value comes from the toll code of a lorry or a car; other vehicles take none.
    const int32_t tollCode = vehicleType == kTruckVehicleType ? esacHasTollLKW
                             : vehicleType == kCarVehicleType ? esacHasTollPKW
                                                              : -1;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const SegmentAttributeValue& attribute = attributes[i];
        const auto row = static_cast<int32_t>(i);
        OwnedVariant cell;
        cell.Get().vt = VT_I2;
        cell.Get().iVal = static_cast<int16_t>(attribute.code);
        array.SetAt(cell.Get(), row, 0);
        ValueVariant(attribute.code, attribute.first, *cell.Out());
        array.SetAt(cell.Get(), row, 1);
        ValueVariant(attribute.code, attribute.second, *cell.Out());
        array.SetAt(cell.Get(), row, 2);

        // Only bit 0 of the first direction's value decides: 3 closes, 2 opens.
        const bool firstBit = (attribute.first.AsShort() & 1U) != 0;
        for (const ClosureBit& closure : kClosureBits) {
            if (attribute.code == closure.code) {
                const auto mask = static_cast<uint16_t>(1U << closure.bit);
                // Clears as well as sets: closures 5 with a lorry closure value of 0 becomes 5 &
                // ~4 = 1. If a code occurs twice, the later attribute wins.
                out.closures = static_cast<uint16_t>(firstBit ? (out.closures | mask)
                                                              : (out.closures & ~mask));
            }
        }
        // Without a matching toll attribute normalSpeed keeps its earlier value; with several, the
        // last one counts.
        if (attribute.code == tollCode) {
            out.normalSpeed = static_cast<int16_t>(attribute.first.AsShort());
        }
    }
}

} // namespace rtg
