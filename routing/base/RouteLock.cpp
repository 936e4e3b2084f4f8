/*
 * Takes the lock before reading the in-use mark, so a refusal has to unlock before it throws.
 */
#include "routing/base/RouteLock.h"

#include "routing/base/RtgException.h"

namespace rtg {

RouteLock::RouteLock(CSyncMutex& lock, const bool& inUse) : m_Lock(lock) {
    m_Lock.Lock(INFINITE);
    if (inUse) {
        m_Lock.Unlock();
        throw RtgException(rtgcode::RouteInUse, ExtBSTR(u"Route is in use!"));
    }
}

} // namespace rtg
