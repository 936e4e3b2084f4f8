/*
 * Holds the one table of the server's creatable classes and feeds it to lookup, registration and
 * removal, so the three always agree on which classes exist. The functions add no logic of their
 * own: the module helpers do the work on the table they are given.
 */
#include "selection/SelectionClasses.h"

#include "selection/HandleSet.h"
#include "selection/NotificationManager.h"
#include "selection/NotificationSet.h"

namespace selection {
namespace {

// Each entry pairs a class id with its creator and registration texts. The versioned program id
// comes before the plain one; swapping them would still compile but register the wrong names.
const ClassEntry kClasses[] = {
    {&CLSID_HandleSet, &CreateComInstance<CHandleSet>,
     ClassRegistration{nullptr,
                       u"HandleSet Class",
                       u"Alertis.HandleSet.1",
                       u"Alertis.HandleSet",
                       u"Both",
                       &LIBID_ALERTISLib,
                       {}}},
    {&CLSID_NotificationManager, &CreateComInstance<CNotificationManager>,
     ClassRegistration{nullptr,
                       u"NotificationManager Class",
                       u"Alertis.NotificationManager.1",
                       u"Alertis.NotificationManager",
                       u"Both",
                       &LIBID_ALERTISLib,
                       {}}},
    {&CLSID_NotificationSet, &CreateComInstance<CNotificationSet>,
     ClassRegistration{nullptr,
                       u"NotificationSet Class",
                       u"Alertis.NotificationSet.1",
                       u"Alertis.NotificationSet",
                       u"Both",
                       &LIBID_ALERTISLib,
                       {}}},
};

} // namespace

// The span refers to a static array, so it stays valid while the module is loaded.
std::span<const ClassEntry> SelectionClasses() noexcept {
    return kClasses;
}

HRESULT RegisterSelectionServer(const void* anchor) noexcept {
    // A class key left from an earlier registration goes first, with whatever it held.
    return ModuleReregisterServer(kClasses, anchor);
}

HRESULT UnregisterSelectionServer() noexcept {
    return ModuleUnregisterServer(kClasses);
}

} // namespace selection
