#pragma once
// VariantValues: one scalar value as a VARIANT of its type, for the many places that fill
// variant arrays and argument lists. Each returns a variant that owns nothing (no text, no
// array), so it needs no clearing; the narrower types take the low bits of a wider value, as
// a cast does. Any thread.

#include "platform/com/Variant.h"

#include <cstdint>

namespace com {

inline VARIANT I2(int32_t value) noexcept {
    VARIANT v{};
    v.vt = VT_I2;
    v.iVal = static_cast<SHORT>(value);
    return v;
}
inline VARIANT UI1(uint32_t value) noexcept {
    VARIANT v{};
    v.vt = VT_UI1;
    v.bVal = static_cast<BYTE>(value);
    return v;
}
inline VARIANT UI2(uint32_t value) noexcept {
    VARIANT v{};
    v.vt = VT_UI2;
    v.uiVal = static_cast<USHORT>(value);
    return v;
}
inline VARIANT I4(int32_t value) noexcept {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT UI4(uint32_t value) noexcept {
    VARIANT v{};
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}
inline VARIANT Bool(bool value) noexcept {
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
inline VARIANT R8(double value) noexcept {
    VARIANT v{};
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
inline VARIANT Date(double value) noexcept {
    VARIANT v{};
    v.vt = VT_DATE;
    v.date = value;
    return v;
}

} // namespace com
