#pragma once
// RouteLock: the guard of every change to a route's options. It waits for the route's object
// lock without time-out (pumping messages, as every untimed wait does) and keeps it until the
// guard ends, also when the change throws. While the route is being calculated (its in-use
// mark is set) it gives the lock back at once and throws RtgException -2001 "Route is in use!"
// with an empty location. The lock is recursive for its owning thread.
//
// Both objects are borrowed from the route and must outlive the guard; the in-use mark is
// read only while the lock is held.

#include "common/sync/SyncObject.h"

namespace rtg {

class RouteLock {
public:
    RouteLock(CSyncMutex& lock, const bool& inUse);
    RouteLock(const RouteLock&) = delete;
    RouteLock& operator=(const RouteLock&) = delete;
    ~RouteLock() = default;

private:
    CSyncLock m_Lock;
};

} // namespace rtg
