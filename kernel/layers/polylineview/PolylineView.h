#pragma once
// CPolylineView: the layer view of one area sub-layer (water, woodland, borders, heights,
// bridges ...) in one map view. It draws nothing itself: the map renderer draws every area of
// the map from its render configuration, and the view owns the configuration's entries of its
// sub-layer (see PolylineStyles.h). Before each paint it pushes those entries back with its
// visibility and dim factor (only while they changed), sets the area-name label limits by the
// map scale and, for borders, the border widths of the scale; then it asks the renderer for the
// area ranks (first priority) and, while the scale is at most TextRange and the draw style has
// labels, the area-name ranks (second priority).
//
// The kind comes from the layer model's name when the model is attached; a model of no known
// kind leaves the view without area entries (the area and colour methods answer E_NOTIMPL).
// The view cannot be selected. EMISSIONZONE views load hidden when no state is stored.
//
// Settings: the base's, "InternPriority" (written only), "DrawCategoryRanges", "WidthRanges"
// (border views), the area entries (AreaSettings.h), "TextFont" (read and dropped: the label
// font cannot be changed) and "TextRange" (default 0.3 for OTHER, else 0.5). The first load
// that finds area entries captures them as the defaults of every later load.
//
// Errors: every exported method answers E_FAIL for a failure inside it, E_POINTER for a null
// out pointer, E_INVALIDARG for a negative count or missing arrays. Ownership: arrays handed
// out come from CoTaskMemAlloc and belong to the caller; the renderer and its configuration
// are borrowed from the map view; a canvas lent through IGraphicEngine stays the lender's.
// Threads: the map view's paint thread and the host's thread, one at a time.

#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/PolylineViewInterfaces.h"
#include "kernel/layers/RenderedLayerView.h"
#include "kernel/layers/polylineview/PolylineStyles.h"
#include "platform/com/PropertyPage.h"

#include <memory>

namespace polylineview {

// The default drawing priorities: the areas (category 0) and the area names (category 255).
inline constexpr ULONG kAreaPriority = 0x20004600;
inline constexpr ULONG kAreaTextPriority = 0x60FF4600;

class CPolylineView : public CRenderedLayerView,
                      public IPolylineView4,
                      public ILayerBitmap,
                      public IGraphicEngine,
                      public ISpecifyPropertyPages {
public:
    // A map model may make the view part of an object of its own.
    static constexpr bool kAggregatable = true;

    CPolylineView();
    ~CPolylineView() override;
    CPolylineView(const CPolylineView&) = delete;
    CPolylineView& operator=(const CPolylineView&) = delete;
    // Creates the draw-category ranges' Detail object (failing the creation without it) and
    // makes the view unselectable.
    HRESULT FinalConstruct();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    ULONG Release() override { return CLayerView::Release(); }

    // ILayerView
    HRESULT put_MapView(IUnknown* mapView) override;
    HRESULT get_Detail(IDetail** out) override;
    // Also marks the area entries for writing at the next paint.
    HRESULT Refresh(RECT rect) override;
    // ILayerViewManager: takes the kind from the model's name (null detaches).
    HRESULT put_LayerModel(ILayerModel* model) override;

    // IPolylineView
    HRESULT get_ColorEntries(uint8_t** rgTypes, ULONG** rgPenColors, ULONG** rgBrushColors,
                             LONG* pclEntries) override;
    HRESULT put_ColorEntries(uint8_t* rgTypes, ULONG* rgPenColors, ULONG* rgBrushColors,
                             LONG clEntries) override;
    HRESULT get_DrawCategoryRanges(double** rgRanges, LONG** rgCategories,
                                   LONG* pclRanges) override;
    HRESULT put_DrawCategoryRanges(double* rgRanges, LONG* rgCategories, LONG clRanges) override;
    HRESULT get_WidthRanges(double** rgRanges, LONG** rgWidths, LONG* pclRanges) override;
    HRESULT put_WidthRanges(double* rgRanges, LONG* rgWidths, LONG clRanges) override;
    HRESULT get_Font(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement, LONG* lfOrientation,
                     LONG* lfWeight, uint8_t* lfItalic, uint8_t* lfUnderline, uint8_t* lfStrikeOut,
                     uint8_t* lfCharSet, uint8_t* lfOutPrecision, uint8_t* lfClipPrecision,
                     uint8_t* lfQuality, uint8_t* lfPitchAndFamily, BSTR* lfFaceName) override;
    HRESULT put_Font(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                     LONG lfWeight, uint8_t lfItalic, uint8_t lfUnderline, uint8_t lfStrikeOut,
                     uint8_t lfCharSet, uint8_t lfOutPrecision, uint8_t lfClipPrecision,
                     uint8_t lfQuality, uint8_t lfPitchAndFamily, BSTR lfFaceName) override;
    HRESULT get_TextRange(double* pVal) override;
    HRESULT put_TextRange(double newVal) override;
    // IPolylineView2
    HRESULT get_BorderWidthFactor(double* pVal) override;
    HRESULT put_BorderWidthFactor(double newVal) override;
    // IPolylineView3
    HRESULT get_AreaProperties(uint8_t** rgTypes, ULONG** rgPenColors, ULONG** rgBrushColors,
                               ULONG** rgHatchLineColors, LONG** rgHatchStyles,
                               double** rgAlphablending, LONG* pclEntries) override;
    HRESULT put_AreaProperties(uint8_t* rgTypes, ULONG* rgPenColors, ULONG* rgBrushColors,
                               ULONG* rgHatchLineColors, LONG* rgHatchStyles,
                               double* rgAlphablending, LONG clEntries) override;
    // IPolylineView4
    HRESULT get_DrawStyle(EDrawStyle* pVal) override;
    HRESULT put_DrawStyle(EDrawStyle newVal) override;

    // ILayerBitmap: the module's 16 x 16 picture of the layer model's kind, chosen by the
    // model's upper-cased name (the other-areas picture for any other name or no model); the
    // handle goes to the caller, 0 when the picture cannot be loaded.
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // IGraphicEngine
    HRESULT put_Canvas(intptr_t canvas) override;
    // ISpecifyPropertyPages: the generic layer-view page and the two polyline pages.
    HRESULT GetPages(CAUUID* pPages) override;

    // Hides (true) or shows again the view's areas at once, whatever its state; the map view
    // calls it with true when it removes the view.
    void SetStylesSuppressed(bool suppressed) override;

    PolylineKind Kind() const noexcept { return m_kind; }

protected:
    bool SupportsState(ELayerState capability) override;
    ULONG DefaultState() override;
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    void ApplyRenderConfiguration() override;
    void SaveProperties() override;
    void LoadProperties() override;

private:
    // The label limits and border widths of the current scale.
    void ApplyKindSettings(CRenderConfiguration& configuration);
    // Reads the synchronizer's values once a render configuration is there.
    void LoadStyles();
    void WriteStyles(CRenderConfiguration& configuration);
    double CurrentScale() const;
    void RefreshAll();

    bool m_visibleByDefault = true;
    bool m_initialCaptured = false;
    AreaPropertySet m_initialProperties;
    PolylineKind m_kind = PolylineKind::None;
    ComPtr<IDetail> m_drawCategoryRanges;
    ComPtr<IDetail> m_widthRanges;
    LOGFONTW m_labelFont{};
    double m_textRange = 0.5;
    EDrawStyle m_drawStyle = dsAREA;
    std::unique_ptr<AreaStyleSync> m_styles;
    bool m_stylesLoaded = false;
    GdiCanvas* m_lentCanvas = nullptr; // lent through IGraphicEngine; the lender owns it
};

} // namespace polylineview
