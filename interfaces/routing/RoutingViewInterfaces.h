#pragma once
// The routing layer's view: class ids of the view, its presenter and its two property pages,
// and the IRoutingView family (IRoutingView, IRoutingView2, IRoutingView3_5_5_0_16,
// IRoutingView3_5_4_2_36, IRoutingView3, each derived from the one before). Identifiers and
// method order are a binary contract: never reorder.
//
// Colours are OLE colours as set (0x00BBGGRR for plain RGB values), alternative indexes 0 (the
// basis route) to 4, booleans out VARIANT_BOOL (-1/0). Arrays handed out by get_SignColors
// come from CoTaskMemAlloc and belong to the caller; VARIANT arrays have lower bound 1.
// A route argument is any object that offers the route interfaces; it is found among the
// connected routes by its identifying string. The view locks itself; any thread may call.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

inline constexpr CLSID CLSID_RoutingView = MakeGuid("44F848A5-F3F2-46C0-931A-95F9DB54E31A");
inline constexpr CLSID CLSID_RoutingPresenter = MakeGuid("552A2E8A-D194-44B0-BF1B-CCF0325E1104");
inline constexpr CLSID CLSID_RoutingPropertypage = MakeGuid("8D0B6C31-5F0E-4C57-9E0A-3A41D2C6B501");
inline constexpr CLSID CLSID_RoutingPropertypage2 =
    MakeGuid("8D0B6C31-5F0E-4C57-9E0A-3A41D2C6B502");

inline constexpr IID IID_IRoutingView = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D01");
inline constexpr IID IID_IRoutingView2 = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D02");
inline constexpr IID IID_IRoutingView3_5_5_0_16 = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D03");
inline constexpr IID IID_IRoutingView3_5_4_2_36 = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D04");
inline constexpr IID IID_IRoutingView3 = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D05");

// The drawing switches of the view.
enum ERoutingView : int32_t {
    ervDrawStation = 1,
    ervDrawFlag = 2,
    ervDrawSigns = 3,
    ervDrawCorridorObjects = 4,
    ervDrawCOLines = 5,
    ervInsertQuickInfos = 6,
    ervDrawAlways = 7,
};

class IRoutingView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoutingView;
    using Base = IUnknown;

    virtual HRESULT get_RoutesToDraw(VARIANT* pVal) = 0;
    virtual HRESULT put_RoutesToDraw(VARIANT newVal) = 0;
    virtual HRESULT get_RouteConnectedTo(IUnknown** pVal) = 0;
    virtual HRESULT put_RouteToConnectTo(IUnknown* newVal) = 0;
    virtual HRESULT get_RouteColor(LONG index, ULONG* pVal) = 0;
    virtual HRESULT put_RouteColor(LONG index, ULONG newVal) = 0;
    virtual HRESULT get_SignColors(ULONG** textColors, ULONG** backColors, LONG* count) = 0;
    virtual HRESULT put_SignColors(ULONG* textColors, ULONG* backColors, LONG count) = 0;
    virtual HRESULT get_SignFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                 LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic,
                                 uint8_t* lfUnderline, uint8_t* lfStrikeOut, uint8_t* lfCharSet,
                                 uint8_t* lfOutPrecision, uint8_t* lfClipPrecision,
                                 uint8_t* lfQuality, uint8_t* lfPitchAndFamily,
                                 BSTR* lfFaceName) = 0;
    virtual HRESULT put_SignFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                                 LONG lfWeight, uint8_t lfItalic, uint8_t lfUnderline,
                                 uint8_t lfStrikeOut, uint8_t lfCharSet, uint8_t lfOutPrecision,
                                 uint8_t lfClipPrecision, uint8_t lfQuality,
                                 uint8_t lfPitchAndFamily, BSTR lfFaceName) = 0;
    virtual HRESULT get_SignTextAdditionalSpace(LONG* pVal) = 0;
    virtual HRESULT put_SignTextAdditionalSpace(LONG newVal) = 0;
    virtual HRESULT get_SignTextCheckSpace(LONG* pVal) = 0;
    virtual HRESULT put_SignTextCheckSpace(LONG newVal) = 0;
    virtual HRESULT get_RouteExpansion(LONG* basis, LONG* alternative) = 0;
    virtual HRESULT put_RouteExpansion(LONG basis, LONG alternative) = 0;
    virtual HRESULT put_DrawSymbol(ERoutingView symbol, VARIANT_BOOL draw) = 0;
    virtual HRESULT get_DrawSymbol(ERoutingView symbol, VARIANT_BOOL* draw) = 0;

protected:
    ~IRoutingView() = default;
};

class IRoutingView2 : public IRoutingView {
public:
    static constexpr const IID& kIid = IID_IRoutingView2;
    using Base = IRoutingView;

    virtual HRESULT get_RoutesConnectedTo(VARIANT* pVal) = 0;
    virtual HRESULT put_RoutesToConnectTo(VARIANT newVal) = 0;
    virtual HRESULT RemoveRouteConnectedTo(IUnknown* route) = 0;
    virtual HRESULT put_RoutesToDrawExt(IUnknown* route, VARIANT newVal) = 0;
    virtual HRESULT get_RoutesToDrawExt(IUnknown* route, VARIANT* pVal) = 0;
    virtual HRESULT put_RouteColorExt(IUnknown* route, LONG index, ULONG newVal) = 0;
    virtual HRESULT get_RouteColorExt(IUnknown* route, LONG index, ULONG* pVal) = 0;

protected:
    ~IRoutingView2() = default;
};

class IRoutingView3_5_5_0_16 : public IRoutingView2 {
public:
    static constexpr const IID& kIid = IID_IRoutingView3_5_5_0_16;
    using Base = IRoutingView2;

    virtual HRESULT put_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG km) = 0;
    virtual HRESULT get_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG* km) = 0;
    virtual HRESULT put_ShowNavigationHints(VARIANT_BOOL basis, VARIANT_BOOL alt1,
                                            VARIANT_BOOL alt2, VARIANT_BOOL alt3,
                                            VARIANT_BOOL alt4) = 0;
    virtual HRESULT get_ShowNavigationHints(VARIANT_BOOL* basis, VARIANT_BOOL* alt1,
                                            VARIANT_BOOL* alt2, VARIANT_BOOL* alt3,
                                            VARIANT_BOOL* alt4) = 0;
    virtual HRESULT put_ColorizeNavigationHints(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_ColorizeNavigationHints(VARIANT_BOOL* pVal) = 0;

protected:
    ~IRoutingView3_5_5_0_16() = default;
};

class IRoutingView3_5_4_2_36 : public IRoutingView3_5_5_0_16 {
public:
    static constexpr const IID& kIid = IID_IRoutingView3_5_4_2_36;
    using Base = IRoutingView3_5_5_0_16;

    virtual HRESULT put_UseStreetLayerSigns(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_UseStreetLayerSigns(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_UseCorridorSymbolMaxScale(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_UseCorridorSymbolMaxScale(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_CorridorSymbolMaxScale(double newVal) = 0;
    virtual HRESULT get_CorridorSymbolMaxScale(double* pVal) = 0;

protected:
    ~IRoutingView3_5_4_2_36() = default;
};

class IRoutingView3 : public IRoutingView3_5_4_2_36 {
public:
    static constexpr const IID& kIid = IID_IRoutingView3;
    using Base = IRoutingView3_5_4_2_36;

    // A null route addresses the template (the settings new entries copy).
    virtual HRESULT put_RouteTransparency(IUnknown* route, LONG index, LONG value) = 0;
    virtual HRESULT get_RouteTransparency(IUnknown* route, LONG index, LONG* value) = 0;

protected:
    ~IRoutingView3() = default;
};
