#pragma once
// Reading the two-dimensional result tables that the geocoder hands out (columns first, rows
// second, as FindCoordinates fills them). Header only.

#include "platform/base/Utf.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <string>

namespace fixtures {

// The cell of the table's first row in the given column, as text; empty when the table has no
// such cell or the cell does not convert to text.
inline std::string FirstRowText(SAFEARRAY* table, LONG column) {
    LONG lower[2] = {0, 0};
    SafeArrayGetLBound(table, 1, &lower[0]);
    SafeArrayGetLBound(table, 2, &lower[1]);
    LONG at[2] = {lower[0] + column, lower[1]};
    VARIANT value;
    VariantInit(&value);
    std::string text;
    if (SUCCEEDED(SafeArrayGetElement(table, at, &value)) &&
        SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR))) {
        text = platform::base::Utf16ToUtf8(value.bstrVal);
    }
    VariantClear(&value);
    return text;
}

} // namespace fixtures
