#pragma once
// The drawing branch of the routing view's option tree: IDrawingOptions with its three child
// nodes IPolylineOptions, ISignOptions and INavigationHintOptions. Each is a dual interface of
// the routing view object (RoutingView), reached through the Drawing property of its
// IRoutingOptions; their members read and write the view's drawing settings.
//
// Every member answers an HRESULT; the view's own results and error info pass through
// unchanged. Before the view has a layer model the members that need the facade's route answer
// E_FAIL without error info. Any thread may call.

#include "platform/com/Dispatch.h"

inline constexpr IID IID_IDrawingOptions = MakeGuid("6C1F0A52-3B7D-4E29-8A64-0D2E5B9C7A01");
inline constexpr IID IID_IPolylineOptions = MakeGuid("6C1F0A52-3B7D-4E29-8A64-0D2E5B9C7A02");
inline constexpr IID IID_ISignOptions = MakeGuid("6C1F0A52-3B7D-4E29-8A64-0D2E5B9C7A03");
inline constexpr IID IID_INavigationHintOptions = MakeGuid("6C1F0A52-3B7D-4E29-8A64-0D2E5B9C7A04");

class IPolylineOptions;
class ISignOptions;
class INavigationHintOptions;

// The drawing switches of the facade's route: one alternative's line, station texts and
// flags, the route's quick info text, and the three child nodes. Corridor is not offered.
class IDrawingOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IDrawingOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidEnabled = 1,
        dispidPolyline = 2,
        dispidStationTexts = 3,
        dispidFlags = 4,
        dispidSigns = 5,
        dispidNavigationHints = 6,
        dispidCorridor = 7,
        dispidQuickInfoText = 8,
    };

    virtual HRESULT put_Enabled(LONG altRoute, VARIANT_BOOL enabled) = 0;
    virtual HRESULT get_Enabled(LONG altRoute, VARIANT_BOOL* enabled) = 0;
    virtual HRESULT get_Polyline(IPolylineOptions** polyline) = 0;
    virtual HRESULT put_StationTexts(VARIANT_BOOL draw) = 0;
    virtual HRESULT get_StationTexts(VARIANT_BOOL* draw) = 0;
    virtual HRESULT put_Flags(VARIANT_BOOL draw) = 0;
    virtual HRESULT get_Flags(VARIANT_BOOL* draw) = 0;
    virtual HRESULT get_Signs(ISignOptions** signs) = 0;
    virtual HRESULT get_NavigationHints(INavigationHintOptions** hints) = 0;
    // Not offered: E_NOTIMPL.
    virtual HRESULT get_Corridor(IDispatch** corridor) = 0;
    virtual HRESULT put_QuickInfoText(BSTR text) = 0;
    // A new copy for the caller to free.
    virtual HRESULT get_QuickInfoText(BSTR* text) = 0;

protected:
    ~IDrawingOptions() = default;
};

// The route lines: width of the basis route, extra width of the alternatives, and per
// alternative the colour (an OLE colour) and the transparency in percent.
class IPolylineOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IPolylineOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidWidth = 1,
        dispidAdditionalWidthForAlternatives = 2,
        dispidColor = 3,
        dispidAlphaBlending = 4,
    };

    virtual HRESULT put_Width(LONG width) = 0;
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT put_AdditionalWidthForAlternatives(LONG width) = 0;
    virtual HRESULT get_AdditionalWidthForAlternatives(LONG* width) = 0;
    virtual HRESULT put_Color(LONG altRoute, ULONG color) = 0;
    virtual HRESULT get_Color(LONG altRoute, ULONG* color) = 0;
    virtual HRESULT put_AlphaBlending(LONG altRoute, LONG transparency) = 0;
    virtual HRESULT get_AlphaBlending(LONG altRoute, LONG* transparency) = 0;

protected:
    ~IPolylineOptions() = default;
};

// The road signs: whether they are drawn, their font (the fourteen LOGFONT fields) and the
// spaces around and between sign texts.
class ISignOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ISignOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidEnabled = 1,
        dispidPutFont = 2,
        dispidGetFont = 3,
        dispidAdditionalSpace = 4,
        dispidCheckSpace = 5,
    };

    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT put_Font(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                             LONG lfWeight, BYTE lfItalic, BYTE lfUnderline, BYTE lfStrikeOut,
                             BYTE lfCharSet, BYTE lfOutPrecision, BYTE lfClipPrecision,
                             BYTE lfQuality, BYTE lfPitchAndFamily, BSTR lfFaceName) = 0;
    // The face name is a new copy for the caller to free.
    virtual HRESULT get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement, LONG* lfOrientation,
                             LONG* lfWeight, BYTE* lfItalic, BYTE* lfUnderline, BYTE* lfStrikeOut,
                             BYTE* lfCharSet, BYTE* lfOutPrecision, BYTE* lfClipPrecision,
                             BYTE* lfQuality, BYTE* lfPitchAndFamily, BSTR* lfFaceName) = 0;
    virtual HRESULT put_AdditionalSpace(LONG space) = 0;
    virtual HRESULT get_AdditionalSpace(LONG* space) = 0;
    virtual HRESULT put_CheckSpace(LONG space) = 0;
    virtual HRESULT get_CheckSpace(LONG* space) = 0;

protected:
    ~ISignOptions() = default;
};

// The navigation hints: one switch for the basis route and every alternative (the getter reads
// the basis route's), and whether their boxes are coloured.
class INavigationHintOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_INavigationHintOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidEnabled = 1,
        dispidColored = 2,
    };

    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT put_Colored(VARIANT_BOOL colored) = 0;
    virtual HRESULT get_Colored(VARIANT_BOOL* colored) = 0;

protected:
    ~INavigationHintOptions() = default;
};
