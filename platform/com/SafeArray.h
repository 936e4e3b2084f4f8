#pragma once
// SAFEARRAY: an array with bounds that crosses interfaces, of one or two dimensions. Element
// (i1, i2) lies at index (i1 - lbound1) + (i2 - lbound2) * count1: dimension 1 varies fastest.
// The bounds are stored last dimension first (rgsabound[0] describes the last dimension), as
// the original platform stores them; the functions take and report dimensions numbered from 1.
// Arrays of more than two dimensions are refused (creation returns null).
//
// An array owns its elements: destruction clears variants, frees texts, releases interfaces.
// The data may be accessed directly between SafeArrayAccessData and SafeArrayUnaccessData (or
// SafeArrayLock/Unlock); a locked array cannot be destroyed or resized.

#include "platform/com/Variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[2]; // room for the two dimensions supported
};

using LPSAFEARRAY = SAFEARRAY*;

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// A new array of zeroed (empty) elements; bounds[0] is dimension 1. Null for an element type
// other than the number kinds, VT_BOOL, VT_ERROR, VT_CY, VT_DATE, VT_BSTR, VT_UNKNOWN,
// VT_DISPATCH and VT_VARIANT, for 0 or more than 2 dimensions, or when memory is out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) noexcept;
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) noexcept;

// Frees the array and its elements. Null is S_OK; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa) noexcept;

UINT SafeArrayGetDim(SAFEARRAY* psa) noexcept;
UINT SafeArrayGetElemsize(SAFEARRAY* psa) noexcept;
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) noexcept;

// Bounds of dimension nDim (1-based). DISP_E_BADINDEX for a dimension that does not exist.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* bound) noexcept;
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* bound) noexcept;

// Lock counting: E_UNEXPECTED when unlocking an unlocked array or beyond 65535 locks.
HRESULT SafeArrayLock(SAFEARRAY* psa) noexcept;
HRESULT SafeArrayUnlock(SAFEARRAY* psa) noexcept;
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) noexcept;
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) noexcept;

// Address of the element at indices[0] (dimension 1), indices[1] (dimension 2), ...;
// DISP_E_BADINDEX outside the bounds. The caller locks the array while it uses the address.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element) noexcept;

// Copy of one element into *value: a new BSTR for texts (value is a BSTR*), a VariantCopy for
// variants (value is an uninitialised VARIANT*), an added reference for interfaces.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value) noexcept;
// Stores a copy of value in one element, freeing the old one. For texts value is the BSTR
// itself, for interfaces the interface pointer, otherwise the address of the value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) noexcept;

// A deep copy of the array in *out (null for a null array).
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) noexcept;

// Changes the count and lower bound of the last dimension; elements beyond the new count are
// freed and new ones are empty. DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* lastBound) noexcept;
