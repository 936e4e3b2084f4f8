#pragma once
// The interfaces of the map model, map view, presenters and layers through which the kernel's
// objects find each other. Each lists its methods in slot order; the objects behind them are
// the kernel's map model, map view, map presenter and layer classes. IDetail and the layer search
// interfaces declare only their identity here: their methods come with the classes that serve them.

#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/base/Rect.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

class IEnumUnknown;
class IDetail;
class IHandleSet;
class IMapInteractor;
class INotificationSet2;

inline constexpr IID IID_IMapModel = MakeGuid("AE39F968-FCA2-44C1-8FCF-097DAA9527E7");
inline constexpr IID IID_IMapModelManager = MakeGuid("4F3FF8CF-F5E6-4031-A8E3-681156938C4D");
inline constexpr IID IID_IMapPresenter = MakeGuid("FDC19F01-E3E2-428E-9C9D-F7F73BEA971A");
inline constexpr IID IID_IMapPresenterManager = MakeGuid("EF96236E-ED76-47DA-8628-085A943B85F8");
inline constexpr IID IID_IMapView = MakeGuid("DDCDF8AE-7096-4AB2-9086-B85587E44295");
inline constexpr IID IID_IMapViewManager = MakeGuid("3A0CDAFD-7305-48DA-B007-A9D31F4F8CB1");
inline constexpr IID IID_ILayerModel = MakeGuid("76AEB58D-8C05-43B6-9121-B68D5B07E302");
inline constexpr IID IID_ILayerModel2 = MakeGuid("6EC2FDFA-C2B0-4FEB-A6D6-DC2D2CAD74F7");
inline constexpr IID IID_ILayerModelManager = MakeGuid("7A2A131F-B849-4A40-88CC-573D6970EB3D");
inline constexpr IID IID_ILayerPresenter = MakeGuid("9469E2C1-D39D-4EFC-A0CB-F076B2939B5D");
inline constexpr IID IID_ILayerView = MakeGuid("7EEFFD44-1434-4565-B5A9-46F434F5F65E");
inline constexpr IID IID_ILayerView2 = MakeGuid("BB4E6C80-8918-4324-B8D0-BE720362D1FB");
inline constexpr IID IID_ILayerView3 = MakeGuid("59B32AB0-FE75-4BB8-891F-20C0FB7A11CF");
inline constexpr IID IID_ILayerViewManager = MakeGuid("2A12E4F3-2DCA-4BC9-B66B-1ADFF5206874");
inline constexpr IID IID_IMapView4 = MakeGuid("D80E2C51-8C68-49AE-9C49-8FDED078D82A");
inline constexpr IID IID__ICvn5 = MakeGuid("60E34D64-5E0E-46DB-AD49-4574E1B91134");
inline constexpr IID IID_INavigate = MakeGuid("DCBAECFD-9440-4EA7-A954-0E7013CB5FBC");
inline constexpr IID IID_ITransform = MakeGuid("184D0B73-E181-4B07-AB40-98172B04EA73");
inline constexpr IID IID_ILayerGeoSearch = MakeGuid("1F2D756A-6A33-4BDF-BA06-00BE30B2B6B3");
inline constexpr IID IID_ILayerCommando = MakeGuid("339F43D8-D1BF-485B-9F33-7241DAB495C6");
inline constexpr IID IID_ILayerGeoSearchDispatch = MakeGuid("6B1E4C2A-93D7-4F58-A0B6-2E8C5D71F943");
inline constexpr IID IID_IGeoObjects = MakeGuid("F12FB743-21B9-40C2-97F1-6ABAB1B71737");
inline constexpr IID IID_IDetail = MakeGuid("6EC0134F-007B-4056-BF62-3F185E88D77C");
inline constexpr IID IID_IDetail3 = MakeGuid("AF468FDB-21BF-4AE0-959B-032C20786C76");
inline constexpr CLSID CLSID_Detail = MakeGuid("CA438257-D091-4C7E-8C78-3D50D6C9A6E2");
inline constexpr IID IID_ILayer = MakeGuid("D77FC093-38C2-48B0-88CA-70DB0DF3D789");
inline constexpr IID IID_IEnumConfig = MakeGuid("A3E9BE19-D45C-42AD-90FF-1DD02D6347FB");

// The kernel's general-purpose object enumerator, filled through IEnumConfig and walked
// through IEnumUnknown.
inline constexpr CLSID CLSID_EnumUnknown = MakeGuid("57643D90-6802-41B1-BAA0-5BF253257C14");
// The kernel's map model and map presenter components.
inline constexpr CLSID CLSID_ExtMapModel = MakeGuid("8634A553-3FBC-4223-AA18-F477005E20AD");
inline constexpr CLSID CLSID_ExtMapPresenter = MakeGuid("EFD12B35-7499-421D-8061-DE268743B814");

// Coordinate formats; map units are Mercator coordinates.
enum ECoordFormat : int32_t {
    cfLOGICAL = 0,
    cfPIXEL = 1,
    cfSUPERKONFORM = 2,
    cfMERCATOR = 3,
    cfGEODECIMAL = 4,
    cfGEOMINSEK = 5,
    cfUTM = 6,
    cfGK = 7,
};

// State flags of a layer view; the last two are capabilities that cannot be set.
enum ELayerState : int32_t {
    lsNONE = 0,
    lsVISIBLE = 1,
    lsSELECTABLE = 2,
    lsALLSELECTABLE = 4,
    lsDROPABLE = 8,
    lsSHOWQUICKINFO = 16,
    lsSUPPORTSELECTION = 32,
    lsEXCLUSIVESELECTABLE = 64,
    lsSUPPORTQUICKINFO = 128,
};

class ILayerModel;
class ILayerPresenter;
class ILayerView;
class IMapPresenter;
class IMapView;

class IMapModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapModel;
    using Base = IUnknown;

    virtual HRESULT get_Path(BSTR* pVal) = 0;
    virtual HRESULT put_Path(BSTR newVal) = 0;
    virtual HRESULT get_VisibleName(BSTR* pVal) = 0;
    virtual HRESULT put_VisibleName(BSTR newVal) = 0;
    virtual HRESULT get_Name(BSTR* pVal) = 0;
    virtual HRESULT get_TotalRect(RECT* pVal) = 0;
    virtual HRESULT get_ID(LONG* pVal) = 0;
    virtual HRESULT get_Version(LONG* pMajor, LONG* pMinor) = 0;
    virtual HRESULT get_ReleaseDate(LONG* day, LONG* month, LONG* year) = 0;
    virtual HRESULT get_SubMaps(BSTR* pVal) = 0;
    virtual HRESULT InsertLayerModel(ILayerModel* layerModel) = 0;
    virtual HRESULT RemoveLayerModel(ILayerModel* layerModel) = 0;
    // The layer models matching the class identifier and the name, in list order.
    virtual HRESULT EnumLayerModels(GUID clsid, BSTR name, IEnumUnknown** ppenum) = 0;

protected:
    ~IMapModel() = default;
};

class IMapModelManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapModelManager;
    using Base = IUnknown;

    virtual HRESULT InsertMapView(IMapView* mapView) = 0;
    virtual HRESULT RemoveMapView(IMapView* mapView) = 0;
    virtual HRESULT EnumMapViews(IEnumUnknown** ppenum) = 0;
    virtual HRESULT get_MapPresenter(IMapPresenter** pVal) = 0;
    virtual HRESULT put_MapPresenter(IMapPresenter* newVal) = 0;

protected:
    ~IMapModelManager() = default;
};

// The first methods of the presenter interface chain; the temporary point and object and the
// language follow on the later interfaces of the chain, declared with the presenter.
class IMapPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapPresenter;
    using Base = IUnknown;

    virtual HRESULT InsertLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT RemoveLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT EnumLayerPresenters(IEnumUnknown** ppenum) = 0;

protected:
    ~IMapPresenter() = default;
};

inline constexpr IID IID_IMapPresenter2 = MakeGuid("12D61AFF-9C53-4D46-BF1A-162AA971216F");
inline constexpr IID IID_IMapPresenter3 = MakeGuid("EC4EBD9E-FE88-49DB-9BA9-202F759F854D");

// The temporary point and object that every map view of a presenter marks.
class IMapPresenter2 : public IMapPresenter {
public:
    static constexpr const IID& kIid = IID_IMapPresenter2;
    using Base = IMapPresenter;

    // S_FALSE when no point is set; the point last stored is written even then.
    virtual HRESULT GetTemporaryPoint(POINT* point) = 0;
    virtual HRESULT SetTemporaryPoint(POINT point) = 0;
    virtual HRESULT ResetTemporaryPoint() = 0;
    // layerModel may be null; S_FALSE when no object is set.
    virtual HRESULT GetTemporaryObject(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) = 0;
    virtual HRESULT SetTemporaryObject(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) = 0;
    virtual HRESULT ResetTemporaryObject() = 0;

protected:
    ~IMapPresenter2() = default;
};

// The presenter's interface language.
class IMapPresenter3 : public IMapPresenter2 {
public:
    static constexpr const IID& kIid = IID_IMapPresenter3;
    using Base = IMapPresenter2;

    virtual HRESULT get_ActualLanguageID(USHORT* pVal) = 0;
    // S_FALSE when unchanged.
    virtual HRESULT put_ActualLanguageID(USHORT newVal) = 0;

protected:
    ~IMapPresenter3() = default;
};

class IMapPresenterManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapPresenterManager;
    using Base = IUnknown;

    virtual HRESULT InsertMapModel(IMapModel* mapModel) = 0;
    virtual HRESULT RemoveMapModel(IMapModel* mapModel) = 0;
    virtual HRESULT EnumMapModels(IEnumUnknown** ppenum) = 0;

protected:
    ~IMapPresenterManager() = default;
};

class IClip;
class ITransform;

// The map view's state flags, paint quality and print mode, as the map view defines them.
enum EMapState : int32_t {};
enum EPaintQuality : int32_t {};
enum EPrintMode : int32_t {};
enum ENavigateFlags : int32_t {};
enum ELeftMouseButtonAction : int32_t {};
// The picture formats of the map view's export.
enum EGraficFormat : int32_t {
    gfBITMAP = 0,
    gfWMF = 1,
    gfGIF = 2,
    gfJPEG = 3,
    gfEMF = 4,
    gfSVG = 5,
};

class IMapView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapView;
    using Base = IUnknown;

    virtual HRESULT get_State(EMapState flags, char* pVal) = 0;
    virtual HRESULT put_State(EMapState flags, char newVal) = 0;
    virtual HRESULT get_Transform(ITransform** pVal) = 0;
    virtual HRESULT put_Transform(ITransform* newVal) = 0;
    virtual HRESULT get_Clip(IClip** pVal) = 0;
    virtual HRESULT put_Clip(IClip* newVal) = 0;
    virtual HRESULT get_OwnerWindow(LONG* pVal) = 0;
    virtual HRESULT put_OwnerWindow(LONG newVal) = 0;
    virtual HRESULT get_BackgndColor(ULONG* pVal) = 0;
    virtual HRESULT put_BackgndColor(ULONG newVal) = 0;
    virtual HRESULT get_ZoomDelta(LONG* pVal) = 0;
    virtual HRESULT put_ZoomDelta(LONG newVal) = 0;
    virtual HRESULT get_ScrollFactor(LONG* pVal) = 0;
    virtual HRESULT put_ScrollFactor(LONG newVal) = 0;
    virtual HRESULT IsPainting() = 0;
    virtual HRESULT get_GraficEngine(LONG* pVal) = 0;
    virtual HRESULT put_GraficEngine(LONG newVal) = 0;
    virtual HRESULT get_PaintQuality(EPaintQuality* pVal) = 0;
    virtual HRESULT put_PaintQuality(EPaintQuality newVal) = 0;
    virtual HRESULT get_MessageBreak() = 0;
    virtual HRESULT put_MessageBreak() = 0;
    virtual HRESULT get_Interruptable(char* pVal) = 0;
    virtual HRESULT put_Interruptable(char newVal) = 0;
    // The layer view's index in the view's paint order; E_INVALIDARG when it is not there.
    virtual HRESULT get_PriorityPos(ILayerView* layerView, ULONG* pVal) = 0;
    // Moves the layer view; newVal is read signed: -1 front, -2 end, -3 one step toward the
    // front, -4 one step toward the end, below -4 front, else the index (limited to the end).
    virtual HRESULT put_PriorityPos(ILayerView* layerView, ULONG newVal) = 0;
    // Asks for a repaint; with onlyTopPriorities only the layer views' overlay priorities.
    virtual HRESULT Refresh(char onlyTopPriorities) = 0;
    virtual HRESULT Print(LONG dc, RECT pixelRect) = 0;
    virtual HRESULT get_PrintMode(EPrintMode* pVal) = 0;
    virtual HRESULT put_PrintMode(EPrintMode newVal) = 0;
    virtual HRESULT ShowOptionDialog(POINT pos, BSTR caption) = 0;

protected:
    ~IMapView() = default;
};

// The map view's interface chain up to its fourth step; the slots of the second and third
// steps, whose identities the map view publishes with it, are listed in place.
class IMapView4 : public IMapView {
public:
    static constexpr const IID& kIid = IID_IMapView4;
    using Base = IMapView;

    // The second step.
    virtual HRESULT get_ExclusiveSelectable(ILayerView** layerView) = 0;
    virtual HRESULT put_ExclusiveSelectable(ILayerView* layerView) = 0;
    virtual HRESULT get_ScaleFactor(LONG dc, LONG dcInfo, double* scaleFactor) = 0;
    virtual HRESULT put_ScaleFactor(double scaleFactor) = 0;
    // The third step.
    // Writes the view's picture into a file: S_OK with *pVal VARIANT_TRUE when written,
    // S_FALSE when writing failed, E_NOTIMPL for an unsupported format, E_INVALIDARG for an
    // unusable file name.
    virtual HRESULT Export(BSTR fileName, EGraficFormat format, BOOL* pVal) = 0;
    // VARIANT_TRUE for the formats Export writes; E_INVALIDARG for a null pointer.
    virtual HRESULT GraphicFormatSupported(EGraficFormat format, BOOL* pVal) = 0;
    // The fourth step.
    // The text scale factor of the map view (for printing).
    virtual HRESULT get_ExtraScaleFactor(double* pVal) = 0;

protected:
    ~IMapView4() = default;
};

// The map view's side for the layers that draw through its map renderer (the kernel's and the
// layer modules'): the renderer, the scale correction, the rendering lock and the country
// information. Object addresses cross it as pointer-sized integers; the receiver borrows the
// objects and never frees them.
class _ICvn5 : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ICvn5;
    using Base = IUnknown;

    // The address of the view's map renderer facade; S_OK when the renderer is initialised,
    // E_FAIL when not, the address given in both cases.
    virtual HRESULT get_MapRenderer(intptr_t* pVal) = 0;
    virtual HRESULT ScaleCorrection(double* dCorrection) = 0;
    virtual HRESULT LockRendering(BOOL bStart) = 0;
    virtual HRESULT put_CountryInfo(intptr_t pVal) = 0;
    virtual HRESULT get_CountryInfo(intptr_t* pVal) = 0;
    virtual HRESULT IntermediateDraw() = 0;

protected:
    ~_ICvn5() = default;
};

class INavigate : public IUnknown {
public:
    static constexpr const IID& kIid = IID_INavigate;
    using Base = IUnknown;

    virtual HRESULT get_TotalRect(RECT* pVal) = 0;
    virtual HRESULT put_TotalRect(RECT newVal) = 0;
    virtual HRESULT get_LogicalRect(RECT* pVal) = 0;
    // The visible map section in map units (y upwards), unrotated.
    virtual HRESULT get_TrueLogicalRect(RECT* pVal) = 0;
    virtual HRESULT put_LogicalRect(RECT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT put_LogicalRectByPixelRect(RECT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_PixelRect(RECT* pVal) = 0;
    virtual HRESULT put_PixelRect(RECT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_MaxPixelsPerUnit(double* pVal) = 0;
    virtual HRESULT put_MaxPixelsPerUnit(double newVal) = 0;
    virtual HRESULT get_RotationAngle(double* pVal) = 0;
    virtual HRESULT put_RotationAngle(double newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_Center(POINT* pVal) = 0;
    virtual HRESULT put_Center(POINT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_Scale(double* pVal) = 0;
    virtual HRESULT put_Scale(double newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT Zoom(double factor, ENavigateFlags navFlags) = 0;
    virtual HRESULT ZoomTotal(ENavigateFlags navFlags) = 0;
    virtual HRESULT Scroll(LONG horz, LONG vert, char percent, ENavigateFlags navFlags) = 0;
    virtual HRESULT History(LONG steps, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_HistorySteps(LONG* pVal) = 0;
    virtual HRESULT put_HistorySteps(LONG newVal) = 0;
    virtual HRESULT put_LeftMouseButtonAction(ELeftMouseButtonAction newVal) = 0;
    virtual HRESULT get_LeftMouseButtonAction(ELeftMouseButtonAction* pVal) = 0;

protected:
    ~INavigate() = default;
};

// The point conversions of a view (the kernel's transform object; interfaces/map/
// TransformInterfaces.h holds its further interfaces).
class ITransform : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITransform;
    using Base = IUnknown;

    virtual HRESULT get_LogicalRect(RECT* pVal) = 0;
    virtual HRESULT put_LogicalRect(RECT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_PixelRect(RECT* pVal) = 0;
    virtual HRESULT put_PixelRect(RECT newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT get_RotationAngle(double* pVal) = 0;
    virtual HRESULT put_RotationAngle(double newVal, ENavigateFlags navFlags) = 0;
    virtual HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) = 0;
    virtual HRESULT ShrinkTrans(ECoordFormat from, ECoordFormat to, POINT* points, LONG* count) = 0;

protected:
    ~ITransform() = default;
};

class IMapViewManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapViewManager;
    using Base = IUnknown;

    virtual HRESULT InsertLayerView(ILayerView* layerView) = 0;
    virtual HRESULT RemoveLayerView(ILayerView* layerView) = 0;
    virtual HRESULT EnumLayerViews(IEnumUnknown** ppenum) = 0;
    virtual HRESULT InsertMapInteractor(IMapInteractor* mapInteractor) = 0;
    virtual HRESULT RemoveMapInteractor(IMapInteractor* mapInteractor) = 0;
    virtual HRESULT EnumMapInteractors(IEnumUnknown** ppenum) = 0;
    virtual HRESULT ChangeMapInteractor(IMapInteractor* mapInteractor, ULONG newPriority) = 0;
    virtual HRESULT get_MapModel(IMapModel** pVal) = 0;
    virtual HRESULT put_MapModel(IMapModel* newVal) = 0;

protected:
    ~IMapViewManager() = default;
};

inline constexpr IID IID_ITemporaryInteractor_5_4_1_18 =
    MakeGuid("FA7DAB5C-4211-4358-B159-59EEC54A2B60");
inline constexpr IID IID_ITemporaryInteractor2 = MakeGuid("841DD9D1-B029-4379-95A5-065E5EF6E8E9");
inline constexpr IID IID_ITemporaryInteractor = MakeGuid("9486137F-D227-4603-9A13-5CBC49EEA04B");

// The symbol shapes of the temporary interactor.
enum EShapeType : int32_t {
    stCIRCLE = 0,
    stCROSS = 1,
    stPOINTCIRCLE = 2,
};

// The map view's mark of one temporary point or object; setting one resets the other.
class ITemporaryInteractor_5_4_1_18 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITemporaryInteractor_5_4_1_18;
    using Base = IUnknown;

    virtual HRESULT get_Visible(char* pVal) = 0;
    virtual HRESULT put_Visible(char newVal) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT get_Point(POINT* pt) = 0;
    virtual HRESULT put_Point(POINT pt) = 0;
    virtual HRESULT get_Object(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) = 0;
    virtual HRESULT put_Object(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) = 0;
    virtual HRESULT get_Shape(EShapeType* pVal) = 0;
    virtual HRESULT put_Shape(EShapeType newVal) = 0;
    virtual HRESULT get_BlinkRate(LONG* pVal) = 0;
    virtual HRESULT put_BlinkRate(LONG newVal) = 0;
    virtual HRESULT get_SymbolColor(ULONG* pVal) = 0;
    virtual HRESULT put_SymbolColor(ULONG newVal) = 0;
    virtual HRESULT get_Size(LONG* pVal) = 0;
    virtual HRESULT put_Size(LONG newVal) = 0;

protected:
    ~ITemporaryInteractor_5_4_1_18() = default;
};

class ITemporaryInteractor2 : public ITemporaryInteractor_5_4_1_18 {
public:
    static constexpr const IID& kIid = IID_ITemporaryInteractor2;
    using Base = ITemporaryInteractor_5_4_1_18;

    virtual HRESULT put_UseMiles(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_UseMiles(VARIANT_BOOL* pVal) = 0;

protected:
    ~ITemporaryInteractor2() = default;
};

class ITemporaryInteractor : public ITemporaryInteractor2 {
public:
    static constexpr const IID& kIid = IID_ITemporaryInteractor;
    using Base = ITemporaryInteractor2;

    virtual HRESULT put_Text(BSTR newVal) = 0;
    virtual HRESULT get_Text(BSTR* pVal) = 0;

protected:
    ~ITemporaryInteractor() = default;
};

class ILayerModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerModel;
    using Base = IUnknown;

    virtual HRESULT get_ClassID(CLSID* out) = 0;
    virtual HRESULT get_Path(BSTR* out) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_VisibleName(BSTR* out) = 0;
    virtual HRESULT put_VisibleName(BSTR name) = 0;
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_TotalRect(RECT* out) = 0;
    virtual HRESULT get_CoordFormat(ECoordFormat* out) = 0;
    virtual HRESULT get_Categories(LONG* min, LONG* max) = 0;

protected:
    ~ILayerModel() = default;
};

class ILayerModel2 : public ILayerModel {
public:
    static constexpr const IID& kIid = IID_ILayerModel2;
    using Base = ILayerModel;

    // The visible name in the given language, else the plain visible name.
    virtual HRESULT get_VisibleNameExt(USHORT languageID, BSTR* out) = 0;

protected:
    ~ILayerModel2() = default;
};

class ILayerModelManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerModelManager;
    using Base = IUnknown;

    virtual HRESULT InsertLayerView(ILayerView* view) = 0;
    virtual HRESULT RemoveLayerView(ILayerView* view) = 0;
    virtual HRESULT EnumLayerViews(IEnumUnknown** out) = 0;
    virtual HRESULT get_LayerPresenter(ILayerPresenter** out) = 0;
    virtual HRESULT put_LayerPresenter(ILayerPresenter* presenter) = 0;

protected:
    ~ILayerModelManager() = default;
};

class ILayerPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerPresenter;
    using Base = IUnknown;

    virtual HRESULT get_Path(BSTR* out) = 0;
    virtual HRESULT put_Path(BSTR path) = 0;
    virtual HRESULT get_LayerViewCLSID(CLSID* out) = 0;
    virtual HRESULT get_LayerModelCLSID(CLSID* out) = 0;
    virtual HRESULT Locate(IMapModel* mapModel) = 0;
    virtual HRESULT Unlocate(IMapModel* mapModel) = 0;
    virtual HRESULT LocateLayerModel(IMapModel* mapModel, BSTR path) = 0;
    virtual HRESULT UnlocateLayerModel(IMapModel* mapModel, BSTR path) = 0;

protected:
    ~ILayerPresenter() = default;
};

// Device contexts cross this interface as 32-bit handle values.
class ILayerView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerView;
    using Base = IUnknown;

    virtual HRESULT put_MapView(IUnknown* mapView) = 0;
    virtual HRESULT get_State(ELayerState flags, char* out) = 0;
    virtual HRESULT put_State(ELayerState flags, char value) = 0;
    virtual HRESULT get_NumPriorities(LONG* out) = 0;
    virtual HRESULT get_Priority(LONG pos, ULONG* out) = 0;
    virtual HRESULT get_Detail(IDetail** out) = 0;
    virtual HRESULT get_Selection(INotificationSet2** out) = 0;
    virtual HRESULT InitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                              LONG* numPriorities) = 0;
    virtual HRESULT Paint(LONG dc, LONG dcInfo, RECT updateRect, ULONG priority) = 0;
    virtual HRESULT Refresh(RECT rect) = 0;
    virtual HRESULT get_DimmFactor(double* out) = 0;
    virtual HRESULT put_DimmFactor(double value) = 0;
    virtual HRESULT get_PaintFilter(IHandleSet** out) = 0;
    virtual HRESULT put_PaintFilter(IHandleSet* filter) = 0;
    // The popup menu's entry texts and styles, and the number of entries the view adds.
    virtual HRESULT PopupMenuCreated(VARIANT* strings, VARIANT* styles, LONG* count) = 0;
    virtual HRESULT PopupMenuActivated(LONG entry) = 0;
    virtual HRESULT get_Level(LONG* out) = 0;
    virtual HRESULT put_Level(LONG level) = 0;

protected:
    ~ILayerView() = default;
};

class ILayerView2 : public ILayerView {
public:
    static constexpr const IID& kIid = IID_ILayerView2;
    using Base = ILayerView;

    virtual HRESULT get_ServerName(BSTR* out) = 0;
    virtual HRESULT put_ServerName(BSTR name) = 0;

protected:
    ~ILayerView2() = default;
};

class ILayerView3 : public ILayerView2 {
public:
    static constexpr const IID& kIid = IID_ILayerView3;
    using Base = ILayerView2;

    virtual HRESULT get_VisibleName(BSTR* out) = 0;
    virtual HRESULT put_VisibleName(BSTR name) = 0;

protected:
    ~ILayerView3() = default;
};

class ILayerViewManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerViewManager;
    using Base = IUnknown;

    virtual HRESULT get_LayerModel(ILayerModel** out) = 0;
    virtual HRESULT put_LayerModel(ILayerModel* model) = 0;

protected:
    ~ILayerViewManager() = default;
};

// The filling side of the kernel's object enumerator.
class IEnumConfig : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumConfig;
    using Base = IUnknown;

    // Appends the object as passed, with one added reference.
    virtual HRESULT Insert(IUnknown* unk) = 0;

protected:
    ~IEnumConfig() = default;
};

// The searches of a layer model; each result arrives in vResult, which the model may also read
// as a restriction (a list of record keys) before it writes its result there.
class ILayerGeoSearch : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILayerGeoSearch;
    using Base = IUnknown;

    virtual HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) = 0;
    virtual HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) = 0;
    virtual HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) = 0;
    virtual HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) = 0;

protected:
    ~ILayerGeoSearch() = default;
};

// A layer model's answers about single objects, named by the halves of their handles.
class ILayerCommando : public ILayerGeoSearch {
public:
    static constexpr const IID& kIid = IID_ILayerCommando;
    using Base = ILayerGeoSearch;

    virtual HRESULT TextSearch(LONG type, BSTR searchText, VARIANT* vResult) = 0;
    virtual HRESULT GetDescription(LONG idHigh, LONG idLow, LONG mode, BSTR* description) = 0;
    virtual HRESULT GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint) = 0;
    virtual HRESULT GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) = 0;

protected:
    ~ILayerCommando() = default;
};

// The area searches of a layer model for scripts: the polygon as a two-dimensional array of
// VARIANT, one entry of dimension 1 per point (at least 4) and exactly two of dimension 2 (x,
// then y). E_INVALIDARG for another array. Dispatch ids: PolygonSearch 1, IntersectionSearch 2.
class ILayerGeoSearchDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILayerGeoSearchDispatch;
    using Base = IDispatch;

    virtual HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) = 0;
    virtual HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) = 0;

protected:
    ~ILayerGeoSearchDispatch() = default;
};

// A collection of object identifiers (the selected objects of a layer, or the objects its
// painting is restricted to). An identifier is a VARIANT holding an array of two VT_I4
// elements: the high and the low half of the object handle. Indexes are 0-based.
class IGeoObjects : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IGeoObjects;
    using Base = IDispatch;

    virtual HRESULT get_count(LONG* out) = 0;
    virtual HRESULT get_Item(VARIANT index, VARIANT* out) = 0;
    virtual HRESULT get__NewEnum(IUnknown** out) = 0;
    virtual HRESULT Add(VARIANT geoObject) = 0;
    virtual HRESULT Remove(VARIANT index) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~IGeoObjects() = default;
};

// The zoom-dependent settings of a layer view: scale thresholds (the ranges, descending) and
// integer zoom properties with one value per interval between them. Arrays handed out are
// allocated with CoTaskMemAlloc; the caller frees them.
class IDetail : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDetail;
    using Base = IUnknown;

    virtual HRESULT get_NumRanges(LONG* out) = 0;
    virtual HRESULT get_Ranges(double** ranges, LONG* count) = 0;
    virtual HRESULT put_Ranges(double* ranges, LONG count) = 0;
    virtual HRESULT get_ZoomProperty(LONG property, LONG** values, LONG* count) = 0;
    virtual HRESULT put_ZoomProperty(LONG property, LONG* values, LONG count) = 0;
    virtual HRESULT get_Level(LONG* out) = 0;
    virtual HRESULT put_Level(LONG level) = 0;
    virtual HRESULT get_ZoomPropertyByRange(LONG property, double scale, LONG* out) = 0;
    virtual HRESULT get_ZoomPropertyByScale(LONG property, INavigate* navigate, LONG* out) = 0;

protected:
    ~IDetail() = default;
};

// The detail's interface chain up to its third step; the slots of the second step, whose
// identity the detail publishes with it, are listed in place.
class IDetail3 : public IDetail {
public:
    static constexpr const IID& kIid = IID_IDetail3;
    using Base = IDetail;

    // The second step.
    virtual HRESULT get_Factor(double* out) = 0;
    virtual HRESULT put_Factor(double factor) = 0;
    // The third step.
    virtual HRESULT get_MaximalLevel(LONG* out) = 0;
    virtual HRESULT put_MaximalLevel(LONG level) = 0;

protected:
    ~IDetail3() = default;
};

// One layer of a map view for a host script: plain properties and methods over the layer's
// view and model. The search and command methods end with a flag that tells whether the
// layer answered.
class ILayer : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILayer;
    using Base = IDispatch;

    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_VisibleName(BSTR* out) = 0;
    virtual HRESULT put_VisibleName(BSTR name) = 0;
    virtual HRESULT get_Type(BSTR* out) = 0;
    virtual HRESULT get_MinimalCategory(LONG* out) = 0;
    virtual HRESULT get_MaximalCategory(LONG* out) = 0;
    virtual HRESULT get_CoordinateFormat(ECoordFormat* out) = 0;
    virtual HRESULT get_Path(BSTR* out) = 0;
    virtual HRESULT get_TotalRectLeft(LONG* out) = 0;
    virtual HRESULT get_TotalRectTop(LONG* out) = 0;
    virtual HRESULT get_TotalRectRight(LONG* out) = 0;
    virtual HRESULT get_TotalRectBottom(LONG* out) = 0;
    virtual HRESULT get_DetailLevel(LONG* out) = 0;
    virtual HRESULT put_DetailLevel(LONG level) = 0;
    virtual HRESULT get_DimmFactor(double* out) = 0;
    virtual HRESULT put_DimmFactor(double factor) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SupportsSelection(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Selectable(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Selectable(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AllSelectable(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_AllSelectable(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ExclusiveSelectable(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_ShowQuickInfo(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_ShowQuickInfo(VARIANT_BOOL value) = 0;
    virtual HRESULT get_SelectedObjects(IGeoObjects** out) = 0;
    virtual HRESULT get_PaintFilterObjects(IGeoObjects** out) = 0;
    virtual HRESULT NearestSearch(LONG x, LONG y, LONG maxResults, VARIANT* result,
                                  VARIANT_BOOL* found) = 0;
    virtual HRESULT EllipseSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                                  VARIANT_BOOL* found) = 0;
    virtual HRESULT RectangleSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                                    VARIANT_BOOL* found) = 0;
    virtual HRESULT GetReferencePoint(VARIANT id, LONG* x, LONG* y, VARIANT_BOOL* found) = 0;
    virtual HRESULT GetMBR(VARIANT id, LONG* left, LONG* top, LONG* right, LONG* bottom,
                           VARIANT_BOOL* found) = 0;
    virtual HRESULT GetDescription(VARIANT id, LONG mode, BSTR* description,
                                   VARIANT_BOOL* found) = 0;

protected:
    ~ILayer() = default;
};
