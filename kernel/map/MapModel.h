#pragma once
// The map model: one map folder with its "map.ini", the map's layer models in insertion order,
// the map views that show it, and the link to its map presenter. For every pair of layer model
// and map view it keeps one layer view: a managed layer model (ILayerModelManager) gets a new
// layer view of the class its layer presenter names; a self-viewing layer model (ILayerView)
// is attached to every map view itself.
//
// Results: every method answers E_FAIL when something fails unexpectedly. Before put_Path the
// getters answer their initial values (-1, the empty rectangle) with S_FALSE. A "map.ini" that
// is missing or incomplete is no error: absent integers read 0, an absent or non-numeric field
// of "TotalRect" keeps the value it had in the same load, and each load starts from the empty
// rectangle. InsertLayerModel: E_INVALIDARG for null, an equal name (case and surrounding
// blanks ignored) or a model that is neither managed nor self-viewing; E_ABORT without a
// presenter, on a listener's veto, or when no layer presenter can name the view class. A layer
// view that cannot be created or connected costs only that connection. InsertMapView:
// E_INVALIDARG for null or a view already listed, E_FAIL for a view without IMapViewManager.
// Remove operations: E_INVALIDARG for null or an object not listed (compared as objects).
// Enumerations answer snapshots.
//
// Events go through the presenter's IMapEvents, when it has one: QueryInsertLayerModel,
// OnLayerModelInserted and OnLayerModelRemoved, and from CExtMapModel also OnMapViewInserted
// and OnMapViewRemoved (raised after the map-view lock is released).
//
// Threads: the two lists are guarded by two recursive mutexes, always taken layer-model lock
// first, then map-view lock; layer-model events are raised under the layer-model lock, so a
// listener may call back into the model on the same thread.

#include "common/bstr/ExtPath.h"
#include "common/settings/IniCache.h"
#include "common/settings/MultiLanguageText.h"
#include "common/sync/SyncObject.h"
#include "interfaces/map/MapEvents.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "kernel/map/MapSearch.h"
#include "platform/com/ComObject.h"

#include <mutex>
#include <vector>

namespace maps {

// The rectangle that means "no extent": left > right and bottom > top.
inline constexpr RECT kEmptyTotalRect = {2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647};
// The whole world in map units.
inline constexpr RECT kWorldRect = {-20015087, 20015087, 20015087, -20015087};

// Two names are equal when, trimmed of spaces and upper-cased, they compare equal.
bool EqualNames(BSTR first, BSTR second);
// Whether two interface pointers belong to one object (null equals only null).
bool SameObject(IUnknown* first, IUnknown* second);

class CMapModel : public ComObject<CMapModel, IMapModel, IMapModelManager> {
public:
    CMapModel();
    ~CMapModel() override;

    // IMapModel
    HRESULT get_Path(BSTR* pVal) override;
    HRESULT put_Path(BSTR newVal) override;
    HRESULT get_VisibleName(BSTR* pVal) override;
    HRESULT put_VisibleName(BSTR newVal) override;
    HRESULT get_Name(BSTR* pVal) override;
    HRESULT get_TotalRect(RECT* pVal) override;
    HRESULT get_ID(LONG* pVal) override;
    HRESULT get_Version(LONG* pMajor, LONG* pMinor) override;
    HRESULT get_ReleaseDate(LONG* day, LONG* month, LONG* year) override;
    HRESULT get_SubMaps(BSTR* pVal) override;
    HRESULT InsertLayerModel(ILayerModel* layerModel) override;
    HRESULT RemoveLayerModel(ILayerModel* layerModel) override;
    HRESULT EnumLayerModels(GUID clsid, BSTR name, IEnumUnknown** ppenum) override;

    // IMapModelManager
    HRESULT InsertMapView(IMapView* mapView) override;
    HRESULT RemoveMapView(IMapView* mapView) override;
    HRESULT EnumMapViews(IEnumUnknown** ppenum) override;
    HRESULT get_MapPresenter(IMapPresenter** pVal) override;
    HRESULT put_MapPresenter(IMapPresenter* newVal) override;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

protected:
    // The presenter's IMapEvents, or null.
    ComPtr<IMapEvents> PresenterEvents() const;

private:
    ComPtr<IMapPresenter> Presenter() const;
    // Connects one layer view for the layer model and the map view; undoes it on failure.
    void ConnectLayerView(ILayerModel* model, ILayerModelManager* managed, const CLSID& viewClass,
                          IMapView* view);
    ComPtr<ILayerPresenter> FindLayerPresenter(IMapPresenter* presenter, ILayerModel* model);
    void ReadMapIni();

    ExtPath m_path;
    MultiLanguageText m_visibleName;
    RECT m_totalRect = kEmptyTotalRect;
    LONG m_nID = -1;
    LONG m_nVersionMajor = -1;
    LONG m_nVersionMinor = -1;
    LONG m_nReleaseDay = -1;
    LONG m_nReleaseMonth = -1;
    LONG m_nReleaseYear = -1;
    IniCache m_ini;

    CSyncMutex m_layerModelLock;
    std::vector<ComPtr<ILayerModel>> m_layerModels; // guarded by m_layerModelLock
    CSyncMutex m_mapViewLock;
    std::vector<ComPtr<IMapView>> m_mapViews; // guarded by m_mapViewLock

    mutable std::mutex m_presenterMutex;
    ComPtr<IMapPresenter> m_presenter; // guarded by m_presenterMutex
};

// The ExtMapModel component: the map model that also raises the map-view events and runs the
// map-wide searches over its layer models (IMapCommando, MapSearch.h). It may be created alone
// or as part of an outer object.
class CExtMapModel : public CMapModel, public IMapCommando {
public:
    static constexpr bool kAggregatable = true;

    CExtMapModel();
    ~CExtMapModel() override;
    CExtMapModel(const CExtMapModel&) = delete;
    CExtMapModel& operator=(const CExtMapModel&) = delete;

    // IUnknown: IMapModel (the identity), IMapModelManager and IMapCommando.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return CMapModel::AddRef(); }
    ULONG Release() override { return CMapModel::Release(); }

    HRESULT InsertMapView(IMapView* mapView) override;
    HRESULT RemoveMapView(IMapView* mapView) override;

    // IMapCommando
    HRESULT PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                          VARIANT* vResult) override;
    HRESULT EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                          VARIANT* vResult) override;
    HRESULT IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                               VARIANT* vResult) override;
    HRESULT TextSearch(LONG mode, BSTR searchText, VARIANT* vResult) override;
    HRESULT GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                           BSTR* description) override;
    HRESULT GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                              POINT* referencePoint) override;
    HRESULT GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) override;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

private:
    CMapCommando m_commando{*GetUnknown()};
};

} // namespace maps
