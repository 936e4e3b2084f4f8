/*
 * Holds handles, each a high and a low half, in two arrays with the same content: m_list in the
 * order callers see and m_index in ascending order for fast lookup. Additions first collect in
 * m_pending, and FlushLocked merges them into both arrays before the set is read or rearranged.
 * Public methods do their work inside Guard and under the recursive m_lock, while the helpers
 * ending in Locked expect that lock to be held already. Set algebra and persistence work on
 * snapshots, so no second set or stream is used while this set is locked.
 */
#include "selection/HandleSet.h"

#include "platform/com/Guard.h"
#include "selection/HandleSetStream.h"

#include <algorithm>
#include <iterator>

namespace selection {
namespace {

constexpr const OLECHAR* kSource = u"Alertis.HandleSet";
constexpr size_t kReserved = 512;

using Lock = std::lock_guard<std::recursive_mutex>;

// Binds the interface id and source name, so that a method hands in only its body. Flushing and
// merging allocate memory and can throw, which must not cross a COM boundary.
template <typename Body> HRESULT Guard(Body&& body) noexcept {
    return com::Guarded({IID_IHandleSet2, kSource}, std::forward<Body>(body));
}

// A set of this server behind an interface, or null for any other object.
ComPtr<IHandleSetIdentity> ServerSetOf(IUnknown* object) {
    ComPtr<IHandleSetIdentity> identity;
    if (object != nullptr) {
        object->QueryInterface(IID_IHandleSetIdentity, identity.PutVoid());
    }
    return identity;
}

} // namespace

CHandleSet::CHandleSet() {
    m_list.reserve(kReserved);
    m_index.reserve(kReserved);
}

// ---- flags and count --------------------------------------------------------------------

HRESULT CHandleSet::get_Sorted(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *pVal = m_sorted ? 1 : 0;
        return S_OK;
    });
}

// Switching sorting off just drops the flag and leaves the handles where they are. Pending
// additions are placed first, because they were made under the old setting and would otherwise go
// in by the new one.
HRESULT CHandleSet::put_Sorted(LONG newVal) {
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        if (newVal == 0) {
            m_sorted = false;
        } else if (!m_sorted) {
            StableSortLocked();
            m_sorted = true;
        }
        return S_OK;
    });
}

HRESULT CHandleSet::get_AllowDuplicates(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *pVal = m_allowDuplicates ? 1 : 0;
        return S_OK;
    });
}

HRESULT CHandleSet::put_AllowDuplicates(LONG newVal) {
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        // Going from allowed to forbidden also removes the duplicates already held.
        // RemoveDuplicatesLocked sorts the list on the way, so an unsorted set comes out in
        // ascending order.
        if (newVal == 0 && m_allowDuplicates) {
            RemoveDuplicatesLocked();
        }
        m_allowDuplicates = newVal != 0;
        return S_OK;
    });
}

HRESULT CHandleSet::get_Count(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        // Counting needs the flush: pending handles may turn out to be duplicates and be dropped,
        // so their number cannot simply be added.
        FlushLocked();
        *pVal = static_cast<LONG>(m_list.size());
        return S_OK;
    });
}

// HandleOrder depends on this flag, so pending handles are merged under the old order before it
// changes. The index, and a sorted list, must then follow the new order or binary searches would
// miss handles.
HRESULT CHandleSet::put_SetIgnoreLow(LONG newVal) {
    return Guard([&] {
        Lock lock(m_lock);
        FlushLocked();
        const bool ignoreLow = newVal != 0;
        if (ignoreLow != m_ignoreLow) {
            m_ignoreLow = ignoreLow;
            if (m_sorted) {
                StableSortLocked();
            }
            // Equal handles enter the index in list order.
            std::vector<Handle> index = m_list;
            std::stable_sort(index.begin(), index.end(), HandleOrder{m_ignoreLow});
            m_index.swap(index);
        }
        // Ignoring the low half can make different handles equal, which a set without duplicates
        // must not hold.
        if (!m_allowDuplicates && ignoreLow) {
            RemoveDuplicatesLocked();
        }
        return S_OK;
    });
}

HRESULT CHandleSet::get_IgnoreLow(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *pVal = m_ignoreLow ? 1 : 0;
        return S_OK;
    });
}

// ---- the 32-bit methods: the handle (0, Handle) -----------------------------------------

HRESULT CHandleSet::AddHandle(LONG Handle) {
    // The cast keeps the bit pattern: -1 becomes the low half 0xFFFFFFFF with high half 0, not a
    // negative 64-bit value.
    return AddHandleEx(0, static_cast<ULONG>(Handle));
}

// The parameter Handle hides the type of that name, hence the qualified selection::Handle. Its low
// half comes first, so the 32-bit value goes there and the high half is 0.
HRESULT CHandleSet::InsertHandle(LONG Handle, LONG Pos, LONG* inserted) {
    if (inserted == nullptr) {
        return E_POINTER;
    }
    return Guard([&] {
        Lock lock(m_lock);
        FlushLocked();
        *inserted = InsertLocked(selection::Handle{static_cast<ULONG>(Handle), 0}, Pos) ? 1 : 0;
        return S_OK;
    });
}

HRESULT CHandleSet::DelHandle(LONG Handle) {
    return DelHandleEx(0, static_cast<ULONG>(Handle));
}

HRESULT CHandleSet::HandleIn(LONG Handle, LONG* in) {
    return HandleInEx(0, static_cast<ULONG>(Handle), in);
}

HRESULT CHandleSet::HandlePos(LONG Handle, LONG* Pos) {
    return HandlePosEx(0, static_cast<ULONG>(Handle), Pos);
}

HRESULT CHandleSet::GetHandle(LONG Pos, LONG* Handle) {
    if (Handle == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *Handle = ValidPos(Pos) ? static_cast<LONG>(m_list[static_cast<size_t>(Pos - 1)].low) : 0;
        return S_OK;
    });
}

// ---- list changes -----------------------------------------------------------------------

HRESULT CHandleSet::DelHandleAtPos(LONG Pos) {
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        if (!ValidPos(Pos)) {
            return S_OK;
        }
        const auto at = m_list.begin() + (Pos - 1);
        const Handle h = *at;
        m_list.erase(at);
        // The index holds an equal handle: list and index hold the same handles.
        m_index.erase(
            std::lower_bound(m_index.begin(), m_index.end(), h, HandleOrder{m_ignoreLow}));
        return S_OK;
    });
}

HRESULT CHandleSet::SwapHandle(LONG Pos1, LONG Pos2, LONG* swapped) {
    if (swapped == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *swapped = 0;
        // A sorted list refuses any swap, as it could break the ascending order that FindLocked
        // relies on. The index is left alone, because a swap moves handles without changing which
        // ones are held.
        if (m_sorted || !ValidPos(Pos1) || !ValidPos(Pos2)) {
            return S_OK;
        }
        std::swap(m_list[static_cast<size_t>(Pos1 - 1)], m_list[static_cast<size_t>(Pos2 - 1)]);
        *swapped = 1;
        return S_OK;
    });
}

HRESULT CHandleSet::Clear() {
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        // Pending handles are dropped without a flush, as merging them first would be wasted work.
        // The flags keep their values.
        m_pending.clear();
        m_list.clear();
        m_index.clear();
        return S_OK;
    });
}

HRESULT CHandleSet::Sort() {
    return Guard([&] {
        Lock lock(m_lock);
        FlushLocked();
        StableSortLocked();
        return S_OK;
    });
}

// Leaves m_allowDuplicates as it is: if duplicates are allowed, later additions can bring them
// back.
HRESULT CHandleSet::RemoveDuplicates() {
    return Guard([&] {
        Lock lock(m_lock);
        FlushLocked();
        RemoveDuplicatesLocked();
        return S_OK;
    });
}

HRESULT CHandleSet::HandleInEx(LONG High, ULONG Low, LONG* in) {
    if (in == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *in = InIndexLocked(Handle{Low, High}) ? 1 : 0;
        return S_OK;
    });
}

HRESULT CHandleSet::HandlePosEx(LONG High, ULONG Low, LONG* Pos) {
    if (Pos == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *Pos = -1;
        const Handle h{Low, High};
        // The binary search in the index settles absence cheaply, leaving -1. A handle that is
        // present needs the search in the list, which is linear when the list is unsorted; the
        // position given counts from 1.
        if (InIndexLocked(h)) {
            *Pos = static_cast<LONG>(FindLocked(h) + 1);
        }
        return S_OK;
    });
}

HRESULT CHandleSet::AddHandleEx(LONG High, ULONG Low) {
    return Guard([&] {
        Lock lock(m_lock);
        AddLocked(Handle{Low, High});
        return S_OK;
    });
}

HRESULT CHandleSet::DelHandleEx(LONG High, ULONG Low) {
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        DeleteLocked(Handle{Low, High});
        return S_OK;
    });
}

HRESULT CHandleSet::InsHandleEx(LONG High, ULONG Low, LONG Pos) {
    return Guard([&] {
        Lock lock(m_lock);
        FlushLocked();
        InsertLocked(Handle{Low, High}, Pos);
        return S_OK;
    });
}

HRESULT CHandleSet::GetHandleHigh(LONG Pos, LONG* High) {
    if (High == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *High = ValidPos(Pos) ? m_list[static_cast<size_t>(Pos - 1)].high : 0;
        return S_OK;
    });
}

HRESULT CHandleSet::GetHandleLow(LONG Pos, ULONG* Low) {
    if (Low == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        Lock lock(m_lock);
        FlushLocked();
        *Low = ValidPos(Pos) ? m_list[static_cast<size_t>(Pos - 1)].low : 0;
        return S_OK;
    });
}

HRESULT CHandleSet::GetHandleEx(LONG Pos, LONG* High, ULONG* Low) {
    return Guard([&]() -> HRESULT {
        if (High == nullptr || Low == nullptr) {
            return E_POINTER;
        }
        Lock lock(m_lock);
        FlushLocked();
        if (ValidPos(Pos)) {
            const Handle& h = m_list[static_cast<size_t>(Pos - 1)];
            *High = h.high;
            *Low = h.low;
        } else {
            *High = 0;
            *Low = 0;
        }
        return S_OK;
    });
}

// ---- copies and set algebra -------------------------------------------------------------

HRESULT CHandleSet::Copy(IHandleSet** OutSet) {
    if (OutSet == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        // CopyEx gives the wider interface. Its reference passes on to the caller as it is, so
        // there is no further AddRef or Release; without a copy OutSet stays untouched.
        IHandleSet2* out = nullptr;
        const HRESULT hr = CopyEx(&out);
        if (out != nullptr) {
            *OutSet = out;
        }
        return hr;
    });
}

HRESULT CHandleSet::CopyEx(IHandleSet2** OutSet) {
    if (OutSet == nullptr) {
        return E_POINTER;
    }
    return Guard([&] {
        ComPtr<CHandleSet> copy = MakeComObject<CHandleSet>();
        {
            Lock lock(m_lock);
            // m_pending is not copied, so queued handles would be missing from the copy without
            // this flush. The copy itself needs no lock, as no other thread knows it yet.
            FlushLocked();
            copy->m_list = m_list;
            copy->m_index = m_index;
            copy->m_sorted = m_sorted;
            copy->m_allowDuplicates = m_allowDuplicates;
            copy->m_ignoreLow = m_ignoreLow;
        }
        *OutSet = ComPtr<IHandleSet2>(copy).Detach();
        return S_OK;
    });
}

HRESULT CHandleSet::NotOperation(IHandleSet* InSet, IHandleSet** OutSet) {
    return ForwardOperation(Operation::kNot, InSet, OutSet);
}

HRESULT CHandleSet::OrOperation(IHandleSet* InSet, IHandleSet** OutSet) {
    return ForwardOperation(Operation::kOr, InSet, OutSet);
}

HRESULT CHandleSet::AndOperation(IHandleSet* InSet, IHandleSet** OutSet) {
    return ForwardOperation(Operation::kAnd, InSet, OutSet);
}

HRESULT CHandleSet::XorOperation(IHandleSet* InSet, IHandleSet** OutSet) {
    return ForwardOperation(Operation::kXor, InSet, OutSet);
}

// Serves callers of the narrower interface. An InSet without IHandleSet2 gives S_OK and leaves
// OutSet untouched, so callers who want to tell this from a result should preset it to null.
HRESULT CHandleSet::ForwardOperation(Operation operation, IHandleSet* InSet, IHandleSet** OutSet) {
    return Guard([&]() -> HRESULT {
        if (InSet == nullptr || OutSet == nullptr) {
            return E_POINTER;
        }
        // A set of this server answers IHandleSet2; anything else is left alone below.
        ComPtr<IHandleSet2> other;
        if (FAILED(InSet->QueryInterface(IID_IHandleSet2, other.PutVoid()))) {
            return S_OK;
        }
        IHandleSet2* out = nullptr;
        const HRESULT hr = SetOperation(operation, other.Get(), &out);
        // Null is passed on only for E_UNEXPECTED, where SetOperation itself writes it; otherwise
        // a call without a result leaves the caller's pointer alone.
        if (out != nullptr || hr == E_UNEXPECTED) {
            *OutSet = out;
        }
        return hr;
    });
}

HRESULT CHandleSet::NotOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) {
    return SetOperation(Operation::kNot, InSet, OutSet);
}

HRESULT CHandleSet::OrOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) {
    return SetOperation(Operation::kOr, InSet, OutSet);
}

HRESULT CHandleSet::AndOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) {
    return SetOperation(Operation::kAnd, InSet, OutSet);
}

HRESULT CHandleSet::XorOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) {
    return SetOperation(Operation::kXor, InSet, OutSet);
}

// Takes the distinct handles of both sets in ascending order and merges them into a new set. For A
// {1, 2, 3} and B {2, 3, 4}, kNot gives {1}, kOr {1, 2, 3, 4}, kAnd {2, 3} and kXor {1, 4}. An
// InSet that is not a set of this server returns S_OK without touching OutSet.
HRESULT CHandleSet::SetOperation(Operation operation, IHandleSet2* InSet, IHandleSet2** OutSet) {
    if (InSet == nullptr || OutSet == nullptr) {
        return E_POINTER;
    }
    return Guard([&] {
        const ComPtr<IHandleSetIdentity> identity = ServerSetOf(InSet);
        if (!identity) {
            return S_OK;
        }
        auto* other = static_cast<CHandleSet*>(identity.Get());
        // The other set's distinct handles, taken under its own lock alone.
        std::vector<Handle> b;
        bool otherIgnoreLow = false;
        {
            // This lock is released before our own is taken. Holding both would let two threads
            // computing A with B and B with A wait for each other for ever.
            Lock lock(other->m_lock);
            other->FlushLocked();
            otherIgnoreLow = other->m_ignoreLow;
            b = other->DistinctLocked();
        }
        ComPtr<CHandleSet> result;
        {
            Lock lock(m_lock);
            FlushLocked();
            // The standard merges need both inputs sorted by the same order, which does not hold
            // if one set ignores low halves and the other does not.
            if (otherIgnoreLow != m_ignoreLow) {
                *OutSet = nullptr;
                return E_UNEXPECTED;
            }
            const std::vector<Handle> a = DistinctLocked();
            const HandleOrder order{m_ignoreLow};
            result = MakeComObject<CHandleSet>();
            std::vector<Handle>& out = result->m_list;
            out.reserve(operation == Operation::kAnd || operation == Operation::kNot
                            ? a.size()
                            : a.size() + b.size());
            const auto sink = std::back_inserter(out);
            // Both sequences hold no repeats, so the standard merges take A's handle where
            // both hold equal ones, as the set algebra asks.
            switch (operation) {
            case Operation::kNot:
                std::set_difference(a.begin(), a.end(), b.begin(), b.end(), sink, order);
                break;
            case Operation::kOr:
                std::set_union(a.begin(), a.end(), b.begin(), b.end(), sink, order);
                break;
            case Operation::kAnd:
                std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), sink, order);
                break;
            case Operation::kXor:
                std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), sink, order);
                break;
            }
        }
        // The result is ascending and without repeats under the default order as well: the
        // operands compare with IgnoreLow equal, and only IgnoreLow off reaches this point
        // with distinct low halves.
        result->m_index = result->m_list;
        result->m_sorted = false;
        result->m_allowDuplicates = false;
        result->m_ignoreLow = false;
        *OutSet = ComPtr<IHandleSet2>(result).Detach();
        return S_OK;
    });
}

// ---- persistence ------------------------------------------------------------------------

HRESULT CHandleSet::GetClassID(CLSID* pClassID) {
    if (pClassID == nullptr) {
        return E_INVALIDARG;
    }
    return Guard([&]() -> HRESULT {
        *pClassID = CLSID_HandleSet;
        return S_OK;
    });
}

HRESULT CHandleSet::IsDirty() {
    return S_OK;
}

// Reads the whole record before touching the set. A bad header thus leaves the set as it was,
// while a record cut short empties it; both return the reader's code.
HRESULT CHandleSet::Load(IStream* pStm) {
    if (pStm == nullptr) {
        return E_INVALIDARG;
    }
    return Guard([&] {
        HandleSetRecord record;
        HRESULT hr = S_OK;
        switch (ReadHandleSetRecord(pStm, record, &hr)) {
        case RecordRead::kBadHeader:
            return hr;
        case RecordRead::kCutShort:
            Clear();
            return hr;
        case RecordRead::kComplete:
            break;
        }
        // The put methods and Clear lock again, which works because m_lock is recursive. Holding
        // it throughout hides the half-loaded states from other threads.
        Lock lock(m_lock);
        FlushLocked();
        // With duplicates allowed and sorting off, the handles go in exactly in stored order. The
        // stored flags come last and then drop duplicates or sort as needed. m_ignoreLow is not
        // restored and stays as it is.
        put_AllowDuplicates(1);
        put_Sorted(0);
        Clear();
        for (const Handle& h : record.handles) {
            AddLocked(h);
        }
        put_AllowDuplicates(record.allowDuplicates ? 1 : 0);
        put_Sorted(record.sorted ? 1 : 0);
        return S_OK;
    });
}

HRESULT CHandleSet::Save(IStream* pStm, BOOL) {
    if (pStm == nullptr) {
        return E_INVALIDARG;
    }
    return Guard([&] {
        HandleSetRecord record;
        {
            // The list is copied under the lock and written after its release, so a slow stream
            // does not block other callers.
            Lock lock(m_lock);
            FlushLocked();
            record.sorted = m_sorted;
            record.allowDuplicates = m_allowDuplicates;
            record.handles = m_list;
        }
        return WriteHandleSetRecord(pStm, record);
    });
}

HRESULT CHandleSet::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (pcbSize == nullptr) {
        return E_POINTER;
    }
    return Guard([&]() -> HRESULT {
        pcbSize->QuadPart = 0;
        return S_FALSE;
    });
}

// ---- helpers (the caller holds m_lock) --------------------------------------------------

std::vector<Handle> CHandleSet::DistinctLocked() const {
    std::vector<Handle> out;
    out.reserve(m_index.size());
    const HandleOrder order{m_ignoreLow};
    // Equal handles are neighbours in the index, so comparing with the last one taken is enough;
    // of each run the first in the index is kept.
    for (const Handle& h : m_index) {
        if (out.empty() || !order.Equal(out.back(), h)) {
            out.push_back(h);
        }
    }
    return out;
}

bool CHandleSet::InIndexLocked(const Handle& h) const {
    const HandleOrder order{m_ignoreLow};
    const auto at = std::lower_bound(m_index.begin(), m_index.end(), h, order);
    return at != m_index.end() && order.Equal(*at, h);
}

// Merges m_pending into both arrays. A few handles are placed singly, a larger batch is sorted and
// merged in one pass, and both ways must give the same result: equal handles stand in order of
// arrival in the index, but last come first in a sorted list.
void CHandleSet::FlushLocked() {
    if (m_pending.empty()) {
        return;
    }
    const HandleOrder order{m_ignoreLow};
    // A few are placed one by one, as they came.
    constexpr size_t kMergeFrom = 16;
    if (m_pending.size() < kMergeFrom) {
        for (const Handle& h : m_pending) {
            // Checked against the index as it grows, so a repeat within the batch is caught as
            // well.
            if (!m_allowDuplicates && InIndexLocked(h)) {
                continue;
            }
            IndexInsertLocked(h);
            if (m_sorted) {
                m_list.insert(std::lower_bound(m_list.begin(), m_list.end(), h, order), h);
            } else {
                m_list.push_back(h);
            }
        }
        m_pending.clear();
        return;
    }
    // The new handles in the set's order, equal ones in the order they came.
    struct Arrival {
        Handle handle;
        size_t at;
    };
    std::vector<Arrival> incoming(m_pending.size());
    for (size_t i = 0; i < m_pending.size(); ++i) {
        incoming[i] = {m_pending[i], i};
    }
    const auto byHandle = [&](const Arrival& a, const Arrival& b) {
        return order(a.handle, b.handle);
    };
    if (!std::is_sorted(incoming.begin(), incoming.end(), byHandle)) {
        std::stable_sort(incoming.begin(), incoming.end(), byHandle);
    }
    if (!m_allowDuplicates) {
        // Of equal ones only the first to come is taken, and none equal to one held already.
        std::vector<Arrival> kept;
        kept.reserve(incoming.size());
        for (size_t i = 0; i < incoming.size(); ++i) {
            const Handle& h = incoming[i].handle;
            // Equal arrivals are adjacent after the stable sort, the earliest first. For pending
            // 30, 10, 30 with 10 already held, only the first 30 is kept.
            if ((i == 0 || !order.Equal(incoming[i - 1].handle, h)) && !InIndexLocked(h)) {
                kept.push_back(incoming[i]);
            }
        }
        incoming.swap(kept);
    }
    // New handles all beyond the old ones go on at the ends, in place.
    const bool beyond =
        incoming.empty() || m_index.empty() || order(m_index.back(), incoming.front().handle);
    // Of equal new ones a sorted list takes the last to come first, as each goes before the
    // equal ones before it; the index takes them as they came.
    const auto appendRuns = [&](std::vector<Handle>& out) {
        // Walks each run of equal handles backwards: a1, a2, b arriving in that order, with a1
        // equal to a2, are appended as a2, a1, b.
        for (size_t run = 0; run < incoming.size();) {
            size_t end = run + 1;
            while (end < incoming.size() &&
                   order.Equal(incoming[run].handle, incoming[end].handle)) {
                ++end;
            }
            for (size_t k = end; k-- > run;) {
                out.push_back(incoming[k].handle);
            }
            run = end;
        }
    };
    if (beyond) {
        m_index.reserve(m_index.size() + incoming.size());
        for (const Arrival& a : incoming) {
            m_index.push_back(a.handle);
        }
    } else {
        // The index takes each one after the equal ones before it.
        std::vector<Handle> index;
        index.reserve(std::max(m_index.size() + incoming.size(), kReserved));
        auto old = m_index.begin();
        // Copies old handles up to the insertion point, then the new one. Index 10, 20, 30 with
        // new 20' and 25 becomes 10, 20, 20', 25, 30. The iterator old only moves forward, since
        // incoming is ascending.
        for (const Arrival& a : incoming) {
            const auto end = std::upper_bound(old, m_index.end(), a.handle, order);
            index.insert(index.end(), old, end);
            index.push_back(a.handle);
            old = end;
        }
        index.insert(index.end(), old, m_index.end());
        m_index.swap(index);
    }
    if (!m_sorted) {
        // An unsorted list takes them at its end as they came.
        std::vector<bool> taken(m_pending.size(), false);
        // Goes back from sorted order to order of arrival, leaving out the duplicates dropped
        // above.
        for (const Arrival& a : incoming) {
            taken[a.at] = true;
        }
        m_list.reserve(m_list.size() + incoming.size());
        for (size_t k = 0; k < m_pending.size(); ++k) {
            if (taken[k]) {
                m_list.push_back(m_pending[k]);
            }
        }
    } else if (beyond) {
        m_list.reserve(m_list.size() + incoming.size());
        appendRuns(m_list);
    } else {
        // Each run of equal new ones goes before the equal old ones.
        std::vector<Handle> list;
        list.reserve(std::max(m_list.size() + incoming.size(), kReserved));
        auto old = m_list.begin();
        for (size_t run = 0; run < incoming.size();) {
            size_t end = run + 1;
            while (end < incoming.size() &&
                   order.Equal(incoming[run].handle, incoming[end].handle)) {
                ++end;
            }
            // With the list 10, 20, 30 and new handles 20' and 25 the result is 10, 20', 20, 25,
            // 30: the old 20 is not copied until the next run, after 20' has gone in.
            const auto before = std::lower_bound(old, m_list.end(), incoming[run].handle, order);
            list.insert(list.end(), old, before);
            for (size_t k = end; k-- > run;) {
                list.push_back(incoming[k].handle);
            }
            old = before;
            run = end;
        }
        list.insert(list.end(), old, m_list.end());
        m_list.swap(list);
    }
    m_pending.clear();
}

std::vector<Handle>::iterator CHandleSet::IndexInsertLocked(const Handle& h) {
    return m_index.insert(
        std::upper_bound(m_index.begin(), m_index.end(), h, HandleOrder{m_ignoreLow}), h);
}

// Gives the 0-based position of the first equal handle in m_list, or -1. The binary search is
// possible only while the list is kept sorted.
std::ptrdiff_t CHandleSet::FindLocked(const Handle& h) const {
    const HandleOrder order{m_ignoreLow};
    if (m_sorted) {
        const auto at = std::lower_bound(m_list.begin(), m_list.end(), h, order);
        return at != m_list.end() && order.Equal(*at, h) ? at - m_list.begin() : -1;
    }
    const auto at = std::find_if(m_list.begin(), m_list.end(),
                                 [&](const Handle& entry) { return order.Equal(entry, h); });
    return at != m_list.end() ? at - m_list.begin() : -1;
}

void CHandleSet::AddLocked(const Handle& h) {
    // Held back until the set is next read, so that many additions in any order cost one sort
    // and merge instead of moving the arrays for each; bounded by the size of the set, so the
    // merges stay a fixed share of the work.
    m_pending.push_back(h);
    // The bound grows with the set: distinct handles added to an empty set without reads between
    // are flushed at 512, 1024, 2048 and so on.
    if (m_pending.size() >= std::max<size_t>(kReserved, m_index.size())) {
        FlushLocked();
    }
}

// Inserts before the handle now at pos. Returns false for an invalid position, for a duplicate in
// a set that allows none, and for a place that would break a sorted list.
bool CHandleSet::InsertLocked(const Handle& h, LONG pos) {
    if (!ValidPos(pos)) {
        return false;
    }
    if (!m_allowDuplicates && InIndexLocked(h)) {
        return false;
    }
    const auto at = static_cast<size_t>(pos - 1);
    if (m_sorted) {
        const HandleOrder order{m_ignoreLow};
        // The new handle must fit between its neighbours, equality allowed. In 10, 20, 30 position
        // 2 takes 15 but refuses 25, as 20 is smaller than 25. Position 1 has no left neighbour to
        // check.
        if (pos == 1 ? order(m_list[0], h) : order(h, m_list[at - 1]) || order(m_list[at], h)) {
            return false;
        }
    }
    const auto indexed = IndexInsertLocked(h);
    try {
        m_list.insert(m_list.begin() + static_cast<std::ptrdiff_t>(at), h);
    } catch (...) {
        // If the list cannot grow, the index entry is taken back, so both arrays still hold the
        // same handles.
        m_index.erase(indexed);
        throw;
    }
    return true;
}

// Removes one of several equal handles, the first in the index and the first in the list. An
// absent handle is no error.
void CHandleSet::DeleteLocked(const Handle& h) {
    const auto indexed =
        std::lower_bound(m_index.begin(), m_index.end(), h, HandleOrder{m_ignoreLow});
    if (indexed == m_index.end() || !HandleOrder{m_ignoreLow}.Equal(*indexed, h)) {
        return;
    }
    m_index.erase(indexed);
    const std::ptrdiff_t at = FindLocked(h);
    if (at >= 0) {
        m_list.erase(m_list.begin() + at);
    }
}

void CHandleSet::RemoveDuplicatesLocked() {
    const HandleOrder order{m_ignoreLow};
    // std::unique drops only equal neighbours, so the list has to be sorted first. The index
    // already is, and m_sorted is left unchanged.
    if (!m_sorted) {
        StableSortLocked();
    }
    m_list.erase(std::unique(m_list.begin(), m_list.end(),
                             [&](const Handle& a, const Handle& b) { return order.Equal(a, b); }),
                 m_list.end());
    m_index.erase(std::unique(m_index.begin(), m_index.end(),
                              [&](const Handle& a, const Handle& b) { return order.Equal(a, b); }),
                  m_index.end());
}

void CHandleSet::StableSortLocked() {
    std::stable_sort(m_list.begin(), m_list.end(), HandleOrder{m_ignoreLow});
}

} // namespace selection
