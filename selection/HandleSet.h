#pragma once
// CHandleSet, the HandleSet component class: an ordered list of 64-bit object handles with an
// ordered index beside it that answers membership and feeds the set algebra.
//
// Threads: every method holds the set's own re-entrant lock for its whole run. The set algebra
// copies the other set's contents under that set's lock first and then works under its own
// lock, so the two locks are never held together and a set changed on another thread during
// the call cannot be read half-changed.

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

#include <mutex>
#include <vector>

namespace selection {

// One object handle as the interfaces pass it: the two halves IDHIGH and IDLOW. In memory the
// low half comes first.
struct Handle {
    ULONG low = 0;
    LONG high = 0;

    friend bool operator==(const Handle&, const Handle&) = default;
};

// The order of one set. Both halves compare as signed 32-bit numbers (a low half of 0x80000000
// or more precedes 0); with ignoreLow only the high halves count.
struct HandleOrder {
    bool ignoreLow = false;

    bool operator()(const Handle& a, const Handle& b) const noexcept {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        return !ignoreLow && static_cast<LONG>(a.low) < static_cast<LONG>(b.low);
    }
    bool Equal(const Handle& a, const Handle& b) const noexcept {
        return a.high == b.high && (ignoreLow || a.low == b.low);
    }
};

// The private interface by which a handle set recognises the sets of this server: the set
// algebra reads the other set's index directly. It has no methods.
inline constexpr IID IID_IHandleSetIdentity = MakeGuid("5C0A7E21-93D4-4B8E-A1F6-2E7D94B3C058");

class IHandleSetIdentity : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IHandleSetIdentity;
    using Base = IUnknown;

protected:
    ~IHandleSetIdentity() = default;
};

class CHandleSet final
    : public ComObject<CHandleSet, IHandleSet2, IPersistStream, IHandleSetIdentity> {
public:
    // An empty set: Sorted on, AllowDuplicates and IgnoreLow off, room for 512 handles.
    CHandleSet();

    // IHandleSet
    HRESULT get_Sorted(LONG* pVal) override;
    HRESULT put_Sorted(LONG newVal) override;
    HRESULT get_AllowDuplicates(LONG* pVal) override;
    HRESULT put_AllowDuplicates(LONG newVal) override;
    HRESULT get_Count(LONG* pVal) override;
    HRESULT AddHandle(LONG Handle) override;
    HRESULT InsertHandle(LONG Handle, LONG Pos, LONG* inserted) override;
    HRESULT DelHandle(LONG Handle) override;
    HRESULT DelHandleAtPos(LONG Pos) override;
    HRESULT HandleIn(LONG Handle, LONG* in) override;
    HRESULT HandlePos(LONG Handle, LONG* Pos) override;
    HRESULT GetHandle(LONG Pos, LONG* Handle) override;
    HRESULT SwapHandle(LONG Pos1, LONG Pos2, LONG* swapped) override;
    HRESULT Clear() override;
    HRESULT NotOperation(IHandleSet* InSet, IHandleSet** OutSet) override;
    HRESULT OrOperation(IHandleSet* InSet, IHandleSet** OutSet) override;
    HRESULT AndOperation(IHandleSet* InSet, IHandleSet** OutSet) override;
    HRESULT XorOperation(IHandleSet* InSet, IHandleSet** OutSet) override;
    HRESULT Copy(IHandleSet** OutSet) override;
    HRESULT Sort() override;
    HRESULT RemoveDuplicates() override;

    // IHandleSet2
    HRESULT HandleInEx(LONG High, ULONG Low, LONG* in) override;
    HRESULT HandlePosEx(LONG High, ULONG Low, LONG* Pos) override;
    HRESULT AddHandleEx(LONG High, ULONG Low) override;
    HRESULT DelHandleEx(LONG High, ULONG Low) override;
    HRESULT InsHandleEx(LONG High, ULONG Low, LONG Pos) override;
    HRESULT GetHandleHigh(LONG Pos, LONG* High) override;
    HRESULT GetHandleLow(LONG Pos, ULONG* Low) override;
    HRESULT GetHandleEx(LONG Pos, LONG* High, ULONG* Low) override;
    HRESULT put_SetIgnoreLow(LONG newVal) override;
    HRESULT get_IgnoreLow(LONG* pVal) override;
    HRESULT CopyEx(IHandleSet2** OutSet) override;
    HRESULT NotOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) override;
    HRESULT OrOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) override;
    HRESULT AndOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) override;
    HRESULT XorOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) override;

    // IPersistStream: the "LSET" record (HandleSetStream.h).
    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT IsDirty() override;
    // A record that cannot be read whole leaves the set empty (flags kept) and answers the
    // failure; a wrong tag or version, or a header cut short, leaves the set as it was. A load
    // empties the set before it takes the handles, so one whose handles run out ends empty
    // rather than holding part of a record; the flags change only with a complete record.
    HRESULT Load(IStream* pStm) override;
    // A write that fails or stops short is answered as a failure: the record left in the
    // stream is incomplete and would not load.
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override;

private:
    enum class Operation { kNot, kOr, kAnd, kXor };

    HRESULT SetOperation(Operation operation, IHandleSet2* InSet, IHandleSet2** OutSet);
    HRESULT ForwardOperation(Operation operation, IHandleSet* InSet, IHandleSet** OutSet);
    // The handles of the index in ascending order, of each run of equal ones the first.
    std::vector<Handle> DistinctLocked() const;
    bool InIndexLocked(const Handle& h) const;
    // Places the handles held back into the list and the index, as each addition would have:
    // dropped when equal to one held before it without duplicates allowed.
    void FlushLocked();
    // Inserts h after the handles of the index equal to it; answers its place.
    std::vector<Handle>::iterator IndexInsertLocked(const Handle& h);
    // 0-based list position of the first entry equal to h (binary search when Sorted), or -1.
    std::ptrdiff_t FindLocked(const Handle& h) const;
    void AddLocked(const Handle& h);
    bool InsertLocked(const Handle& h, LONG pos);
    void DeleteLocked(const Handle& h);
    void RemoveDuplicatesLocked();
    void StableSortLocked();
    bool ValidPos(LONG pos) const noexcept {
        return pos >= 1 && static_cast<size_t>(pos) <= m_list.size();
    }

    mutable std::recursive_mutex m_lock;
    std::vector<Handle> m_list; // guarded by m_lock; positional order
    // guarded by m_lock; the same handles in the set's order, equal ones in the order they came.
    // A sorted array: copies (one per reported change) are a block copy.
    std::vector<Handle> m_index;
    // guarded by m_lock; handles added but not yet in the list and the index, in the order
    // they came. Every method but adding places them first.
    std::vector<Handle> m_pending;
    bool m_sorted = true;           // guarded by m_lock
    bool m_allowDuplicates = false; // guarded by m_lock
    bool m_ignoreLow = false;       // guarded by m_lock
};

} // namespace selection
