#pragma once
// 128-bit identifiers of interfaces, classes and categories, their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal) and its parsing.

#include "platform/com/Hresult.h"

#include <cstddef>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFCATID = const CATID&;
using LPCLSID = CLSID*;

namespace com::detail {
constexpr uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    throw "not a hexadecimal digit"; // a compile-time error when used in a constant
}
constexpr uint32_t Hex(const char* text, int digits) {
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        value = value * 16 + HexDigit(text[i]);
    }
    return value;
}
} // namespace com::detail

// The identifier written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (no braces); a malformed
// text fails at compile time where the result is a constant.
constexpr GUID MakeGuid(const char (&text)[37]) {
    using com::detail::Hex;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        throw "malformed identifier";
    }
    GUID g{};
    g.Data1 = Hex(text, 8);
    g.Data2 = static_cast<uint16_t>(Hex(text + 9, 4));
    g.Data3 = static_cast<uint16_t>(Hex(text + 14, 4));
    g.Data4[0] = static_cast<uint8_t>(Hex(text + 19, 2));
    g.Data4[1] = static_cast<uint8_t>(Hex(text + 21, 2));
    for (int i = 0; i < 6; ++i) {
        g.Data4[2 + i] = static_cast<uint8_t>(Hex(text + 24 + 2 * i, 2));
    }
    return g;
}

inline constexpr GUID GUID_NULL{};
inline constexpr CLSID CLSID_NULL{};
inline constexpr IID IID_NULL{};

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

// Writes the braced text form and its terminator into buffer; returns the characters written
// including the terminator (39), or 0 when cchMax is too small or buffer is null.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) noexcept;

// The braced text form in a new block of CoTaskMemAlloc that the caller frees with
// CoTaskMemFree. E_POINTER for a null out pointer, E_OUTOFMEMORY.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) noexcept;
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) noexcept;

// Parses the braced form (hexadecimal digits in either case). CLSIDFromString also accepts a
// registered program id, looked up as CLSIDFromProgID does; a null text gives CLSID_NULL.
// Failures: CO_E_CLASSSTRING (CLSIDFromString), E_INVALIDARG (IIDFromString), E_POINTER for a
// null out pointer.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) noexcept;
HRESULT IIDFromString(LPCOLESTR text, IID* iid) noexcept;

// A new random identifier (version 4). E_FAIL when the system's random source fails.
HRESULT CoCreateGuid(GUID* guid) noexcept;

namespace com {
// The braced text form as a string; parsing of the braced form only (no program ids).
bool ParseGuid(const char16_t* text, size_t length, GUID& guid) noexcept;
} // namespace com
