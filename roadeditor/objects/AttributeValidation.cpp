/*
 * Checks a new attribute's two direction values: segments through a temporary kernel record that
 * validates itself, ferries through a lookup of the code's permitted values.
 */
#include "roadeditor/objects/AttributeValidation.h"

#include "kernel/network/SegmentAttribute.h"

int32_t ValidateSegmentAttribute(int32_t code, const AttributeValue& first,
                                 const AttributeValue& second) {
    return SegmentAttributeValue(code, first, second).Validate();
}

int32_t ValidateFerryAttribute(int32_t code, const AttributeValue& first,
                               const AttributeValue& second) {
    return ValidateAttributeValues(AttributeCodeValues::Ferry(code), first, second);
}
