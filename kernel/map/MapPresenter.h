#pragma once
// The map presenter: the hub of one set of maps. It holds the layer presenters (one per layer
// model class) and the map models (one per name), links each map model back to itself, keeps
// the temporary point or object that every map view marks, the interface language, and hands
// the kernel's data access manager and its cache limits to other modules.
//
// Results: E_INVALIDARG for null arguments, a second layer presenter of the same model class,
// a map model whose name equals a listed one (or that has no IMapModelManager), and objects
// that are not listed; E_ABORT for a listener's veto; E_FAIL when something fails
// unexpectedly. Null out-pointers answer E_POINTER. Enumerations answer snapshots.
//
// ILanguageID is its one dual interface, so QueryInterface for IDispatch answers it: script
// hosts read and set the languages late-bound.
//
// CExtMapPresenter (the ExtMapPresenter component) adds the event sources: it answers
// IConnectionPointContainer, IMapEvents to IMapEvents4 and IMapPrintEvents, raises the
// map-model events outside its map-model lock, and, when its last reference goes, removes its
// remaining map models and layer presenters (with their events) before it is destroyed.
//
// Process-wide: the geographic language (initially 0) and the data access manager with its
// cache limits, shared by every presenter.
//
// Threads: the layer-presenter list and the map-model list each have a recursive mutex, held
// through their insert, remove and enumerate operations and the events these raise.

#include "common/component/LanguageIdDual.h"
#include "common/sync/SyncObject.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapEvents.h"
#include "kernel/map/MapEventSource.h"
#include "platform/com/ComObject.h"

#include <atomic>
#include <mutex>
#include <vector>

class DataAccessManagerHolder;

namespace maps {

// The kernel's data access manager holder, one per process.
DataAccessManagerHolder& KernelDataAccess();

// The process-wide language of geographic names (kernel/layers/GeoLanguage.h).
USHORT GeoLanguageID() noexcept;

class CMapPresenter : public ComObject<CMapPresenter, IMapPresenter3, LanguageIdDual,
                                       IMapPresenterManager, _ICvn5MapPresenter, _ICvn5KXSettings> {
public:
    CMapPresenter();
    ~CMapPresenter() override;

    // IMapPresenter, IMapPresenter2, IMapPresenter3
    HRESULT InsertLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT RemoveLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT EnumLayerPresenters(IEnumUnknown** ppenum) override;
    HRESULT GetTemporaryPoint(POINT* point) override;
    HRESULT SetTemporaryPoint(POINT point) override;
    HRESULT ResetTemporaryPoint() override;
    HRESULT GetTemporaryObject(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) override;
    HRESULT SetTemporaryObject(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) override;
    HRESULT ResetTemporaryObject() override;
    HRESULT get_ActualLanguageID(USHORT* pVal) override;
    HRESULT put_ActualLanguageID(USHORT newVal) override;

    // ILanguageID
    HRESULT put_GuiLanguageID(LONG newVal) override;
    HRESULT get_GuiLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageID(LONG newVal) override;
    HRESULT get_GeoLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageIDs(VARIANT newVal) override;
    HRESULT get_GeoLanguageIDs(VARIANT* pVal) override;

    // IMapPresenterManager
    HRESULT InsertMapModel(IMapModel* mapModel) override;
    HRESULT RemoveMapModel(IMapModel* mapModel) override;
    HRESULT EnumMapModels(IEnumUnknown** ppenum) override;

    // _ICvn5MapPresenter
    HRESULT get_KXVersion(BSTR* pVersion) override;
    HRESULT get_DataAccessManager(intptr_t* ppDAM) override;

    // _ICvn5KXSettings
    HRESULT put_MaxCacheBuffers(LONG num) override;
    HRESULT get_MaxCacheBuffers(LONG* num) override;
    HRESULT put_DesiredCacheBuffers(LONG num) override;
    HRESULT get_DesiredCacheBuffers(LONG* num) override;

protected:
    // Calls visit with every map view of every map model of this presenter; failures of one
    // model or view are passed by.
    template <class Visit> void ForEachMapView(Visit&& visit);

private:
    void RefreshMapViews();

    CSyncMutex m_layerPresenterLock;
    std::vector<ComPtr<ILayerPresenter>> m_layerPresenters; // guarded by m_layerPresenterLock
    CSyncMutex m_mapModelLock;
    std::vector<ComPtr<IMapModel>> m_mapModels; // guarded by m_mapModelLock

    std::atomic<USHORT> m_nActualLanguage;

    std::mutex m_temporaryMutex; // guards the temporary point and object
    bool m_bPointSet = false;
    bool m_bObjectSet = false;
    POINT m_point{0, 0};
    ComPtr<ILayerModel> m_objectModel;
    LONG m_nIDHigh = 0;
    LONG m_nIDLow = 0;
};

class CExtMapPresenter final : public CMapPresenter, public IConnectionPointContainer {
public:
    CExtMapPresenter();
    ~CExtMapPresenter() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    // The last release runs the clean-up first; references taken and dropped during it do not
    // destroy the object again.
    ULONG Release() override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    HRESULT InsertMapModel(IMapModel* mapModel) override;
    HRESULT RemoveMapModel(IMapModel* mapModel) override;

    // For tests: the event sources.
    CMapEventSource& MapEvents() noexcept { return m_events; }
    CMapPrintEventSource& PrintEvents() noexcept { return m_printEvents; }

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

private:
    void CleanUp() noexcept;

    CMapEventSource m_events;
    CMapPrintEventSource m_printEvents;
    std::atomic<bool> m_bCleaning{false};
    std::atomic<bool> m_bOwnReleased{false}; // the own reference went after the clean-up
};

} // namespace maps
