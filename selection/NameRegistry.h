#pragma once
// The process's registry of selection names: each name maps to one entry holding the shared
// handle set of that name and the notification sets bound to it, in creation order.
//
// Threads: one lock guards the map and every entry's fields. Nothing outside the registry is
// called while the lock is held, so a sink may create, rename and release notification sets
// from inside a change report.
//
// Lifetime: each notification set holds the registry and its entry, so an entry stays valid
// until its last set is released, even after the module's own reference to the registry has
// gone at unload.

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComPtr.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace selection {

class CNotificationSet;

// A name as the registry keys it: its characters up to the first null character; a null BSTR
// is no name at all, which precedes every other name and differs from the empty one.
using NameKey = std::optional<std::u16string>;
NameKey NameKeyOf(BSTR name);

struct NameEntry {
    NameKey name;                            // equals the key the registry holds the entry under
    ComPtr<IHandleSet2> sharedSet;           // null until first needed
    std::vector<CNotificationSet*> attached; // borrowed: each set detaches in its destructor
};

class NameRegistry : public std::enable_shared_from_this<NameRegistry> {
public:
    // The registry of this module, made at first use.
    static std::shared_ptr<NameRegistry> Instance();

    // Finds or registers the entry of name, gives it a shared set if it has none, makes a
    // notification set with the sink given (one of the two, or neither) and attaches it at the
    // end of the entry's sets, all in one step. S_FALSE when the set or the notification set
    // cannot be made (the entry stays registered). out receives the new set.
    HRESULT Join(const NameKey& name, INotification* sink, INotification2* sink2,
                 ComPtr<CNotificationSet>* out);

    // Moves entry to newName; false when newName is registered already (the entry's own name
    // included) or entry is no longer registered.
    bool Rename(NameEntry& entry, const NameKey& newName);

    // Removes set from entry's sets (the first occurrence); the last set of an entry removes
    // its name and releases its shared set.
    void Detach(NameEntry& entry, CNotificationSet* set) noexcept;

    ComPtr<IHandleSet2> SharedSet(const NameEntry& entry) const;
    // Puts set in place of entry's shared set.
    void ReplaceSharedSet(NameEntry& entry, ComPtr<IHandleSet2> set);
    NameKey Name(const NameEntry& entry) const;
    // The sets attached to entry, in creation order, each with a reference held. Sets already
    // on their way to destruction are left out.
    std::vector<ComPtr<CNotificationSet>> Attached(const NameEntry& entry) const;

    // The names registered (for tests and diagnostics).
    std::vector<NameKey> Names() const;

private:
    mutable std::mutex m_lock;
    std::map<NameKey, std::shared_ptr<NameEntry>> m_names; // guarded by m_lock
};

} // namespace selection
