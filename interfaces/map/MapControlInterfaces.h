#pragma once
// The map control's interfaces: IMapControl, the host's scripting interface (dual: called
// through the vtable or late-bound through IDispatch), the event interface IMapControlEvents
// (a dispatch interface: every event is an Invoke with the DISPID below), IUnlocate, the layer
// collection ILayers, and the extra layers (IExtraLayerManager, IExtraLayerManager2) with the
// CAD viewer presenter they reach.
//
// IMapControl's DISPIDs are listed with the members (kDispId...); GetIDsOfNames finds a member
// by its name without regard to case. Optional arguments are VARIANTs: an argument that is
// missing (VT_EMPTY, or VT_ERROR with DISP_E_PARAMNOTFOUND) takes the default the member
// names. Flags in and out are VARIANT_BOOL (VARIANT_TRUE -1, VARIANT_FALSE 0).

#include "interfaces/map/MapControlObjectInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_MapControl = MakeGuid("A44C9B9B-53BD-43EE-99F1-666F1AF253F9");
inline constexpr GUID LIBID_MapControl = MakeGuid("B1EBABAA-C1D9-449B-8812-36AD7EE94DE2");
inline constexpr IID IID_IMapControl = MakeGuid("F2F77151-1C3C-4A80-92EF-B3417EDEF1E9");
inline constexpr IID IID_IMapControlEvents = MakeGuid("DE13AAEA-C530-4266-88BE-C872D0986A20");
inline constexpr IID IID_IUnlocate = MakeGuid("1429508B-6B8E-434D-8C71-6E03571B6D2B");
inline constexpr IID IID_ILayers = MakeGuid("9F6B63DD-5440-4F1B-ACDA-66A3D7870E31");
inline constexpr IID IID_IExtraLayerManager = MakeGuid("FFB27169-C1EA-4E0A-AEBE-67F42ECC2155");
inline constexpr IID IID_IExtraLayerManager2 = MakeGuid("3A46BA37-8373-41FA-82AB-002263FAB022");
inline constexpr IID IID_ICADViewerPresenter = MakeGuid("EE3D17B0-6C1F-4FD1-82CC-13BA0EC1453D");

// The DISPIDs of IMapControlEvents.
inline constexpr DISPID kDispIdOnBeginPaint = 1;
inline constexpr DISPID kDispIdOnContinuePaint = 2;
inline constexpr DISPID kDispIdOnNextLayerPaint = 3;
inline constexpr DISPID kDispIdOnEndPaint = 4;
inline constexpr DISPID kDispIdOnLayerInserted = 5;
inline constexpr DISPID kDispIdOnLayerRemoved = 6;
inline constexpr DISPID kDispIdOnLogicalRectChanged = 7;
inline constexpr DISPID kDispIdOnNavigationChanged = 8;
inline constexpr DISPID kDispIdOnPopupMenuCreated = 9;
inline constexpr DISPID kDispIdOnPopupMenuCommand = 10;
inline constexpr DISPID kDispIdOnMouseAction = 11;

enum EMouseAction : int32_t { maDOWN = 0, maMOVE = 1, maUP = 2, maDBLCLK = 3 };
enum EPressedButton : int32_t { pbNONE = 0, pbLEFT = 1, pbMIDDLE = 2, pbRIGHT = 3 };

// The event interface. Arguments of each event (first argument first; DISPPARAMS holds them
// last first):
//   1 OnBeginPaint        control, hDC I4, hDCInfo I4, fPrinting BOOL
//   2 OnContinuePaint     control, hDC, hDCInfo, fPrinting, fContinue BOOL* (in/out)
//   3 OnNextLayerPaint    control, layer ILayer, lPriority I4, hDC, hDCInfo, fPrinting,
//                         fContinue BOOL*
//   4 OnEndPaint          control, hDC, hDCInfo, fPrinting, fAborted BOOL
//   5 OnLayerInserted     control, layer
//   6 OnLayerRemoved      control, layer
//   7 OnLogicalRectChanged control, left, top, right, bottom (I4)
//   8 OnNavigationChanged control
//   9 OnPopupMenuCreated  control, lMenu I4, lActCommand I4* (in/out)
//  10 OnPopupMenuCommand  control, lMenu I4, lCommand I4
//  11 OnMouseAction       control, action I4, button I4, fShift, fCtrl, fAlt, fBeforeInteractors
//                         (BOOL), x I4, y I4, fContinue BOOL*
// The control and the layer travel as VT_DISPATCH, by-reference flags as VT_BYREF|VT_BOOL and
// lActCommand as VT_BYREF|VT_I4. A sink must answer this interface's IID to be connected.
class IMapControlEvents : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMapControlEvents;
    using Base = IDispatch;

protected:
    ~IMapControlEvents() = default;
};

// The control's own DISPIDs.
enum EMapControlDispId : DISPID {
    kDispIdMapName = 1,
    kDispIdVisibleMapName,
    kDispIdWindow,
    kDispIdLanguage,
    kDispIdLanguageSupported,
    kDispIdDataDictionary,
    kDispIdSaveState,
    kDispIdLoadState,
    kDispIdAutoPaintingOrder,
    kDispIdGetDrawPosition,
    kDispIdSetDrawPosition = 11,
    kDispIdResetExclusiveSelectable,
    kDispIdBackGroundColor,
    kDispIdDimmFactor,
    kDispIdPaintQuality,
    kDispIdStopPainting,
    kDispIdInterruptable,
    kDispIdPainting,
    kDispIdPrinting,
    kDispIdPrintMode,
    kDispIdTotalRectLeft = 21,
    kDispIdTotalRectTop,
    kDispIdTotalRectRight,
    kDispIdTotalRectBottom,
    kDispIdSetTotalRect,
    kDispIdGetTotalRect,
    kDispIdMaxPixelsPerUnit,
    kDispIdLogicalRectLeft,
    kDispIdLogicalRectTop,
    kDispIdLogicalRectRight,
    kDispIdLogicalRectBottom = 31,
    kDispIdSetLogicalRect,
    kDispIdGetLogicalRect,
    kDispIdTrueLogicalRectLeft,
    kDispIdTrueLogicalRectTop,
    kDispIdTrueLogicalRectRight,
    kDispIdTrueLogicalRectBottom,
    kDispIdGetTrueLogicalRect,
    kDispIdGetDeviceRect,
    kDispIdRefresh,
    kDispIdZoomIn = 41,
    kDispIdZoomOut,
    kDispIdZoomTotal,
    kDispIdZoom,
    kDispIdScroll,
    kDispIdCenterX,
    kDispIdCenterY,
    kDispIdScaling,
    kDispIdRotationAngle,
    kDispIdShowQuickInfos,
    kDispIdPrintMap = 51,
    kDispIdExport,
    kDispIdGraphicFormatSupported,
    kDispIdTransform,
    kDispIdGetDistance,
    kDispIdShowOptionDialog,
    kDispIdRectangleSearch,
    kDispIdEllipseSearch,
    kDispIdNearestSearch,
    kDispIdGetMBR,
    kDispIdExclusiveSelectableLayer = 61,
};

// The DISPIDs of the navigation and display objects' getters.
enum EMapControlObjectDispId : DISPID {
    kDispIdHistory = 101,
    kDispIdScrolling,
    kDispIdZooming,
    kDispIdTemporary,
    kDispIdScale,
    kDispIdCompass,
};

// IMapControl's layer collection (get only).
inline constexpr DISPID kDispIdLayers = 80;

// The layer collection of the control (IMapControl::Layers): the ILayer of every layer view of
// the control's view, in the order the layers came. An index is a VARIANT: a text finds the
// layer of that name (without regard to case), a layer object finds itself (by identity), a
// layer model finds the layer whose model has the same name, and anything else is converted to
// a number and taken as a 0-based position. Item answers S_FALSE with a null layer when
// nothing matches; _NewEnum a snapshot of the layers as VT_DISPATCH. Add inserts the layer's
// view into the control's view, Remove takes the indexed layer's view out of it; both answer
// the view's result, and Remove S_FALSE for an index that matches nothing.
// DISPIDs: count 1, Item DISPID_VALUE, _NewEnum DISPID_NEWENUM, Add 2, Remove 3.
class ILayers : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILayers;
    using Base = IDispatch;

    virtual HRESULT get_count(LONG* out) = 0;
    virtual HRESULT get_Item(VARIANT index, ILayer** out) = 0;
    virtual HRESULT get__NewEnum(IUnknown** out) = 0;
    virtual HRESULT Add(ILayer* layer) = 0;
    virtual HRESULT Remove(VARIANT index) = 0;

protected:
    ~ILayers() = default;
};

// The host's interface of the map control. Rectangles are in map units, y growing upwards
// (left, top, right, bottom with top > bottom); device rectangles in pixels.
class IMapControl : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IMapControl;
    using Base = IDispatch;

    virtual HRESULT get_MapName(BSTR* pVal) = 0;
    virtual HRESULT get_VisibleMapName(BSTR* pVal) = 0;
    virtual HRESULT put_VisibleMapName(BSTR newVal) = 0;
    // The control's window handle (0 before in-place activation).
    virtual HRESULT get_Window(LONG* pVal) = 0;
    virtual HRESULT get_Language(LONG* pVal) = 0;
    virtual HRESULT put_Language(LONG newVal) = 0;
    // The layer collection, one object for the control's life.
    virtual HRESULT get_Layers(ILayers** pVal) = 0;
    // The Locator's data dictionary: a map's "map.ini" makes that folder the control's map.
    virtual HRESULT get_DataDictionary(BSTR* pVal) = 0;
    virtual HRESULT put_DataDictionary(BSTR newVal) = 0;
    virtual HRESULT SaveState(BSTR fileName, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT LoadState(BSTR fileName, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_AutoPaintingOrder(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_AutoPaintingOrder(VARIANT_BOOL newVal) = 0;
    virtual HRESULT GetDrawPosition(ILayer* layer, LONG* pVal) = 0;
    // absolute: optional, default TRUE.
    virtual HRESULT SetDrawPosition(ILayer* layer, LONG newVal, VARIANT absolute) = 0;
    virtual HRESULT ResetExclusiveSelectable() = 0;
    // An OLE colour: a colour reference, or a system colour index with the top bit set.
    virtual HRESULT get_BackGroundColor(ULONG* pVal) = 0;
    virtual HRESULT put_BackGroundColor(ULONG newVal) = 0;
    // Kept in [-1, 1] and handed to every layer view; the same value again answers S_FALSE.
    virtual HRESULT get_DimmFactor(double* pVal) = 0;
    virtual HRESULT put_DimmFactor(double newVal) = 0;
    virtual HRESULT get_PaintQuality(EPaintQuality* pVal) = 0;
    virtual HRESULT put_PaintQuality(EPaintQuality newVal) = 0;
    virtual HRESULT get_StopPainting(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_StopPainting(VARIANT_BOOL newVal) = 0;
    // FALSE: a window paint runs to its end on the window's thread.
    virtual HRESULT get_Interruptable(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Interruptable(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_Painting(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_Printing(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_PrintMode(EPrintMode* pVal) = 0;
    virtual HRESULT put_PrintMode(EPrintMode newVal) = 0;
    virtual HRESULT get_TotalRectLeft(LONG* pVal) = 0;
    virtual HRESULT put_TotalRectLeft(LONG newVal) = 0;
    virtual HRESULT get_TotalRectTop(LONG* pVal) = 0;
    virtual HRESULT put_TotalRectTop(LONG newVal) = 0;
    virtual HRESULT get_TotalRectRight(LONG* pVal) = 0;
    virtual HRESULT put_TotalRectRight(LONG newVal) = 0;
    virtual HRESULT get_TotalRectBottom(LONG* pVal) = 0;
    virtual HRESULT put_TotalRectBottom(LONG newVal) = 0;
    virtual HRESULT SetTotalRect(LONG left, LONG top, LONG right, LONG bottom) = 0;
    virtual HRESULT GetTotalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    virtual HRESULT get_MaxPixelsPerUnit(double* pVal) = 0;
    virtual HRESULT put_MaxPixelsPerUnit(double newVal) = 0;
    virtual HRESULT get_LogicalRectLeft(LONG* pVal) = 0;
    virtual HRESULT put_LogicalRectLeft(LONG newVal) = 0;
    virtual HRESULT get_LogicalRectTop(LONG* pVal) = 0;
    virtual HRESULT put_LogicalRectTop(LONG newVal) = 0;
    virtual HRESULT get_LogicalRectRight(LONG* pVal) = 0;
    virtual HRESULT put_LogicalRectRight(LONG newVal) = 0;
    virtual HRESULT get_LogicalRectBottom(LONG* pVal) = 0;
    virtual HRESULT put_LogicalRectBottom(LONG newVal) = 0;
    virtual HRESULT SetLogicalRect(LONG left, LONG top, LONG right, LONG bottom) = 0;
    virtual HRESULT GetLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    virtual HRESULT get_TrueLogicalRectLeft(LONG* pVal) = 0;
    virtual HRESULT get_TrueLogicalRectTop(LONG* pVal) = 0;
    virtual HRESULT get_TrueLogicalRectRight(LONG* pVal) = 0;
    virtual HRESULT get_TrueLogicalRectBottom(LONG* pVal) = 0;
    virtual HRESULT GetTrueLogicalRect(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    virtual HRESULT GetDeviceRect(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    // onlyTopLayers: optional, default FALSE.
    virtual HRESULT Refresh(VARIANT onlyTopLayers) = 0;
    // onlyCheck: optional, default FALSE; TRUE only tests. pVal: TRUE when the view answered
    // S_OK.
    virtual HRESULT ZoomIn(VARIANT onlyCheck, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT ZoomOut(VARIANT onlyCheck, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT ZoomTotal(VARIANT onlyCheck, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT Zoom(double factor, VARIANT onlyCheck, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT Scroll(LONG x, LONG y, VARIANT_BOOL percent, VARIANT onlyCheck,
                           VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_CenterX(LONG* pVal) = 0;
    virtual HRESULT put_CenterX(LONG newVal) = 0;
    virtual HRESULT get_CenterY(LONG* pVal) = 0;
    virtual HRESULT put_CenterY(LONG newVal) = 0;
    virtual HRESULT get_Scaling(double* pVal) = 0;
    virtual HRESULT put_Scaling(double newVal) = 0;
    virtual HRESULT get_RotationAngle(double* pVal) = 0;
    virtual HRESULT put_RotationAngle(double newVal) = 0;
    // The navigation and display objects (MapControlObjectInterfaces.h). The history object
    // always exists; the others answer E_FAIL while the view has no map model or no
    // interactor of their kind.
    virtual HRESULT get_History(IHistory** pVal) = 0;
    virtual HRESULT get_Scrolling(IScrolling** pVal) = 0;
    virtual HRESULT get_Zooming(IZooming** pVal) = 0;
    virtual HRESULT get_Temporary(ITemporary** pVal) = 0;
    virtual HRESULT get_Scale_(IScale** pVal) = 0;
    virtual HRESULT get_Compass(ICompass** pVal) = 0;
    virtual HRESULT get_ShowQuickInfos(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_ShowQuickInfos(VARIANT_BOOL newVal) = 0;
    virtual HRESULT PrintMap(LONG dc, LONG left, LONG top, LONG right, LONG bottom,
                             VARIANT_BOOL* pVal) = 0;
    virtual HRESULT Export(BSTR fileName, EGraficFormat format, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GraphicFormatSupported(EGraficFormat format, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT Transform(ECoordFormat cfIn, LONG xIn, LONG yIn, ECoordFormat cfOut, LONG* xOut,
                              LONG* yOut, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GetDistance(LONG p1x, LONG p1y, LONG p2x, LONG p2y, double* distance) = 0;
    // xPos, yPos: default -1; title: optional.
    virtual HRESULT ShowOptionDialog(LONG xPos, LONG yPos, VARIANT title) = 0;
    // The searches answer a 2 x n (nearest: 3 x n) array of (layer, geo objects[, extra]).
    virtual HRESULT RectangleSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                                    VARIANT* vResult, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT EllipseSearch(ECoordFormat cf, LONG left, LONG top, LONG right, LONG bottom,
                                  VARIANT* vResult, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT NearestSearch(ECoordFormat cf, LONG x, LONG y, LONG maxResults,
                                  VARIANT* vResult, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT GetMBR(VARIANT objects, LONG* left, LONG* top, LONG* right, LONG* bottom,
                           VARIANT_BOOL* pVal) = 0;
    virtual HRESULT get_ExclusiveSelectableLayer(ILayer** pVal) = 0;
    virtual HRESULT put_ExclusiveSelectableLayer(ILayer* newVal) = 0;

protected:
    ~IMapControl() = default;
};

// Lets a host release the control's map and layer presenters without closing the control.
class IUnlocate : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IUnlocate;
    using Base = IUnknown;

    virtual HRESULT ForcedUnlocate() = 0;

protected:
    ~IUnlocate() = default;
};

// The layer modules whose layers the control can show besides those of its map folder.
enum ELayerKind : int32_t { lkAddressMonitor = 0, lkMapEditor = 1, lkCADViewer = 2 };
// The databases of a new layer: a file database (dbJET), two database servers (dbSQL, dbORA),
// the map editor's temporary model (dbCACHE) and a further server kind (dbNCL).
enum EDBType : int32_t { dbJET = 0, dbSQL = 1, dbORA = 2, dbCACHE = 3, dbNCL = 4 };

// Extra layers: the control hands the request to the first layer presenter of its map
// presenter that serves the kind. InsertLayer and RemoveLayer try the presenters in order
// until one answers S_OK with a layer model; *pVal tells whether one did (the answer is S_OK
// either way).
class IExtraLayerManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IExtraLayerManager;
    using Base = IUnknown;

    virtual HRESULT InsertLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) = 0;
    virtual HRESULT RemoveLayer(ELayerKind lkLayer, BSTR bstrExtraPath, VARIANT_BOOL* pVal) = 0;

protected:
    ~IExtraLayerManager() = default;
};

// A new, empty database layer of a kind. The texts after bstrVisibleName are optional (null
// or empty when not given). With an empty bstrPath, a server database (dbSQL, dbORA, dbNCL)
// is reached through a connection text made of its provider, bstrDataSource, bstrUserID and,
// when not empty, bstrPassword; a value that could be read as more than one value is quoted.
// S_FALSE: no database name, dbCACHE for a kind other than the map editor, a server without
// data source or user id, or no presenter of the kind. E_INVALIDARG with error info: a password
// (bstrPassword or bstrCreatePassword) for a database file (dbJET) of the address monitor or
// the map editor, which cannot be protected by one. An address monitor layer whose schema
// refuses its names or cannot make its geo index (a server that cannot be reached): that
// failure's code, with error info that says why. Otherwise the presenter's result; *pVal is
// TRUE when it answered S_OK with a layer model.
class IExtraLayerManager2 : public IExtraLayerManager {
public:
    static constexpr const IID& kIid = IID_IExtraLayerManager2;
    using Base = IExtraLayerManager;

    virtual HRESULT CreateNewLayer(ELayerKind lkLayer, EDBType dbType, BSTR bstrDBName,
                                   BSTR bstrVisibleName, BSTR bstrPath, BSTR bstrDataSource,
                                   BSTR bstrCreateUserID, BSTR bstrCreatePassword, BSTR bstrUserID,
                                   BSTR bstrPassword, VARIANT_BOOL* pVal) = 0;

protected:
    ~IExtraLayerManager2() = default;
};

// The layer presenter of a CAD viewer layer module (outside this system): put_ExtraPath as the
// other layer modules have it (mode 1 inserts, 0 removes), and the creation of a new layer,
// which gets every argument the host gave.
class ICADViewerPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ICADViewerPresenter;
    using Base = IUnknown;

    virtual HRESULT put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                                  ILayerModel** pLayerModel) = 0;
    virtual HRESULT CreateNewLayer(IMapPresenter* MapPresenter, BSTR bstrPath, BSTR bstrDBName,
                                   BSTR bstrVisibleName, BSTR bstrDataSource, BSTR bstrCreateUserID,
                                   BSTR bstrCreatePassword, BSTR bstrUserID, BSTR bstrPassword,
                                   EDBType dbType, ILayerModel** pLayerModel) = 0;

protected:
    ~ICADViewerPresenter() = default;
};
