#include "common/thread/ThreadWait.h"

#include "common/sync/SyncObject.h"
#include "platform/sync/MessageQueue.h"
#include "platform/sync/SyncObjects.h"

namespace thread_detail {

DWORD WaitUntilSignalled(HANDLE handle, DWORD ownerThread) {
    sync_detail::QuitSeen quit;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        sync_detail::QuitSeen seen;
        result = sync_detail::PumpingWait(1, &handle, ownerThread, INFINITE, &seen);
        if (seen.seen) {
            quit = seen;
        }
        if (result != WAIT_TIMEOUT) {
            break;
        }
    }
    if (quit.seen) {
        PostQuitMessage(quit.exitCode);
    }
    return result;
}

} // namespace thread_detail
