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
// Add takes an identifier array (an array of VARIANT: the element at its lower bound is the
// high half, the next one the low half, both present and converting to VT_I4) or a plain number
// n (the handle 0, n); anything else, a shorter array or a typed array among them, is
// E_INVALIDARG and leaves the set as it was (ReadPairIdentifier). An index that is outside the
// collection or does not convert to VT_I4 gives S_FALSE (an empty index converts to 0). _NewEnum
// hands out a snapshot: later changes do not reach it. Late-bound callers find the members by name
// and call them through Invoke (DISPIDs: count 1, Item DISPID_VALUE, _NewEnum DISPID_NEWENUM, Add
// 2, Remove 3, Clear 4).
//
// Lifetime: both hold their view by a counted reference and ask it for the selection set or the
// paint filter at every call, so a host may keep a collection longer than the layer object, the
// view's place in a map view or its link to a layer model: once the view has no selection set
// (its model was taken away), the selected objects answer as a view without selection does.
// Threads: the host's thread.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ComObject.h"

namespace layers {

// The identifier array of a handle in *out (overwritten as an out parameter).
void MakeObjectIdentifier(LONG high, ULONG low, VARIANT* out);
// The halves of an identifier array [high, low], a one-element array [low] (an empty second
// element counts as absent) or a plain number (the low half; high is 0 for both); false when
// they do not convert to VT_I4. The arrays may be arrays of VARIANT or typed arrays of numbers
// or texts (a host's Long array [5, 17]); the first dimension is read. The map control's
// collections read identifiers this way.
bool ReadObjectIdentifier(const VARIANT& geoObject, LONG& high, ULONG& low);
// The halves as the layer's collections and the layer object's commands take them: an array of
// VARIANT gives both halves, its element at the lower bound and the next one, each present, not
// empty and converting to VT_I4; any other value is the low half with high 0. False for anything
// else.
bool ReadPairIdentifier(const VARIANT& geoObject, LONG& high, ULONG& low);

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
    // view: the layer view whose selection set the collection shows (a counted reference; null
    // for none).
    explicit CSelectedObjects(ILayerView* view);
    ~CSelectedObjects() override;

    HRESULT get_count(LONG* out) override;
    HRESULT get_Item(VARIANT index, VARIANT* out) override;
    HRESULT get__NewEnum(IUnknown** out) override;
    HRESULT Add(VARIANT geoObject) override;
    HRESULT Remove(VARIANT index) override;
    HRESULT Clear() override;

private:
    // The view's selection set at this call; null without one.
    ComPtr<INotificationSet2> Selection() const;
    static ComPtr<IHandleSet2> Handles(INotificationSet2* selection);

    ComPtr<ILayerView> m_view;
};

class CPaintFilterObjects final : public ComObject<CPaintFilterObjects, layers::GeoObjectsBase> {
public:
    // view: a counted reference.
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

    ComPtr<ILayerView> m_view;
};
