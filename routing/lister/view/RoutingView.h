#pragma once
// CRoutingView: the routing layer's view ("Cartavion5.Routing.View"). It shows the routes
// connected to it on the map: the route lines of the basis route and up to four alternatives
// go to the map view's polygon service (_IKXPolygons), one polyline set per alternative, built
// when a route is connected or changes and rebuilt after the expansions, colours,
// transparencies or visibility change.
//
// Entries: the first entry is the template (colours, transparencies and visibility mask that
// the plain setters address) and the single-route slot of put_RouteToConnectTo; routes added
// through put_RoutesToConnectTo follow it. A new entry copies the template and varies its
// colours by its position (VaryColour). A route argument is found by its identifying string.
// put_RouteToConnectTo unregisters the change receiver of every route it lets go before it
// empties the list, so a dropped route never calls a view that no longer holds it.
//
// Settings: the template's "Route<i>Color", "Route<i>Visible", "Route<i>Transparency", the sign
// font, spaces, expansions, the six persisted drawing switches, "RelativeTextPrio",
// "UseStreetLayerSigns" and (read only) the "SignPalette" (a "SignPalette.NumColors" above
// 0xFFFF is a damaged store: the palette stays, and a warning goes to "CVN.RTG"). Saving also saves
// the layer model's route lister as "RouteLister". Setting a layer model reads
// "UseStreetLayerSigns" from the "Rtg.ini" in the layer model's folder and sets the relative text
// priority to 0. A stored transparency outside 0 to 100 is read as the default 100. The route
// expansions are taken as given; a line width beyond a polyline's 16 bits stops at their limit.
// The map view's output scale (a print's) draws as on the screen when it is no finite number
// above 0 and stops at 1000 beyond that.
//
// Errors: the IRoutingView family reports through the routing exception report (source
// "ROUTINGVIEW"); argument ranges give E_INVALIDARG with nothing changed.
// Threads: the view mutex guards the entry list and the settings (every getter and setter and
// the paint hooks throughout hold it); it is taken before a route's data lock. Route
// change notices arrive on the changing thread (OnRouteChanged); refreshes are asked for after
// the mutex is released.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/KXPolygonInterfaces.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "kernel/layers/LayerView.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/PropertyPage.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/lister/view/RoutingDispatch.h"
#include "routing/lister/view/RoutingOptionFacades.h"
#include "routing/options/RouteObjectHelpers.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace rtg {

// The drawing priorities: route lines, and texts and symbols (plus the relative text
// priority times 0x10000). The route lines (prioKINDSYMBOL + prioTYPELINE + prioLAYERROUTE)
// carry category 1, so that they come after the streets (0x40006800) and lie on the roads'
// fill rather than under it.
inline constexpr ULONG kRouteLinePriority = 0x40016400;
inline constexpr ULONG kRouteTextPriority = 0x60000400;
// The pen and brush of one sign class (0 stations, 1 motorway ... 7 ferry).
struct SignPaletteEntry {
    LONG PenStyle = 0;
    LONG PenWidth = 0;
    ULONG PenColor = 0;
    ULONG BrushColor = 0;
    bool operator==(const SignPaletteEntry&) const = default;
};

struct SignPalette {
    bool UsePen = true;
    bool UseBrush = true;
    std::vector<SignPaletteEntry> Entries;
};

// The eight initial sign classes.
std::vector<SignPaletteEntry> InitialSignPalette();
// The colour of a new entry at position k (k <= 0 keeps the colour).
ULONG VaryColour(ULONG colour, int32_t position);

// What one alternative of a route draws in one paint pass, in pixels.
struct SignItem {
    POINT First{};
    POINT Middle{};
    int32_t PointCount = 0;
    int32_t SignClass = 0; // 100: no sign
    int32_t Second = 0;
    int32_t Kind = 0; // kinds 16 and 32 are not drawn
    ExtBSTR Text;
};

struct StationMark {
    POINT Position{};
    int32_t Index = 0;
    int16_t Kind = 0;
    std::vector<POINT> Links;
};

struct CorridorSymbol {
    POINT Position{};
    bool HasSecond = false;
    POINT Second{};
};

struct AltPaintData {
    std::vector<SignItem> Signs;
    std::vector<int32_t> Hints;
    std::vector<std::pair<int32_t, RECT>> HintBoxes;
    std::vector<std::pair<int32_t, ExtBSTR>> QuickInfos;
    std::vector<CorridorSymbol> Corridors;
};

struct EntryPaintData {
    std::array<AltPaintData, kAlternatives> Alternatives;
    std::vector<StationMark> Stations;
    std::vector<SignItem> StationTexts;
    bool HasData = false;
};

inline constexpr IID IID__IRoutingViewShow = MakeGuid("5B0E2C41-7A93-4F11-B2D8-6C1E9A3F4D10");

// The routing view's "show this alternative" for its own property pages (private to the
// routing module): the alternative's rectangle enlarged by 1.2 about its centre, within the
// coordinates' range; E_FAIL and the map left as it is for an alternative without results.
class _IRoutingViewShow : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IRoutingViewShow;
    using Base = IUnknown;

    virtual HRESULT ShowRoute(IUnknown* route, LONG alternative) = 0;

protected:
    ~_IRoutingViewShow() = default;
};

// One connected route (or the template without one).
struct RouteViewEntry {
    ComPtr<_IRouteInternal> Route;
    std::array<ULONG, kAlternatives> Colours{0xA00000, 0x00FA00, 0x00FFFF, 0xFFFF00, 0x00007F};
    std::array<LONG, kAlternatives> Transparencies{100, 100, 100, 100, 100};
    LONG VisibleMask = 31;
    int32_t Registration = -1;
    // The rectangle test's answer for the current paint pass.
    LONG AnsweredMask = 0;
    LONG AnsweredFlags = 0;
    // The polylines of each alternative in the polygon service, and whether the set is built.
    std::array<std::vector<LONG>, kAlternatives> Polylines;
    std::array<bool, kAlternatives> Built{};
    EntryPaintData Paint;
};

class CRoutingView : public CLayerView,
                     public IRoutingView3,
                     public ILayerBitmap,
                     public ISpecifyPropertyPages,
                     public ISupportErrorInfo,
                     public _IRoutingViewShow,
                     public RouteListener,
                     public CRoutingDispatch,
                     public CRoutingOptionFacades {
public:
    CRoutingView();
    ~CRoutingView() override;
    CRoutingView(const CRoutingView&) = delete;
    CRoutingView& operator=(const CRoutingView&) = delete;
    HRESULT FinalConstruct();
    // Unregisters the view from every connected route and empties the list (also run by the
    // destructor).
    void FinalRelease();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    ULONG Release() override { return CLayerView::Release(); }

    // ISupportErrorInfo: the dispatch facade's failures carry error info.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_IRoutingDispatch ? S_OK : S_FALSE;
    }

    // ILayerView: a change of visibility builds the missing polylines or removes them all.
    HRESULT put_State(ELayerState flags, char value) override;
    // ILayerViewManager: also binds the dispatch facade to the new model.
    HRESULT put_LayerModel(ILayerModel* model) override;

    // The facade's members of the same names take other arguments.
    using CRoutingDispatch::get_RouteExpansion;
    using CRoutingDispatch::get_SignColors;
    using CRoutingDispatch::put_RouteExpansion;
    using CRoutingDispatch::put_SignColors;

    // IRoutingView
    HRESULT get_RoutesToDraw(VARIANT* pVal) override;
    HRESULT put_RoutesToDraw(VARIANT newVal) override;
    HRESULT get_RouteConnectedTo(IUnknown** pVal) override;
    HRESULT put_RouteToConnectTo(IUnknown* newVal) override;
    HRESULT get_RouteColor(LONG index, ULONG* pVal) override;
    HRESULT put_RouteColor(LONG index, ULONG newVal) override;
    HRESULT get_SignColors(ULONG** textColors, ULONG** backColors, LONG* count) override;
    HRESULT put_SignColors(ULONG* textColors, ULONG* backColors, LONG count) override;
    HRESULT get_SignFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement, LONG* lfOrientation,
                         LONG* lfWeight, uint8_t* lfItalic, uint8_t* lfUnderline,
                         uint8_t* lfStrikeOut, uint8_t* lfCharSet, uint8_t* lfOutPrecision,
                         uint8_t* lfClipPrecision, uint8_t* lfQuality, uint8_t* lfPitchAndFamily,
                         BSTR* lfFaceName) override;
    HRESULT put_SignFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                         LONG lfWeight, uint8_t lfItalic, uint8_t lfUnderline, uint8_t lfStrikeOut,
                         uint8_t lfCharSet, uint8_t lfOutPrecision, uint8_t lfClipPrecision,
                         uint8_t lfQuality, uint8_t lfPitchAndFamily, BSTR lfFaceName) override;
    HRESULT get_SignTextAdditionalSpace(LONG* pVal) override;
    HRESULT put_SignTextAdditionalSpace(LONG newVal) override;
    HRESULT get_SignTextCheckSpace(LONG* pVal) override;
    HRESULT put_SignTextCheckSpace(LONG newVal) override;
    HRESULT get_RouteExpansion(LONG* basis, LONG* alternative) override;
    HRESULT put_RouteExpansion(LONG basis, LONG alternative) override;
    HRESULT put_DrawSymbol(ERoutingView symbol, VARIANT_BOOL draw) override;
    HRESULT get_DrawSymbol(ERoutingView symbol, VARIANT_BOOL* draw) override;
    // IRoutingView2
    HRESULT get_RoutesConnectedTo(VARIANT* pVal) override;
    HRESULT put_RoutesToConnectTo(VARIANT newVal) override;
    HRESULT RemoveRouteConnectedTo(IUnknown* route) override;
    HRESULT put_RoutesToDrawExt(IUnknown* route, VARIANT newVal) override;
    HRESULT get_RoutesToDrawExt(IUnknown* route, VARIANT* pVal) override;
    HRESULT put_RouteColorExt(IUnknown* route, LONG index, ULONG newVal) override;
    HRESULT get_RouteColorExt(IUnknown* route, LONG index, ULONG* pVal) override;
    // IRoutingView3_5_5_0_16
    HRESULT put_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG km) override;
    HRESULT get_DrawDrawSymbolUpToXKm(ERoutingView symbol, LONG* km) override;
    HRESULT put_ShowNavigationHints(VARIANT_BOOL basis, VARIANT_BOOL alt1, VARIANT_BOOL alt2,
                                    VARIANT_BOOL alt3, VARIANT_BOOL alt4) override;
    HRESULT get_ShowNavigationHints(VARIANT_BOOL* basis, VARIANT_BOOL* alt1, VARIANT_BOOL* alt2,
                                    VARIANT_BOOL* alt3, VARIANT_BOOL* alt4) override;
    HRESULT put_ColorizeNavigationHints(VARIANT_BOOL newVal) override;
    HRESULT get_ColorizeNavigationHints(VARIANT_BOOL* pVal) override;
    // IRoutingView3_5_4_2_36
    HRESULT put_UseStreetLayerSigns(VARIANT_BOOL newVal) override;
    HRESULT get_UseStreetLayerSigns(VARIANT_BOOL* pVal) override;
    HRESULT put_UseCorridorSymbolMaxScale(VARIANT_BOOL newVal) override;
    HRESULT get_UseCorridorSymbolMaxScale(VARIANT_BOOL* pVal) override;
    HRESULT put_CorridorSymbolMaxScale(double newVal) override;
    HRESULT get_CorridorSymbolMaxScale(double* pVal) override;
    // IRoutingView3: a null route is the template; setting it answers S_FALSE (no refresh),
    // reading it S_OK.
    HRESULT put_RouteTransparency(IUnknown* route, LONG index, LONG value) override;
    HRESULT get_RouteTransparency(IUnknown* route, LONG index, LONG* value) override;

    // ILayerBitmap: the module's 16 x 16 layer icon.
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // ISpecifyPropertyPages: the generic layer-view page and the two routing pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // RouteListener: rebuilds (mask > 0) or removes (mask -1) the route polylines of the entry
    // registered as id (-1 every entry, -2 every entry missing polylines).
    void OnRouteChanged(int32_t id, int32_t mask) override;

    // Shows the route's alternative: its rectangle enlarged by 1.2 becomes the visible map.
    HRESULT ShowRoute(IUnknown* route, LONG alternative) override;

    // The number of entries (the template counts); for the pages and tests.
    size_t EntryCount();
    // A copy of entry i's colours, transparencies and mask; for the pages and tests.
    RouteViewEntry EntrySettings(size_t i);
    ULONG TextPriority() const noexcept { return m_textPriority; }
    int32_t RelativeTextPriority() const noexcept { return m_relativeTextPriority; }

protected:
    void RefreshWholeMap() override;
    bool SupportsState(ELayerState capability) override;
    // Rebuilds polylines that failed before, tests every route against the rectangle and
    // answers the route-line priority (and the text priority while stations, flags, signs or
    // corridor objects are drawn) when some route has data there.
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    // Draws the pass's data of the priority: stations, flags, the route lines of the polygon
    // service and the navigation hint places (line priority); corridor symbols, signs, hint
    // boxes, quick infos, stations and flags (text priority). 1 when the map view asked to
    // break off.
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    // The pass's display data of an entry, in pixels.
    void FetchPaintData(RouteViewEntry& entry, const RECT& rect, ITransform& transform);
    bool Break();
    double PaintScale();
    // Each answers false when the map view asked to break off.
    bool DrawStationsAndFlags(HDC dc, double s);
    bool DrawSignsAndHints(HDC dc, double s, bool textPriority);
    bool DrawCorridorSymbols(HDC dc, double s);
    void DrawSign(HDC dc, IClip* clip, double s, const SignItem& item, int32_t signClass,
                  bool station);
    void PlaceHints(HDC dc, IClip& clip, double s, AltPaintData& alt);
    void DrawHintBoxes(HDC dc, double s, const AltPaintData& alt, ULONG colour);
    void InsertQuickInfos(const AltPaintData& alt);
    void ClearPaintData();

    // The entry of route (by identifying string), or -1.
    int FindEntry(IUnknown* route);
    // A new entry for route at position (colours varied), not yet in the list.
    RouteViewEntry MakeEntry(ComPtr<_IRouteInternal> route, int32_t position);
    void Register(RouteViewEntry& entry);
    // The rectangle test of an entry against rect; true when something lies in it.
    static bool TestEntry(RouteViewEntry& entry, const RECT& rect, LONG flags);
    bool TestVisible(RouteViewEntry& entry);
    void RemovePolylines(_IKXPolygons& polygons, RouteViewEntry& entry);
    // Adds the polylines of the alternatives the route answers; onlyMissing skips the sets
    // already built.
    void BuildPolylines(_IKXPolygons& polygons, RouteViewEntry& entry, bool onlyMissing);
    void RefreshAll();
    void RebuildPriorities();
    LONG RequestFlags() const;

    std::recursive_mutex m_mutex;
    std::vector<RouteViewEntry> m_entries;
    SignPalette m_palette;
    LOGFONTW m_signFont{};
    LONG m_additionalSpace = 5;
    LONG m_checkSpace = 40;
    LONG m_baseExpansion = 12;
    LONG m_altExpansion = 8;
    std::array<bool, 8> m_draw{}; // indexed by ERoutingView
    int32_t m_relativeTextPriority = 1;
    ULONG m_textPriority = kRouteTextPriority + 0x10000;
    bool m_useStreetLayerSigns = false;
    LONG m_hintMask = 0;
    bool m_colorizeHints = false;
    LONG m_corridorUpToKm = 200;
    bool m_useCorridorMaxScale = false;
    double m_corridorMaxScale = 5.0;
    bool m_pendingRebuild = false;
    // The paint pass: priorities answered by InitPaint, paint calls so far, data found.
    LONG m_passPriorities = 0;
    LONG m_paintCounter = 0;
    bool m_passHasData = false;
};

} // namespace rtg
