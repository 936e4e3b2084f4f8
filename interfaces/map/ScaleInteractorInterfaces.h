#pragma once
// The scale interactor's interfaces: the scale bar, the compass rose and the copyright stripe
// that the map view's scale interactor draws over the map. One interface chain; slot order is
// a binary contract: never reorder. Setters answer S_FALSE when the value is unchanged.

#include "interfaces/map/MapViewInterfaces.h"

inline constexpr IID IID_IScaleInteractor2 = MakeGuid("A450034F-34F6-4AD4-80C4-F920E2BE3792");
inline constexpr IID IID_IScaleInteractor3 = MakeGuid("696F4DD9-7C9F-4654-BBE0-E39E5305F725");
inline constexpr IID IID_IScaleInteractor4 = MakeGuid("52738231-50C1-4500-A31C-495279E6F3B7");
// The property pages the scale interactor lists: scale bar and compass, then copyright.
inline constexpr CLSID CLSID_InteractorScalePropertyPage =
    MakeGuid("564889BB-5825-402C-B8E4-3F35C4489755");
inline constexpr CLSID CLSID_InteractorScalePropertyPage2 =
    MakeGuid("10BDBF2A-2E29-48AD-8A19-A2C4F8F23DFC");

// A corner of the window.
enum EPosition : int32_t {
    posTOPLEFT = 0,
    posTOPRIGHT = 1,
    posBOTTOMLEFT = 2,
    posBOTTOMRIGHT = 3,
};

// When the compass rose is drawn.
enum ECompassVisible : int32_t {
    cvALLWAYS = 0,
    cvNEVER = 1,
    cvROTATION = 2,
};

class IScaleInteractor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IScaleInteractor;
    using Base = IUnknown;

    virtual HRESULT get_ScaleVisible(char* pVal) = 0;
    virtual HRESULT put_ScaleVisible(char newVal) = 0;
    virtual HRESULT get_ScalePosition(EPosition* pVal) = 0;
    virtual HRESULT put_ScalePosition(EPosition newVal) = 0;
    virtual HRESULT get_ScaleBackgroundColor(ULONG* pVal) = 0;
    virtual HRESULT put_ScaleBackgroundColor(ULONG newVal) = 0;
    virtual HRESULT get_ScaleDistance(LONG* pVal) = 0;
    virtual HRESULT put_ScaleDistance(LONG newVal) = 0;
    virtual HRESULT get_CompassPosition(EPosition* pVal) = 0;
    virtual HRESULT put_CompassPosition(EPosition newVal) = 0;
    virtual HRESULT get_CompassSize(LONG* pVal) = 0;
    virtual HRESULT put_CompassSize(LONG newVal) = 0;
    virtual HRESULT get_CompassVisible(ECompassVisible* pVal) = 0;
    virtual HRESULT put_CompassVisible(ECompassVisible newVal) = 0;
    virtual HRESULT get_CompassDistance(LONG* pVal) = 0;
    virtual HRESULT put_CompassDistance(LONG newVal) = 0;

protected:
    ~IScaleInteractor() = default;
};

class IScaleInteractor2 : public IScaleInteractor {
public:
    static constexpr const IID& kIid = IID_IScaleInteractor2;
    using Base = IScaleInteractor;

    virtual HRESULT put_UseMiles(BOOL newVal) = 0;
    virtual HRESULT get_UseMiles(BOOL* pVal) = 0;

protected:
    ~IScaleInteractor2() = default;
};

class IScaleInteractor3 : public IScaleInteractor2 {
public:
    static constexpr const IID& kIid = IID_IScaleInteractor3;
    using Base = IScaleInteractor2;

    virtual HRESULT put_CopyRightStripeColor(ULONG newVal) = 0;
    virtual HRESULT get_CopyRightStripeColor(ULONG* pVal) = 0;
    virtual HRESULT put_SoftwareSupplier(BSTR password, BSTR text) = 0;
    virtual HRESULT get_SoftwareSupplier(BSTR* pVal) = 0;
    virtual HRESULT put_DataSupplier(BSTR password, BSTR text) = 0;
    virtual HRESULT get_DataSupplier(BSTR* pVal) = 0;
    // Where the copyright stripe was last drawn, in client pixels; all zero when none is.
    virtual HRESULT get_CopyrightRect(RECT* pVal) = 0;

protected:
    ~IScaleInteractor3() = default;
};

class IScaleInteractor4 : public IScaleInteractor3 {
public:
    static constexpr const IID& kIid = IID_IScaleInteractor4;
    using Base = IScaleInteractor3;

    virtual HRESULT put_CopyRightAlwaysVisible(BOOL newVal) = 0;
    virtual HRESULT get_CopyRightAlwaysVisible(BOOL* pVal) = 0;

protected:
    ~IScaleInteractor4() = default;
};
