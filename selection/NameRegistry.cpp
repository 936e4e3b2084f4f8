/*
 * Binds notification sets to named entries and keeps the map that finds those entries. Join builds
 * up an entry under one hold of the lock, and Detach takes it down when its last set leaves.
 * Rename and Detach look an entry up by its own name and then compare addresses, so the name field
 * and the map key must change together. The lock is not re-entrant, so references whose release
 * could call back in are dropped after it is left.
 */
#include "selection/NameRegistry.h"

#include "selection/HandleSet.h"
#include "selection/NotificationSet.h"

#include <algorithm>
#include <new>

namespace selection {

NameKey NameKeyOf(BSTR name) {
    // Null gets a key of its own, apart from the empty string; the string constructor below could
    // not take a null pointer.
    if (name == nullptr) {
        return std::nullopt;
    }
    return std::u16string(name); // up to the first null character
}

std::shared_ptr<NameRegistry> NameRegistry::Instance() {
    static const std::shared_ptr<NameRegistry> registry = std::make_shared<NameRegistry>();
    return registry;
}

HRESULT NameRegistry::Join(const NameKey& name, INotification* sink, INotification2* sink2,
                           ComPtr<CNotificationSet>* out) {
    std::shared_ptr<NameEntry> entry;
    ComPtr<CNotificationSet> set;
    std::lock_guard lock(m_lock);
    try {
        // A new name gets a null slot here; the test below also fills one left null by an earlier
        // failed allocation.
        std::shared_ptr<NameEntry>& slot = m_names[name];
        if (!slot) {
            slot = std::make_shared<NameEntry>();
            slot->name = name;
        }
        entry = slot;
        if (!entry->sharedSet) {
            entry->sharedSet = MakeComObject<CHandleSet>();
        }
        set = MakeComObject<CNotificationSet>(shared_from_this(), entry, sink, sink2);
        // Stored without a reference: a counted one would keep the set alive for good, since its
        // destructor is what detaches it.
        entry->attached.push_back(set.Get());
    } catch (const std::bad_alloc&) {
        // A set made before the failure is released after the lock is left (it was declared
        // before the lock) and detaches like any other.
        return S_FALSE;
    }
    *out = std::move(set);
    return S_OK;
}

bool NameRegistry::Rename(NameEntry& entry, const NameKey& newName) {
    std::lock_guard lock(m_lock);
    if (m_names.count(newName) != 0) {
        return false;
    }
    const auto found = m_names.find(entry.name);
    // An entry that lost its last set has left the map, and its name may since belong to a newer
    // entry; the address check keeps that one from being moved.
    if (found == m_names.end() || found->second.get() != &entry) {
        return false;
    }
    // Inserting before erasing keeps the old registration if emplace throws; map insertion leaves
    // found valid.
    m_names.emplace(newName, found->second);
    m_names.erase(found);
    entry.name = newName;
    return true;
}

void NameRegistry::Detach(NameEntry& entry, CNotificationSet* set) noexcept {
    ComPtr<IHandleSet2> released; // released after the lock is left
    {
        std::lock_guard lock(m_lock);
        const auto at = std::find(entry.attached.begin(), entry.attached.end(), set);
        if (at != entry.attached.end()) {
            entry.attached.erase(at);
        }
        if (!entry.attached.empty()) {
            return;
        }
        const auto found = m_names.find(entry.name);
        if (found != m_names.end() && found->second.get() == &entry) {
            // This drops the map's hold on the entry, which is still used below, so the caller
            // must hold its own.
            m_names.erase(found);
        }
        released = std::move(entry.sharedSet);
    }
}

ComPtr<IHandleSet2> NameRegistry::SharedSet(const NameEntry& entry) const {
    std::lock_guard lock(m_lock);
    // The copy takes its reference under the lock, so ReplaceSharedSet cannot release the set in
    // between.
    return entry.sharedSet;
}

void NameRegistry::ReplaceSharedSet(NameEntry& entry, ComPtr<IHandleSet2> set) {
    {
        std::lock_guard lock(m_lock);
        entry.sharedSet.Swap(set);
    }
    // set now holds the old shared set and releases it here, outside the lock.
}

NameKey NameRegistry::Name(const NameEntry& entry) const {
    std::lock_guard lock(m_lock);
    return entry.name;
}

std::vector<ComPtr<CNotificationSet>> NameRegistry::Attached(const NameEntry& entry) const {
    std::vector<ComPtr<CNotificationSet>> sets;
    std::lock_guard lock(m_lock);
    // With room made up front, push_back cannot throw and leave held to drop a last reference
    // under the lock.
    sets.reserve(entry.attached.size());
    for (CNotificationSet* set : entry.attached) {
        // A set whose count has reached zero may still be listed while its destructor waits for
        // this lock in Detach; TryAddRef refuses it.
        if (set->TryAddRef()) {
            ComPtr<CNotificationSet> held;
            held.Attach(set);
            sets.push_back(std::move(held));
        }
    }
    return sets;
}

std::vector<NameKey> NameRegistry::Names() const {
    std::vector<NameKey> names;
    std::lock_guard lock(m_lock);
    for (const auto& [name, entry] : m_names) {
        names.push_back(name);
    }
    return names;
}

} // namespace selection
