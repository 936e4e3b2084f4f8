#pragma once
// CNotificationSet, the NotificationSet component class: one client's access to the shared
// handle set of a name, reporting each change to the sink of every set of the name.
//
// A set made by the notification manager is bound to its name entry; one created directly by
// its class id is bound to nothing and answers E_UNEXPECTED to every method.
//
// Threads: the set has no lock of its own. The shared set locks itself and the registry guards
// the entry; an operation with its report is not atomic, so changes made at the same time on
// other threads interleave with it. Sinks are called without any lock held, over a list of the
// name's sets taken when the report starts (sets made during the report miss it).

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComObject.h"

#include <atomic>
#include <functional>
#include <memory>

namespace selection {

class NameRegistry;
struct NameEntry;

class CNotificationSet final : public ComObject<CNotificationSet, INotificationSet2> {
public:
    // Unbound (created by class id).
    CNotificationSet() = default;
    // Bound to entry; holds the sink given (at most one of the two).
    CNotificationSet(std::shared_ptr<NameRegistry> registry, std::shared_ptr<NameEntry> entry,
                     INotification* sink, INotification2* sink2);
    ~CNotificationSet() override;

    // The registry takes a reference with TryAddRef (of the base), only while the set is not
    // already being destroyed.

    // INotificationSet
    HRESULT get_Count(LONG* pVal) override;
    HRESULT get_Set(IHandleSet** pVal) override;
    HRESULT AddItem(LONG ID) override;
    HRESULT SubItem(LONG ID) override;
    HRESULT XorItem(LONG ID) override;
    HRESULT ExclusiveXorItem(LONG ID) override;
    HRESULT ExclusiveAddItem(LONG ID) override;
    HRESULT AddSet(IHandleSet* Set) override;
    HRESULT SubSet(IHandleSet* Set) override;
    HRESULT XorSet(IHandleSet* Set) override;
    HRESULT ExclusiveXorSet(IHandleSet* Set) override;
    HRESULT ExclusiveAddSet(IHandleSet* Set) override;
    HRESULT InSet(LONG ID, LONG* in) override;
    HRESULT get_Sorted(LONG* pVal) override;
    HRESULT put_Sorted(LONG newVal) override;
    HRESULT get_Name(BSTR* pVal) override;
    HRESULT put_Name(BSTR newVal) override;
    HRESULT Clear() override;

    // INotificationSet2
    HRESULT AddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) override;
    HRESULT SubItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) override;
    HRESULT XorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) override;
    HRESULT ExclusiveXorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) override;
    HRESULT ExclusiveAddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) override;
    HRESULT InSetEx(LONG High, ULONG Low, LONG* in) override;
    HRESULT AddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) override;
    HRESULT SubSetEx(IHandleSet2* Set, LONG Notify, LONG Param) override;
    HRESULT XorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) override;
    HRESULT ExclusiveXorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) override;
    HRESULT ExclusiveAddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) override;
    HRESULT ClearEx(LONG Notify, LONG Param) override;

private:
    using Change = std::function<HRESULT(IHandleSet2& shared)>;
    enum class Combine { kAdd, kSub, kXor, kExclusiveXor };

    // Applies change to the shared set and, with notify, reports it to every set of the name.
    HRESULT Operate(LONG notify, LONG param, const Change& change);
    // The same for a change of the one handle (high, low): the report's added and removed
    // sets follow from its membership before and after, without a copy of the selection.
    HRESULT OperateItem(LONG notify, LONG param, LONG high, ULONG low, const Change& change);
    // Replaces the shared set by the combination of it with set; a combination that yields
    // no set keeps the shared set and answers the operation's result.
    HRESULT CombineWith(Combine how, IHandleSet2* set, LONG notify, LONG param);
    HRESULT CombineWith(Combine how, IHandleSet* set);
    void Report(IHandleSet2* before, LONG param);
    // Calls the sink of every set of the name with the change.
    void Broadcast(IHandleSet2* added, IHandleSet2* removed, LONG param);
    // Calls this set's sink, if it has one.
    void Notify(IHandleSet2* current, IHandleSet2* added, IHandleSet2* removed, BSTR name,
                LONG param) noexcept;
    ComPtr<IHandleSet2> Shared() const;

    ComPtr<INotification> m_sink;   // set once at creation
    ComPtr<INotification2> m_sink2; // set once at creation
    std::shared_ptr<NameRegistry> m_registry;
    std::shared_ptr<NameEntry> m_entry; // null when unbound
};

} // namespace selection
