#pragma once
// The interfaces, class ids and program ids of the selection server (libalertis.so). Other
// component servers create HandleSet and NotificationManager by class id and call them through
// these interfaces, so identifiers and method order are a binary contract: never reorder.
//
// `long` of the interfaces is LONG (int32_t), `unsigned long` is ULONG (uint32_t). Positions in
// a handle set are 1-based. Every method returns an HRESULT; out pointers that are null give
// E_POINTER before anything happens.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

inline constexpr GUID LIBID_ALERTISLib = MakeGuid("8E207A51-22B5-11D1-B21C-0000C0275AC8");

inline constexpr IID IID_IHandleSet = MakeGuid("8E207A4E-22B5-11D1-B21C-0000C0275AC8");
inline constexpr IID IID_IHandleSet2 = MakeGuid("6FB54803-5492-11D3-9B83-00E0290CD0E3");
inline constexpr IID IID_INotificationSet = MakeGuid("8E207A5E-22B5-11D1-B21C-0000C0275AC8");
inline constexpr IID IID_INotificationSet2 = MakeGuid("6FB54801-5492-11D3-9B83-00E0290CD0E3");
inline constexpr IID IID_INotification = MakeGuid("8E207A61-22B5-11D1-B21C-0000C0275AC8");
inline constexpr IID IID_INotification2 = MakeGuid("6FB54800-5492-11D3-9B83-00E0290CD0E3");
inline constexpr IID IID_INotificationManager = MakeGuid("923057E1-238A-11D1-B21E-0000C0275AC8");
inline constexpr IID IID_INotificationManager2 = MakeGuid("6FB54802-5492-11D3-9B83-00E0290CD0E3");

inline constexpr CLSID CLSID_HandleSet = MakeGuid("8E207A4F-22B5-11D1-B21C-0000C0275AC8");
inline constexpr CLSID CLSID_NotificationManager = MakeGuid("8E207A62-22B5-11D1-B21C-0000C0275AC8");
inline constexpr CLSID CLSID_NotificationSet = MakeGuid("4040E9B5-0681-4551-885A-3F6039F6A92F");

// A set of 64-bit object handles, each given as its high half (signed) and low half. The
// 32-bit methods work on the handle (0, Handle). Sorted keeps the list ascending; without
// AllowDuplicates equal handles are refused; IgnoreLow compares handles by their high half only.
// Both halves compare as signed 32-bit numbers.
class IHandleSet : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IHandleSet;
    using Base = IUnknown;

    virtual HRESULT get_Sorted(LONG* pVal) = 0;
    virtual HRESULT put_Sorted(LONG newVal) = 0;
    virtual HRESULT get_AllowDuplicates(LONG* pVal) = 0;
    virtual HRESULT put_AllowDuplicates(LONG newVal) = 0;
    virtual HRESULT get_Count(LONG* pVal) = 0;
    virtual HRESULT AddHandle(LONG Handle) = 0;
    // Inserts at Pos (1..Count) where the flags allow it; *inserted is 1 when it went in.
    virtual HRESULT InsertHandle(LONG Handle, LONG Pos, LONG* inserted) = 0;
    virtual HRESULT DelHandle(LONG Handle) = 0;
    virtual HRESULT DelHandleAtPos(LONG Pos) = 0;
    virtual HRESULT HandleIn(LONG Handle, LONG* in) = 0;
    // -1 when the handle is not in the set.
    virtual HRESULT HandlePos(LONG Handle, LONG* Pos) = 0;
    virtual HRESULT GetHandle(LONG Pos, LONG* Handle) = 0;
    virtual HRESULT SwapHandle(LONG Pos1, LONG Pos2, LONG* swapped) = 0;
    virtual HRESULT Clear() = 0;
    // The set algebra answers a new set owned by the caller (see IHandleSet2).
    virtual HRESULT NotOperation(IHandleSet* InSet, IHandleSet** OutSet) = 0;
    virtual HRESULT OrOperation(IHandleSet* InSet, IHandleSet** OutSet) = 0;
    virtual HRESULT AndOperation(IHandleSet* InSet, IHandleSet** OutSet) = 0;
    virtual HRESULT XorOperation(IHandleSet* InSet, IHandleSet** OutSet) = 0;
    virtual HRESULT Copy(IHandleSet** OutSet) = 0;
    virtual HRESULT Sort() = 0;
    virtual HRESULT RemoveDuplicates() = 0;

protected:
    ~IHandleSet() = default;
};

class IHandleSet2 : public IHandleSet {
public:
    static constexpr const IID& kIid = IID_IHandleSet2;
    using Base = IHandleSet;

    virtual HRESULT HandleInEx(LONG High, ULONG Low, LONG* in) = 0;
    virtual HRESULT HandlePosEx(LONG High, ULONG Low, LONG* Pos) = 0;
    virtual HRESULT AddHandleEx(LONG High, ULONG Low) = 0;
    virtual HRESULT DelHandleEx(LONG High, ULONG Low) = 0;
    virtual HRESULT InsHandleEx(LONG High, ULONG Low, LONG Pos) = 0;
    virtual HRESULT GetHandleHigh(LONG Pos, LONG* High) = 0;
    virtual HRESULT GetHandleLow(LONG Pos, ULONG* Low) = 0;
    virtual HRESULT GetHandleEx(LONG Pos, LONG* High, ULONG* Low) = 0;
    virtual HRESULT put_SetIgnoreLow(LONG newVal) = 0;
    virtual HRESULT get_IgnoreLow(LONG* pVal) = 0;
    virtual HRESULT CopyEx(IHandleSet2** OutSet) = 0;
    // New sets, ascending, with all three flags off. InSet must be a handle set of this server
    // (otherwise S_OK and OutSet untouched); sets that differ in IgnoreLow give E_UNEXPECTED
    // with OutSet null.
    virtual HRESULT NotOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) = 0;
    virtual HRESULT OrOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) = 0;
    virtual HRESULT AndOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) = 0;
    virtual HRESULT XorOperationEx(IHandleSet2* InSet, IHandleSet2** OutSet) = 0;

protected:
    ~IHandleSet2() = default;
};

// The sinks that a client hands to the notification manager. SelSet is the shared set after
// the change, AddSet and SubSet the handles added and removed (null when they could not be
// computed); the callee adds its own references to keep any of them.
class INotification : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INotification;
    using Base = IUnknown;

    virtual HRESULT SetChanged(IHandleSet* SelSet, IHandleSet* AddSet, IHandleSet* SubSet,
                               BSTR Name) = 0;

protected:
    ~INotification() = default;
};

class INotification2 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INotification2;
    using Base = IUnknown;

    virtual HRESULT SetChanged(IHandleSet2* SelSet, IHandleSet2* AddSet, IHandleSet2* SubSet,
                               BSTR Name, LONG Param) = 0;

protected:
    ~INotification2() = default;
};

// One client's access to the shared handle set of a name. Changes are reported synchronously,
// on the caller's thread, to the sink of every notification set of the name, in the order the
// sets were created, the caller's own included.
class INotificationSet : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INotificationSet;
    using Base = IUnknown;

    virtual HRESULT get_Count(LONG* pVal) = 0;
    // The shared set itself; changes made through it are not reported.
    virtual HRESULT get_Set(IHandleSet** pVal) = 0;
    virtual HRESULT AddItem(LONG ID) = 0;
    virtual HRESULT SubItem(LONG ID) = 0;
    virtual HRESULT XorItem(LONG ID) = 0;
    virtual HRESULT ExclusiveXorItem(LONG ID) = 0;
    virtual HRESULT ExclusiveAddItem(LONG ID) = 0;
    virtual HRESULT AddSet(IHandleSet* Set) = 0;
    virtual HRESULT SubSet(IHandleSet* Set) = 0;
    virtual HRESULT XorSet(IHandleSet* Set) = 0;
    virtual HRESULT ExclusiveXorSet(IHandleSet* Set) = 0;
    virtual HRESULT ExclusiveAddSet(IHandleSet* Set) = 0;
    virtual HRESULT InSet(LONG ID, LONG* in) = 0;
    virtual HRESULT get_Sorted(LONG* pVal) = 0;
    virtual HRESULT put_Sorted(LONG newVal) = 0;
    // A new BSTR the caller frees; a null name is answered as an empty string.
    virtual HRESULT get_Name(BSTR* pVal) = 0;
    // S_FALSE when the name is in use (the set's own name included).
    virtual HRESULT put_Name(BSTR newVal) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~INotificationSet() = default;
};

class INotificationSet2 : public INotificationSet {
public:
    static constexpr const IID& kIid = IID_INotificationSet2;
    using Base = INotificationSet;

    virtual HRESULT AddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) = 0;
    virtual HRESULT SubItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) = 0;
    virtual HRESULT XorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) = 0;
    virtual HRESULT ExclusiveXorItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) = 0;
    virtual HRESULT ExclusiveAddItemEx(LONG High, ULONG Low, LONG Notify, LONG Param) = 0;
    virtual HRESULT InSetEx(LONG High, ULONG Low, LONG* in) = 0;
    virtual HRESULT AddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) = 0;
    virtual HRESULT SubSetEx(IHandleSet2* Set, LONG Notify, LONG Param) = 0;
    virtual HRESULT XorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) = 0;
    virtual HRESULT ExclusiveXorSetEx(IHandleSet2* Set, LONG Notify, LONG Param) = 0;
    virtual HRESULT ExclusiveAddSetEx(IHandleSet2* Set, LONG Notify, LONG Param) = 0;
    virtual HRESULT ClearEx(LONG Notify, LONG Param) = 0;

protected:
    ~INotificationSet2() = default;
};

// Joins a named selection: every call answers a new notification set bound to the one shared
// set of the name (names are case-sensitive; null and empty are different names). S_FALSE
// when a set cannot be created.
class INotificationManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INotificationManager;
    using Base = IUnknown;

    virtual HRESULT GetNotificationSet(BSTR Name, INotification* EventSink,
                                       INotificationSet** NotificationSet) = 0;

protected:
    ~INotificationManager() = default;
};

class INotificationManager2 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INotificationManager2;
    using Base = IUnknown;

    virtual HRESULT GetNotificationSet(BSTR Name, INotification2* EventSink,
                                       INotificationSet2** NotificationSet) = 0;

protected:
    ~INotificationManager2() = default;
};
