#pragma once
// CGeoObjects: the objects a search of the map control found in one layer, as a collection of
// object identifiers (IGeoObjects) over a handle set of its own. An identifier is an array of
// two VT_I4 variants, the high and the low half of the object handle; collection index i is
// position i + 1 of the handle set.
//
// Add takes an identifier array, a one-element array [n] or a plain number n (both the handle
// 0, n); anything that does not give VT_I4 halves is E_INVALIDARG. Item and Remove answer S_FALSE
// for an index outside the collection. When the handle set could not be created, the collection is
// empty and cannot be filled: count answers 0 and S_FALSE, Add, Remove and Clear S_FALSE. _NewEnum
// hands out a snapshot. Late-bound callers find the members by name and call them through Invoke.
//
// Threads: one thread at a time.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/SelectedObjects.h"
#include "platform/com/ComObject.h"

class CGeoObjects final : public ComObject<CGeoObjects, layers::GeoObjectsBase> {
public:
    // Creates the collection's handle set (CLSID_HandleSet); without it the collection stays
    // empty.
    CGeoObjects();

    HRESULT get_count(LONG* out) override;
    HRESULT get_Item(VARIANT index, VARIANT* out) override;
    HRESULT get__NewEnum(IUnknown** out) override;
    HRESULT Add(VARIANT geoObject) override;
    HRESULT Remove(VARIANT index) override;
    HRESULT Clear() override;

    // Adds every handle of source, in its order (positions 1 to its count).
    HRESULT AddAll(IHandleSet2* source);

private:
    ComPtr<IHandleSet2> m_handles;
};
