/*
 * Keeps the lists of layer presenters and map models, the temporary mark and the languages, and
 * pushes changes of mark and language out to the map views. ForEachMapView walks there from the
 * presenter's own IUnknown and passes over failures, while RefreshMapViews copies the model list
 * under its lock and lets failures through. CMapPresenter raises events by asking its own object
 * for the event interfaces, which CExtMapPresenter answers from its event sources.
 * CExtMapPresenter also counts one reference of its own, so that the last outside release can
 * empty both lists while the object is still alive.
 */
#include "kernel/map/MapPresenter.h"

#include "kernel/layers/KernelDataAccess.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/layers/GeoLanguage.h"
#include "kernel/map/MapModel.h"
#include "platform/base/LanguageId.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>

namespace maps {
namespace {

const com::ErrorSource kSource{IID_IMapPresenter, u"Cartavion5.Kernel.MapPresenter", E_FAIL};

// The lowest limit put_MaxCacheBuffers accepts: 10 passes, 9 answers E_INVALIDARG. The desired
// count has no such floor and may be 0.
constexpr LONG kMinMaxCacheBuffers = 10;

// Names are read from the model at each comparison and not stored with the list, so a renamed
// model is compared under its current name.
ExtBSTR NameOf(IMapModel* model) {
    OwnedBstr text;
    model->get_Name(text.Out());
    return ExtBSTR(text.Get());
}

// Reads the enumerator to its end before the caller acts on anything. The vector holds a reference
// to each object, so callers can remove models or views while looping without disturbing the walk.
std::vector<ComPtr<IUnknown>> Drain(UnknownEnumerator& walk) {
    std::vector<ComPtr<IUnknown>> objects;
    ComPtr<IUnknown> object;
    while (walk.Next(object)) {
        objects.push_back(std::move(object));
    }
    return objects;
}

// The first interactor of the view that answers ITemporaryInteractor, or null.
ComPtr<ITemporaryInteractor> TemporaryInteractorOf(IUnknown* view) {
    UnknownEnumerator interactors;
    interactors.ForMapInteractors(view);
    ComPtr<IUnknown> interactor;
    while (interactors.Next(interactor)) {
        ComPtr<ITemporaryInteractor> temporary;
        if (SUCCEEDED(interactor->QueryInterface(IID_ITemporaryInteractor, temporary.PutVoid()))) {
            return temporary;
        }
    }
    return nullptr;
}

} // namespace

DataAccessManagerHolder& KernelDataAccess() {
    return layers::KernelDataAccess();
}

USHORT GeoLanguageID() noexcept {
    return layers::GeoLanguageID();
}

// The interface language starts as the user's default, so putting that same value before any other
// change answers S_FALSE.
CMapPresenter::CMapPresenter() : m_nActualLanguage(GetUserDefaultLangID()) {
    CountObjectLifetime("CMapPresenter", true);
}

CMapPresenter::~CMapPresenter() {
    CountObjectLifetime("CMapPresenter", false);
}

// Each level is drained before its objects are visited, so visit may change the collections. The
// try blocks are nested so that a failing view costs one view and a failing enumeration of views
// costs one model; a failure while the models themselves are enumerated still goes to the caller.
template <class Visit> void CMapPresenter::ForEachMapView(Visit&& visit) {
    UnknownEnumerator models;
    models.ForMapModels(GetUnknown());
    for (const ComPtr<IUnknown>& model : Drain(models)) {
        try {
            UnknownEnumerator views;
            views.ForMapViews(model.Get());
            for (const ComPtr<IUnknown>& view : Drain(views)) {
                try {
                    visit(view.Get());
                } catch (...) {
                    // One view that fails leaves the others to be visited.
                }
            }
        } catch (...) {
            // Likewise one model.
        }
    }
}

// Layer presenters

HRESULT CMapPresenter::InsertLayerPresenter(ILayerPresenter* layerPresenter) {
    if (layerPresenter == nullptr) {
        return E_INVALIDARG;
    }
    // The lock spans the duplicate check, the listener's query and the insertion, so another
    // thread cannot list a presenter of the same class in between.
    return com::Guarded(kSource, [&]() -> HRESULT {
        CSyncLock lock(m_layerPresenterLock);
        lock.Lock();
        CLSID modelClass = CLSID_NULL;
        layerPresenter->get_LayerModelCLSID(&modelClass);
        for (const ComPtr<ILayerPresenter>& listed : m_layerPresenters) {
            CLSID listedClass = CLSID_NULL;
            // A listed presenter that fails to tell its class is passed over. With classes A and B
            // listed, a new presenter of B is refused before a listener is asked.
            if (SUCCEEDED(listed->get_LayerModelCLSID(&listedClass)) && listedClass == modelClass) {
                return E_INVALIDARG;
            }
        }
        // When the object does not answer IMapEvents, events stays null and the insertion goes
        // ahead without query or notice.
        ComPtr<IMapEvents> events;
        GetUnknown()->QueryInterface(IID_IMapEvents, events.PutVoid());
        // S_OK alone lets the insertion pass: S_FALSE, though a success code, counts as a veto
        // just as a failure does.
        if (events != nullptr && events->QueryInsertLayerPresenter(layerPresenter) != S_OK) {
            return E_ABORT;
        }
        m_layerPresenters.emplace_back(layerPresenter);
        if (events != nullptr) {
            events->OnLayerPresenterInserted(layerPresenter);
        }
        return S_OK;
    });
}

HRESULT CMapPresenter::RemoveLayerPresenter(ILayerPresenter* layerPresenter) {
    if (layerPresenter == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        CSyncLock lock(m_layerPresenterLock);
        lock.Lock();
        // The caller's pointer is matched by object identity, since one COM object can hand out
        // different pointers for different interfaces.
        const auto found = std::find_if(
            m_layerPresenters.begin(), m_layerPresenters.end(),
            [&](const ComPtr<ILayerPresenter>& p) { return SameObject(p.Get(), layerPresenter); });
        if (found == m_layerPresenters.end()) {
            return E_INVALIDARG;
        }
        // Keeps the presenter alive and gives the second search something to look for: found may
        // no longer be valid once a listener has changed the vector. Plain comparison is enough
        // there, as listed is a copy of the stored pointer.
        const ComPtr<ILayerPresenter> listed = *found;
        ComPtr<IMapEvents> events;
        GetUnknown()->QueryInterface(IID_IMapEvents, events.PutVoid());
        if (events != nullptr) {
            events->OnLayerPresenterRemoved(layerPresenter); // while still listed
        }
        // A listener may have removed it already, on this thread: erasing at the end of the
        // list would drop another presenter.
        if (const auto still =
                std::find(m_layerPresenters.begin(), m_layerPresenters.end(), listed);
            still != m_layerPresenters.end()) {
            m_layerPresenters.erase(still);
        }
        return S_OK;
    });
}

HRESULT CMapPresenter::EnumLayerPresenters(IEnumUnknown** ppenum) {
    return com::Guarded(kSource, [&] {
        CSyncLock lock(m_layerPresenterLock);
        lock.Lock();
        return MakeEnumSnapshot(m_layerPresenters, ppenum);
    });
}

// Temporary point and object

HRESULT CMapPresenter::GetTemporaryPoint(POINT* point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    // The point is written even when none is set, and S_FALSE then marks it as not current. Before
    // the first set it is (0, 0); after a reset it is still the last point.
    std::lock_guard guard(m_temporaryMutex);
    *point = m_point;
    return m_bPointSet ? S_OK : S_FALSE;
}

HRESULT CMapPresenter::SetTemporaryPoint(POINT point) {
    return com::Guarded(kSource, [&] {
        // Resetting first makes point and object exclude each other, since either reset clears
        // both flags, and lets the views drop the old mark before the new one arrives. After a set
        // of (3, 4), GetTemporaryPoint answers S_OK with (3, 4) and GetTemporaryObject answers
        // S_FALSE.
        ResetTemporaryObject();
        {
            // This mutex is not recursive, so it covers the member writes alone: an interactor
            // called below can read the temporary point or object on the same thread without
            // blocking.
            std::lock_guard guard(m_temporaryMutex);
            m_point = point;
            m_bPointSet = true;
        }
        ForEachMapView([&](IUnknown* view) {
            if (const auto temporary = TemporaryInteractorOf(view); temporary != nullptr) {
                temporary->put_Point(point);
            }
        });
        return S_OK;
    });
}

HRESULT CMapPresenter::ResetTemporaryPoint() {
    return com::Guarded(kSource, [&] {
        {
            std::lock_guard guard(m_temporaryMutex);
            // Only the flags change. The point, the layer model and the handle keep their last
            // values, so the getters' output has to be read together with their result.
            m_bPointSet = false;
            m_bObjectSet = false;
        }
        ForEachMapView([&](IUnknown* view) {
            if (const auto temporary = TemporaryInteractorOf(view); temporary != nullptr) {
                temporary->Reset();
            }
        });
        return S_OK;
    });
}

HRESULT CMapPresenter::GetTemporaryObject(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) {
    if (IDHigh == nullptr || IDLow == nullptr) {
        return E_POINTER;
    }
    std::lock_guard guard(m_temporaryMutex);
    // The layer model is optional for the caller, the two handle halves are not. Detach hands over
    // the reference of a temporary ComPtr, so the caller receives one of its own to release.
    // Taking it under the mutex keeps SetTemporaryObject from swapping the model in between.
    if (layerModel != nullptr) {
        *layerModel = ComPtr<ILayerModel>(m_objectModel).Detach();
    }
    *IDHigh = m_nIDHigh;
    *IDLow = m_nIDLow;
    return m_bObjectSet ? S_OK : S_FALSE;
}

HRESULT CMapPresenter::SetTemporaryObject(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) {
    return com::Guarded(kSource, [&] {
        ResetTemporaryPoint();
        // A last release can run foreign code, and code that came back for the temporary object
        // would block on a mutex its own thread holds. Moving the old model here puts its release
        // at the end of the lambda.
        ComPtr<ILayerModel> previous; // released outside the lock
        {
            std::lock_guard guard(m_temporaryMutex);
            previous = std::move(m_objectModel);
            m_objectModel = layerModel;
            m_nIDHigh = IDHigh;
            m_nIDLow = IDLow;
            m_bObjectSet = true;
        }
        ForEachMapView([&](IUnknown* view) {
            if (const auto temporary = TemporaryInteractorOf(view); temporary != nullptr) {
                temporary->put_Object(layerModel, IDHigh, IDLow);
            }
        });
        return S_OK;
    });
}

HRESULT CMapPresenter::ResetTemporaryObject() {
    // The interactors have a single Reset for both kinds of mark, so the two resets are one
    // operation.
    return ResetTemporaryPoint();
}

// Languages

void CMapPresenter::RefreshMapViews() {
    std::vector<ComPtr<IMapModel>> models;
    {
        // The list is copied under the lock and the views are refreshed after it, so a refresh can
        // call back or wait for another thread without the model list being held. The copied
        // references keep a model alive if it is removed meanwhile.
        CSyncLock lock(m_mapModelLock);
        lock.Lock();
        models = m_mapModels;
    }
    for (const ComPtr<IMapModel>& model : models) {
        UnknownEnumerator views;
        views.ForMapViews(model.Get());
        for (const ComPtr<IUnknown>& view : Drain(views)) {
            ComPtr<IMapView> mapView;
            if (SUCCEEDED(view->QueryInterface(IID_IMapView, mapView.PutVoid()))) {
                mapView->Refresh(0);
            }
        }
    }
}

HRESULT CMapPresenter::get_ActualLanguageID(USHORT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_nActualLanguage.load();
    return S_OK;
}

HRESULT CMapPresenter::put_ActualLanguageID(USHORT newVal) {
    return com::Guarded(kSource, [&]() -> HRESULT {
        // Setting and comparing are one atomic step, so of two threads putting the same new value
        // only one announces it. Starting from 0x0409, putting 0x0407 twice answers S_OK, then
        // S_FALSE without event or refresh.
        if (m_nActualLanguage.exchange(newVal) == newVal) {
            return S_FALSE;
        }
        ComPtr<IMapEvents4> events;
        if (SUCCEEDED(GetUnknown()->QueryInterface(IID_IMapEvents4, events.PutVoid()))) {
            // Listeners hear of the change before the views are refreshed; get_ActualLanguageID
            // already answers the new value at this point.
            events->OnLanguageChanged(newVal);
        }
        RefreshMapViews();
        return S_OK;
    });
}

HRESULT CMapPresenter::put_GuiLanguageID(LONG newVal) {
    ComPtr<IMapPresenter3> self;
    GetUnknown()->QueryInterface(IID_IMapPresenter3, self.PutVoid());
    // Takes the same path as put_ActualLanguageID, event and refresh included. Only the low 16
    // bits count: 0x00010407 becomes 0x0407.
    return self->put_ActualLanguageID(static_cast<USHORT>(newVal & 0xFFFF));
}

HRESULT CMapPresenter::get_GuiLanguageID(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = static_cast<LONG>(m_nActualLanguage.load());
    return S_OK;
}

HRESULT CMapPresenter::put_GeoLanguageID(LONG newVal) {
    return com::Guarded(kSource, [&]() -> HRESULT {
        const auto language = static_cast<USHORT>(newVal & 0xFFFF);
        // A false answer ends here with S_FALSE and no refresh. Unlike the interface language,
        // this one raises no event.
        if (!layers::SetGeoLanguageID(language)) {
            return S_FALSE;
        }
        RefreshMapViews();
        return S_OK;
    });
}

HRESULT CMapPresenter::get_GeoLanguageID(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = static_cast<LONG>(GeoLanguageID());
    return S_OK;
}

HRESULT CMapPresenter::put_GeoLanguageIDs(VARIANT) {
    return E_NOTIMPL;
}

HRESULT CMapPresenter::get_GeoLanguageIDs(VARIANT*) {
    return E_NOTIMPL;
}

// Map models

HRESULT CMapPresenter::InsertMapModel(IMapModel* mapModel) {
    if (mapModel == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        CSyncLock lock(m_mapModelLock);
        lock.Lock();
        const ExtBSTR name = NameOf(mapModel);
        for (const ComPtr<IMapModel>& listed : m_mapModels) {
            // The names are compared under the lock that also covers the insertion, so two threads
            // cannot list maps of one name side by side.
            if (EqualNames(NameOf(listed.Get()).Get(), name.Get())) {
                return E_INVALIDARG;
            }
        }
        // A model that cannot be linked back could never be taken apart again.
        ComPtr<IMapModelManager> manager;
        // Asked before the model is listed, so a refusal leaves both the list and the model
        // untouched.
        if (FAILED(mapModel->QueryInterface(IID_IMapModelManager, manager.PutVoid()))) {
            return E_INVALIDARG;
        }
        m_mapModels.emplace_back(mapModel);
        manager->put_MapPresenter(this);
        return S_OK;
    });
}

HRESULT CMapPresenter::RemoveMapModel(IMapModel* mapModel) {
    if (mapModel == nullptr) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&]() -> HRESULT {
        CSyncLock lock(m_mapModelLock);
        lock.Lock();
        const auto found =
            std::find_if(m_mapModels.begin(), m_mapModels.end(),
                         [&](const ComPtr<IMapModel>& m) { return SameObject(m.Get(), mapModel); });
        if (found == m_mapModels.end()) {
            return E_INVALIDARG;
        }
        // The model is taken apart from the inside out: views, layer models, the link back to the
        // presenter and last the list entry. Until then it stays listed, so code called on the way
        // still finds it. This reference lets the model outlive its entry.
        const ComPtr<IMapModel> listed = *found;
        ComPtr<IMapModelManager> manager;
        listed->QueryInterface(IID_IMapModelManager, manager.PutVoid());
        if (manager != nullptr) {
            UnknownEnumerator views;
            views.ForMapViews(listed.Get());
            for (const ComPtr<IUnknown>& view : Drain(views)) {
                ComPtr<IMapView> mapView;
                if (SUCCEEDED(view->QueryInterface(IID_IMapView, mapView.PutVoid()))) {
                    manager->RemoveMapView(mapView.Get());
                }
            }
        }
        UnknownEnumerator layerModels;
        layerModels.ForLayerModels(listed.Get(), CLSID_NULL, nullptr);
        for (const ComPtr<IUnknown>& object : Drain(layerModels)) {
            ComPtr<ILayerModel> layerModel;
            if (SUCCEEDED(object->QueryInterface(IID_ILayerModel, layerModel.PutVoid()))) {
                listed->RemoveLayerModel(layerModel.Get());
            }
        }
        if (manager != nullptr) {
            manager->put_MapPresenter(nullptr);
        }
        // A listener of the events above may have removed the model already (the lock is
        // recursive for this thread): then there is nothing left to erase, and erasing at the
        // end of the list would drop another map.
        if (const auto still = std::find(m_mapModels.begin(), m_mapModels.end(), listed);
            still != m_mapModels.end()) {
            m_mapModels.erase(still);
        }
        return S_OK;
    });
}

HRESULT CMapPresenter::EnumMapModels(IEnumUnknown** ppenum) {
    return com::Guarded(kSource, [&] {
        CSyncLock lock(m_mapModelLock);
        lock.Lock();
        return MakeEnumSnapshot(m_mapModels, ppenum);
    });
}

// Data access

HRESULT CMapPresenter::get_KXVersion(BSTR* pVersion) {
    if (pVersion == nullptr) {
        return E_POINTER;
    }
    *pVersion = nullptr;
    // The out value is null before anything can fail, so a caller that frees it after an error
    // frees nothing. On success the caller owns the string and releases it with SysFreeString.
    return com::Guarded(kSource, [&] {
        *pVersion = SysAllocString(ExtBSTR(GetKXVersion()).Get());
        return S_OK;
    });
}

HRESULT CMapPresenter::get_DataAccessManager(intptr_t* ppDAM) {
    if (ppDAM == nullptr) {
        return E_POINTER;
    }
    // The pointer travels as an integer: it means something only inside this process, and the
    // receiver has to cast it back.
    return com::Guarded(kSource, [&] {
        *ppDAM = reinterpret_cast<intptr_t>(KernelDataAccess().Get());
        return S_OK;
    });
}

HRESULT CMapPresenter::put_MaxCacheBuffers(LONG num) {
    // The floor also keeps negative values from the unsigned cast below, which would turn -1 into
    // 4294967295.
    if (num < kMinMaxCacheBuffers) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        KernelDataAccess().SetMaxBuffers(static_cast<uint32_t>(num));
        return S_OK;
    });
}

HRESULT CMapPresenter::get_MaxCacheBuffers(LONG* num) {
    if (num == nullptr) {
        return E_POINTER;
    }
    *num = KernelDataAccess().GetMaxBuffers();
    return S_OK;
}

HRESULT CMapPresenter::put_DesiredCacheBuffers(LONG num) {
    if (num < 0) {
        return E_INVALIDARG;
    }
    return com::Guarded(kSource, [&] {
        KernelDataAccess().SetDesiredBuffers(static_cast<uint32_t>(num));
        return S_OK;
    });
}

HRESULT CMapPresenter::get_DesiredCacheBuffers(LONG* num) {
    if (num == nullptr) {
        return E_POINTER;
    }
    *num = KernelDataAccess().GetDesiredBuffers();
    return S_OK;
}

// CExtMapPresenter

CExtMapPresenter::CExtMapPresenter() : m_events(GetUnknown()), m_printEvents(GetUnknown()) {
    CountObjectLifetime("CExtMapPresenter", true);
    // The object's own reference, dropped after the clean-up of the last release, so that
    // references taken and released during the clean-up never reach 0.
    CMapPresenter::AddRef();
}

CExtMapPresenter::~CExtMapPresenter() {
    CountObjectLifetime("CExtMapPresenter", false);
}

HRESULT CExtMapPresenter::Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return CreateComInstance<CExtMapPresenter>(outer, riid, ppv);
}

HRESULT CExtMapPresenter::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    // The event sources are members, not bases, so their interfaces are answered here and the
    // reference is counted on the presenter. All four event interfaces share one IMapEvents4
    // pointer, which relies on each version deriving from the one before. The base class counts
    // its own reference, hence the early return.
    if (riid == IID_IMapEvents || riid == IID_IMapEvents2 || riid == IID_IMapEvents3 ||
        riid == IID_IMapEvents4) {
        *ppv = static_cast<IMapEvents4*>(&m_events);
    } else if (riid == IID_IMapPrintEvents) {
        *ppv = static_cast<IMapPrintEvents*>(&m_printEvents);
    } else if (riid == IID_IConnectionPointContainer) {
        *ppv = static_cast<IConnectionPointContainer*>(this);
    } else {
        return CMapPresenter::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// The counts answered are the callers' references: the own reference is left out while the
// object holds it, and a reference kept through the clean-up is counted down to 0 after it.
ULONG CExtMapPresenter::AddRef() {
    // With two callers the stored count is 3 and the answer is 2. Once the own reference is gone,
    // the stored count is answered as it stands.
    const ULONG count = CMapPresenter::AddRef();
    return m_bOwnReleased.load() ? count : count - 1;
}

ULONG CExtMapPresenter::Release() {
    const ULONG left = CMapPresenter::Release();
    if (left == 0) {
        return 0; // the object is gone
    }
    // A count of 1 means that only the own reference is left. The exchange starts the clean-up
    // once: while it runs, a listener's AddRef and Release move the count from 1 to 2 and back,
    // and that second 1 finds m_bCleaning set and merely answers 0.
    if (left == 1 && !m_bCleaning.exchange(true)) {
        CleanUp();
        m_bOwnReleased = true;
        // Reaching 0 destroys the object, so no member may be touched afterwards. If a listener
        // kept a reference, the count goes from 2 to 1 instead, and the later release of that
        // reference ends the object without a second clean-up.
        return CMapPresenter::Release(); // the own reference: 0 unless one was kept
    }
    return m_bOwnReleased.load() ? left : left - 1;
}

void CExtMapPresenter::CleanUp() noexcept {
    try {
        UnknownEnumerator models;
        models.ForMapModels(GetUnknown());
        // Drained first, because each removal shortens the list being enumerated. RemoveMapModel
        // here is the one that raises events, which is why the clean-up runs while references can
        // still be taken.
        for (const ComPtr<IUnknown>& object : Drain(models)) {
            ComPtr<IMapModel> model;
            if (SUCCEEDED(object->QueryInterface(IID_IMapModel, model.PutVoid()))) {
                RemoveMapModel(model.Get());
            }
        }
        ComPtr<IEnumUnknown> presenters;
        if (SUCCEEDED(EnumLayerPresenters(presenters.ReleaseAndGetAddressOf()))) {
            IUnknown* object = nullptr;
            ULONG fetched = 0;
            while (presenters->Next(1, &object, &fetched) == S_OK && fetched == 1) {
                ComPtr<IUnknown> held;
                // Next hands over a reference, and Attach takes it without counting again, so it
                // is released once. The enumerator is a snapshot, so the removals do not shift
                // what Next returns.
                held.Attach(object);
                ComPtr<ILayerPresenter> presenter;
                if (SUCCEEDED(held->QueryInterface(IID_ILayerPresenter, presenter.PutVoid()))) {
                    RemoveLayerPresenter(presenter.Get());
                }
            }
        }
    } catch (...) {
        // The clean-up of a final release has no one to report to.
    }
}

HRESULT CExtMapPresenter::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    // FindConnectionPoint searches the same five points; a new event interface has to go into both
    // lists and into QueryInterface.
    CEventConnectionPoint* const points[] = {&m_events.Point(1), &m_events.Point(2),
                                             &m_events.Point(3), &m_events.Point(4),
                                             &m_printEvents.Point()};
    return EnumEventPoints(points, ppEnum);
}

HRESULT CExtMapPresenter::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    CEventConnectionPoint* const points[] = {&m_events.Point(1), &m_events.Point(2),
                                             &m_events.Point(3), &m_events.Point(4),
                                             &m_printEvents.Point()};
    return FindEventPoint(points, riid, ppCP);
}

HRESULT CExtMapPresenter::InsertMapModel(IMapModel* mapModel) {
    if (mapModel == nullptr) {
        return E_INVALIDARG;
    }
    // Listeners are asked before the base class takes the map-model lock. The query also precedes
    // the base's checks, so a model can be approved here and still be refused for its name; then
    // no inserted event follows.
    if (m_events.QueryInsertMapModel(mapModel) != S_OK) {
        return E_ABORT;
    }
    const HRESULT hr = CMapPresenter::InsertMapModel(mapModel);
    if (SUCCEEDED(hr)) {
        m_events.OnMapModelInserted(mapModel);
    }
    return hr;
}

HRESULT CExtMapPresenter::RemoveMapModel(IMapModel* mapModel) {
    // The base result decides on the event, so a null or unlisted model raises none. When
    // listeners hear of the removal, the model has already been through the taking apart, and the
    // caller's reference keeps the pointer good.
    const HRESULT hr = CMapPresenter::RemoveMapModel(mapModel);
    if (SUCCEEDED(hr)) {
        m_events.OnMapModelRemoved(mapModel);
    }
    return hr;
}

} // namespace maps
