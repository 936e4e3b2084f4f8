#pragma once
// The map editor view's object access and its events: IMEObject reads and changes the view's
// selected objects in pixels of its map view, IMEObjectMercator (which extends it) in map
// units, _IMEObjectChange tells whether an object's geometry was written through the view.
// IMEViewEvent reports each object write (SaveControlEvent), IMEViewEvent2 lets a host veto the
// drawing of an object (OnDrawItem). Hosts connect their sinks through the view's
// IConnectionPointContainer.
//
// Geometry arrays: two rows of VARIANT, codes in row 0 and values in row 1: (19, type),
// (20, empty) followed by x and y of a reference point, (21, count) followed by the points'
// coordinates, then (code, value) of attributes. Attribute arrays: (code, value) columns.
// Out-variants and texts belong to the caller.

#include "interfaces/mapeditor/MapEditorInterfaces.h"

inline constexpr IID IID_IMEObject = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E21");
inline constexpr IID IID_IMEObjectMercator = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E22");
inline constexpr IID IID__IMEObjectChange = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E23");
inline constexpr IID IID_IMEViewEvent = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E24");
inline constexpr IID IID_IMEViewEvent2 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E25");

class IMEObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEObject;
    using Base = IUnknown;

    // A new object (bNew) or the single selected object's new geometry, in pixels.
    virtual HRESULT put_ObjectGeometry(VARIANT varGeometry, signed char bNew) = 0;
    virtual HRESULT get_ObjectGeometry(VARIANT* pvarGeometry) = 0;
    // S_OK when the pixel point lies within 5 pixels of the selected objects' extent.
    virtual HRESULT get_MBR(POINT ptRef, LONG* plCount, RECT* prcMBR) = 0;
    virtual HRESULT put_ObjectAttributes(VARIANT varAttributes) = 0;
    virtual HRESULT get_ObjectAttributes(VARIANT* pvarAttributes) = 0;
    virtual HRESULT put_DefaultAttributes(VARIANT varAttributes) = 0;
    virtual HRESULT get_DefaultAttributes(VARIANT* pvarAttributes) = 0;
    // Moves the selected objects by a pixel offset.
    virtual HRESULT put_OffsetValue(POINT ptOffset) = 0;
    virtual HRESULT put_ObjectsAlignment(EObjectAlign eAlign) = 0;
    // The selected IDs: their count and "7,12".
    virtual HRESULT get_Selection(LONG* plCount, BSTR* pbstrIds) = 0;
    // Every how many objects of a batch SaveControlEvent is fired (below 1 counts as 1).
    virtual HRESULT put_SaveControlInterval(LONG lInterval) = 0;

protected:
    ~IMEObject() = default;
};

class IMEObjectMercator : public IMEObject {
public:
    static constexpr const IID& kIid = IID_IMEObjectMercator;
    using Base = IMEObject;

    virtual HRESULT put_ObjectGeometryMercator(VARIANT varGeometry, signed char bNew) = 0;
    virtual HRESULT get_ObjectGeometryMercator(VARIANT* pvarGeometry) = 0;
    virtual HRESULT get_MBRMercator(POINT ptRef, LONG* plCount, RECT* prcMBR) = 0;
    virtual HRESULT put_OffsetValueMercator(POINT ptOffset) = 0;

protected:
    ~IMEObjectMercator() = default;
};

class _IMEObjectChange : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IMEObjectChange;
    using Base = IUnknown;

    // VARIANT_TRUE when the object's geometry was written through the view since it was read.
    virtual HRESULT get_Changed(BSTR bstrId, VARIANT_BOOL* pbChanged) = 0;

protected:
    ~_IMEObjectChange() = default;
};

class IMEViewEvent : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEViewEvent;
    using Base = IUnknown;

    // The result of one object write.
    virtual HRESULT SaveControlEvent(signed char bSaved) = 0;

protected:
    ~IMEViewEvent() = default;
};

class IMEViewEvent2 : public IMEViewEvent {
public:
    static constexpr const IID& kIid = IID_IMEViewEvent2;
    using Base = IMEViewEvent;

    // Asked before each object is drawn: the record entries (2 x 21, indices in row 0 from
    // column 1); writing FALSE to *pbDraw leaves the object out.
    virtual HRESULT OnDrawItem(IMEView* pView, VARIANT* pvarItem, BOOL* pbDraw) = 0;

protected:
    ~IMEViewEvent2() = default;
};
