#pragma once
// CStreetView: the layer view of the street layer, one per map view and street layer model.
// It holds the drawing style of the road network (segment colours, fonts, scale limits, symbol
// flags, road-attribute styles), brings it into the map renderer's render configuration before
// each paint, asks the renderer for the street passes of each drawing priority, draws the
// selected segments itself with a green pin at their start and a red one at their end, and
// shows road attributes (closures, restrictions, toll, routing flags, road-editor changes) as
// signs and coloured lines through the renderer's segment callbacks.
//
// Setters answer S_FALSE when nothing changes, otherwise store, refresh the whole map and
// answer S_OK; the clamps are stated per method in the source. Loading a store writes every
// value through the setters, with defaults that differ from the construction values (for
// example "SignTextCheckSpace" 10 against 80). Every method catches every failure and answers
// E_FAIL; argument errors answer E_POINTER or E_INVALIDARG.
//
// Create builds the view with its two detail objects (category and width ranges), made
// through the class registry as the kernel's Detail class; its failure is returned.
//
// Ownership: the map view, renderer and render configuration are borrowed from the map view;
// the renderer stand-in given to UseRenderer is owned. Threads: the host's thread and the map
// view's paint thread, serialised by the map view.

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "kernel/layers/RenderedLayerView.h"
#include "kernel/layers/builtin/LayerGeoSearch.h"
#include "kernel/layers/streetview/RoadAttributeDisplay.h"
#include "kernel/layers/streetview/SegmentAttributeStyles.h"
#include "kernel/layers/streetview/StreetRenderer.h"
#include "kernel/layers/streetview/StreetViewSearch.h"
#include "platform/com/PropertyPage.h"

#include <array>
#include <memory>
#include <vector>

class IRoadAttributeSource;

// Where the pins of a selected segment are drawn: their top-left corners in pixels.
struct PinPlacement {
    POINT start{};
    POINT end{};
};

// The palette of a segment's inner line or border line, by palette entry; access past the end
// grows the list with zero entries.
struct SegmentPalette {
    struct Entry {
        int32_t penStyle = 0;
        int32_t penWidth = 0;
        uint32_t penColour = 0;
        uint32_t brushColour = 0;
    };
    bool usePen = true;
    bool useBrush = true;
    std::vector<Entry> entries;

    Entry& At(size_t index) {
        if (index >= entries.size()) {
            entries.resize(index + 1);
        }
        return entries[index];
    }
};

// What the segment attribute reader reads of the road editor: its layer access and its core
// (addresses owned by the net state, valid while its layer lock is held), the attribute set
// and the time of consideration in seconds since 1970-01-01 00:00 (0 for earlier times or
// none). All zero while the street model's road editor is off.
struct RoadEditorContext {
    intptr_t layerAccess = 0;
    intptr_t roadEditor = 0;
    int32_t attributeSet = 0;
    int32_t time = 0;
    bool operator==(const RoadEditorContext&) const = default;
};

// The road-attribute services of one street view: the road editor's state, the segment
// attribute reader and the tile collection. The view works without them (no attributes).
class IRoadAttributeSource {
public:
    virtual ~IRoadAttributeSource() = default;
    // The road editor's part of the reading context, given at every paint preparation whose
    // road-editor lock did not fail, before the tiles are collected.
    virtual void SetRoadEditorContext(const RoadEditorContext& context) { (void)context; }
    // The attributes of the segment; false when it cannot be read.
    virtual bool ReadAttributes(const SegmentKey& key, SegmentAttributes& attributes) = 0;
    // Whether the drawn piece of a road segment is the one that carries the segment's signs
    // (a segment drawn in several pieces shows its signs once). Services that know no pieces
    // draw every segment as one: true.
    virtual bool CarriesSigns(const SegmentKey& key) {
        (void)key;
        return true;
    }
    // The tiles of the rectangle (map units) that carry attributes to show; totalDisplay
    // collects every tile of the data, else only those with road-editor entries.
    virtual std::vector<SegmentCollectRequest> CollectTiles(const RECT& rect,
                                                            bool totalDisplay) = 0;
    // Whether the services draw routing flags (and so have labels to ask).
    virtual bool DrawsRoutingFlags() const { return true; }
    // The routing-flag labels drawn in the last frame.
    virtual std::vector<RoutingFlagLabel> RoutingFlagLabels() = 0;
};

class CStreetView : public CRenderedLayerView,
                    public builtinlayers::LayerCommandoPart<CStreetView>,
                    public builtinlayers::LayerGeoSearchDispatchPart<CStreetView>,
                    public IStreetView10,
                    public IStreetViewREConfig,
                    public _IKXStreetView,
                    public ILayerBitmap,
                    public IGraphicEngine,
                    public ISpecifyPropertyPages {
public:
    static constexpr int kFonts = 4;
    static constexpr int32_t kMaxSegmentColours = 12;
    static constexpr int32_t kMaxSpace = 1000;
    static constexpr size_t kPriorityCount = 13;
    static constexpr ULONG kStreetTextPriority = 0x60006800;
    static constexpr ULONG kPriorityCategory = 0x10000;
    static constexpr ULONG kSelectedPriority = 0xA0000000;
    static constexpr double kSignScalePrinter = 2.8;
    // Bitmap resource of the layer's icon in the kernel module.
    static constexpr int kBitmapResource = 280;

    // The view with its two details; null and the failure when a detail cannot be made.
    static HRESULT Create(ComPtr<CStreetView>& view);
    // The creator for the class's factory (no aggregation: CLASS_E_NOAGGREGATION).
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    CStreetView();
    ~CStreetView() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CRenderedLayerView::AddRef(); }
    ULONG Release() override { return CRenderedLayerView::Release(); }

    // ILayerView / ILayerViewManager
    HRESULT get_Detail(IDetail** out) override;
    HRESULT put_LayerModel(ILayerModel* model) override;
    HRESULT put_MapView(IUnknown* mapView) override;

    // IStreetView
    HRESULT get_SegmentColors(ULONG** rgInnerColors, ULONG** rgOuterColors, LONG** rgPenStyles,
                              LONG* pcColors) override;
    HRESULT put_SegmentColors(ULONG* rgInnerColors, ULONG* rgOuterColors, LONG* rgPenStyles,
                              LONG cColors) override;
    HRESULT get_SignColors(ULONG**, LONG*) override { return E_NOTIMPL; }
    HRESULT put_SignColors(ULONG*, LONG) override { return E_NOTIMPL; }
    HRESULT get_MaxSignType(LONG*) override { return E_NOTIMPL; }
    HRESULT put_MaxSignType(LONG) override { return E_NOTIMPL; }
    HRESULT get_SymbolFlags(ULONG* pVal) override;
    HRESULT put_SymbolFlags(ULONG newVal) override;
    HRESULT get_SymbolRange(ULONG symbolFlag, double* pVal) override;
    HRESULT put_SymbolRange(ULONG symbolFlag, double newVal) override;
    HRESULT get_Font(EStreetFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                     LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic, BYTE* lfUnderline,
                     BYTE* lfStrikeOut, BYTE* lfCharSet, BYTE* lfOutPrecision,
                     BYTE* lfClipPrecision, BYTE* lfQuality, BYTE* lfPitchAndFamily,
                     BSTR* lfFaceName) override;
    HRESULT put_Font(EStreetFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                     LONG lfOrientation, LONG lfWeight, BYTE lfItalic, BYTE lfUnderline,
                     BYTE lfStrikeOut, BYTE lfCharSet, BYTE lfOutPrecision, BYTE lfClipPrecision,
                     BYTE lfQuality, BYTE lfPitchAndFamily, BSTR lfFaceName) override;
    HRESULT get_SignTextRanges(double* dNever, double* dAlways) override;
    HRESULT put_SignTextRanges(double dNever, double dAlways) override;
    HRESULT get_SignTextAdditionalSpace(LONG* pVal) override;
    HRESULT put_SignTextAdditionalSpace(LONG newVal) override;
    HRESULT get_SignTextCheckSpace(LONG* pVal) override;
    HRESULT put_SignTextCheckSpace(LONG newVal) override;
    HRESULT get_SelectedSignTextRanges(double*, double*) override { return E_NOTIMPL; }
    HRESULT put_SelectedSignTextRanges(double, double) override { return E_NOTIMPL; }
    HRESULT get_SelectedSignTextAdditionalSpace(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SelectedSignTextAdditionalSpace(LONG) override { return E_NOTIMPL; }
    HRESULT get_SelectedSignTextCheckSpace(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SelectedSignTextCheckSpace(LONG) override { return E_NOTIMPL; }
    HRESULT get_CityTextRanges(double* dNever, double* dAlways) override;
    HRESULT put_CityTextRanges(double dNever, double dAlways) override;
    HRESULT get_CityTextMinimalHorizontalDistance(LONG* pVal) override;
    HRESULT put_CityTextMinimalHorizontalDistance(LONG newVal) override;
    HRESULT get_CityTextMinimalVerticalDistance(LONG* pVal) override;
    HRESULT put_CityTextMinimalVerticalDistance(LONG newVal) override;
    HRESULT get_SelectedCityTextRanges(double*, double*) override { return E_NOTIMPL; }
    HRESULT put_SelectedCityTextRanges(double, double) override { return E_NOTIMPL; }
    HRESULT get_SelectedCityTextMinimalHorizontalDistance(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SelectedCityTextMinimalHorizontalDistance(LONG) override { return E_NOTIMPL; }
    HRESULT get_SelectedCityTextMinimalVerticalDistance(LONG*) override { return E_NOTIMPL; }
    HRESULT put_SelectedCityTextMinimalVerticalDistance(LONG) override { return E_NOTIMPL; }
    HRESULT get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) override;
    HRESULT put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) override;
    HRESULT get_Ranges(double** rgRanges, LONG** rgDrawCategories, LONG** rgTextCategories,
                       LONG* pclRanges) override;
    HRESULT put_Ranges(double* rgRanges, LONG* rgDrawCategories, LONG* rgTextCategories,
                       LONG clRanges) override;
    HRESULT get_WidthRanges(double** rgRanges, LONG** rgHighWay, LONG** rgBigNationalRoute,
                            LONG** rgSmallNationalRoute, LONG** rgRegionalStreet,
                            LONG** rgSmallCityStreet, LONG* pclRanges) override;
    HRESULT put_WidthRanges(double* rgRanges, LONG* rgHighWay, LONG* rgBigNationalRoute,
                            LONG* rgSmallNationalRoute, LONG* rgRegionalStreet,
                            LONG* rgSmallCityStreet, LONG clRanges) override;
    HRESULT get_ExactWidthRange(double*) override { return E_NOTIMPL; }
    HRESULT put_ExactWidthRange(double) override { return E_NOTIMPL; }
    // IStreetView2 ... IStreetView10
    HRESULT get_FontColor(EStreetFonts font, ULONG* pVal) override;
    HRESULT put_FontColor(EStreetFonts font, ULONG newVal) override;
    HRESULT get_ActualSegmentWidths(LONG dc, LONG dcInfo, LONG** rgWidths, LONG* clTypes) override;
    HRESULT get_FirstOverlapFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_FirstOverlapFactor(double) override { return E_NOTIMPL; }
    HRESULT get_FollowingOverlapFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_FollowingOverlapFactor(double) override { return E_NOTIMPL; }
    HRESULT get_StreetWidthFactor(double* pVal) override;
    HRESULT put_StreetWidthFactor(double newVal) override;
    HRESULT get_ColorTollRoute(ULONG* pVal) override;
    HRESULT put_ColorTollRoute(ULONG newVal) override;
    HRESULT get_ColorScenicRoute(ULONG* pVal) override;
    HRESULT put_ColorScenicRoute(ULONG newVal) override;
    HRESULT AdditionalStreetSigns(VARIANT) override { return S_OK; }
    HRESULT get_ClosureSignsAlwaysDrawing(LONG* pVal) override;
    HRESULT put_ClosureSignsAlwaysDrawing(LONG newVal) override;
    HRESULT put_PrinterStreetFontScaleCorrection(double) override { return E_NOTIMPL; }
    HRESULT get_PrinterStreetFontScaleCorrection(double*) override { return E_NOTIMPL; }
    HRESULT put_UseShortNamesForHighwayJunctions(LONG newVal) override;
    HRESULT get_UseShortNamesForHighwayJunctions(LONG* pVal) override;

    // IStreetViewREConfig
    HRESULT put_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG Enabled,
                                     double range) override;
    HRESULT get_SegmentAttributeView(ESegmentAttributeCode attrCode, LONG* Enabled,
                                     double* range) override;
    HRESULT put_SegmentAttributeBitmap(ESegmentAttributeCode attrCode, BSTR fileNameScreen,
                                       LONG bitmapModule) override;
    HRESULT get_SegmentAttributeBitmap(ESegmentAttributeCode attrCode, BSTR* fileNameScreen,
                                       LONG* bitmapModule) override;
    HRESULT put_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG Color, BYTE transparency,
                                     LONG underStreet, double Width) override;
    HRESULT get_SegmentAttributeLine(ESegmentAttributeCode attrCode, ULONG* Color,
                                     BYTE* transparency, LONG* underStreet, double* Width) override;

    // _IKXStreetView
    HRESULT get_RoutingFlagQuickInfo(POINT* pPoint, BSTR* pDescription) override;
    // ILayerBitmap: the kernel module's bitmap resource 280, a new bitmap per call that the
    // caller deletes; E_FAIL when the module has none.
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // IGraphicEngine: the selected segments and their pins are drawn through the lent canvas
    // (a GdiCanvas address; the lender keeps it alive while lent), null gives back the view's.
    HRESULT put_Canvas(intptr_t canvas) override;
    // ISpecifyPropertyPages: the layer view page, then the colour, sign, marking, font and
    // placement pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // The street layer's geo searches with the view's hooks (ILayerGeoSearch).
    builtinlayers::CLayerGeoSearchImpl& LayerSearch() noexcept { return m_search; }
    using CRenderedLayerView::LayerModel;
    using CRenderedLayerView::MapView;
    using CRenderedLayerView::RenderConfiguration;

    // The map level of the view's geo searches for a category-detail value.
    static int32_t MapLevelOfCategory(int32_t drawCategory);
    // The zoom step of a renderer scale factor: halvings of 256 until not above it, at most 15.
    static int32_t ZoomStepOf(double scaleFactor);

    // Replaces the renderer side the view draws through (tests; null: the map view's).
    void UseRenderer(std::unique_ptr<StreetRenderer> renderer);
    // Gives the view its road-attribute services (null: none); the display is set up on the
    // next paint preparation. Without given services the view opens those of its map's folder
    // when the map's presenter lends a data access manager, and closes them at tear-down.
    void UseRoadAttributes(std::unique_ptr<IRoadAttributeSource> source);

    // Read access for the render set-up and for tests.
    const StreetSymbols& Symbols() const { return m_symbols; }
    const SegmentPalette& InnerPalette() const { return m_inner; }
    const SegmentPalette& OuterPalette() const { return m_outer; }
    int32_t SegmentColourCount() const { return m_segmentColourCount; }
    const LOGFONTW& Font(int index) const { return m_fonts[static_cast<size_t>(index & 3)]; }
    int32_t SignTextAdditionalSpace() const { return m_signTextAdditionalSpace; }
    int32_t SignTextCheckSpace() const { return m_signTextCheckSpace; }
    int32_t CityTextMinimalHorizontalDistance() const { return m_cityTextMinH; }
    int32_t CityTextMinimalVerticalDistance() const { return m_cityTextMinV; }
    double SignScale() const { return m_signScale; }
    double CurrentScale() const { return m_currentScale; }
    bool SignCallbackSet() const { return m_signCallback; }
    bool LineCallbackSet() const { return m_lineCallback; }
    const RoadAttributeBitmaps& FixedSigns() const { return m_bitmaps; }
    const IRoadAttributeSource* RoadAttributes() const { return m_attributes.get(); }
    IDetail* WidthDetail() const { return m_widthDetail.Get(); }
    bool IsVisibleNow();

    // Seconds since 1970-01-01 00:00 of an OLE date (days since 1899-12-30), truncated; 0 for
    // earlier times.
    static int32_t SecondsSince1970(double oleDate);

    // The pins of a segment whose points are in pixels: the start pin at the first point (the
    // last when the segment is stored reversed), the end pin at the other end, each moved left
    // by 4 x text scale and up by its bitmap's width.
    static PinPlacement PlacePins(const std::vector<POINT>& pixels, bool reversed, double textScale,
                                  int32_t startPinWidth, int32_t endPinWidth);

    // The renderer callbacks (context: the view).
    static void SignCollector(void* view, const SegmentKey& key, POINT anchor, int32_t category);
    static bool LineChooser(void* view, const SegmentKey& key, int32_t category,
                            HookLineStyle& style);

protected:
    bool SupportsState(ELayerState capability) override;
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    void OnBeginPaint(LONG dc, ULONG priority) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    void OnEndPaint(LONG dc, ULONG priority) override;
    void ApplyRenderConfiguration() override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    friend class CStreetRenderSetup;

    HRESULT CreateDetailObjects();
    // The map view's scale; 0 without navigation.
    double ReadScale();
    // Refreshes the whole map.
    void RefreshAll();
    SymbolRangeContext RangeContext();
    void LoadPalette(const char16_t* key, SegmentPalette& palette);
    void SavePalette(const char16_t* key, const SegmentPalette& palette);
    HRESULT SetSegmentColours(const uint32_t* inner, const uint32_t* outer, const int32_t* styles,
                              int32_t count);
    HRESULT SetWidthRanges(const std::vector<double>& ranges,
                           const std::array<std::vector<LONG>, 5>& widths);
    void ApplyDefaultWidthRanges();
    HRESULT RegisterSignBitmap(int32_t code, const std::u16string& file, int32_t module);
    // The road-attribute services of the map view's folder, opened with the data access
    // manager of the map's presenter; null without one or when the folder cannot be opened.
    std::unique_ptr<IRoadAttributeSource> OpenMapRoadAttributes();
    void SetUpRoadAttributes();
    // Gives the routing map data of services opened from the map the map view's country
    // information, while the road editor's layers are locked; nothing without a road editor
    // or when its lock is refused.
    void UpdateRoadEditorCountries();
    // The road editor's link of the street model while its road editor is on (state: its net
    // state); null otherwise.
    ComPtr<_ICvn5NetState> FindRoadEditorLink(ComPtr<INetState>& state);
    void TearDownRoadAttributes();
    // The renderer part: the road-attribute layer of services opened from the map, registered
    // with the view's renderer and given the routing-flag styles; removed and deleted.
    void SetUpRoadAttributeLayer();
    void TearDownRoadAttributeLayer();
    void InstallCallbacks();
    void CollectTiles(const RECT& updateRect);
    // The road editor's layer access, core, attribute set and time; the lock is held.
    RoadEditorContext ReadRoadEditorContext(INetState& state, _ICvn5NetState& link);
    void DrawSelectedSegments(HDC dc, ITransform* transform);
    bool ShowStreetLabels(size_t index) const;
    // The lent canvas, else the view's own.
    GdiCanvas& DrawingCanvas() { return m_lentCanvas != nullptr ? *m_lentCanvas : Canvas(); }

    std::array<LOGFONTW, kFonts> m_fonts{};
    uint32_t m_smallCityFontColour = 0;
    uint32_t m_bigCityFontColour = 0;
    uint32_t m_houseNumberColour = 0xFF0000;
    SegmentPalette m_inner;
    SegmentPalette m_outer;
    int32_t m_segmentColourCount = 0;
    StreetSymbols m_symbols;
    double m_signTextNever = 12.0;
    int32_t m_signTextAdditionalSpace = 5;
    int32_t m_signTextCheckSpace = 80;
    double m_cityTextNever = 0.5;
    int32_t m_cityTextMinH = 10;
    int32_t m_cityTextMinV = 2;
    ComPtr<IDetail> m_categoryDetail;
    ComPtr<IDetail> m_widthDetail;
    ComPtr<IGeoRecordset> m_recordset;
    std::vector<ULONG> m_drawPriorities; // 13 once the relative text priorities are set
    RoadAttributeBitmaps m_bitmaps;
    bool m_closureSignsAlwaysDrawing = false;
    bool m_useShortNames = false;
    double m_currentScale = 0.0;
    double m_signScale = 1.0;
    bool m_metafileOutput = false;
    bool m_signCallback = false;
    bool m_lineCallback = false;
    bool m_roadAttributesReady = false;
    // The update rectangle whose tiles this view collected last; every view keeps its own so
    // that two map views on one area both show their road attributes.
    RECT m_lastTileRect{};
    bool m_hasLastTileRect = false;
    bool m_lastTileTotal = false; // whether the last collection took every tile
    std::vector<SegmentCollectRequest> m_tiles;
    ComPtr<_ICvn5NetState> m_roadEditor; // held while the street model's road editor is on
    bool m_roadEditorLocked = false;
    std::unique_ptr<StreetRenderer> m_ownRenderer;
    bool m_rendererGiven = false; // m_ownRenderer came from UseRenderer
    std::unique_ptr<IRoadAttributeSource> m_attributes;
    bool m_attributesOfMap = false; // m_attributes were opened from the map, not given
    CStreetViewSearch m_search{*this};
    GdiCanvas* m_lentCanvas = nullptr; // lent through IGraphicEngine; the lender owns it
};
