#pragma once
// The checks the add operations run on a new attribute's two direction values, both by the
// code table of RoadEditorEnums.h (the kernel's segment-attribute validation runs the same
// table): 0, or attrvalue::NoValue, UndefinedCode, UnknownCode, BadValue. Any thread.

#include <cstdint>

class AttributeValue;

int32_t ValidateSegmentAttribute(int32_t code, const AttributeValue& first,
                                 const AttributeValue& second);
int32_t ValidateFerryAttribute(int32_t code, const AttributeValue& first,
                               const AttributeValue& second);
