#pragma once
// CAMView, the component class AMView: the layer view of an address monitor layer. This part
// of it holds the view's data side: the column roles and the current graphical filter read
// from the model, the record queries built from them (ViewQueries.h), the paint filter, the
// visible-object list, the scripting facade IAMDispatch with the filter object (AMFilter.h),
// the model's records through the facade, and the error events it raises at the presenter.
// The display settings: the two label fonts (a face longer than 31 units is cut to 31), the
// paint mode, the count display, the label colours and the transparent colour of pictures read
// from files. Each setter answers S_FALSE for the stored value (fonts compare their faces with
// letter case) and otherwise stores it and asks for a repaint of the whole map. The fonts and
// the current filter name are saved with the layer view's settings ("BigFont", "SmallFont",
// "Filter"); a load applies them through the setters (defaults: Arial of -12 and -9, weight
// 400, and the filter "Standard"). get_CurrentFilter answers E_FAIL while no filter is current
// (the name "_NONE_").
// Painting: the priority step reads the map scale and reports, in this order, the normal
// symbols (only below the filter's DisplayMaxScale or for an empty filter name; otherwise the
// visible-object list is emptied), the selection (when records are selected) and the spider
// results (when there are some); nothing while no filter is current or under pmNone, and only
// the special-mode priority while the model is in special mode 1. The drawing step itself and
// the spider search: see AMViewSpider.cpp.
//
// Results: every method catches every failure (E_FAIL); null out pointers answer E_POINTER.
// put_CurrentFilter answers S_FALSE for the name already current. The facade's record methods
// answer S_OK and report the model's answer in their VARIANT_BOOL; get_Filter answers E_PENDING
// before the view has a layer model.
//
// Column names of the references and of filters pass the model's column gate
// (CAMModel::IndexColumnName) before they reach a statement; a refused name is left out and
// reported as an error event ("AMView::InitGraphicalFilter").
//
// The property frame shows the common layer view page and then the module's page of fonts and
// filters (ISpecifyPropertyPages).
//
// The layer icon (ILayerBitmap) is the module's bitmap resource 354, a new bitmap on every call
// that the caller deletes; a module without it gives a null handle, still S_OK.
//
// Threads: apartment-threaded; the host's thread.

#include "addressmonitor/view/AMFilter.h"
#include "addressmonitor/view/SymbolCache.h"
#include "addressmonitor/view/SymbolConditions.h"
#include "addressmonitor/view/SymbolDrawing.h"
#include "addressmonitor/view/ViewQueries.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/LayerView.h"
#include "platform/com/DualInterface.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/PropertyPage.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace addressmonitor {

// One record of the spider search's result: records added by key have identifier VT_I4 0,
// distance -1 and position (-1, -1).
struct SpiderResult {
    std::shared_ptr<OwnedVariant> identifier = std::make_shared<OwnedVariant>();
    int32_t key = 0;
    int32_t distance = -1;
    int32_t x = -1;
    int32_t y = -1;
    std::u16string text;
    std::u16string postalCode;
    std::u16string town;
    std::u16string townPart;
};

// One object that a paint pass drew.
struct VisibleObject {
    int32_t key = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::u16string text;
};

// The rectangle {left, top, right, bottom} scaled about its centre; each change rounded to the
// nearest integer, halves away from zero.
RECT ScaleRect(const RECT& rect, double horizontal, double vertical);

class CAMView : public CLayerView,
                public IAMView4,
                public DualInterface<IAMDispatch2>,
                public ILayerGeoSearch,
                public DualInterface<ILayerGeoSearchDispatch>,
                public ILayerBitmap,
                public ISpecifyPropertyPages,
                public FilterHost {
public:
    // The draw priorities: text in the area, selected records, the area without cache, the
    // spider result.
    static constexpr ULONG kPriorities[4] = {0x60648600, 0xA0000001, 0x80000001, 0xA0000000};
    // Bits of the paint mode the view tests.
    static constexpr LONG kPaintNone = 1;
    static constexpr LONG kPaintDrawSelectedOnly = 8;
    static constexpr LONG kPaintIgnoreSpiderResults = 2048;
    // Scales up to this one reserve the symbols' areas in the clip.
    static constexpr double kFineScale = 5.0;
    // The module's bitmap resource that is the layer's icon.
    static constexpr int kLayerIconResource = 354;

    CAMView();
    ~CAMView() override;
    HRESULT FinalConstruct();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    ULONG Release() override { return CLayerView::Release(); }

    // ILayerView
    HRESULT get_PaintFilter(IHandleSet** out) override;
    HRESULT put_PaintFilter(IHandleSet* filter) override;
    // ILayerViewManager
    HRESULT put_LayerModel(ILayerModel* model) override;

    // IAMView to IAMView4
    HRESULT get_BigFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*,
                        BYTE*, BYTE*, BSTR*) override;
    HRESULT put_BigFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                        BYTE, BSTR) override;
    HRESULT get_SmallFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*,
                          BYTE*, BYTE*, BYTE*, BSTR*) override;
    HRESULT put_SmallFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                          BYTE, BSTR) override;
    HRESULT get_CurrentFilter(BSTR* pbstrFilterName) override;
    HRESULT put_CurrentFilter(BSTR bstrFilterName) override;
    HRESULT DataChanged(LONG lParam1, LONG lParam2, BSTR bstrParam3) override;
    HRESULT ResetSpiderSearch() override;
    HRESULT SpiderSearch(POINT ptReference, LONG lMaxRadius, LONG lMaxResult, SHORT iMode,
                         VARIANT* pvarResult) override;
    HRESULT put_PaintMode(LONG lPaintMode) override;
    HRESULT get_VisibleObjects(VARIANT* vResult) override;
    HRESULT put_AdditionalSpiderIDs(VARIANT* pvarIDs, signed char fRefresh) override;
    HRESULT ResetPaintFilter() override;
    HRESULT put_ShowNumbers(VARIANT_BOOL bShowNumbers) override;
    HRESULT get_ShowNumbers(VARIANT_BOOL* pbShowNumbers) override;
    HRESULT put_ColorObjectText(LONG clrObjectText) override;
    HRESULT get_ColorObjectText(LONG* pclrObjectText) override;
    HRESULT put_ColorObjectTextBK(LONG clrObjectTextBK) override;
    HRESULT get_ColorObjectTextBK(LONG* pclrObjectTextBK) override;
    HRESULT put_TransparentColor(LONG clrTransBmp) override;
    HRESULT get_TransparentColor(LONG* pclrTransBmp) override;

    // IAMDispatch
    HRESULT get_Filter(IAMFilterDispatch** Filter) override;
    HRESULT GetFilterNames(VARIANT* FilterNames) override;
    HRESULT GetColumns(VARIANT* varSchemaFields) override;
    HRESULT SpiderSearch(LONG lXRefCoord, LONG lYRefCoord, LONG lMaxRadius, LONG lMaxResult,
                         SHORT iMode, VARIANT* vResult) override;
    HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset,
                                VARIANT_BOOL* pVal) override;
    HRESULT InsertGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) override;
    HRESULT UpdateGeoRecord(VARIANT* varColumns, VARIANT_BOOL* pVal) override;
    HRESULT DeleteGeoRecord(VARIANT varRecordID, VARIANT_BOOL* pVal) override;
    HRESULT DeleteAllGeoRecords(VARIANT_BOOL* pVal) override;
    HRESULT GetVisibleObjects(VARIANT* vResult) override;
    HRESULT GetBigFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*,
                       BYTE*, BYTE*, BSTR*) override;
    HRESULT PutBigFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                       BSTR) override;
    HRESULT GetSmallFont(LONG*, LONG*, LONG*, LONG*, LONG*, BYTE*, BYTE*, BYTE*, BYTE*, BYTE*,
                         BYTE*, BYTE*, BYTE*, BSTR*) override;
    HRESULT PutSmallFont(LONG, LONG, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE,
                         BYTE, BSTR) override;
    std::span<const DispatchName> DispatchNames(const IAMDispatch2* tag) const noexcept override;
    HRESULT DispatchInvoke(const IAMDispatch2* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

    // ILayerGeoSearch: the pixel geometry converted to map units and searched by the model,
    // among the records drawn last unless the whole layer is selectable (lsALLSELECTABLE).
    // A layer that cannot be searched now (CanSearch) answers S_OK with vResult untouched;
    // with nothing drawn the result is empty. The model's answer is not passed on (S_OK);
    // a failure of the view (no map view, no transform) answers E_FAIL.
    // IntersectionSearch: E_NOTIMPL.
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    // ILayerGeoSearchDispatch: the point array (more than 3 x exactly 2) handed to the search
    // of the same name; the conversion's failure otherwise.
    HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    std::span<const DispatchName>
    DispatchNames(const ILayerGeoSearchDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const ILayerGeoSearchDispatch* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;

    // ILayerBitmap
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // ISpecifyPropertyPages: the common layer view page, then the address monitor's page.
    HRESULT GetPages(CAUUID* pPages) override;

    // FilterHost
    VARIANT& ConditionTable() override { return m_conditions.Get(); }
    VARIANT& PropertyTable() override { return m_properties.Get(); }
    ComPtr<IAMGraphicalFilterManager> FilterManager() override;
    std::vector<std::u16string> FilterNames() override;
    IAMView4* View() override { return this; }

    // --- the data side, for painting and searching ---
    // The geo-search gate: true when the layer may be searched at the current map scale; the
    // model's ILayerCommando goes into commando (null when false for lack of it).
    bool CanSearch(ComPtr<ILayerCommando>& commando);
    LONG PaintMode() const noexcept { return m_paintMode; }
    bool ShowNumbers() const noexcept { return m_showNumbers; }
    const LOGFONTW& BigFont() const noexcept { return m_bigFont; }
    const LOGFONTW& SmallFont() const noexcept { return m_smallFont; }
    LONG ColorObjectText() const noexcept { return m_colorObjectText; }
    LONG ColorObjectTextBK() const noexcept { return m_colorObjectTextBK; }
    LONG TransparentColor() const noexcept { return m_transparentColor; }
    // The map scale of the last paint (painting sets it).
    void SetCurrentMapScale(double scale) noexcept { m_mapScale = scale; }
    // The query of the selected records (false when none is selected).
    bool BuildSelectionQuery(std::u16string& query, bool withAddressColumns);
    ViewQueries& Queries() noexcept { return m_queries; }
    std::vector<VisibleObject>& VisibleObjects() noexcept { return m_visible; }
    const std::vector<int32_t>& PaintFilterList() const noexcept { return m_paintFilter; }
    bool PaintFilterActive() const noexcept { return m_paintFilterActive; }
    const std::u16string& CurrentFilterName() const noexcept { return m_currentFilter; }
    const std::u16string& Textfield(int32_t index) const { return m_textfields.at(index); }
    double DisplayMaxScale() const noexcept { return m_scales[0]; }
    int32_t DefaultColor() const noexcept { return m_defaultColor; }
    int32_t DefaultSize() const noexcept { return m_defaultSize; }
    int32_t DefaultShape() const noexcept { return m_defaultShape; }
    const std::u16string& ImageFolder() const noexcept { return m_imageFolder; }
    // The spider search's result list, its centre, and whether the spider pass draws the
    // records' own symbols (else the default circle).
    const std::vector<SpiderResult>& SpiderResults() const noexcept { return m_spiderResults; }
    POINT SpiderCentre() const noexcept { return m_spiderCentre; }
    bool SpiderOwnSymbol() const noexcept { return m_spiderOwnSymbol; }
    // Raises OnAMError at the presenter of the view's model ("AMView::" + method); never fails.
    void FireAMError(const std::u16string& method, const std::u16string& description,
                     IAMModel* model);

protected:
    // CLayerView
    bool SupportsState(ELayerState capability) override;
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;
    // PropertyStore: the layer view's values, then the fonts and the current filter name.
    void SaveProperties() override;
    void LoadProperties() override;
    // The surface that a drawing step draws its symbols, count boxes, halos and labels on: the
    // device context through the view's canvas. Pictures and spider lines go to the device
    // context itself.
    virtual std::unique_ptr<SymbolSurface> NewSymbolSurface(HDC dc);
    // The pictures of the current drawing step.
    SymbolCache& Symbols() noexcept { return m_symbols; }

private:
    // The late-bound font methods and display properties, reached through DispatchInvoke.
    HRESULT InvokeGetFont(bool big, DISPPARAMS& params, UINT* argErr);
    HRESULT InvokePutFont(bool big, DISPPARAMS& params, UINT* argErr);
    HRESULT InvokeDisplayProperty(DISPID id, WORD flags, DISPPARAMS& params, VARIANT& out,
                                  UINT* argErr);
    bool InitReferences(ILayerModel* model);
    bool InitGraphicalFilter(ILayerModel* model);
    bool ReadConditionTable();
    bool InitFilterProperties(VARIANT& properties);
    // The model's interface, or null.
    template <class I> ComPtr<I> Model();
    // The module's report of an internal error of the method: "File: " + the reporting source
    // file + ", Line: " + its line + " [" + method + "]: internal error", logged on "CVN.AM" and
    // left as error info with IAMView. The position is the caller's.
    void ReportInternalError(const std::u16string& method, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());
    // Asks the layer view for a repaint of the whole map; its answer is not looked at.
    void RepaintAll();
    HRESULT PutColor(LONG& member, LONG value);
    HRESULT GeoSearch(const char16_t* method, VARIANT* vResult, POINT* points, LONG count,
                      const std::function<HRESULT(ILayerCommando&, VARIANT*)>& search);
    HRESULT GetFont(const LOGFONTW& font, const char16_t* method, LONG* height, LONG* width,
                    LONG* escapement, LONG* orientation, LONG* weight, BYTE* italic,
                    BYTE* underline, BYTE* strikeOut, BYTE* charSet, BYTE* outPrecision,
                    BYTE* clipPrecision, BYTE* quality, BYTE* pitchAndFamily, BSTR* face);
    HRESULT PutFont(LOGFONTW& member, const LOGFONTW& font, const char16_t* method);
    HRESULT PutFontRecord(bool big, const LOGFONTW& font);
    // The record loop of a drawing step; true when the map view asked to break off.
    // quickInfo: the map view's quick info while the step shows it, else null; the first text
    // it does not take ends quick info for the rest of the step.
    bool DrawSymbols(HDC dc, ITransform& transform, _Recordset& recordset, bool selectionPass,
                     bool spiderPass, IHandleSet* selected, IQuickInfo* quickInfo);
    // True when both the layer and the map view show quick info.
    bool QuickInfoShown();
    static bool InHandleSet(IHandleSet* set, int32_t key);
    // The current record's symbol by the filter's conditions; fallback when they fail.
    SymbolProperties EvaluateRecord(const SymbolProperties& fallback, bool selectionPass,
                                    bool ignoreScale);
    void DrawRecord(SymbolSurface& surface, HDC dc, ITransform& transform, POINT pixel,
                    const SymbolProperties& symbol, SymbolEntry* picture, int32_t repeats,
                    bool shown, bool selectionPass, bool spiderPass, int32_t key, int32_t x,
                    int32_t y);
    void DrawPicture(HDC dc, SymbolEntry& picture, POINT pixel, int32_t size, bool stretch,
                     IClip* clip);
    // One square pass of the spider search: the records of rect within limit metres of centre
    // that are not listed yet are appended to the result list. found: the identifiers listed
    // so far in this search, which the pass extends.
    void SpiderPass(const RECT& rect, POINT centre, ITransform2& transform, int64_t limit,
                    bool testFilter, std::unordered_set<std::u16string>& found);
    // The keys the drawing step queries for the spider pass, taken from the result list.
    void SyncSpiderKeys();
    // The whole layer repainted; the spider keys follow the result list first.
    void RefreshSpiderResults();
    // The description columns' values of the current record, the non-empty ones joined by ",".
    std::u16string DescriptionText() const;
    // The quick-info text of the current record: the non-empty description values joined by
    // " | ", every "&" doubled so that it shows as itself.
    std::u16string QuickInfoText() const;

    ComPtr<IAMModel> m_amModel;
    std::u16string m_currentFilter;
    ViewQueries m_queries;
    std::u16string m_imageFolder;
    OwnedVariant m_conditions;
    OwnedVariant m_properties;
    int32_t m_defaultColor = -1;
    int32_t m_defaultSize = -1;
    int32_t m_defaultShape = -1;
    std::u16string m_defaultImageFile;
    bool m_defaultStretch = false;
    int32_t m_colorColumn = -1;
    int32_t m_sizeColumn = -1;
    int32_t m_shapeColumn = -1;
    double m_scales[6] = {}; // DisplayMaxScale, Text1 to Text3, BigFont, SmallFont
    std::vector<std::u16string> m_textfields{3};
    std::vector<int32_t> m_paintFilter;
    bool m_paintFilterActive = false;
    std::vector<VisibleObject> m_visible;
    double m_mapScale = 0.0;
    bool m_fineScale = true;
    bool m_spiderOwnSymbol = true;
    POINT m_spiderCentre{0, 0};
    std::vector<SpiderResult> m_spiderResults;
    ComPtr<IClip> m_clip;
    SymbolCache m_symbols{&SymbolCache::LoadPictureFile};
    bool m_showNumbers = true;
    LONG m_paintMode = 32; // pmCacheObjects
    LOGFONTW m_bigFont;
    LOGFONTW m_smallFont;
    LONG m_colorObjectText = 0;
    LONG m_colorObjectTextBK = 0xFFFFFF;
    LONG m_transparentColor = 0xFF00FF;
};

} // namespace addressmonitor
