#pragma once
// IMESearchContext: how the map editor view hands its model the geometry of the current map
// view before a nearest-object search (capture distance in map units, the view's transform,
// whether the select interactor shows its popup menu of nearest objects), and resets it to
// (0, null, 0) afterwards. Private to the map editor module: absent from its published
// interfaces.

#include "interfaces/map/MapInterfaces.h"

inline constexpr IID IID_IMESearchContext = MakeGuid("973FA70F-0E0B-438B-9236-917958E499DA");

class IMESearchContext : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMESearchContext;
    using Base = IUnknown;

    // The transform gains a reference, the previous one is released; null clears it.
    virtual HRESULT SetSearchContext(LONG captureDistance, ITransform* transform,
                                     SHORT popupMenuVisible) = 0;

protected:
    ~IMESearchContext() = default;
};
