#pragma once
// VARIANT: a tagged value that crosses interfaces. A variant owns what it holds by value
// (a BSTR, an interface reference, a SAFEARRAY); VariantClear frees it, VariantCopy duplicates
// it deeply (new text, added references, copied arrays). By-reference kinds (VT_BYREF | type)
// point at storage the caller owns and are never freed.

#include "platform/com/Bstr.h"

class IUnknown;
class IDispatch;
struct SAFEARRAY;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double; // days since 1899-12-30, fraction = time of day

// Currency: a 64-bit integer scaled by 10000.
struct CY {
    LONGLONG int64;
};

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* byref;
    };
};

using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;
inline constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
inline constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Makes the variant empty without looking at what it held.
void VariantInit(VARIANT* v) noexcept;

// Frees what the variant holds and makes it empty. E_INVALIDARG for null, DISP_E_BADVARTYPE for
// an unknown type, DISP_E_ARRAYISLOCKED for a locked array (the variant is then unchanged).
HRESULT VariantClear(VARIANT* v) noexcept;

// Clears dest, then copies src deeply into it: a new BSTR, an added reference, a copied array;
// by-reference kinds copy the pointer. A copy onto itself does nothing. Errors as VariantClear,
// E_OUTOFMEMORY (dest is then empty).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) noexcept;

// As VariantCopy, but a by-reference source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) noexcept;

// Converts src (by-reference kinds are read through) into type vt and stores it in dest (which
// may be src itself; dest is cleared first). Conversions: between the number kinds, VT_BOOL
// (-1 for true), VT_BSTR (decimal text with "." as separator; "True"/"False" for booleans with
// VARIANT_ALPHABOOL or VARIANT_LOCALBOOL, "-1"/"0" otherwise), VT_EMPTY (as 0 or the empty
// text), VT_UNKNOWN <-> VT_DISPATCH by query, an object to a value through its value property
// (DISPID_VALUE), and any type to itself. Failures: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW,
// DISP_E_BADVARTYPE, E_OUTOFMEMORY; dest is then left unchanged unless it is src.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) noexcept;
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags,
                            VARTYPE vt) noexcept;
