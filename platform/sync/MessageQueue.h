#pragma once
// Per-thread message queues and the message-pumping wait.
//
// A thread gets its queue the first time it calls one of the queue functions below (as on the
// original platform, posting to a thread that has not done so fails with
// ERROR_INVALID_THREAD_ID). The queue goes away when the thread ends: messages still queued
// are dropped, callables posted to it are destroyed unrun, and senders waiting for it fail.
//
// Messages are taken in this order: messages sent from other threads (dispatched inside the
// taking call, never returned), posted messages in arrival order, WM_QUIT once PostQuitMessage
// was called, WM_PAINT for a window marked for painting, WM_TIMER for a due timer. WM_PAINT is
// not removed by PM_REMOVE: it stays until the window layer validates the window
// (ValidateQueuePaint).
//
// The wake masks (QS_*) of MsgWaitForMultipleObjects and GetQueueStatus follow the original
// platform: a wait ends for input that arrived since the thread last looked at its queue
// (PeekMessage, GetMessage, GetQueueStatus), not for input that it has seen and left there,
// unless MWMO_INPUTAVAILABLE is given. Posted keyboard messages count as QS_KEY, mouse
// messages as QS_MOUSEMOVE or QS_MOUSEBUTTON, WM_HOTKEY as QS_HOTKEY, every other posted
// message as QS_POSTMESSAGE.
//
// The window layer plugs in through SetWindowHooks: it dispatches messages addressed to
// windows and names the thread that owns a window. Without hooks, only thread messages
// (null window) can be posted and sent.

#include "platform/sync/BaseTypes.h"

#include <functional>

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
// Carries a callable posted or sent with PostThreadTask / SendThreadTask; reserved, so the
// first id of registered messages is above it.
constexpr UINT WM_PLATFORM_TASK = 0xC000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_HOTKEY = 0x0080;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_RAWINPUT = 0x0400;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

constexpr DWORD MWMO_WAITALL = 0x0001;
constexpr DWORD MWMO_ALERTABLE = 0x0002;
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue, ERROR_NOT_ENOUGH_QUOTA when
// 10000 posted messages wait in it.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// A null window posts to the calling thread; other windows go to their thread through the
// window hooks (ERROR_INVALID_WINDOW_HANDLE when no thread owns the window).
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure directly on its own thread; from another thread, queues the
// message there and blocks until that thread has dispatched it, dispatching messages sent to
// the calling thread meanwhile. 0 when the window has no live thread.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// On the window's own thread as SendMessageW; for a window of another thread the message is
// queued there and the call returns at once. FALSE when no live thread owns the window.
BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// 0 for WM_QUIT, -1 for a null msg, otherwise non-zero; blocks until a message is taken.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Always FALSE: keyboard translation belongs to the window layer's procedures.
BOOL TranslateMessage(const MSG* msg);
// Runs a posted callable, calls the TIMERPROC of a timer message, or hands a window message
// to the window layer; the result of the window procedure, else 0.
LRESULT DispatchMessageW(const MSG* msg);
// Blocks until new input arrives in the queue.
BOOL WaitMessage();
// High word: kinds of input in the queue; low word: kinds (of flags) arrived since the last
// look, which this call clears.
DWORD GetQueueStatus(UINT flags);

// Waits for the handles (any, or all with waitAll / MWMO_WAITALL) or for input of the wake
// mask; WAIT_OBJECT_0 + count when input ended the wait. A count of 0 waits for input alone.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags);

// A timer of a window (through the window hooks) or, with a null window, of the calling
// thread; the id given for a window, a new non-zero id for a thread timer; 0 on failure.
// Setting an existing timer again restarts it with the new period.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);

inline BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadMessageW(threadId, message, wParam, lParam);
}
inline BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(hwnd, message, wParam, lParam);
}
inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(hwnd, message, wParam, lParam);
}
inline BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    return PeekMessageW(msg, hwnd, filterMin, filterMax, remove);
}
inline BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return GetMessageW(msg, hwnd, filterMin, filterMax);
}
inline LRESULT DispatchMessage(const MSG* msg) {
    return DispatchMessageW(msg);
}

namespace platform::sync {

// What the window layer provides. Both may be called from any thread, with no lock held.
struct WindowHooks {
    // Runs the window procedure for a message addressed to a window; called on the window's
    // thread.
    LRESULT (*dispatch)(const MSG& msg) = nullptr;
    // The id of the thread that owns a window, 0 when there is no such window.
    DWORD (*windowThread)(HWND hwnd) = nullptr;
};
void SetWindowHooks(const WindowHooks& hooks);

// Creates the calling thread's queue if it has none, so that other threads may post to it.
void EnsureThreadQueue();

// Queues a callable that runs on the thread when that thread dispatches the carrying
// message (hwnd null, WM_PLATFORM_TASK). Posted callables must not throw; an exception is
// swallowed. False (ERROR_INVALID_THREAD_ID) when the thread has no queue.
bool PostThreadTask(DWORD threadId, std::function<void()> task);

// Runs a callable on the thread and waits until it ran there (as SendMessageW does);
// false on time-out or when the thread ended first. On the calling thread it runs at once.
bool SendThreadTask(DWORD threadId, std::function<void()> task, DWORD milliseconds = INFINITE);

// Sends a message (any window, or none) to a thread's queue and waits until that thread has
// dispatched it; result receives what the dispatch returned. False on time-out
// (ERROR_TIMEOUT) or when the thread has no queue or ended (ERROR_INVALID_THREAD_ID).
bool SendThreadMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result, DWORD milliseconds = INFINITE);

// Marks a window of a thread for painting: WM_PAINT is then taken once nothing else waits,
// again and again until ValidateQueuePaint clears the mark.
bool InvalidateQueuePaint(DWORD threadId, HWND hwnd);
bool ValidateQueuePaint(DWORD threadId, HWND hwnd);

// Drops what a thread's queue holds for a window that is gone: its posted messages, its paint
// mark and its timers.
void ForgetQueueWindow(DWORD threadId, HWND hwnd);

} // namespace platform::sync
