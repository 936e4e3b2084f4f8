#pragma once
// BSTR: length-prefixed UTF-16 text that crosses interfaces. The pointer addresses the first
// character; the 4 bytes before it hold the byte length (without the terminator), and a zero
// character follows the text. A null BSTR is a valid empty text for every reader; an empty
// BSTR is a non-null text of length 0. The receiver of a BSTR frees it with SysFreeString.

#include "platform/base/CaseFold.h"
#include "platform/com/Hresult.h"

#include <string>

using BSTR = OLECHAR*;

// New texts; null when memory is out or the length is too large. SysAllocString(null) is null.
// SysAllocStringLen copies len characters from text (zero-filled when text is null);
// SysAllocStringByteLen copies len bytes and keeps an odd byte length as given.
BSTR SysAllocString(const OLECHAR* text) noexcept;
BSTR SysAllocStringLen(const OLECHAR* text, UINT len) noexcept;
BSTR SysAllocStringByteLen(const char* bytes, UINT len) noexcept;

// Replace *target by a new copy; FALSE (target unchanged) when memory is out.
INT SysReAllocString(BSTR* target, const OLECHAR* text) noexcept;
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len) noexcept;

void SysFreeString(BSTR text) noexcept;

// Length in characters and in bytes; 0 for null.
UINT SysStringLen(BSTR text) noexcept;
UINT SysStringByteLen(BSTR text) noexcept;

// Comparison result codes of VarBstrCmp.
inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;

inline constexpr ULONG NORM_IGNORECASE = 0x00000001;

// Compares two texts character by character (null counts as empty): equal means the same
// characters in the same case. With NORM_IGNORECASE, letters are compared case-insensitively.
// The locale argument is accepted for every locale; the order is that of the UTF-16 units.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags) noexcept;

// A new text left + right (null counts as empty) in *result. E_INVALIDARG for a null result,
// E_OUTOFMEMORY.
HRESULT VarBstrCat(BSTR left, BSTR right, BSTR* result) noexcept;

namespace com {
// The characters of a text the caller received and now owns; the text is freed. Null reads as
// empty.
std::u16string TakeText(BSTR text);

// A text property read through getter, empty when object is null or the getter fails (a text
// handed over with the failure is freed all the same).
template <class Object, class Owner>
std::u16string TextProperty(Object* object, HRESULT (Owner::*getter)(BSTR*)) {
    BSTR text = nullptr;
    if (object == nullptr || FAILED((object->*getter)(&text))) {
        SysFreeString(text);
        return {};
    }
    return TakeText(text);
}

// Every case-insensitive name comparison of the component layer folds by the platform's one rule.
using platform::base::FoldCase;
} // namespace com
