/*
 * Defines the signed 32-bit result code, the tests for success and failure, and the named codes.
 * The top bit marks a failure, which makes the value negative; the bits below it carry a facility,
 * and the low 16 bits the code within that facility. The constants are grouped by facility, and
 * HRESULT_FROM_WIN32 builds codes of facility 7 at run time or compile time.
 */
#pragma once
// Result codes of the component interfaces, with the values of the original platform so that
// a client compiled apart from this project reads them the same way.

#include "platform/base/Types.h"

using HRESULT = int32_t;

// Success is any value that is not negative, so S_FALSE passes too. Comparing with S_OK instead
// would treat S_FALSE as a failure.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

namespace com::detail {
// The constants are written as unsigned hexadecimal above the int32_t range; the cast keeps the
// bit pattern and yields a negative number. 0x80004005 becomes -2147467259.
constexpr HRESULT Code(uint32_t value) {
    return static_cast<HRESULT>(value);
}
} // namespace com::detail

inline constexpr HRESULT S_OK = 0;
// A success that carries a second answer, such as "no" or "fewer than asked"; FAILED does not
// catch it.
inline constexpr HRESULT S_FALSE = 1;
// The same value as S_OK, so the two cannot both be case labels in one switch.
inline constexpr HRESULT NOERROR = 0;

inline constexpr HRESULT E_NOTIMPL = com::detail::Code(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = com::detail::Code(0x80004002);
inline constexpr HRESULT E_POINTER = com::detail::Code(0x80004003);
inline constexpr HRESULT E_ABORT = com::detail::Code(0x80004004);
inline constexpr HRESULT E_FAIL = com::detail::Code(0x80004005);
inline constexpr HRESULT E_PENDING = com::detail::Code(0x8000000A);
inline constexpr HRESULT E_UNEXPECTED = com::detail::Code(0x8000FFFF);
// From here to E_INVALIDARG the codes are Win32 errors in facility 7: HRESULT_FROM_WIN32(5) equals
// E_ACCESSDENIED, and 87 (0x57) gives E_INVALIDARG.
inline constexpr HRESULT E_ACCESSDENIED = com::detail::Code(0x80070005);
inline constexpr HRESULT E_HANDLE = com::detail::Code(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = com::detail::Code(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = com::detail::Code(0x80070057);

inline constexpr HRESULT RPC_E_CHANGED_MODE = com::detail::Code(0x80010106);

// Facility 2, the codes of late-bound calls and variant conversion.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = com::detail::Code(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = com::detail::Code(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = com::detail::Code(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = com::detail::Code(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = com::detail::Code(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = com::detail::Code(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = com::detail::Code(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = com::detail::Code(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = com::detail::Code(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = com::detail::Code(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = com::detail::Code(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = com::detail::Code(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = com::detail::Code(0x8002000F);

// Facility 3, the codes of storages and streams. They differ in value from their general
// counterparts: STG_E_INSUFFICIENTMEMORY is not equal to E_OUTOFMEMORY, so a caller that tests for
// one misses the other.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = com::detail::Code(0x80030001);
inline constexpr HRESULT STG_E_FILENOTFOUND = com::detail::Code(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = com::detail::Code(0x80030003);
inline constexpr HRESULT STG_E_ACCESSDENIED = com::detail::Code(0x80030005);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = com::detail::Code(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = com::detail::Code(0x80030009);
inline constexpr HRESULT STG_E_SEEKERROR = com::detail::Code(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = com::detail::Code(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = com::detail::Code(0x8003001E);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = com::detail::Code(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = com::detail::Code(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = com::detail::Code(0x80030070);
inline constexpr HRESULT STG_E_INVALIDNAME = com::detail::Code(0x800300FC);
inline constexpr HRESULT STG_E_INVALIDFLAG = com::detail::Code(0x800300FF);

// In facility 4 the meaning of codes from 0x0200 up depends on the interface that returned them.
inline constexpr HRESULT CONNECT_E_NOCONNECTION = com::detail::Code(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = com::detail::Code(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = com::detail::Code(0x80040202);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = com::detail::Code(0x80040203);
// SELFREG_E_TYPELIB has the value of CONNECT_E_NOCONNECTION, and SELFREG_E_CLASS that of
// CONNECT_E_ADVISELIMIT. Tell them apart by the call that returned them, not by the number.
inline constexpr HRESULT SELFREG_E_TYPELIB = com::detail::Code(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = com::detail::Code(0x80040201);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = com::detail::Code(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = com::detail::Code(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = com::detail::Code(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = com::detail::Code(0x80040151);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = com::detail::Code(0x80040154);
inline constexpr HRESULT CAT_E_CATIDNOEXIST = com::detail::Code(0x80040160);
inline constexpr HRESULT CAT_E_NODESCRIPTION = com::detail::Code(0x80040161);
inline constexpr HRESULT CO_E_NOTINITIALIZED = com::detail::Code(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = com::detail::Code(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = com::detail::Code(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = com::detail::Code(0x800401F9);

// A Win32 error code as a result code: facility 7, severity "error"; 0 and negative codes
// pass through unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
    // The pass-through lets a code that is already an HRESULT go in twice without harm. For
    // positive input the low 16 bits survive: 2 becomes 0x80070002.
    return error <= 0 ? error
                      : com::detail::Code((static_cast<uint32_t>(error) & 0x0000FFFFu) |
                                          0x00070000u | 0x80000000u);
}
