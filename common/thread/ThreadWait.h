#pragma once
// A message-pumping wait that only the handle ends.
//
// The wait-object family ends an unlimited wait early when WM_QUIT arrives, so the host's
// message loop can stop. Some waits must not end before the handle does: a destructor that
// waits for a thread still using the object, a lock that guards shared state. This wait keeps
// dispatching the thread's messages, and a WM_QUIT seen meanwhile is posted again after the
// wait, so the host's loop still sees it.

#include "platform/sync/BaseTypes.h"

namespace thread_detail {

// Waits without limit for one handle, pumping messages unless ownerThread is the calling
// thread. The result of the final wait: WAIT_OBJECT_0, WAIT_ABANDONED_0 or WAIT_FAILED.
DWORD WaitUntilSignalled(HANDLE handle, DWORD ownerThread);

} // namespace thread_detail
