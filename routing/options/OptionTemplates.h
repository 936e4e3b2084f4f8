#pragma once
// The setter and getter templates of the option methods of CRouteOptions, for the files that
// implement them: a failure is reported as error info under the method's interface id and
// its code returned; the setter holds RouteLock, the getter the plain object lock.

#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/options/RouteOptions.h"

namespace rtg {

template <class Storer>
HRESULT CRouteOptions::PutNative(const char16_t* method, REFIID iid, const char16_t* argumentError,
                                 bool markModified, Storer&& store) noexcept {
    return Guard(method, iid, [&]() -> HRESULT {
        if (argumentError != nullptr) {
            throw ArgumentError(ExtBSTR(argumentError));
        }
        const RouteLock lock(m_Lock, m_InUse);
        const bool changed = store();
        if (changed && markModified) {
            m_Modified = true;
        }
        return changed ? S_OK : S_FALSE;
    });
}

template <class Reader>
HRESULT CRouteOptions::GetNative(const char16_t* method, REFIID iid, Reader&& read) noexcept {
    return Guard(method, iid, [&]() -> HRESULT {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        read();
        return S_OK;
    });
}

} // namespace rtg
