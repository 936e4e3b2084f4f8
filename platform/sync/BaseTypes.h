#pragma once
// The integer widths and handle types that the components use in their interfaces, with the
// widths of 32-bit Windows where an interface fixes them (DWORD, LONG, UINT) and pointer width
// where a pointer travels in them (WPARAM, LPARAM, LRESULT, UINT_PTR, handles).
//
// Also the thread's last error code: every stand-in function that reports failure by its
// result also sets the code that GetLastError returns on the calling thread.

#include <cstdint>

#include "platform/base/Rect.h"
#include "platform/base/Types.h"
#include "platform/base/WinError.h"

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Kernel objects (events, mutexes, semaphores, threads, searches) are named by HANDLE values
// from one process-wide table; see platform/sync/HandleTable.h.
using HANDLE = void*;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Windows are named by opaque handles that the window layer hands out; the message queues
// carry them without looking inside.
struct HWND__;
using HWND = HWND__*;

// Interfaces carry window and device-context handles in 32-bit LONG arguments. The handle
// tables hand out values below 2^32, so a value at or above 2^31 arrives negative and is
// zero-extended back, never sign-extended.
template <class Handle> Handle HandleFromLong(int32_t value) noexcept {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
}

// Time-outs in milliseconds; INFINITE waits without limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Error codes returned by GetLastError are those of platform/base/WinError.h.

// The calling thread's last error code.
DWORD GetLastError() noexcept;
void SetLastError(DWORD code) noexcept;
