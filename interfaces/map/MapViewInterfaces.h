#pragma once
// The map view's own interfaces beyond IMapView4: the later steps of the IMapView chain up to
// IMapViewCursor, INavigate2, IBackground, and IMapInteractor, the interface through which a
// map view hands its window messages and paint moments to its interactors. Also the values of
// the map view's enumerations (EPrintColorMode is the graphic converter's). Slot order is a
// binary contract: never reorder.
//
// Device contexts and window handles cross these interfaces as 32-bit handle values.

#include "interfaces/converter/ConverterInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"

inline constexpr IID IID_IMapView2 = MakeGuid("1B5E2D7A-44C3-4E0F-9A61-7C2F0B8D3E41");
inline constexpr IID IID_IMapView3 = MakeGuid("1B5E2D7A-44C3-4E0F-9A61-7C2F0B8D3E42");
inline constexpr IID IID_IMapView5 = MakeGuid("1B5E2D7A-44C3-4E0F-9A61-7C2F0B8D3E45");
inline constexpr IID IID_IMapView6 = MakeGuid("1B5E2D7A-44C3-4E0F-9A61-7C2F0B8D3E46");
inline constexpr IID IID_IMapViewCursor = MakeGuid("1B5E2D7A-44C3-4E0F-9A61-7C2F0B8D3E47");
inline constexpr IID IID_INavigate2 = MakeGuid("474B3071-0150-44D9-8C92-2A5992A0FDB3");
inline constexpr IID IID_IBackground = MakeGuid("DEA0CA44-FF38-4D8A-B00B-46527AA834FE");
inline constexpr IID IID_IMapInteractor = MakeGuid("DA833441-91F1-4F24-8204-C73F4DEB8EA9");
inline constexpr IID IID_IPanningInteractor = MakeGuid("8011BF9C-C166-4CA2-99E1-4D01AD271778");
inline constexpr IID IID_IScaleInteractor = MakeGuid("E7F001B7-B890-443B-BCB0-367CD0FEC82A");
inline constexpr IID IID_IPolylineView = MakeGuid("C9A7BB74-92B1-4249-B611-0224490AC35E");

// The kernel's map view component.
inline constexpr CLSID CLSID_ExtMapView = MakeGuid("9EC72398-7249-4BA8-8B54-AF2E0DA69CD6");

// The standard interactors a map view creates when a map model is bound.
inline constexpr CLSID CLSID_PopupInteractor = MakeGuid("E0550DF6-FBDF-4B0F-BCA0-C75AA6E70435");
inline constexpr CLSID CLSID_ScrollInteractor = MakeGuid("7816FC4C-3B24-4A04-A272-675D8E74CEEA");
inline constexpr CLSID CLSID_ZoomInteractor = MakeGuid("464C852F-D0E9-44CB-9A63-C33F09A5E646");
inline constexpr CLSID CLSID_SelectInteractor = MakeGuid("B1CEA63E-E397-47BF-B764-BB80A2607E0D");
inline constexpr CLSID CLSID_ScaleInteractor = MakeGuid("F74204B9-E363-4A3F-BA1A-5CE2DE530112");
inline constexpr CLSID CLSID_TemporaryInteractor = MakeGuid("022431FD-5A1E-4349-A4A6-B37199428019");
inline constexpr CLSID CLSID_PanningInteractor = MakeGuid("6C93056F-CA5F-4607-9F22-609AE02F5642");

// EMapState bits.
inline constexpr EMapState msZOOMABLE = static_cast<EMapState>(1);
inline constexpr EMapState msSCROLLABLE = static_cast<EMapState>(2);
inline constexpr EMapState msSHOWQUICKINFO = static_cast<EMapState>(4);
inline constexpr EMapState msDRAWBYCATEGORY = static_cast<EMapState>(8);
inline constexpr EMapState msSTOPPAINTING = static_cast<EMapState>(16);

// ENavigateFlags bits (navCHECK, 1, comes with the transform's interfaces).
inline constexpr ENavigateFlags navCHANGE = static_cast<ENavigateFlags>(0);
inline constexpr ENavigateFlags navNOHISTORY = static_cast<ENavigateFlags>(2);
inline constexpr ENavigateFlags navNEWDC = static_cast<ENavigateFlags>(4);
inline constexpr ENavigateFlags navNOREFRESH = static_cast<ENavigateFlags>(8);
inline constexpr ENavigateFlags navANIMATION = static_cast<ENavigateFlags>(16);

inline constexpr EPaintQuality pqVERYLOW = static_cast<EPaintQuality>(0);
inline constexpr EPaintQuality pqMEDIUM = static_cast<EPaintQuality>(2);
inline constexpr EPaintQuality pqVERYHIGH = static_cast<EPaintQuality>(4);

inline constexpr EPrintMode pmBITMAP = static_cast<EPrintMode>(0);
inline constexpr EPrintMode pmDIRECT = static_cast<EPrintMode>(1);
inline constexpr EPrintMode pmCOPYFROMCACHE = static_cast<EPrintMode>(2);

inline constexpr ELeftMouseButtonAction lmbPANNING = static_cast<ELeftMouseButtonAction>(0);
inline constexpr ELeftMouseButtonAction lmbZOOMING = static_cast<ELeftMouseButtonAction>(1);

// A paint moment as the interactors hear it: one device value plus one moment value.
enum EPaintMode : int32_t {
    pmDISPLAY = 1,
    pmPRINT = 2,
    pmBEGINPAINT = 4,
    pmPREBITMAP = 8,
    pmPOSTBITMAP = 16,
    pmPOSTPAINT = 32,
    pmNEXTLAYERPAINT = 64,
    pmCONTINUEPAINT = 128,
    pmBEGINBITMAP = 256,
};

enum ECursorType : int32_t {
    ctZoomingMode = 0,
    ctZooming = 1,
    ctPanningMode = 2,
    ctPanning = 3,
    ctScrollLeft = 4,
    ctScrollLeftUp = 5,
    ctScrollUp = 6,
    ctScrollRightUp = 7,
    ctScrollRight = 8,
    ctScrollRightDown = 9,
    ctScrollDown = 10,
    ctScrollLeftDown = 11,
    ctNumberOfTypes = 12,
};

class IMapView5 : public IMapView4 {
public:
    static constexpr const IID& kIid = IID_IMapView5;
    using Base = IMapView4;

    // Reserves (or frees) the 12-pixel copyright band at the bottom of the window.
    virtual HRESULT put_StripeTransparent(char newVal) = 0;
    virtual HRESULT get_StripeTransparent(char* pVal) = 0;
    // The period of the paint progress timer in milliseconds.
    virtual HRESULT put_RefreshRate(LONG newVal) = 0;
    virtual HRESULT get_RefreshRate(LONG* pVal) = 0;

protected:
    ~IMapView5() = default;
};

class IMapView6 : public IMapView5 {
public:
    static constexpr const IID& kIid = IID_IMapView6;
    using Base = IMapView5;

    virtual HRESULT put_PrintColorMode(EPrintColorMode newVal) = 0;
    virtual HRESULT get_PrintColorMode(EPrintColorMode* pVal) = 0;

protected:
    ~IMapView6() = default;
};

// The last step of the map view's chain: the cursors the view and its interactors show.
class IMapViewCursor : public IMapView6 {
public:
    static constexpr const IID& kIid = IID_IMapViewCursor;
    using Base = IMapView6;

    // E_FAIL for a handle of 0 or less; E_INVALIDARG for a type outside the table.
    virtual HRESULT set_MouseCursor(ECursorType type, LONG cursorHandle) = 0;
    virtual HRESULT get_MouseCursor(ECursorType type, LONG* cursorHandle) = 0;

protected:
    ~IMapViewCursor() = default;
};

// INavigate's list already ends with the left mouse button action, the two methods of this
// step; the step adds its identity.
class INavigate2 : public INavigate {
public:
    static constexpr const IID& kIid = IID_INavigate2;
    using Base = INavigate;

protected:
    ~INavigate2() = default;
};

// A picture shown behind the map, blended with the map at the transparency.
class IBackground : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IBackground;
    using Base = IUnknown;

    // dcMem must be a memory device context and the size positive; otherwise the background
    // is cleared and E_INVALIDARG answered. The host keeps the context alive while it is set.
    virtual HRESULT put_BackgroundDC(LONG dcMem, LONG width, LONG height) = 0;
    // 0 (map opaque) to 100 percent.
    virtual HRESULT put_Transparency(LONG newVal) = 0;
    virtual HRESULT get_Transparency(LONG* pVal) = 0;

protected:
    ~IBackground() = default;
};

// A map interactor: receives the view's window messages and paint moments.
//   WindowProc: S_OK not handled (the next interactor gets the message), S_FALSE consumed
//   (the view still does its own handling), a failure code consumed and fully handled.
//   Paint: S_OK lets the next interactor paint the same moment; anything else ends the chain.
class IMapInteractor : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapInteractor;
    using Base = IUnknown;

    virtual HRESULT get_Priority(ULONG* pVal) = 0;
    virtual HRESULT get_MapView(IMapView** pVal) = 0;
    virtual HRESULT put_MapView(IMapView* newVal) = 0;
    virtual HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) = 0;
    virtual HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) = 0;

protected:
    ~IMapInteractor() = default;
};

inline constexpr IID IID_IAnimation = MakeGuid("AFEF8415-86B8-46C8-B825-2C8252AC2920");

// How an animated navigation moves to its new section.
enum EAnimationMode : int32_t { amNONE = 0, amLINEAR = 1, amWAVE = 2 };

// The navigation animation of a map view: its mode and its duration in milliseconds, both
// stored as given (S_FALSE when unchanged); the getters answer E_INVALIDARG for null.
class IAnimation : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAnimation;
    using Base = IUnknown;

    virtual HRESULT put_Mode(EAnimationMode newVal) = 0;
    virtual HRESULT get_Mode(EAnimationMode* pVal) = 0;
    virtual HRESULT put_Duration(LONG newVal) = 0;
    virtual HRESULT get_Duration(LONG* pVal) = 0;

protected:
    ~IAnimation() = default;
};
