/*
 * Lets a client read and change the handle set shared under a name and tells the name's other
 * clients what changed. Handle reads and changes start from Shared(), which asks the registry for
 * the entry's current set. Changes are passed as lambdas to Operate or OperateItem, which apply
 * them, work out what was added and removed, and hand that to Broadcast; it calls Notify on each
 * set attached to the name. Item changes edit the shared set in place, while set changes put a new
 * one in its place through the registry.
 */
#include "selection/NotificationSet.h"

#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"
#include "selection/HandleSet.h"
#include "selection/NameRegistry.h"

#include <memory>
#include <utility>

namespace selection {
namespace {

constexpr const OLECHAR* kSource = u"Alertis.NotificationSet";

// Being noexcept, this ends the process if an exception ever gets past com::Guarded, rather than
// letting it cross the interface.
template <typename Body> HRESULT Guard(Body&& body) noexcept {
    return com::Guarded({IID_INotificationSet2, kSource}, std::forward<Body>(body));
}

// The caller owns the result. Failure throws, so a null return always means a null key and never a
// lack of memory; Broadcast relies on this to pass a null name on to the sinks.
BSTR AllocName(const NameKey& name) {
    if (!name) {
        return nullptr;
    }
    BSTR text = SysAllocStringLen(name->data(), static_cast<UINT>(name->size()));
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    return text;
}

} // namespace

// The constructor only stores what it is given; it does not attach the set to the entry, though
// the destructor does detach it.
CNotificationSet::CNotificationSet(std::shared_ptr<NameRegistry> registry,
                                   std::shared_ptr<NameEntry> entry, INotification* sink,
                                   INotification2* sink2)
    : m_sink(sink), m_sink2(sink2), m_registry(std::move(registry)), m_entry(std::move(entry)) {}

CNotificationSet::~CNotificationSet() {
    // An unbound set has no registry either, so the entry is tested before m_registry is used.
    if (m_entry) {
        m_registry->Detach(*m_entry, this);
    }
    // The sinks are released after the set has left its entry.
}

// Null means unbound. Callers fetch the set anew for each operation and do not keep it, because a
// set change on any client of the name may replace it; the returned reference keeps the fetched
// one alive meanwhile.
ComPtr<IHandleSet2> CNotificationSet::Shared() const {
    return m_entry ? m_registry->SharedSet(*m_entry) : nullptr;
}

// ---- reading ----------------------------------------------------------------------------

HRESULT CNotificationSet::get_Count(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        return shared ? shared->get_Count(pVal) : E_UNEXPECTED;
    });
}

HRESULT CNotificationSet::get_Set(IHandleSet** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        // Detach hands this reference to the caller. What the caller gets is the shared set of
        // this moment: after a later AddSet it still holds the old one, while this object works on
        // the replacement.
        ComPtr<IHandleSet2> shared = Shared();
        if (!shared) {
            return E_UNEXPECTED;
        }
        *pVal = shared.Detach();
        return S_OK;
    });
}

// The cast keeps the bits and the high half stays 0, with no sign extension: ID -1 asks for High
// 0, Low 0xFFFFFFFF. The other methods that take an ID map it the same way.
HRESULT CNotificationSet::InSet(LONG ID, LONG* in) {
    return InSetEx(0, static_cast<ULONG>(ID), in);
}

HRESULT CNotificationSet::InSetEx(LONG High, ULONG Low, LONG* in) {
    if (in == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        return shared ? shared->HandleInEx(High, Low, in) : E_UNEXPECTED;
    });
}

HRESULT CNotificationSet::get_Sorted(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        return shared ? shared->get_Sorted(pVal) : E_UNEXPECTED;
    });
}

// The flag belongs to the shared set, so it changes for every client of the name. It does not pass
// through Operate, so no sink is called.
HRESULT CNotificationSet::put_Sorted(LONG newVal) {
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        return shared ? shared->put_Sorted(newVal) : E_UNEXPECTED;
    });
}

HRESULT CNotificationSet::get_Name(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    // Tested before the guarded body, which dereferences both m_entry and m_registry.
    if (!m_entry) {
        return E_UNEXPECTED;
    }
    return com::Guarded({IID_INotificationSet, kSource}, [&] {
        const NameKey name = m_registry->Name(*m_entry);
        *pVal = name ? AllocName(name) : SysAllocString(u"");
        // AllocName throws when it runs out of memory, so a null here can only come from the
        // SysAllocString branch taken for a null key.
        return *pVal != nullptr ? S_OK : E_OUTOFMEMORY;
    });
}

// Renames the entry, not just this object, so all sets bound to it take the new name. A refused
// rename answers S_FALSE, which SUCCEEDED accepts; callers must compare with S_OK to notice it.
HRESULT CNotificationSet::put_Name(BSTR newVal) {
    if (!m_entry) {
        return E_UNEXPECTED;
    }
    return com::Guarded({IID_INotificationSet, kSource}, [&] {
        return m_registry->Rename(*m_entry, NameKeyOf(newVal)) ? S_OK : S_FALSE;
    });
}

// ---- the 32-bit methods: the handle (0, ID), notified, Param 0 ---------------------------

HRESULT CNotificationSet::AddItem(LONG ID) {
    return AddItemEx(0, static_cast<ULONG>(ID), 1, 0);
}

HRESULT CNotificationSet::SubItem(LONG ID) {
    return SubItemEx(0, static_cast<ULONG>(ID), 1, 0);
}

HRESULT CNotificationSet::XorItem(LONG ID) {
    return XorItemEx(0, static_cast<ULONG>(ID), 1, 0);
}

HRESULT CNotificationSet::ExclusiveXorItem(LONG ID) {
    return ExclusiveXorItemEx(0, static_cast<ULONG>(ID), 1, 0);
}

HRESULT CNotificationSet::ExclusiveAddItem(LONG ID) {
    return ExclusiveAddItemEx(0, static_cast<ULONG>(ID), 1, 0);
}

HRESULT CNotificationSet::AddSet(IHandleSet* Set) {
    return CombineWith(Combine::kAdd, Set);
}

HRESULT CNotificationSet::SubSet(IHandleSet* Set) {
    return CombineWith(Combine::kSub, Set);
}

HRESULT CNotificationSet::XorSet(IHandleSet* Set) {
    return CombineWith(Combine::kXor, Set);
}

HRESULT CNotificationSet::ExclusiveXorSet(IHandleSet* Set) {
    return CombineWith(Combine::kExclusiveXor, Set);
}

// Queries for IHandleSet2 and goes on to the Ex form. A null Set skips the query and stays null,
// so that the E_POINTER comes from inside Operate, after which the sinks are still called.
HRESULT CNotificationSet::ExclusiveAddSet(IHandleSet* Set) {
    return Guard([&]() -> HRESULT {
        ComPtr<IHandleSet2> set2;
        if (Set != nullptr) {
            const HRESULT hr = Set->QueryInterface(IID_IHandleSet2, set2.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
        }
        return ExclusiveAddSetEx(set2.Get(), 1, 0);
    });
}

HRESULT CNotificationSet::Clear() {
    return ClearEx(1, 0);
}

// ---- item changes -----------------------------------------------------------------------

HRESULT CNotificationSet::AddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) {
    return OperateItem(Notify, Param, High, Low, [&](IHandleSet2& shared) {
        LONG in = 0;
        shared.HandleInEx(High, Low, &in);
        return in != 0 ? S_OK : shared.AddHandleEx(High, Low);
    });
}

HRESULT CNotificationSet::SubItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) {
    return OperateItem(Notify, Param, High, Low, [&](IHandleSet2& shared) {
        LONG in = 0;
        shared.HandleInEx(High, Low, &in);
        return in == 0 ? S_OK : shared.DelHandleEx(High, Low);
    });
}

// Toggles one handle. With (0, 5) in the set, XorItem(5) deletes it: OperateItem sees wasIn 1 and
// isIn 0, so added is empty and removed holds (0, 5). A second call adds it back and the two swap.
HRESULT CNotificationSet::XorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) {
    return OperateItem(Notify, Param, High, Low, [&](IHandleSet2& shared) {
        LONG in = 0;
        shared.HandleInEx(High, Low, &in);
        return in != 0 ? shared.DelHandleEx(High, Low) : shared.AddHandleEx(High, Low);
    });
}

// Uses Operate and not OperateItem, because clearing may remove handles other than the named one,
// and only the comparison with a full copy reports those.
HRESULT CNotificationSet::ExclusiveXorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) {
    return Operate(Notify, Param, [&](IHandleSet2& shared) {
        LONG in = 0;
        // Membership has to be read before Clear, which would make it 0 every time. From {1, 2},
        // toggling 2 leaves the set empty and toggling 3 leaves {3}.
        shared.HandleInEx(High, Low, &in);
        shared.Clear();
        return in != 0 ? S_OK : shared.AddHandleEx(High, Low);
    });
}

// If the handle was already in, it is in both the copy and the result, so the report lists only
// the others as removed.
HRESULT CNotificationSet::ExclusiveAddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) {
    return Operate(Notify, Param, [&](IHandleSet2& shared) {
        shared.Clear();
        return shared.AddHandleEx(High, Low);
    });
}

HRESULT CNotificationSet::ClearEx(LONG Notify, LONG Param) {
    return Operate(Notify, Param, [](IHandleSet2& shared) {
        shared.Clear();
        return S_OK;
    });
}

// ---- set changes: the shared set is replaced by a new one -------------------------------

HRESULT CNotificationSet::AddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) {
    return CombineWith(Combine::kAdd, Set, Notify, Param);
}

HRESULT CNotificationSet::SubSetEx(IHandleSet2* Set, LONG Notify, LONG Param) {
    return CombineWith(Combine::kSub, Set, Notify, Param);
}

HRESULT CNotificationSet::XorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) {
    return CombineWith(Combine::kXor, Set, Notify, Param);
}

HRESULT CNotificationSet::ExclusiveXorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) {
    return CombineWith(Combine::kExclusiveXor, Set, Notify, Param);
}

// The shared set itself is not read, only replaced, hence the unnamed parameter. The name gets a
// copy, so that it does not share one object with the caller, whose later edits to Set would
// otherwise change the selection without a report.
HRESULT CNotificationSet::ExclusiveAddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) {
    return Operate(Notify, Param, [&](IHandleSet2&) {
        if (Set == nullptr) {
            return E_POINTER;
        }
        ComPtr<IHandleSet2> copy;
        const HRESULT hr = Set->CopyEx(copy.ReleaseAndGetAddressOf());
        // A success without a copy leaves the old shared set in place, since the entry must not be
        // left with none.
        if (SUCCEEDED(hr) && copy) {
            m_registry->ReplaceSharedSet(*m_entry, std::move(copy));
        }
        return hr;
    });
}

// Brings the older interface to the common path, with notification on and Param 0. A set that does
// not offer IHandleSet2 ends here with the query's error, before any change or report.
HRESULT CNotificationSet::CombineWith(Combine how, IHandleSet* set) {
    return Guard([&]() -> HRESULT {
        // A null set goes on to the change, which answers E_POINTER and still reports.
        ComPtr<IHandleSet2> set2;
        if (set != nullptr) {
            const HRESULT hr = set->QueryInterface(IID_IHandleSet2, set2.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
        }
        return CombineWith(how, set2.Get(), 1, 0);
    });
}

// Builds the combination as a new set and swaps it in only when it is complete, so a failed
// operation leaves the selection as it was.
HRESULT CNotificationSet::CombineWith(Combine how, IHandleSet2* set, LONG notify, LONG param) {
    return Operate(notify, param, [&](IHandleSet2& shared) {
        if (set == nullptr) {
            return E_POINTER;
        }
        ComPtr<IHandleSet2> result;
        HRESULT hr = S_OK;
        // With {1, 2} shared and {2, 3} given: kAdd yields {1, 2, 3}, kSub {1}, kXor {1, 3} and
        // kExclusiveXor {3}.
        switch (how) {
        case Combine::kAdd:
            hr = shared.OrOperationEx(set, result.ReleaseAndGetAddressOf());
            break;
        case Combine::kSub:
            hr = shared.NotOperationEx(set, result.ReleaseAndGetAddressOf());
            break;
        case Combine::kXor:
            hr = shared.XorOperationEx(set, result.ReleaseAndGetAddressOf());
            break;
        case Combine::kExclusiveXor:
            // The operands are swapped here: the result is what the given set has and the shared
            // one lacks. This matches ExclusiveXorItemEx, which ends empty if the item was in and
            // with the item alone if not.
            hr = set->NotOperationEx(&shared, result.ReleaseAndGetAddressOf());
            break;
        }
        // No result (a failure, or a set that is not one of this server's) keeps the shared
        // set: every set of the name needs one to work on.
        if (SUCCEEDED(hr) && result) {
            m_registry->ReplaceSharedSet(*m_entry, std::move(result));
        }
        return hr;
    });
}

// ---- change and report ------------------------------------------------------------------

HRESULT CNotificationSet::Operate(LONG notify, LONG param, const Change& change) {
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        if (!shared) {
            return E_UNEXPECTED;
        }
        // The copy must come before the change, since item changes edit the same object in place.
        // If it fails, nothing has been changed yet and the error goes back.
        ComPtr<IHandleSet2> before;
        if (notify != 0) {
            const HRESULT hr = shared->CopyEx(before.ReleaseAndGetAddressOf());
            if (FAILED(hr)) {
                return hr;
            }
        }
        // The result is kept and not tested until the report is out, so a change that failed or
        // did nothing still calls the sinks. The local reference keeps this set alive even if
        // change replaces it in the entry.
        const HRESULT result = change(*shared);
        if (notify != 0) {
            Report(before.Get(), param);
        }
        return result;
    });
}

// Valid only for a change that touches no handle but (high, low): any other difference would be
// missing from the report. AddItemEx, SubItemEx and XorItemEx meet this.
HRESULT CNotificationSet::OperateItem(LONG notify, LONG param, LONG high, ULONG low,
                                      const Change& change) {
    // Without a report Operate makes no copy, so there is nothing to save.
    if (notify == 0) {
        return Operate(notify, param, change);
    }
    return Guard([&]() -> HRESULT {
        const ComPtr<IHandleSet2> shared = Shared();
        if (!shared) {
            return E_UNEXPECTED;
        }
        LONG ignoreLow = 0;
        shared->get_IgnoreLow(&ignoreLow);
        // The identity interface serves only as a test of whether the set is one of this server's
        // own; the pointer is not used further.
        ComPtr<IUnknown> own;
        shared->QueryInterface(IID_IHandleSetIdentity, own.PutVoid());
        if (ignoreLow != 0 || !own) {
            // Under IgnoreLow the reported handle of a high half is the set's own, which only
            // the full comparison finds; a set of another server compares in its own way.
            return Operate(notify, param, change);
        }
        // Read before the change and compared with isIn afterwards. Equal values give two empty
        // sets, as when a handle already in is added.
        LONG wasIn = 0;
        shared->HandleInEx(high, low, &wasIn);
        const HRESULT result = change(*shared);
        // Fetched again, because another thread may have replaced the shared set since; the report
        // should describe the one now in the entry.
        const ComPtr<IHandleSet2> current = Shared();
        ComPtr<IHandleSet2> added;
        ComPtr<IHandleSet2> removed;
        if (current) {
            LONG isIn = 0;
            current->HandleInEx(high, low, &isIn);
            // As the comparison of two sets gives them: unsorted, without duplicates.
            const auto delta = [&](bool holds) {
                ComPtr<CHandleSet> set = MakeComObject<CHandleSet>();
                set->put_Sorted(0);
                if (holds) {
                    set->AddHandleEx(high, low);
                }
                return ComPtr<IHandleSet2>(set);
            };
            added = delta(wasIn == 0 && isIn != 0);
            removed = delta(wasIn != 0 && isIn == 0);
        }
        Broadcast(added.Get(), removed.Get(), param);
        return result;
    });
}

// Fetches the set again because a set change has replaced the one Operate started with.
void CNotificationSet::Report(IHandleSet2* before, LONG param) {
    const ComPtr<IHandleSet2> current = Shared();
    ComPtr<IHandleSet2> added;
    ComPtr<IHandleSet2> removed;
    if (current && before != nullptr) {
        // Each difference is taken one way: from {1, 2} to {2, 3}, current without before gives
        // added {3}, and before without current gives removed {1}.
        current->NotOperationEx(before, added.ReleaseAndGetAddressOf());
        before->NotOperationEx(current.Get(), removed.ReleaseAndGetAddressOf());
    }
    Broadcast(added.Get(), removed.Get(), param);
}

// The name is read once, so all sinks of a report get the same text even if one of them renames
// the entry. The string belongs to this call and is freed when it returns.
void CNotificationSet::Broadcast(IHandleSet2* added, IHandleSet2* removed, LONG param) {
    const OwnedBstr name = OwnedBstr::Adopt(AllocName(m_registry->Name(*m_entry)));
    // The sets of the name as the report starts, each held, so that a sink may release its
    // own set or make new ones while the others are still to be called.
    const std::vector<ComPtr<CNotificationSet>> sets = m_registry->Attached(*m_entry);
    for (const ComPtr<CNotificationSet>& set : sets) {
        // Each sink sees the shared set as it is at its own call: a sink before it may have
        // changed the selection.
        const ComPtr<IHandleSet2> now = Shared();
        set->Notify(now.Get(), added, removed, name.Get(), param);
    }
}

// The newer sink wins if both are set. The older interface has no place for param, so its clients
// never see it. Results are dropped and exceptions stopped here, so that one bad sink cannot keep
// the rest from being called.
void CNotificationSet::Notify(IHandleSet2* current, IHandleSet2* added, IHandleSet2* removed,
                              BSTR name, LONG param) noexcept {
    try {
        if (m_sink2) {
            m_sink2->SetChanged(current, added, removed, name, param);
        } else if (m_sink) {
            m_sink->SetChanged(current, added, removed, name);
        }
    } catch (...) {
        // A sink that fails is ignored, as one that returns a failure.
    }
}

} // namespace selection
