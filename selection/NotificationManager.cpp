/*
 * Hands out named notification sets: both overloads pass the name and their one sink to Join,
 * which gets a set from the process's NameRegistry and returns it as the interface asked for. They
 * differ only in the kind of sink, the interface returned and the id given to the guard.
 */
#include "selection/NotificationManager.h"

#include "platform/com/Guard.h"
#include "selection/NameRegistry.h"
#include "selection/NotificationSet.h"

namespace selection {
namespace {

constexpr const OLECHAR* kSource = u"Alertis.NotificationManager";

template <class Out>
HRESULT Join(BSTR name, INotification* sink, INotification2* sink2, Out** out, REFIID iid) {
    if (out == nullptr) {
        return E_POINTER;
    }
    return com::Guarded({iid, kSource}, [&] {
        ComPtr<CNotificationSet> set;
        const HRESULT hr = NameRegistry::Instance()->Join(NameKeyOf(name), sink, sink2, &set);
        // Any code but S_OK ends here, other success codes included, so *out is written only after
        // the registry has answered S_OK.
        if (hr != S_OK) {
            return hr;
        }
        *out = ComPtr<Out>(set).Detach();
        return S_OK;
    });
}

} // namespace

HRESULT CNotificationManager::GetNotificationSet(BSTR Name, INotification* EventSink,
                                                 INotificationSet** NotificationSet) {
    return Join(Name, EventSink, nullptr, NotificationSet, IID_INotificationManager);
}

HRESULT CNotificationManager::GetNotificationSet(BSTR Name, INotification2* EventSink,
                                                 INotificationSet2** NotificationSet) {
    return Join(Name, nullptr, EventSink, NotificationSet, IID_INotificationManager2);
}

} // namespace selection
