#pragma once
// Threads named by handles. A thread handle is signalled when the thread has ended: after its
// procedure returned and after the mutexes it still held were marked abandoned and its
// message queue was closed. Threads run detached; closing the handle does not stop them.
//
// Thread priorities are recorded and reported back but not applied: an unprivileged Linux
// process cannot raise a thread's priority.

#include "platform/sync/BaseTypes.h"

#include <cstddef>

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// Starts a thread (suspended with CREATE_SUSPENDED until ResumeThread). The stack size is
// ignored. Null with the last error set when the thread cannot be started.
HANDLE CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);

// The C run time's form: the handle as an integer, 0 on failure.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId);

// The previous suspend count, or 0xFFFFFFFF with the last error set.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its procedure returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// A non-zero id, unique among the threads of the process for its lifetime.
DWORD GetCurrentThreadId() noexcept;
// A pseudo handle that stands for the calling thread in SetThreadPriority and
// GetThreadPriority; it cannot be waited on or closed.
HANDLE GetCurrentThread() noexcept;
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
