#pragma once
// The tear-off parts of the map control: each serves some of the control's interfaces and
// hands IUnknown to the control, so every part answers for the one object. Private to the
// control's implementation files.

#include "kernel/map/control/MapControl.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/PropertyPage.h"

#include <string_view>

class IAMPresenter;

namespace maps {

#define MAP_CONTROL_PART_UNKNOWN                                                                   \
    HRESULT QueryInterface(REFIID riid, void** ppv) override {                                     \
        return m_control.QueryInterface(riid, ppv);                                                \
    }                                                                                              \
    ULONG AddRef() override {                                                                      \
        return m_control.AddRef();                                                                 \
    }                                                                                              \
    ULONG Release() override {                                                                     \
        return m_control.Release();                                                                \
    }

// IMapControl and its IDispatch (MapControlDispatch.cpp).
class CMapControl::DispatchPart final : public IMapControl {
public:
    explicit DispatchPart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    HRESULT get_MapName(BSTR* pVal) override;
    HRESULT get_VisibleMapName(BSTR* pVal) override;
    HRESULT put_VisibleMapName(BSTR newVal) override;
    HRESULT get_Window(LONG* pVal) override;
    HRESULT get_Language(LONG* pVal) override;
    HRESULT put_Language(LONG newVal) override;
    HRESULT get_Layers(ILayers** pVal) override;
    HRESULT get_DataDictionary(BSTR* pVal) override;
    HRESULT put_DataDictionary(BSTR newVal) override;
    HRESULT SaveState(BSTR fileName, VARIANT_BOOL* pVal) override;
    HRESULT LoadState(BSTR fileName, VARIANT_BOOL* pVal) override;
    HRESULT get_AutoPaintingOrder(VARIANT_BOOL* pVal) override;
    HRESULT put_AutoPaintingOrder(VARIANT_BOOL newVal) override;
    HRESULT GetDrawPosition(ILayer* layer, LONG* pVal) override;
    HRESULT SetDrawPosition(ILayer* layer, LONG newVal, VARIANT absolute) override;
    HRESULT ResetExclusiveSelectable() override;
    HRESULT get_BackGroundColor(ULONG* pVal) override;
    HRESULT put_BackGroundColor(ULONG newVal) override;
    HRESULT get_DimmFactor(double* pVal) override;
    HRESULT put_DimmFactor(double newVal) override;
    HRESULT get_PaintQuality(EPaintQuality* pVal) override;
    HRESULT put_PaintQuality(EPaintQuality newVal) override;
    HRESULT get_StopPainting(VARIANT_BOOL* pVal) override;
    HRESULT put_StopPainting(VARIANT_BOOL newVal) override;
    HRESULT get_Interruptable(VARIANT_BOOL* pVal) override;
    HRESULT put_Interruptable(VARIANT_BOOL newVal) override;
    HRESULT get_Painting(VARIANT_BOOL* pVal) override;
    HRESULT get_Printing(VARIANT_BOOL* pVal) override;
    HRESULT get_PrintMode(EPrintMode* pVal) override;
    HRESULT put_PrintMode(EPrintMode newVal) override;
    HRESULT get_TotalRectLeft(LONG* pVal) override;
    HRESULT put_TotalRectLeft(LONG newVal) override;
    HRESULT get_TotalRectTop(LONG* pVal) override;
    HRESULT put_TotalRectTop(LONG newVal) override;
    HRESULT get_TotalRectRight(LONG* pVal) override;
    HRESULT put_TotalRectRight(LONG newVal) override;
    HRESULT get_TotalRectBottom(LONG* pVal) override;
    HRESULT put_TotalRectBottom(LONG newVal) override;
    HRESULT SetTotalRect(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT GetTotalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT get_MaxPixelsPerUnit(double* pVal) override;
    HRESULT put_MaxPixelsPerUnit(double newVal) override;
    HRESULT get_LogicalRectLeft(LONG* pVal) override;
    HRESULT put_LogicalRectLeft(LONG newVal) override;
    HRESULT get_LogicalRectTop(LONG* pVal) override;
    HRESULT put_LogicalRectTop(LONG newVal) override;
    HRESULT get_LogicalRectRight(LONG* pVal) override;
    HRESULT put_LogicalRectRight(LONG newVal) override;
    HRESULT get_LogicalRectBottom(LONG* pVal) override;
    HRESULT put_LogicalRectBottom(LONG newVal) override;
    HRESULT SetLogicalRect(LONG left, LONG top, LONG right, LONG bottom) override;
    HRESULT GetLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT get_TrueLogicalRectLeft(LONG* pVal) override;
    HRESULT get_TrueLogicalRectTop(LONG* pVal) override;
    HRESULT get_TrueLogicalRectRight(LONG* pVal) override;
    HRESULT get_TrueLogicalRectBottom(LONG* pVal) override;
    HRESULT GetTrueLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT GetDeviceRect(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
    HRESULT Refresh(VARIANT onlyTopLayers) override;
    HRESULT ZoomIn(VARIANT onlyCheck, VARIANT_BOOL* pVal) override;
    HRESULT ZoomOut(VARIANT onlyCheck, VARIANT_BOOL* pVal) override;
    HRESULT ZoomTotal(VARIANT onlyCheck, VARIANT_BOOL* pVal) override;
    HRESULT Zoom(double factor, VARIANT onlyCheck, VARIANT_BOOL* pVal) override;
    HRESULT Scroll(LONG x, LONG y, VARIANT_BOOL percent, VARIANT onlyCheck,
                   VARIANT_BOOL* pVal) override;
    HRESULT get_CenterX(LONG* pVal) override;
    HRESULT put_CenterX(LONG newVal) override;
    HRESULT get_CenterY(LONG* pVal) override;
    HRESULT put_CenterY(LONG newVal) override;
    HRESULT get_Scaling(double* pVal) override;
    HRESULT put_Scaling(double newVal) override;
    HRESULT get_RotationAngle(double* pVal) override;
    HRESULT put_RotationAngle(double newVal) override;
    HRESULT get_History(IHistory** pVal) override;
    HRESULT get_Scrolling(IScrolling** pVal) override;
    HRESULT get_Zooming(IZooming** pVal) override;
    HRESULT get_Temporary(ITemporary** pVal) override;
    HRESULT get_Scale_(IScale** pVal) override;
    HRESULT get_Compass(ICompass** pVal) override;
    HRESULT get_ShowQuickInfos(VARIANT_BOOL* pVal) override;
    HRESULT put_ShowQuickInfos(VARIANT_BOOL newVal) override;
    HRESULT PrintMap(LONG dc, LONG left, LONG top, LONG right, LONG bottom,
                     VARIANT_BOOL* pVal) override;
    HRESULT Export(BSTR fileName, EGraficFormat format, VARIANT_BOOL* pVal) override;
    HRESULT GraphicFormatSupported(EGraficFormat format, VARIANT_BOOL* pVal) override;
    HRESULT Transform(ECoordFormat cfIn, LONG xIn, LONG yIn, ECoordFormat cfOut, LONG* xOut,
                      LONG* yOut, VARIANT_BOOL* pVal) override;
    HRESULT GetDistance(LONG p1x, LONG p1y, LONG p2x, LONG p2y, double* distance) override;
    HRESULT ShowOptionDialog(LONG xPos, LONG yPos, VARIANT title) override;
    HRESULT RectangleSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                            VARIANT* vResult, VARIANT_BOOL* pVal) override;
    HRESULT EllipseSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                          VARIANT* vResult, VARIANT_BOOL* pVal) override;
    HRESULT NearestSearch(ECoordFormat cf, LONG x, LONG y, LONG maxResults, VARIANT* vResult,
                          VARIANT_BOOL* pVal) override;
    HRESULT GetMBR(VARIANT objects, LONG* left, LONG* top, LONG* right, LONG* bottom,
                   VARIANT_BOOL* pVal) override;
    HRESULT get_ExclusiveSelectableLayer(ILayer** pVal) override;
    HRESULT put_ExclusiveSelectableLayer(ILayer* newVal) override;

private:
    HRESULT StateFlag(EMapState flag, VARIANT_BOOL* pVal);
    HRESULT SetStateFlag(EMapState flag, VARIANT_BOOL value);
    RECT TotalRect();
    RECT LogicalRect();
    HRESULT PutTotalSide(LONG RECT::*side, LONG value);
    HRESULT PutLogicalSide(LONG RECT::*side, LONG value);
    // The search result as (layer, geo objects[, extra]) rows of the layers in the collection.
    HRESULT ConvertResult(VARIANT& raw, int columns, VARIANT* vResult);
    // Invoke's property gets and puts and its method calls (MapControlInvoke.cpp).
    HRESULT InvokeGet(DISPID id, DISPPARAMS& params, VARIANT& result, UINT* argErr);
    HRESULT InvokePut(DISPID id, DISPPARAMS& params, UINT* argErr);
    HRESULT InvokeMethod(DISPID id, DISPPARAMS& params, VARIANT& result, UINT* argErr);
    // The navigation and display object of the getter id, as VT_DISPATCH.
    HRESULT GetNavigationObject(DISPID id, VARIANT& result);

    CMapControl& m_control;
};

// The hosting interfaces of the object, its window and its drawing.
class CMapControl::OlePart final : public IOleObject,
                                   public IOleInPlaceObjectWindowless,
                                   public IViewObjectEx {
public:
    explicit OlePart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD dwSaveOption) override;
    // The container names the control: its new full moniker (given, or asked from the site)
    // goes to the object's advise sinks.
    HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) override;
    // The moniker the client site gives for the control.
    HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex,
                   HWND hwndParent, const RECT* lprcPosRect) override;
    HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* pClsid) override;
    HRESULT GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    // The content's extent in 0.01 mm.
    HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    // The sinks that hear of the control's save, close and new name.
    HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    HRESULT Unadvise(DWORD dwConnection) override;
    HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override;
    HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) override;
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    HRESULT GetWindow(HWND* phwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override { return m_control.Deactivate(); }
    HRESULT UIDeactivate() override { return S_OK; }
    HRESULT SetObjectRects(const RECT* lprcPosRect, const RECT* lprcClipRect) override;
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
    // The message as the control's window would take it.
    HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;
    // The control takes no drops: E_NOTIMPL, no drop target.
    HRESULT GetDropTarget(IDropTarget** ppDropTarget) override;

    // IViewObject, IViewObject2, IViewObjectEx
    HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                 HDC hdcTargetDev, HDC hdcDraw, const RECT* lprcBounds, const RECT* lprcWBounds,
                 ContinueFn pfnContinue, ULONG_PTR dwContinue) override;
    HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
    // The one sink that hears when the content is drawn anew (a new section, a repaint the
    // host, the view or the model asks for).
    HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override;
    HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override;
    HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd,
                      SIZEL* lpsizel) override;
    HRESULT GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
    HRESULT GetViewStatus(DWORD* pdwStatus) override;
    HRESULT QueryHitPoint(DWORD dwAspect, const RECT* pRectBounds, POINT ptlLoc, LONG lCloseHint,
                          DWORD* pHitResult) override;
    HRESULT QueryHitRect(DWORD dwAspect, const RECT* pRectBounds, const RECT* pRectLoc,
                         LONG lCloseHint, DWORD* pHitResult) override;
    HRESULT GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd, HDC hicTargetDev,
                             DVEXTENTINFO* pExtentInfo, SIZEL* pSizel) override;

private:
    CMapControl& m_control;
};

// The active object, the control's hosting information, quick activation, its picture as
// data, its class information and its property pages (the view's).
class CMapControl::ActivePart final : public IOleInPlaceActiveObject,
                                      public IOleControl,
                                      public IQuickActivate,
                                      public IDataObject,
                                      public IProvideClassInfo2,
                                      public ISpecifyPropertyPages {
public:
    explicit ActivePart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    // IOleWindow, IOleInPlaceActiveObject
    HRESULT GetWindow(HWND* phwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The control has no accelerators of its own.
    HRESULT TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }

    // IOleControl
    HRESULT GetControlInfo(CONTROLINFO* pCI) override;
    // The control has no mnemonics: a call is the caller's mistake (E_NOTIMPL).
    HRESULT OnMnemonic(LPMSG pMsg) override;
    HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
    HRESULT FreezeEvents(BOOL bFreeze) override;

    // IQuickActivate
    HRESULT QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) override;
    HRESULT SetContentExtent(SIZEL* pSizel) override;
    HRESULT GetContentExtent(SIZEL* pSizel) override;

    // IDataObject: the content as a bitmap (CF_BITMAP in TYMED_GDI), an enhanced metafile
    // (CF_ENHMETAFILE in TYMED_ENHMF) or a metafile picture (CF_METAFILEPICT in TYMED_MFPICT),
    // drawn at the control's extent. Its advise sinks hear of every change of the section the
    // control shows (a map opened, a zoom, a pan), with the picture drawn anew.
    HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* pformatetc) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The three formats for DATADIR_GET; the control takes no data (DATADIR_SET: E_NOTIMPL).
    HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
    HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                    DWORD* pdwConnection) override;
    HRESULT DUnadvise(DWORD dwConnection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

    // IProvideClassInfo, IProvideClassInfo2: the class's type information made from its
    // registration (platform/com/ClassInfo.h), as it has no type library.
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;
    HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;

    // ISpecifyPropertyPages: the map view's pages.
    HRESULT GetPages(CAUUID* pPages) override;

private:
    CMapControl& m_control;
};

// The seven connection points.
class CMapControl::ContainerPart final : public IConnectionPointContainer {
public:
    explicit ContainerPart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

private:
    CMapControl& m_control;
};

// The raise interface of the map events: the map event source's, except that the two popup
// events raise the control's event of the same name first.
class CMapControl::MapEventsPart final : public IMapEvents4 {
public:
    explicit MapEventsPart(CMapControl& control) noexcept
        : m_control(control), m_events(control.m_events) {}
    MAP_CONTROL_PART_UNKNOWN

    HRESULT OnInsertMapModels(IMapPresenterManager* m) override {
        return m_events.OnInsertMapModels(m);
    }
    HRESULT QueryInsertLayerPresenter(ILayerPresenter* p) override {
        return m_events.QueryInsertLayerPresenter(p);
    }
    HRESULT OnLayerPresenterInserted(ILayerPresenter* p) override {
        return m_events.OnLayerPresenterInserted(p);
    }
    HRESULT OnLayerPresenterRemoved(ILayerPresenter* p) override {
        return m_events.OnLayerPresenterRemoved(p);
    }
    HRESULT QueryInsertLayerModel(ILayerModel* l, IMapModel* m) override {
        return m_events.QueryInsertLayerModel(l, m);
    }
    HRESULT OnLayerModelInserted(ILayerModel* l, IMapModel* m) override {
        return m_events.OnLayerModelInserted(l, m);
    }
    HRESULT OnLayerModelRemoved(ILayerModel* l, IMapModel* m) override {
        return m_events.OnLayerModelRemoved(l, m);
    }
    // The control's presenter and model are the plain ones: no map-model or map-view events.
    HRESULT QueryInsertMapModel(IMapModel*) override { return S_OK; }
    HRESULT OnMapModelInserted(IMapModel*) override { return S_OK; }
    HRESULT OnMapModelRemoved(IMapModel*) override { return S_OK; }
    HRESULT OnMapViewInserted(IMapView*, IMapModel*) override { return S_OK; }
    HRESULT OnMapViewRemoved(IMapView*, IMapModel*) override { return S_OK; }
    HRESULT QueryInsertSubMap(LONG id) override { return m_events.QueryInsertSubMap(id); }
    HRESULT OnBeginPaint(IMapView* v) override { return m_events.OnBeginPaint(v); }
    HRESULT OnEndPaint(IMapView* v) override { return m_events.OnEndPaint(v); }
    HRESULT OnLogicalRectChanged(IMapView* v, RECT r) override {
        return m_events.OnLogicalRectChanged(v, r);
    }
    HRESULT OnNavigationChanged(IMapView* v) override { return m_events.OnNavigationChanged(v); }
    HRESULT OnPopupMenuCreated(IMapView* v, LONG menu, LONG* actCommand) override;
    HRESULT OnPopupMenuCommand(IMapView* v, LONG menu, LONG command) override;
    HRESULT OnNextLayerPaint(IMapView* v, ILayerView* l, ULONG priority, LONG dc,
                             LONG dcInfo) override {
        return m_events.OnNextLayerPaint(v, l, priority, dc, dcInfo);
    }
    HRESULT OnContinuePaint(IMapView* v) override { return m_events.OnContinuePaint(v); }
    HRESULT OnBeginPaintExt(IMapView* v, LONG dc, LONG dcInfo) override {
        return m_events.OnBeginPaintExt(v, dc, dcInfo);
    }
    HRESULT OnEndPaintExt(IMapView* v, LONG dc, LONG dcInfo, char aborted) override {
        return m_events.OnEndPaintExt(v, dc, dcInfo, aborted);
    }
    HRESULT OnRemoteError(BSTR* server) override { return m_events.OnRemoteError(server); }
    HRESULT OnLanguageChanged(USHORT language) override {
        return m_events.OnLanguageChanged(language);
    }

private:
    CMapControl& m_control;
    CMapEventSource& m_events;
};

// Extra layers of the address monitor, the map editor and a CAD viewer (ExtraLayers.cpp).
class CMapControl::ExtraLayersPart final : public IExtraLayerManager2 {
public:
    explicit ExtraLayersPart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    HRESULT InsertLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) override;
    HRESULT RemoveLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) override;
    HRESULT CreateNewLayer(ELayerKind lkLayer, EDBType dbType, BSTR bstrDBName,
                           BSTR bstrVisibleName, BSTR bstrPath, BSTR bstrDataSource,
                           BSTR bstrCreateUserID, BSTR bstrCreatePassword, BSTR bstrUserID,
                           BSTR bstrPassword, VARIANT_BOOL* pVal) override;

private:
    IMapPresenter* MapPresenter();
    // put_ExtraPath with mode 1 (insert) or 0 (remove).
    HRESULT PutExtraPath(ELayerKind lkLayer, BSTR bstrExtraPath, LONG mode, VARIANT_BOOL* pVal);
    // The schema and geo index of a new address table, then its layer through presenter.
    HRESULT CreateAddressMonitorLayer(IAMPresenter* presenter, BSTR dbName, BSTR visibleName,
                                      std::u16string_view connection, ComPtr<ILayerModel>& model);

    CMapControl& m_control;
};

class CMapControl::UnlocatePart final : public IUnlocate {
public:
    explicit UnlocatePart(CMapControl& control) noexcept : m_control(control) {}
    MAP_CONTROL_PART_UNKNOWN

    HRESULT ForcedUnlocate() override { return m_control.Unlocate(); }

private:
    CMapControl& m_control;
};

#undef MAP_CONTROL_PART_UNKNOWN

} // namespace maps
