#pragma once
// The map editor interactor: the mouse interactor with which the user draws new objects of a
// map editor layer, moves the selected ones and reshapes one vertex by vertex. Its owner, the
// map editor view, creates it (the class has no registration of its own) and stores the
// geometry it finishes. IMEInteractorEvent reports clicks to the host.

#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"

inline constexpr CLSID CLSID_MEInteractor = MakeGuid("426D7866-95AA-43E4-986E-0BE5D2464B7A");
inline constexpr IID IID_IMEInteractor_5_4_1_20 = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E31");
inline constexpr IID IID_IMEInteractor = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E32");
inline constexpr IID IID_IMEInteractorArrow = MakeGuid("5F0C2A7E-3B61-4D8A-9E25-7C41B0D96E33");
inline constexpr IID IID_IMEInteractorEvent = MakeGuid("7B3768F5-11B0-4C98-8D9C-78D0E4EE25F3");

// What the left button does: draw new objects, move the selection, reshape one object.
enum ESelectType : int32_t { stNONE = 0, stMOVE = 1, stSELECT = 1, stEDIT = 2 };

class IMEInteractor_5_4_1_20 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEInteractor_5_4_1_20;
    using Base = IUnknown;

    virtual HRESULT put_ObjectType(EFilterShape nShape) = 0;
    virtual HRESULT put_OwnerView(IMEView* unk) = 0;
    virtual HRESULT put_SelectType(ESelectType stType) = 0;
    virtual HRESULT put_CaptureZone(LONG lRadius) = 0;
    virtual HRESULT get_CaptureZone(LONG* lRadius) = 0;
    // Before every other interactor (and the view exclusively selectable), or behind them.
    virtual HRESULT put_UpPriority() = 0;
    virtual HRESULT put_DownPriority() = 0;

protected:
    ~IMEInteractor_5_4_1_20() = default;
};

class IMEInteractor : public IMEInteractor_5_4_1_20 {
public:
    static constexpr const IID& kIid = IID_IMEInteractor;
    using Base = IMEInteractor_5_4_1_20;

    virtual HRESULT get_SelectType(ESelectType* stType) = 0;
    virtual HRESULT get_ObjectType(EFilterShape* nShape) = 0;
    virtual HRESULT get_OwnerView(IMEView** unk) = 0;

protected:
    ~IMEInteractor() = default;
};

class IMEInteractorArrow : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEInteractorArrow;
    using Base = IUnknown;

    // New arrows run from the second click to the first.
    virtual HRESULT put_ArrowDirection(BOOL bDirection) = 0;
    virtual HRESULT get_ArrowDirection(BOOL* bDirection) = 0;

protected:
    ~IMEInteractorArrow() = default;
};

class IMEInteractorEvent : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMEInteractorEvent;
    using Base = IUnknown;

    virtual HRESULT DoubleClickEvent() = 0;
    virtual HRESULT SingleClickEvent(EFilterShape fsShape) = 0;
    virtual HRESULT DeleteObjectEvent() = 0;

protected:
    ~IMEInteractorEvent() = default;
};
