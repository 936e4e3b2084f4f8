#pragma once
// Events, mutexes and semaphores named by handles, and the waits on them.
//
// Every object is unnamed: a non-null name is refused (null handle, ERROR_NOT_SUPPORTED).
// Security attributes are ignored. Handles are closed with CloseHandle, which refuses
// handles of searches and modules (ERROR_INVALID_HANDLE).
//
// Mutexes are recursive and owned by the thread that acquired them. When the owner ends
// while holding one, the next wait that acquires it returns WAIT_ABANDONED_0 + its index and
// owns it.
//
// The wait functions block on condition variables; any thread may call them. A wait returns
// the index of the object it acquired (WAIT_OBJECT_0 + index), WAIT_ABANDONED_0 + index,
// WAIT_TIMEOUT, or WAIT_FAILED with the last error set (ERROR_INVALID_HANDLE for a closed or
// foreign handle, ERROR_INVALID_PARAMETER for a bad count or a handle given twice to a wait
// for all).

#include "platform/sync/BaseTypes.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_ABANDONED = WAIT_ABANDONED_0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

HANDLE CreateEventW(void* securityAttributes, BOOL manualReset, BOOL initialState,
                    const char16_t* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, const char16_t* name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// FALSE with ERROR_INVALID_PARAMETER when the initial count is negative or above the maximum
// or the maximum is not positive.
HANDLE CreateSemaphoreW(void* securityAttributes, LONG initialCount, LONG maximumCount,
                        const char16_t* name);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum (nothing changes).
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

BOOL CloseHandle(HANDLE handle);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// With waitAll the wait ends when every object is signalled at once and acquires all of them
// together; otherwise the lowest signalled index wins.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

inline HANDLE CreateEvent(void* sa, BOOL manualReset, BOOL initialState, const char16_t* name) {
    return CreateEventW(sa, manualReset, initialState, name);
}
inline HANDLE CreateMutex(void* sa, BOOL initialOwner, const char16_t* name) {
    return CreateMutexW(sa, initialOwner, name);
}
inline HANDLE CreateSemaphore(void* sa, LONG initialCount, LONG maximumCount,
                              const char16_t* name) {
    return CreateSemaphoreW(sa, initialCount, maximumCount, name);
}
