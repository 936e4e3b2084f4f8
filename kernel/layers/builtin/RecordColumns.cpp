/*
 * Fills VARIANTs with column values, which then own the string or array put in them. The old
 * content is overwritten without being freed, so the VARIANT must come in empty.
 */
#include "kernel/layers/builtin/RecordColumns.h"

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"

#include <cstring>
#include <string>

namespace builtinlayers {

std::u16string NumberList(std::initializer_list<int32_t> values) {
    std::u16string text;
    for (const int32_t value : values) {
        if (!text.empty()) {
            text += u',';
        }
        for (const char c : std::to_string(value)) {
            text += static_cast<char16_t>(c);
        }
    }
    return text;
}

bool SetColumnInt(VARIANT& out, int32_t value) noexcept {
    out.vt = VT_I4;
    out.lVal = value;
    return true;
}

// The type is set only once the string exists, so a failure leaves the VARIANT as it came.
bool SetColumnText(VARIANT& out, std::u16string_view text) noexcept {
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (value == nullptr) {
        return false;
    }
    out.vt = VT_BSTR;
    out.bstrVal = value;
    return true;
}

// An empty list gives an array of no elements, not a failure. The array must be unlocked before it
// is handed over, since a locked one cannot be destroyed.
bool SetColumnInts(VARIANT& out, std::span<const int32_t> values) noexcept {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (array == nullptr) {
        return false;
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return false;
    }
    if (!values.empty()) {
        std::memcpy(data, values.data(), values.size_bytes());
    }
    SafeArrayUnaccessData(array);
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
    return true;
}

} // namespace builtinlayers
