/*
 * Copies a typed attribute value into a VARIANT, setting the type tag and the union member that
 * belongs to it. Text is converted to UTF-16 in a new BSTR, which the receiver has to free, for
 * example with VariantClear.
 */
#include "kernel/network/AttributeValueVariant.h"

#include "platform/base/Utf.h"

#include <new>
#include <string>

void AttributeValueToVariant(const AttributeValue& value, VARIANT& out) {
    VariantInit(&out);
    switch (value.Kind()) {
    case avkBool:
        out.vt = VT_BOOL;
        out.boolVal = value.AsBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case avkShort:
        out.vt = VT_UI2;
        out.uiVal = value.AsShort();
        break;
    case avkInt:
        out.vt = VT_INT;
        out.intVal = value.AsInt();
        break;
    case avkDouble:
        out.vt = VT_R8;
        out.dblVal = value.AsDouble();
        break;
    case avkText: {
        const char* utf8 = value.AsText().CStr();
        // A null text pointer is treated as an empty text and still gives a VT_BSTR.
        const std::u16string text = platform::base::Utf8ToUtf16(utf8 == nullptr ? "" : utf8);
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (out.bstrVal == nullptr) {
            throw std::bad_alloc();
        }
        // Set only after the allocation succeeded: when bad_alloc is thrown, `out` is still
        // VT_EMPTY and clearing it frees nothing.
        out.vt = VT_BSTR;
        break;
    }
    default:
        out.vt = VT_NULL;
        break;
    }
}
