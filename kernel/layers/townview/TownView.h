#pragma once
// CTownView: the layer view of the town layer, one per map view and town model. It keeps how
// towns look (symbols, names in four fonts, the names of selected towns), brings those settings
// into the map renderer's town configuration before every paint, tells the map view which
// drawing priorities it paints at the current scale, lets the renderer draw the town symbols
// and names, and draws the names of the selected towns itself, placed through a clip object so
// that they do not overlap. It also marks one "temporary" town on request and answers the
// shared geo searches of the kernel's layers in pixels of the map view.
//
// Drawing priorities: [0] the selected towns' names (drawn by the view), [1] every town symbol
// (renderer layers 400 to 416), then [2 + i] the names of text group i (renderer layer 500 + i)
// at the category of the i-th relative text priority. InitPaint reports [0] when something is
// selected and the scale is at most the selected-text "never" bound, always [1], and, while the
// scale is at most the symbol-text "never" bound, [2] up to [2 + n] with n the town level of
// the renderer's scale factor.
//
// Settings (ITownView, ITownView2_5_5_1_12, ITownView2): setters answer S_FALSE and change
// nothing when the value stays; values are clamped as each method says; a setter repaints the
// whole map only while what it changes is on the screen. Four settings live in the renderer's
// town configuration and so are shared by every layer of the map view: the first additional
// and check spaces of town names, the minimum characters per label line and the postcode flag.
// Without a map view that offers a renderer these four answer E_ABORT (getters and setters).
// The load goes through the same setters, so their checks apply to loaded values; a key that
// is missing takes its default, and a "TextRanges" object that fails the check (values outside
// -1 ... 100, decreasing, or ending in -1 in any font column) is replaced by the defaults.
//
// Without its Detail object (its creation failed) the view has no text ranges: get_TextRanges
// hands out nothing and put_TextRanges answers E_ABORT. put_LayerModel passes on the failure
// of a model that offers no geo connection or no recordset; the view then has no recordset
// and no render set-up, and the model is not handed to the base.
//
// Errors: every exported method answers E_FAIL for a failure inside it (with error info),
// E_POINTER for a null out pointer. Ownership: arrays handed out come from CoTaskMemAlloc and
// belong to the caller; the renderer and its configuration are borrowed from the map view; a
// canvas lent through IGraphicEngine stays the lender's. Threads: the map view's paint thread
// and the host's thread, one at a time; the view takes no lock of its own.

#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/TownViewInterfaces.h"
#include "kernel/layers/RenderedLayerView.h"
#include "kernel/layers/builtin/LayerGeoSearch.h"
#include "kernel/layers/townview/TownRenderSetup.h"
#include "platform/com/PropertyPage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IGeoRecordset;

namespace builtinlayers {
class TownRecord;
}

namespace townview {

// Drawing priorities of the town layer.
inline constexpr ULONG kSelectedPriority = 0xA0008400;
inline constexpr ULONG kSymbolPriority = 0x40008400;
inline constexpr ULONG kTextPriorityBase = 0x60008400;
inline constexpr ULONG kPriorityCategoryStep = 0x10000;
inline constexpr size_t kRelativeTextPriorities = 16;
// Renderer layers of the town symbols and of text group 0.
inline constexpr uint32_t kFirstSymbolLayer = 400;
inline constexpr uint32_t kLastSymbolLayer = 416;
inline constexpr uint32_t kFirstTextLayer = 500;

// The lines of a town label: the text is cut after a blank or hyphen once the line reaches
// minimumCharacters, unless no more than minimumCharacters would remain for the next line;
// each line trimmed of blanks.
std::vector<std::u16string> BreakLabelLines(std::u16string_view text, int32_t minimumCharacters);

// A town's label while postcodes are shown: the vehicle code of its country, the abbreviation
// of its state or province (where the country code names one) and the postcode, each followed
// by a blank, trimmed.
std::u16string PostcodeLabel(uint16_t countryCode, std::u16string_view postcode);

// The default text ranges: 26 scale bounds and the highest town category of each font per
// range (-1: none).
struct TextRangeTable {
    std::array<double, 26> ranges;
    std::array<std::array<LONG, 26>, 4> categories; // huge, big, medium, small
};
const TextRangeTable& DefaultTextRanges();
const std::array<uint8_t, kRelativeTextPriorities>& DefaultRelativeTextPriorities();

class CTownView;

// The geo-search hooks of the view: its recordset, its category bound and map level, the map's
// total rectangle, and pixels of the map view converted to map units.
class TownViewSearch : public builtinlayers::CLayerGeoSearchImpl {
public:
    explicit TownViewSearch(CTownView& view) noexcept;

protected:
    void GetRecordset(IGeoRecordset** out) override;
    uint8_t GetMaxCategory() override;
    int32_t GetMapLevel() override;
    void GetSearchLimit(GeoRect* limit) override;
    void ConvertPoints(POINT* points, LONG* count) override;

private:
    CTownView& m_view; // the owner
};

class CTownView : public CRenderedLayerView,
                  public ITownView2,
                  public ILayerGeoSearch,
                  public builtinlayers::LayerGeoSearchDispatchPart<CTownView>,
                  public ITemporaryObject,
                  public ILayerBitmap,
                  public IGraphicEngine,
                  public ISpecifyPropertyPages,
                  public ITownViewSettings {
public:
    // A map model may make the view part of an object of its own.
    static constexpr bool kAggregatable = true;
    // Bitmap resource of the layer's icon in the kernel module.
    static constexpr int kBitmapResource = 279;

    CTownView();
    ~CTownView() override;
    CTownView(const CTownView&) = delete;
    CTownView& operator=(const CTownView&) = delete;
    // Creates the text ranges' Detail object; S_OK also when that fails (no text ranges then).
    HRESULT FinalConstruct();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    ULONG Release() override { return CLayerView::Release(); }

    // ILayerView
    // The base's, then a render set-up bound to the new map view's configuration.
    HRESULT put_MapView(IUnknown* mapView) override;
    HRESULT get_Detail(IDetail** out) override;
    // ILayerViewManager: connects the recordset and the render set-up (null disconnects).
    HRESULT put_LayerModel(ILayerModel* model) override;

    // ITownView
    HRESULT get_SymbolSize(LONG* pMin, LONG* pMax) override;
    HRESULT put_SymbolSize(LONG newMin, LONG newMax) override;
    HRESULT get_SymbolKind(ESymbolKind* pVal) override;
    HRESULT put_SymbolKind(ESymbolKind newVal) override;
    HRESULT get_SymbolColor(ULONG* pVal) override;
    HRESULT put_SymbolColor(ULONG newVal) override;
    HRESULT get_SymbolTextRanges(double* dNever, double* dAlways) override;
    HRESULT put_SymbolTextRanges(double dNever, double dAlways) override;
    HRESULT get_SymbolTextColor(ULONG* pVal) override;
    HRESULT put_SymbolTextColor(ULONG newVal) override;
    HRESULT get_SymbolTextAdditionalSpace(LONG* pVal) override;
    HRESULT put_SymbolTextAdditionalSpace(LONG newVal) override;
    HRESULT get_SymbolTextCheckSpace(LONG* pVal) override;
    HRESULT put_SymbolTextCheckSpace(LONG newVal) override;
    HRESULT get_SelectedTextRanges(double* dNever, double* dAlways) override;
    HRESULT put_SelectedTextRanges(double dNever, double dAlways) override;
    HRESULT get_SelectedTextColor(ULONG* pVal) override;
    HRESULT put_SelectedTextColor(ULONG newVal) override;
    HRESULT get_SelectedTextAdditionalSpace(LONG* pVal) override;
    HRESULT put_SelectedTextAdditionalSpace(LONG newVal) override;
    HRESULT get_SelectedTextCheckSpace(LONG* pVal) override;
    HRESULT put_SelectedTextCheckSpace(LONG newVal) override;
    HRESULT get_Font(ETownFonts font, LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                     LONG* lfOrientation, LONG* lfWeight, uint8_t* lfItalic, uint8_t* lfUnderline,
                     uint8_t* lfStrikeOut, uint8_t* lfCharSet, uint8_t* lfOutPrecision,
                     uint8_t* lfClipPrecision, uint8_t* lfQuality, uint8_t* lfPitchAndFamily,
                     BSTR* lfFaceName) override;
    HRESULT put_Font(ETownFonts font, LONG lfHeight, LONG lfWidth, LONG lfEscapement,
                     LONG lfOrientation, LONG lfWeight, uint8_t lfItalic, uint8_t lfUnderline,
                     uint8_t lfStrikeOut, uint8_t lfCharSet, uint8_t lfOutPrecision,
                     uint8_t lfClipPrecision, uint8_t lfQuality, uint8_t lfPitchAndFamily,
                     BSTR lfFaceName) override;
    HRESULT get_RelativeTextPriorities(uint8_t** rgPriorities, LONG* pclPriorities) override;
    HRESULT put_RelativeTextPriorities(uint8_t* rgPriorities, LONG clPriorities) override;
    HRESULT get_TextRanges(double** rgRanges, LONG** rgHuge, LONG** rgBig, LONG** rgMedium,
                           LONG** rgSmall, LONG* pclRanges) override;
    HRESULT put_TextRanges(double* rgRanges, LONG* rgHuge, LONG* rgBig, LONG* rgMedium,
                           LONG* rgSmall, LONG clRanges) override;
    HRESULT get_MinimumCharacters(LONG* pVal) override;
    HRESULT put_MinimumCharacters(LONG newVal) override;
    HRESULT get_ShowPLZ(uint8_t* pVal) override;
    HRESULT put_ShowPLZ(uint8_t newVal) override;
    // ITownView2_5_5_1_12
    HRESULT get_ShowTownSymbolsNever(double* pVal) override;
    HRESULT put_ShowTownSymbolsNever(double newVal) override;
    // ITownView2
    HRESULT get_ShowTownSymbolsIfTextNotVisible(uint8_t* pVal) override;
    HRESULT put_ShowTownSymbolsIfTextNotVisible(uint8_t newVal) override;

    // ILayerGeoSearch (ILayerGeoSearchDispatch's methods of the same names take tables)
    using builtinlayers::LayerGeoSearchDispatchPart<CTownView>::IntersectionSearch;
    using builtinlayers::LayerGeoSearchDispatchPart<CTownView>::PolygonSearch;
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;

    // ITemporaryObject
    HRESULT Set(LONG IDHigh, LONG IDLow) override;
    HRESULT Reset() override;
    HRESULT Draw(LONG dc) override;
    // ILayerBitmap: the kernel module's bitmap resource 279, a new bitmap per call that the
    // caller deletes; E_FAIL when the module has none.
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // IGraphicEngine
    HRESULT put_Canvas(intptr_t canvas) override;
    // ISpecifyPropertyPages: the generic layer-view page and the two town pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // ITownViewSettings (the render set-up reads these)
    double GetDimFactor() const override;
    bool IsVisible() const override;
    int32_t GetSymbolSizeMin() const override { return m_symbolSizeMin; }
    int32_t GetSymbolSizeMax() const override { return m_symbolSizeMax; }
    int32_t GetSymbolKind() const override { return m_symbolKind; }
    uint32_t GetSymbolColor() const override { return m_symbolColor; }
    uint32_t GetNameColor() const override { return m_symbolTextColor; }
    LOGFONTW GetFont(int index) const override;

    // The search object whose methods the view's search interfaces forward to.
    builtinlayers::CLayerGeoSearchImpl& LayerSearch() noexcept { return m_search; }
    // Symbol radius of a town category in device pixels at the last paint's text scale.
    int32_t SymbolRadius(int32_t category) const;

protected:
    bool SupportsState(ELayerState capability) override;
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    void ApplyRenderConfiguration() override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    friend class TownViewSearch;

    // The map view's scale; 0 without navigation.
    double CurrentScale() const;
    bool SymbolTextsVisible() const { return CurrentScale() <= m_symbolTextNever; }
    bool SelectedTextsVisible() const { return CurrentScale() <= m_selectedTextNever; }
    bool SelectionPresent();
    void RefreshAll();
    // The renderer's configuration; throws E_ABORT without one.
    CRenderConfiguration& Configuration() const;
    void RebuildPriorities();
    void ResetTextRanges();
    bool TextRangesValid();
    void DrawSelectedTowns(HDC dc, ITransform* transform);
    void DrawLabel(HDC dc, IClip& clip, const builtinlayers::TownRecord& town, POINT at,
                   EClipFlags flags, bool selected);
    std::u16string LabelText(const builtinlayers::TownRecord& town) const;
    GdiCanvas& DrawingCanvas();
    CTownRenderSetup* TownSetup() const;

    TownViewSearch m_search;
    int32_t m_symbolSizeMin = 2;
    int32_t m_symbolSizeMax = 9;
    int32_t m_symbolKind = skADAC;
    uint32_t m_symbolColor = 0x0000FFFF;
    double m_symbolTextNever = 50000.0;
    double m_symbolTextAlways = 0.0;
    uint32_t m_symbolTextColor = 0;
    double m_selectedTextNever = 50000.0;
    double m_selectedTextAlways = 50000.0;
    uint32_t m_selectedTextColor = 0x00FF0000;
    int32_t m_selectedTextAdditionalSpace = 5;
    int32_t m_selectedTextCheckSpace = 0;
    std::array<LOGFONTW, 4> m_fonts{};
    std::vector<uint8_t> m_relativeTextPriorities;
    bool m_symbolTextRangesSet = false;
    double m_townSymbolsNever = 0.4;
    uint8_t m_symbolsIfTextNotVisible = 0;
    ComPtr<IDetail> m_detail;
    double m_resolutionFactor = 0.0;
    POINT m_temporaryPoint{0, 0};
    int32_t m_temporaryCategory = -1;
    ComPtr<IGeoRecordset> m_recordset;
    GdiCanvas* m_lentCanvas = nullptr; // lent through IGraphicEngine; the lender owns it
};

} // namespace townview
