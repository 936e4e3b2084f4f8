#pragma once
// The objects selected in a layer view, and the objects its painting is restricted to, as
// collections of object identifiers (IGeoObjects). An identifier is an array of two VT_I4
// variants, the high and the low half of the object handle; collection index i is position
// i + 1 of the handle set.
//
// CSelectedObjects works on the view's selection set: additions and removals notify the set's
// listeners with parameter 1 (every view of the set then repaints its top priorities).
// Without a selection set every operation but _NewEnum answers S_FALSE. CPaintFilterObjects
// works on the view's paint filter, fetched at every call and written back after a change.
//
// Add takes an identifier array, a one-element array [n] or a plain number n (both the handle
// 0, n); anything that does not give VT_I4 halves is E_INVALIDARG. An index that is outside the
// collection or does not convert to VT_I4 gives S_FALSE. _NewEnum hands out a snapshot: later
// changes do not reach it. Late-bound callers find the members by name and call them through Invoke
// (DISPIDs: count 1, Item DISPID_VALUE, _NewEnum DISPID_NEWENUM, Add 2, Remove 3, Clear 4).
//
// Lifetime: both borrow what they work on (the set or the view); the layer object that makes
// them keeps the view alive. Threads: the host's thread.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComObject.h"

namespace layers {

// The identifier array of a handle in *out (overwritten as an out parameter).
void MakeObjectIdentifier(LONG high, ULONG low, VARIANT* out);
// The halves of an identifier array [high, low], a one-element array [low] (an empty second
// element counts as absent) or a plain number (the low half; high is 0 for both); false when
// they do not convert to VT_I4. The arrays may be arrays of VARIANT or typed arrays of numbers
// or texts (a host's Long array [5, 17]); the first dimension is read.
bool ReadObjectIdentifier(const VARIANT& geoObject, LONG& high, ULONG& low);

// IDispatch's part of the geo-object collections: names and calls.
class GeoObjectsBase : public IGeoObjects {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

protected:
    ~GeoObjectsBase() = default;
    // The snapshot of a handle set's identifiers as an IEnumVARIANT in *out.
    static HRESULT EnumerateHandles(IHandleSet2* handles, IUnknown** out);
    // The halves at collection index; S_FALSE outside the set or for an unusable index.
    static HRESULT HandleAt(IHandleSet2* handles, const VARIANT& index, LONG& high, ULONG& low);
};

} // namespace layers

class CSelectedObjects final : public ComObject<CSelectedObjects, layers::GeoObjectsBase> {
public:
    // selection: borrowed; null for a view without selection.
    explicit CSelectedObjects(INotificationSet2* selection);
    ~CSelectedObjects() override;

    HRESULT get_count(LONG* out) override;
    HRESULT get_Item(VARIANT index, VARIANT* out) override;
    HRESULT get__NewEnum(IUnknown** out) override;
    HRESULT Add(VARIANT geoObject) override;
    HRESULT Remove(VARIANT index) override;
    HRESULT Clear() override;

private:
    ComPtr<IHandleSet2> Handles() const;

    INotificationSet2* m_selection;
};

class CPaintFilterObjects final : public ComObject<CPaintFilterObjects, layers::GeoObjectsBase> {
public:
    // view: borrowed.
    explicit CPaintFilterObjects(ILayerView* view) : m_view(view) {}

    HRESULT get_count(LONG* out) override;
    HRESULT get_Item(VARIANT index, VARIANT* out) override;
    HRESULT get__NewEnum(IUnknown** out) override;
    HRESULT Add(VARIANT geoObject) override;
    HRESULT Remove(VARIANT index) override;
    HRESULT Clear() override;

private:
    // The view's filter: S_FALSE when get_PaintFilter fails; *handles null for no set.
    HRESULT Filter(ComPtr<IHandleSet2>& handles) const;

    ILayerView* m_view;
};
