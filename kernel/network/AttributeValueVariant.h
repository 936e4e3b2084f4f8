#pragma once
// A segment attribute's typed value as the VARIANT hosts read: booleans as VT_BOOL, 16-bit
// values as VT_UI2, 32-bit values as VT_INT, doubles as VT_R8, text as a BSTR, and an empty
// value as VT_NULL.

#include "kernel/network/SegmentAttribute.h"
#include "platform/com/Variant.h"

// `out` is initialised first, so whatever it held is not freed; throws std::bad_alloc when
// the text cannot be allocated.
void AttributeValueToVariant(const AttributeValue& value, VARIANT& out);
