#pragma once
// CMEView, the component class MEView ("Cartavion5.MapEditor.View"): the layer view of one map
// editor layer in one map view. This part holds the view's display properties (IMEView to
// IMEView7), the graphical filter and the current filter that narrow what it draws, and the
// object text fonts.
//
// Setters: a value equal to the stored one gives S_FALSE and no repaint; a changed value is
// stored and the whole view repainted through the layer view's Refresh (its result is not
// passed on), S_OK. The explicit symbol priority repaints only while it is in use; the bitmap
// cache flag asks the map view to repaint every priority when the overlay state (an interactor
// attached, or the cache off) equals the new flag.
//
// The graphical filter is kept as its list of conditions; its values are bound to the paint
// query, never pasted (see GraphicalFilter.h). While the model uses its temporary data set the
// filter cannot be set (E_FAIL); a refused array leaves the filter as it was.
//
// Painting: three priorities, each a kind plus a relative text priority (category byte) times
// 65536 plus the point type and the map editor layer: normal drawing (kept in the bitmap
// cache), drawing repeated at every repaint, and the selection overlay. InitPaint announces the
// repeated priority while an interactor is attached or the cache is off, else the explicit
// symbol priority while it is in use, else the normal one; and the selection overlay while
// objects are selected. Paint reads the objects whose box meets the update rectangle in one
// query (current filter and graphical filter values bound), in ascending layer and ID, hides
// them by their group's MaxScale, and draws them through an ObjectDrawer; the selection pass
// draws only the selected objects and records their extent in pixels.
//
// The map editor interactor: InitializeMEInteractor makes one, owned by this view, inserts it
// into the map view, makes the view exclusively selectable and clears the other layers'
// selections (E_FAIL when one is attached); FinalizeMEInteractor removes it (E_FAIL when none
// is). Detaching the map view detaches the interactor first.
//
// Failures: every method answers E_FAIL for what it catches. InitPaint, Refresh and the text
// font and graphical filter properties report it with their own message ("CMEView::InitPaint: ",
// "CMEView::Refresh: ", "CMEView::put_TextFont: ", "CMEView::get_TextFont: ",
// "CMEView::put_GraphicalFilter: "), logged on "CVN.ME" and left as error info with IMEView
// and the host program as source (ViewFailure.h).
//
// The property frame shows the common layer view page and then the map editor's page
// (ISpecifyPropertyPages).
//
// Threads: apartment-threaded; no lock of its own.

#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/mapeditor/MapEditorDispatchInterfaces.h"
#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "interfaces/mapeditor/MapEditorObjectInterfaces.h"
#include "kernel/layers/LayerView.h"
#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/view/GraphicalFilter.h"
#include "mapeditor/view/ObjectAccess.h"
#include "mapeditor/view/ObjectDrawer.h"
#include "mapeditor/view/TextFont.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/PropertyPage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMEInteractor;

namespace meview {
// Parts of the view's drawing priorities.
inline constexpr ULONG kPrioKindText = 0x60000000;
inline constexpr ULONG kPrioKindNoCache = 0x80000000;
inline constexpr ULONG kPrioKindSelected = 0xA0000000;
inline constexpr ULONG kPrioCategory = 0x10000;
inline constexpr ULONG kPrioTypePoint = 0x8000;
inline constexpr ULONG kPrioLayerMapEditor = 0x800;
// The bases of the three priorities (category byte 0).
inline constexpr ULONG kPriorityBases[3] = {kPrioKindText + kPrioTypePoint + kPrioLayerMapEditor,
                                            kPrioKindNoCache + kPrioTypePoint + kPrioLayerMapEditor,
                                            kPrioKindSelected + kPrioTypePoint +
                                                kPrioLayerMapEditor};

// The paint query of a rectangle (map units): the objects whose box meets it, with their
// index values, record entries (MaxScale of the current filter's properties for their group)
// and point list, in ascending layer and ID. The current filter's name and the graphical
// filter's values are bound. Oracle layers name the derived table without "AS ".
BoundStatement PaintStatement(const RECT& rect, const std::u16string& currentFilter,
                              const GraphicalFilter& filter, EProviderKind kind);
// The `count` points of a point list "x0,y0,x1,y1,...", at most as many as the text has pairs
// for (its fields halved, rounded up) or three, whichever is more: a missing or unreadable
// number repeats the same coordinate of the previous point (0 for the first). A value that is
// not a text gives no points.
void ReadPointList(const VARIANT& list, int32_t count, std::vector<POINT>& points);
// Row r of a GetRows array of the object layout (six index values, twenty record entries,
// point list): the index values as integers, the entries converted to their columns' types,
// the points when the object has any. False when the row cannot be read.
bool ReadObjectRow(SAFEARRAY* rows, LONG r, ObjectRow& row);
} // namespace meview

class CMEView : public CLayerView,
                public IMEView7,
                public IMEObjectMercator,
                public _IMEObjectChange,
                public IConnectionPointContainer,
                public ILayerGeoSearch,
                public DualInterface<ILayerGeoSearchDispatch>,
                public ITemporaryObject,
                public ILayerBitmap,
                public ISpecifyPropertyPages,
                public ISupportErrorInfo,
                public DualInterface<IMEDispatch2> {
public:
    CMEView();
    ~CMEView() override;

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CLayerView::AddRef(); }
    // The hosts' sinks of IMEViewEvent and IMEViewEvent2 are released with the view.
    // The attached interactor, if any.
    const ComPtr<CMEInteractor>& Interactor() const noexcept { return m_interactor; }
    ULONG Release() override { return CLayerView::Release(); }

    // ILayerView's repaint of a rectangle, beside IMEView's.
    using CLayerView::Refresh;

    // IMEView
    HRESULT put_UseBitmapCache(VARIANT_BOOL newVal) override;
    HRESULT get_UseBitmapCache(VARIANT_BOOL* pVal) override;
    HRESULT Refresh(RECT rUpdate, signed char bType) override;
    HRESULT get_DefaultTextFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                                LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                                BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                                BYTE* lfOutPrecision, BYTE* lfClipPrecision, BYTE* lfQuality,
                                BYTE* lfPitchAndFamily, BSTR* lfFaceName) override;
    HRESULT put_DefaultTextFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                                LONG lfWeight, BYTE lfItalic, BYTE lfUnderline, BYTE lfStrikeOut,
                                BYTE lfCharSet, BYTE lfOutPrecision, BYTE lfClipPrecision,
                                BYTE lfQuality, BYTE lfPitchAndFamily, BSTR lfFaceName) override;
    HRESULT put_GraphicalFilter(VARIANT varFilter) override;
    HRESULT InitializeMEInteractor() override;
    HRESULT FinalizeMEInteractor() override;
    HRESULT put_CurrentFilter(BSTR bstrName) override;
    HRESULT get_CurrentFilter(BSTR* pbstrName) override;
    HRESULT get_VisibleRect(RECT* rVisibleRect) override;
    // IMEView2
    HRESULT get_RelativeTextPriorities(BYTE** rgPriorities, LONG* pclPriorities) override;
    HRESULT put_RelativeTextPriorities(BYTE* rgPriorities, LONG clPriorities) override;
    // IMEView3
    HRESULT ShowObjectText(BOOL bShow, double dMaxScale) override;
    // IMEView4
    HRESULT put_ShowNumbers(VARIANT_BOOL newVal) override;
    HRESULT get_ShowNumbers(VARIANT_BOOL* pVal) override;
    HRESULT put_ColorObjectText(LONG newVal) override;
    HRESULT get_ColorObjectText(LONG* pVal) override;
    HRESULT put_ColorObjectTextBK(LONG newVal) override;
    HRESULT get_ColorObjectTextBK(LONG* pVal) override;
    // IMEView5
    HRESULT put_TransparentColor(LONG newVal) override;
    HRESULT get_TransparentColor(LONG* pVal) override;
    // IMEView6
    HRESULT put_ObjectTextWidth(LONG newVal) override;
    HRESULT get_ObjectTextWidth(LONG* pVal) override;
    HRESULT put_ObjectTextLayout(VARIANT_BOOL newVal) override;
    HRESULT get_ObjectTextLayout(VARIANT_BOOL* pVal) override;
    // IMEView7_5_5_0_18
    HRESULT put_ExplicitSymbolPriority(ULONG newVal) override;
    HRESULT get_ExplicitSymbolPriority(ULONG* pVal) override;
    HRESULT UseExplicitSymbolPriority(BOOL bUse) override;
    // IMEView7
    HRESULT put_ArrowQuickInfoPosition(EArrowPosition newVal) override;
    HRESULT get_ArrowQuickInfoPosition(EArrowPosition* pVal) override;
    HRESULT put_ArrowApexPosition(EArrowPosition newVal) override;
    HRESULT get_ArrowApexPosition(EArrowPosition* pVal) override;

    // ILayerView, ILayerViewManager
    HRESULT put_MapView(IUnknown* mapView) override;
    HRESULT put_LayerModel(ILayerModel* model) override;

    // Union of the objects drawn in the last selection pass, in pixels (empty: left and top
    // INT_MAX).
    const RECT& SelectionExtent() const noexcept { return m_pass.selectionExtent; }
    // The model's folder of pictures and the presenter's MapEdit folder.
    const std::u16string& ImagePath() const noexcept { return m_settings.imagePath; }
    const std::u16string& PictureFolder() const noexcept { return m_settings.pictureFolder; }

    // IMEObject
    HRESULT put_ObjectGeometry(VARIANT varGeometry, signed char bNew) override;
    HRESULT get_ObjectGeometry(VARIANT* pvarGeometry) override;
    HRESULT get_MBR(POINT ptRef, LONG* plCount, RECT* prcMBR) override;
    HRESULT put_ObjectAttributes(VARIANT varAttributes) override;
    HRESULT get_ObjectAttributes(VARIANT* pvarAttributes) override;
    HRESULT put_DefaultAttributes(VARIANT varAttributes) override;
    HRESULT get_DefaultAttributes(VARIANT* pvarAttributes) override;
    HRESULT put_OffsetValue(POINT ptOffset) override;
    HRESULT put_ObjectsAlignment(EObjectAlign eAlign) override;
    HRESULT get_Selection(LONG* plCount, BSTR* pbstrIds) override;
    HRESULT put_SaveControlInterval(LONG lInterval) override;
    // IMEObjectMercator
    HRESULT put_ObjectGeometryMercator(VARIANT varGeometry, signed char bNew) override;
    HRESULT get_ObjectGeometryMercator(VARIANT* pvarGeometry) override;
    HRESULT get_MBRMercator(POINT ptRef, LONG* plCount, RECT* prcMBR) override;
    HRESULT put_OffsetValueMercator(POINT ptOffset) override;
    // _IMEObjectChange
    HRESULT get_Changed(BSTR bstrId, VARIANT_BOOL* pbChanged) override;
    // IConnectionPointContainer: IMEViewEvent and IMEViewEvent2.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    using CLayerView::get_Selection;
    // ILayerGeoSearch: pixel coordinates converted to map units and searched by the model.
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    // ILayerGeoSearchDispatch: an n x 2 table of at least 4 points (else E_INVALIDARG).
    HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    std::span<const DispatchName>
    DispatchNames(const ILayerGeoSearchDispatch*) const noexcept override;
    HRESULT DispatchInvoke(const ILayerGeoSearchDispatch*, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    // ITemporaryObject: one object of the model drawn inverted (drawing it twice restores).
    HRESULT Set(LONG IDHigh, LONG IDLow) override;
    HRESULT Reset() override;
    HRESULT Draw(LONG dc) override;
    // ILayerBitmap: the layer icon, owned by the caller.
    HRESULT get_Bitmap(ULONG* hBitmap) override;
    // ISpecifyPropertyPages: the common layer view page, then the map editor's page.
    HRESULT GetPages(CAUUID* pPages) override;
    // ISupportErrorInfo: the display properties (IMEView to IMEView7) and the object methods
    // (IMEObject) leave error info for their failures.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // IMEDispatch: the model's data methods with success flags, the current filter, the
    // font, the interactor switch and the two sub-facades; IMEDispatch2_5_5_0_19 and
    // IMEDispatch2: the display properties, which are the view's own members (those of the same
    // name and signature serve both interfaces) and TopLayer.
    HRESULT InsertGeoDataToDB(VARIANT data, LONG* id, ERefreshType refresh, BOOL* ok) override;
    HRESULT UpdateGeoDataFromDB(VARIANT data, LONG* id, ERefreshType refresh, BOOL* ok) override;
    HRESULT DeleteGeoDataFromDB(LONG id, ERefreshType refresh, BOOL* ok) override;
    HRESULT DeleteAllDataFromDB(ERefreshType refresh, BOOL* ok) override;
    HRESULT ReadGeoDataFromDB(EFilterType type, VARIANT value, VARIANT* objects) override;
    HRESULT GetRecordSetByQuery(BSTR query, IUnknown** recordset, BOOL* ok) override;
    HRESULT GetRecordSetByID(LONG id, IUnknown** recordset, BOOL* ok) override;
    HRESULT get_UseTemporaryDataSet(VARIANT_BOOL* pVal) override;
    HRESULT put_UseTemporaryDataSet(VARIANT_BOOL newVal) override;
    HRESULT get_DispatchCurrentFilter(BSTR* pVal) override { return get_CurrentFilter(pVal); }
    HRESULT put_DispatchCurrentFilter(BSTR newVal) override { return put_CurrentFilter(newVal); }
    HRESULT GetFilterProperties(BSTR name, VARIANT* properties) override;
    HRESULT PutFilterProperties(BSTR name, VARIANT properties) override;
    // TRUE attaches the view's interactor and passes its clicks on as IMEDispatchEvents (a
    // second TRUE changes nothing); FALSE stops that and detaches it.
    HRESULT put_SetInteractor(VARIANT_BOOL newVal) override;
    HRESULT get_SetInteractor(VARIANT_BOOL* pVal) override;
    HRESULT get_Objects(IMEObjectsDispatch** pVal) override;
    HRESULT get_Interactor(IMEInteractorDispatch** pVal) override;
    HRESULT GetDefaultTextFont(LONG* lfHeight, LONG* lfWidth, LONG* lfEscapement,
                               LONG* lfOrientation, LONG* lfWeight, BYTE* lfItalic,
                               BYTE* lfUnderline, BYTE* lfStrikeOut, BYTE* lfCharSet,
                               BYTE* lfOutPrecision, BYTE* lfClipPrecision, BYTE* lfQuality,
                               BYTE* lfPitchAndFamily, BSTR* lfFaceName) override {
        return get_DefaultTextFont(lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                                   lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                                   lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
    }
    HRESULT PutDefaultTextFont(LONG lfHeight, LONG lfWidth, LONG lfEscapement, LONG lfOrientation,
                               LONG lfWeight, BYTE lfItalic, BYTE lfUnderline, BYTE lfStrikeOut,
                               BYTE lfCharSet, BYTE lfOutPrecision, BYTE lfClipPrecision,
                               BYTE lfQuality, BYTE lfPitchAndFamily, BSTR lfFaceName) override {
        return put_DefaultTextFont(lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight,
                                   lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision,
                                   lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName);
    }
    HRESULT get_ObjectTextColor(LONG* pVal) override { return get_ColorObjectText(pVal); }
    HRESULT put_ObjectTextColor(LONG newVal) override { return put_ColorObjectText(newVal); }
    HRESULT get_ObjectTextBKColor(LONG* pVal) override { return get_ColorObjectTextBK(pVal); }
    HRESULT put_ObjectTextBKColor(LONG newVal) override { return put_ColorObjectTextBK(newVal); }
    HRESULT get_TopLayer(VARIANT_BOOL* pVal) override;
    HRESULT put_TopLayer(VARIANT_BOOL newVal) override;
    HRESULT get_arrowQuickInfoPosition(EArrowPosition* pVal) override {
        return get_ArrowQuickInfoPosition(pVal);
    }
    HRESULT put_arrowQuickInfoPosition(EArrowPosition newVal) override {
        return put_ArrowQuickInfoPosition(newVal);
    }
    HRESULT get_arrowApexPosition(EArrowPosition* pVal) override {
        return get_ArrowApexPosition(pVal);
    }
    HRESULT put_arrowApexPosition(EArrowPosition newVal) override {
        return put_ArrowApexPosition(newVal);
    }
    std::span<const DispatchName> DispatchNames(const IMEDispatch2*) const noexcept override;
    HRESULT DispatchInvoke(const IMEDispatch2*, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    // Raises an event of IMEDispatchEvents on the hosts' sinks.
    void FireDispatchEvent(DISPID id, EFilterShape shape);
    // Late-bound calls of the number-valued display properties and of the two font members.
    HRESULT InvokeNumberProperty(DISPID id, bool put, DISPPARAMS& params, VARIANT* result,
                                 UINT* argErr);
    HRESULT InvokeGetFont(DISPPARAMS& params, UINT* argErr);
    HRESULT InvokePutFont(DISPPARAMS& params, UINT* argErr);

    // What the painting reads.
    const meview::GraphicalFilter& Filter() const noexcept { return m_filter; }
    const std::u16string& CurrentFilter() const noexcept { return m_currentFilter; }
    const meview::TextFontRecord& DefaultTextFont() const noexcept { return m_defaultFont; }
    bool ObjectTextShown() const noexcept { return m_showObjectText; }
    double ObjectTextMaxScale() const noexcept { return m_objectTextMaxScale; }
    // The priority the view reports: the overlay priority while an interactor is attached or
    // the bitmap cache is off, else the explicit symbol priority while it is in use, else the
    // normal one.
    bool OverlayState() const noexcept { return m_interactorAttached || !m_useBitmapCache; }
    // True while the model uses its temporary data set.
    bool ModelUsesDataSet();

    // For tests only: the surface each paint pass draws on, in place of the pass's device
    // context through the view's canvas, so that a test records the drawing.
    using SurfaceFactory =
        std::function<std::unique_ptr<meview::ObjectSurface>(HDC dc, GdiCanvas& canvas)>;
    void SetSurfaceFactoryForTesting(SurfaceFactory factory) {
        m_surfaceFactory = std::move(factory);
    }

protected:
    bool SupportsState(ELayerState capability) override;
    bool RefreshTopOnly() override { return OverlayState(); }
    // After the layer view's own settings: the default text font (Arial, height -12) and the
    // relative text priorities {255, 255, 0}.
    void LoadProperties() override;
    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                    ULONG priority) override;

private:
    // The layer view's Refresh over every map unit; its result is dropped.
    void RefreshWholeView();
    template <typename T> HRESULT SetAndRefresh(T& member, T value);
    // The drawing settings of the current pass.
    void PrepareSettings();
    // The row loop of one pass; the selection's handle set in the selection pass.
    HRESULT DrawRows(meview::ObjectDrawer& drawer, ITransform* transform, _Recordset* rows,
                     const RECT& updateRect, bool selectionPass, IHandleSet* selection);
    // Whether the view and its map view show quick info.
    bool QuickInfoShown();
    // Offers a row to the host before it is drawn; false when the host vetoes it.
    bool OfferRow(const meview::ObjectRow& row);
    void ShowQuickInfo(const meview::ObjectRow& row, ITransform* transform, bool selectionPass,
                       meview::ObjectDrawer& drawer);

    // Object access and writing.
    struct BatchInput {
        const std::vector<meview::AttributeValue>* changes = nullptr;
        const std::vector<POINT>* points = nullptr; // map units
        RECT rect{};                                // map units, with points
        POINT offset{0, 0};                         // map units
    };
    HRESULT SelectedIds(std::vector<int32_t>& ids);
    // The objects of the IDs in the object layout; null when they cannot be read.
    ComPtr<_Recordset> ReadObjects(const std::vector<int32_t>& ids);
    void BatchUpdate(const std::vector<int32_t>& ids, const BatchInput& input);
    bool WriteObject(bool isNew, int32_t id, int32_t type, const RECT& rect,
                     const std::vector<meview::AttributeValue>& entries,
                     const std::vector<POINT>& points);
    void FireSaveControl(bool saved);
    // A reference on the view for a call that raises the view's events: a host's sink may let
    // go of the view inside one, and the call goes on with it to its end.
    ComPtr<IMEView> HeldForEvents() noexcept {
        return ComPtr<IMEView>(static_cast<IMEView*>(this));
    }
    ComPtr<ITransform> Transform();
    POINT ToPixels(POINT p);
    POINT ToMap(POINT p);
    HRESULT GeometryWrite(VARIANT& geometry, bool isNew);
    HRESULT GeometryRead(VARIANT* result);

    meview::DefaultAttributes m_defaults;
    std::vector<int32_t> m_changed;
    LONG m_saveInterval = 1;
    bool m_pixelCoordinates = false;
    ConnectionPoint m_viewEvents;
    ConnectionPoint m_drawEvents;
    ConnectionPoint m_dispatchEvents;
    bool m_setInteractor = false;
    ComPtr<IMEInteractor> m_keptInteractor;
    ComPtr<IUnknown> m_interactorSink;
    DWORD m_sinkCookie = 0;
    ConnectionPoints m_connectionPoints;

    void ClearOtherSelections(IMapViewManager* manager);
    // Prepares a search: the result holds the map scale; the model's search interface.
    ComPtr<ILayerGeoSearch> PrepareSearch(VARIANT* result);
    std::unique_ptr<meview::ObjectRow> m_temporary;
    ComPtr<CMEInteractor> m_interactor;

    std::vector<ULONG> m_priorityList;
    EProviderKind m_providerKind = pkJET;
    bool m_useTemporaryDataSet = false;
    meview::DrawSettings m_settings;
    meview::PassState m_pass;
    SurfaceFactory m_surfaceFactory;

    bool m_useBitmapCache = true;
    bool m_interactorAttached = false;
    meview::TextFontRecord m_defaultFont;
    meview::GraphicalFilter m_filter;
    std::u16string m_currentFilter = u"Standard";
    bool m_showObjectText = false;
    double m_objectTextMaxScale = 0.0;
    bool m_showNumbers = true;
    LONG m_objectTextColor = 0x000000;
    LONG m_objectTextBkColor = 0xFFFFFF;
    LONG m_transparentColor = 0xFFFFFF;
    LONG m_objectTextWidth = 100;
    bool m_objectTextLayout = false;
    ULONG m_explicitSymbolPriority = 0x3FFFFFFF;
    bool m_useExplicitSymbolPriority = false;
    EArrowPosition m_arrowQuickInfoPosition = eaDefault;
    EArrowPosition m_arrowApexPosition = eaDefault;
};
