#pragma once
// The integer widths and handle types that the components use in their interfaces, with the
// widths of 32-bit Windows where an interface fixes them (DWORD, LONG, UINT) and pointer width
// where a pointer travels in them (WPARAM, LPARAM, LRESULT, UINT_PTR, handles).
//
// Also the thread's last error code: every stand-in function that reports failure by its
// result also sets the code that GetLastError returns on the calling thread.

#include <cstdint>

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

struct POINT {
    LONG x;
    LONG y;
};

// Time-outs in milliseconds; INFINITE waits without limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Error codes returned by GetLastError, with the values of the original platform.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

// The calling thread's last error code.
DWORD GetLastError() noexcept;
void SetLastError(DWORD code) noexcept;
