#pragma once
// Small interfaces that layer views offer besides ILayerView: the highlight of one "temporary"
// object, the layer's icon and the canvas a host lends to the view. Identifiers and method
// order are a binary contract: never reorder.
//
// ITemporaryObject: Set names the object by the halves of its 64-bit handle (E_ABORT when the
// layer has no such object, and the view then has none), Reset forgets it, Draw marks it in the
// device context (a 32-bit handle value) so that a second Draw on the same context removes the
// mark again (E_ABORT without an object or map view).
// ILayerBitmap: a new bitmap handle (as a 32-bit value) on every call; the caller owns it.
// IGraphicEngine: put_Canvas lends the view a canvas (a GdiCanvas address) that the view draws
// through in place of its own; the caller keeps owning it and keeps it alive while lent; null
// gives the view back its own.
// Threads: the map view's paint thread.

#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr IID IID_ITemporaryObject = MakeGuid("3C7E1A2B-52D4-4E8F-9A61-0B2C4D5E6F70");
inline constexpr IID IID_ILayerBitmap = MakeGuid("3C7E1A2B-52D4-4E8F-9A61-0B2C4D5E6F71");
inline constexpr IID IID_IGraphicEngine = MakeGuid("3C7E1A2B-52D4-4E8F-9A61-0B2C4D5E6F72");

class ITemporaryObject : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITemporaryObject;
    using Base = IUnknown;

    virtual HRESULT Set(LONG IDHigh, LONG IDLow) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Draw(LONG dc) = 0;

protected:
    ~ITemporaryObject() = default;
};

class ILayerBitmap : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerBitmap;
    using Base = IUnknown;

    virtual HRESULT get_Bitmap(ULONG* hBitmap) = 0;

protected:
    ~ILayerBitmap() = default;
};

class IGraphicEngine : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IGraphicEngine;
    using Base = IUnknown;

    virtual HRESULT put_Canvas(intptr_t canvas) = 0;

protected:
    ~IGraphicEngine() = default;
};
