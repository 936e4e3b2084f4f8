#pragma once
// The settings interfaces of the polyline (area) view: the area entries it keeps in the render
// configuration (colours, hatching, alphablending, one entry per area type of its layer), the
// draw-category and border-width ranges, the label font and the scale up to which area names
// are drawn, the border width factor and the draw style. IPolylineView2 extends IPolylineView,
// IPolylineView3 extends IPolylineView2, IPolylineView4 extends IPolylineView3; the view serves
// all four from one method table. Identifiers and method order are a binary contract: never
// reorder.
//
// Colours are colour references (0x00BBGGRR); hatch styles are -1 (none) or 0 ... 5;
// alphablending runs from 1.0 (opaque) to 0.0 (transparent). Arrays handed out are allocated
// with CoTaskMemAlloc and freed by the caller; arrays handed in stay the caller's. Setters
// answer S_FALSE when nothing changes. Threads: the host's thread.

#include "interfaces/map/MapViewInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <cstdint>

// IID_IPolylineView is published with the map view's interfaces, which ask for it on removal.
inline constexpr IID IID_IPolylineView2 = MakeGuid("F040068A-E60E-4DE3-ABC2-4199F2BC072F");
inline constexpr IID IID_IPolylineView3 = MakeGuid("994BFECF-9BDD-4365-AC2B-7675B8DDA9AF");
inline constexpr IID IID_IPolylineView4 = MakeGuid("49E123FC-061F-456D-B3DE-4C1D29E8AC64");
inline constexpr CLSID CLSID_PolylineViewPropertyPage =
    MakeGuid("15DEFC2A-12BE-4D5F-B7EA-09D9DC2EA853");
inline constexpr CLSID CLSID_PolylineViewPropertyPage2 =
    MakeGuid("338483FE-9DDA-4FBC-BF95-5598853A1AF2");

// How the renderer draws a polyline view's areas.
enum EDrawStyle : int32_t {
    dsAREA = 0,
    dsBORDER = 1,
    dsTRANSPARENT = 2,
    dsRAILWAY = 3,
    dsBITMAP = 4,
};

class IPolylineView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IPolylineView;
    using Base = IUnknown;

    // E_NOTIMPL while the view keeps no area entries (no layer model of a known kind).
    virtual HRESULT get_ColorEntries(uint8_t** rgTypes, ULONG** rgPenColors, ULONG** rgBrushColors,
                                     LONG* pclEntries) = 0;
    // Each entry lands on the first entry of its type; types the view does not keep are ignored.
    virtual HRESULT put_ColorEntries(uint8_t* rgTypes, ULONG* rgPenColors, ULONG* rgBrushColors,
                                     LONG clEntries) = 0;
    // Scale ranges and the draw category of each.
    virtual HRESULT get_DrawCategoryRanges(double** rgRanges, LONG** rgCategories,
                                           LONG* pclRanges) = 0;
    virtual HRESULT put_DrawCategoryRanges(double* rgRanges, LONG* rgCategories, LONG clRanges) = 0;
    // Scale ranges and the border line width of each; E_NOTIMPL for views that draw no borders.
    virtual HRESULT get_WidthRanges(double** rgRanges, LONG** rgWidths, LONG* pclRanges) = 0;
    virtual HRESULT put_WidthRanges(double* rgRanges, LONG* rgWidths, LONG clRanges) = 0;
    virtual HRESULT get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement, LONG* lfOrientation,
                             LONG* lfWeight, uint8_t* lfItalic, uint8_t* lfUnderline,
                             uint8_t* lfStrikeOut, uint8_t* lfCharSet, uint8_t* lfOutPrecision,
                             uint8_t* lfClipPrecision, uint8_t* lfQuality,
                             uint8_t* lfPitchAndFamily, BSTR* lfFaceName) = 0;
    // The label font cannot be changed: always E_NOTIMPL.
    virtual HRESULT put_Font(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                             LONG lfWeight, uint8_t lfItalic, uint8_t lfUnderline,
                             uint8_t lfStrikeOut, uint8_t lfCharSet, uint8_t lfOutPrecision,
                             uint8_t lfClipPrecision, uint8_t lfQuality, uint8_t lfPitchAndFamily,
                             BSTR lfFaceName) = 0;
    // The scale up to which area names are drawn; a negative value is taken as 0.
    virtual HRESULT get_TextRange(double* pVal) = 0;
    virtual HRESULT put_TextRange(double newVal) = 0;

protected:
    ~IPolylineView() = default;
};

class IPolylineView2 : public IPolylineView {
public:
    static constexpr const IID& kIid = IID_IPolylineView2;
    using Base = IPolylineView;

    // The factor on the border widths; E_ABORT for views that draw no borders, E_INVALIDARG
    // for a value at or below 0.
    virtual HRESULT get_BorderWidthFactor(double* pVal) = 0;
    virtual HRESULT put_BorderWidthFactor(double newVal) = 0;

protected:
    ~IPolylineView2() = default;
};

class IPolylineView3 : public IPolylineView2 {
public:
    static constexpr const IID& kIid = IID_IPolylineView3;
    using Base = IPolylineView2;

    // The full area entries; E_NOTIMPL while the view keeps none.
    virtual HRESULT get_AreaProperties(uint8_t** rgTypes, ULONG** rgPenColors,
                                       ULONG** rgBrushColors, ULONG** rgHatchLineColors,
                                       LONG** rgHatchStyles, double** rgAlphablending,
                                       LONG* pclEntries) = 0;
    virtual HRESULT put_AreaProperties(uint8_t* rgTypes, ULONG* rgPenColors, ULONG* rgBrushColors,
                                       ULONG* rgHatchLineColors, LONG* rgHatchStyles,
                                       double* rgAlphablending, LONG clEntries) = 0;

protected:
    ~IPolylineView3() = default;
};

class IPolylineView4 : public IPolylineView3 {
public:
    static constexpr const IID& kIid = IID_IPolylineView4;
    using Base = IPolylineView3;

    // Any value is stored; the renderer knows the EDrawStyle values.
    virtual HRESULT get_DrawStyle(EDrawStyle* pVal) = 0;
    virtual HRESULT put_DrawStyle(EDrawStyle newVal) = 0;

protected:
    ~IPolylineView4() = default;
};
