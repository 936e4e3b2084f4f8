#pragma once
// CNotificationManager, the NotificationManager component class: the door to the named
// selections. It keeps no state; the names live in the process's NameRegistry, and the sets it
// hands out do not depend on it. Any thread may call it.

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComObject.h"

namespace selection {

class CNotificationManager final
    : public ComObject<CNotificationManager, INotificationManager, INotificationManager2> {
public:
    HRESULT GetNotificationSet(BSTR Name, INotification* EventSink,
                               INotificationSet** NotificationSet) override;
    HRESULT GetNotificationSet(BSTR Name, INotification2* EventSink,
                               INotificationSet2** NotificationSet) override;
};

} // namespace selection
