// The map view's map model binding, its layer views in paint order and its interactors in
// priority order.
//
// The standard interactors are made once, at the first binding of a map model; binding
// another map later attaches the same interactors to it again (they read the new map's
// settings). Making seven more at every binding would leave two of each on the view, each
// drawing its scale bar, stripe or mark and answering the mouse.

#include "common/bstr/ExtPath.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/RenderedLayerView.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/view/LayerViewKinds.h"
#include "kernel/map/view/MapView.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Persist.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cstdlib>

namespace maps {

namespace {

// The standard interactors, in the order they are created.
constexpr const CLSID* kStandardInteractors[] = {
    &CLSID_PopupInteractor,   &CLSID_ScrollInteractor, &CLSID_ZoomInteractor,
    &CLSID_SelectInteractor,  &CLSID_ScaleInteractor,  &CLSID_TemporaryInteractor,
    &CLSID_PanningInteractor,
};

bool Answers(IUnknown* object, REFIID iid) {
    ComPtr<IUnknown> probe;
    return object != nullptr && SUCCEEDED(object->QueryInterface(iid, probe.PutVoid()));
}

// The drawing key of a layer view: the low 16 bits of its first priority.
ULONG LayerKey(ILayerView* view) {
    ULONG priority = 0;
    if (FAILED(view->get_Priority(0, &priority))) {
        priority = 0;
    }
    return priority & 0xFFFFU;
}

// A removed area view's styles leave the shared render configuration with it, so that its
// areas stop being drawn (suppressed true); inserted again, the view draws them again.
void SuppressStyles(ILayerView* view, bool suppressed) {
    ComPtr<IUnknown> polyline;
    if (view == nullptr || FAILED(view->QueryInterface(IID_IPolylineView, polyline.PutVoid()))) {
        return;
    }
    // The view itself answers, also when an outer object aggregates it.
    if (auto* rendered = dynamic_cast<CRenderedLayerView*>(polyline.Get())) {
        rendered->SetStylesSuppressed(suppressed);
    }
}

template <class T> auto FindObject(std::vector<ComPtr<T>>& list, IUnknown* object) {
    return std::find_if(list.begin(), list.end(), [object](const ComPtr<T>& element) {
        return SameObject(element.Get(), object);
    });
}

} // namespace

std::vector<ComPtr<ILayerView>> CMapView::LayerViews() {
    std::lock_guard lock(m_layerViewLock);
    return m_layerViews;
}

std::vector<ComPtr<IMapInteractor>> CMapView::Interactors() {
    std::lock_guard lock(m_interactorLock);
    return m_interactors;
}

HRESULT CMapView::get_MapModel(IMapModel** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = ComPtr<IMapModel>(m_mapModel).Detach();
    return S_OK;
}

HRESULT CMapView::put_MapModel(IMapModel* newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (SameObject(newVal, m_mapModel.Get())) {
            return S_FALSE;
        }
        {
            // The renderer is loaded for one map; the next paint loads it for the new one.
            put_MessageBreak();
            CSyncLock lock(m_viewMutex);
            lock.Lock();
            m_mapModel = newVal;
            m_renderer.Reset();
        }
        if (newVal == nullptr) {
            StopPaintThread();
            return S_OK;
        }
        StartPaintThread();
        CreateStandardInteractors();
        ReadInitialTotalRect();
        return S_OK;
    });
}

void CMapView::CreateStandardInteractors() {
    if (!m_ownInteractors.empty()) {
        // A view bound again keeps the interactors it made: attached again, they read the
        // settings of the new map. They do so under the view mutex, as at their insertion: the
        // paint thread runs by now, and a paint calls the interactors while it holds the mutex.
        put_MessageBreak();
        CSyncLock viewLock(m_viewMutex);
        viewLock.Lock();
        std::lock_guard lock(m_interactorLock);
        for (const auto& interactor : m_ownInteractors) {
            if (FindObject(m_interactors, interactor.Get()) != m_interactors.end()) {
                interactor->put_MapView(Self());
            }
        }
        return;
    }
    for (const CLSID* clsid : kStandardInteractors) {
        ComPtr<IMapInteractor> interactor;
        if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IID_IMapInteractor,
                                    interactor.PutVoid()))) {
            interactor = nullptr;
        }
        if (SUCCEEDED(InsertMapInteractor(interactor.Get()))) {
            m_ownInteractors.push_back(interactor);
        }
    }
}

void CMapView::ReadInitialTotalRect() {
    const ExtBSTR file = DefaultSettingsFile();
    ExtBSTR text;
    if (file.Length() > 0) {
        SetLastError(ERROR_SUCCESS);
        text =
            ExtPath(file).ReadProfileString(SettingsSection(), ExtBSTR(u"TotalRect"), ExtBSTR(u""));
        // A settings file that is there and cannot be read would show another section of the
        // map: the binding fails instead, naming the file.
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND &&
            error != ERROR_PATH_NOT_FOUND) {
            ExtBSTR message = file + ExtBSTR(error == ERROR_TOO_MANY_OPEN_FILES
                                                 ? u": cannot be read: too many open files"
                                                 : u": cannot be read");
            kernel::ReportComError(message, IID_IMapView);
            throw com::SystemError(E_FAIL, std::string(message.ToNarrow()));
        }
    }
    put_TotalRect(text.ToRect(u',', kDefaultTotalRect));
}

size_t CMapView::LayerInsertIndex(ULONG key, ILayerView* except) {
    size_t index = 0;
    int64_t nearest = INT64_MAX;
    size_t position = 0;
    for (const auto& element : m_layerViews) {
        if (SameObject(element.Get(), except)) {
            continue;
        }
        const ULONG elementKey = LayerKey(element.Get());
        const int64_t d = std::llabs(static_cast<int64_t>(key) - static_cast<int64_t>(elementKey));
        if (d <= nearest) {
            nearest = d;
            index = key >= elementKey ? position + 1 : position;
        }
        ++position;
    }
    return index;
}

HRESULT CMapView::InsertLayerView(ILayerView* layerView) {
    if (layerView == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        put_MessageBreak();
        CSyncLock viewLock(m_viewMutex);
        viewLock.Lock();
        std::lock_guard lock(m_layerViewLock);
        if (FindObject(m_layerViews, layerView) != m_layerViews.end()) {
            return E_INVALIDARG;
        }
        ComPtr<IPersistPropertyBag> bag;
        ComPtr<IPersistStorage> storage;
        if (SUCCEEDED(layerView->QueryInterface(IID_IPersistPropertyBag, bag.PutVoid()))) {
            bag->InitNew();
        } else if (SUCCEEDED(layerView->QueryInterface(IID_IPersistStorage, storage.PutVoid()))) {
            storage->InitNew(nullptr);
        }
        const size_t index = LayerInsertIndex(LayerKey(layerView), nullptr);
        m_layerViews.insert(m_layerViews.begin() + static_cast<ptrdiff_t>(index),
                            ComPtr<ILayerView>(layerView));
        // An area view removed earlier hid its areas when it left; back in the list it shows
        // them again (a view that never left is not suppressed, and the call does nothing).
        SuppressStyles(layerView, false);
        if (m_townView == nullptr && Answers(layerView, kIID_ITownView)) {
            m_townView = layerView;
        }
        if (m_streetView == nullptr && Answers(layerView, kIID_IStreetView)) {
            m_streetView = layerView;
        }
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::RemoveLayerView(ILayerView* layerView) {
    if (layerView == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        {
            std::lock_guard lock(m_layerViewLock);
            if (FindObject(m_layerViews, layerView) == m_layerViews.end()) {
                return E_INVALIDARG;
            }
        }
        put_MessageBreak();
        if (SameObject(m_townView.Get(), layerView)) {
            m_townView = nullptr;
        }
        if (SameObject(m_streetView.Get(), layerView)) {
            m_streetView = nullptr;
        }
        ComPtr<ILayerView> removed;
        {
            CSyncLock viewLock(m_viewMutex);
            viewLock.Lock();
            std::lock_guard lock(m_layerViewLock);
            auto found = FindObject(m_layerViews, layerView);
            if (found == m_layerViews.end()) {
                return E_INVALIDARG;
            }
            removed = *found;
            // The view's styles leave the shared render configuration while both locks are
            // held: the paint thread reads that configuration under the view mutex.
            SuppressStyles(removed.Get(), true);
            m_layerViews.erase(found);
        }
        removed = nullptr;
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::EnumLayerViews(IEnumUnknown** ppenum) {
    return com::QuietGuarded(E_FAIL, [&] { return MakeEnumSnapshot(LayerViews(), ppenum); });
}

void CMapView::InsertByPriority(IMapInteractor* interactor, ULONG priority) {
    auto position = m_interactors.begin();
    for (; position != m_interactors.end(); ++position) {
        ULONG other = 0;
        if (FAILED((*position)->get_Priority(&other))) {
            other = 0;
        }
        if (other <= priority) {
            break;
        }
    }
    m_interactors.insert(position, ComPtr<IMapInteractor>(interactor));
}

HRESULT CMapView::InsertMapInteractor(IMapInteractor* mapInteractor) {
    if (mapInteractor == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        put_MessageBreak();
        CSyncLock viewLock(m_viewMutex);
        viewLock.Lock();
        std::lock_guard lock(m_interactorLock);
        if (FindObject(m_interactors, mapInteractor) != m_interactors.end()) {
            return E_INVALIDARG;
        }
        ULONG priority = 0;
        if (FAILED(mapInteractor->get_Priority(&priority))) {
            return E_ABORT;
        }
        if (FAILED(mapInteractor->put_MapView(Self()))) {
            return E_ABORT;
        }
        InsertByPriority(mapInteractor, priority);
        if (Answers(mapInteractor, IID_ITemporaryInteractor)) {
            m_temporaryInteractor = mapInteractor;
        }
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::RemoveMapInteractor(IMapInteractor* mapInteractor) {
    if (mapInteractor == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        {
            std::lock_guard lock(m_interactorLock);
            if (FindObject(m_interactors, mapInteractor) == m_interactors.end()) {
                return E_INVALIDARG;
            }
        }
        put_MessageBreak();
        ComPtr<IMapInteractor> removed;
        {
            CSyncLock viewLock(m_viewMutex);
            viewLock.Lock();
            std::lock_guard lock(m_interactorLock);
            auto found = FindObject(m_interactors, mapInteractor);
            if (found == m_interactors.end()) {
                return E_INVALIDARG;
            }
            if (Answers(mapInteractor, IID_ITemporaryInteractor)) {
                m_temporaryInteractor = nullptr;
            }
            mapInteractor->put_MapView(nullptr);
            // Detaching may move the interactor in the list (a pan it ends gives its drag
            // priority back): it is looked up again, or another one would be removed.
            found = FindObject(m_interactors, mapInteractor);
            if (found != m_interactors.end()) {
                removed = *found;
                m_interactors.erase(found);
            }
            if (Answers(mapInteractor, IID_IScaleInteractor)) {
                put_StripeTransparent(FALSE);
            }
        }
        auto own = FindObject(m_ownInteractors, mapInteractor);
        if (own != m_ownInteractors.end()) {
            m_ownInteractors.erase(own);
        }
        removed = nullptr;
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::EnumMapInteractors(IEnumUnknown** ppenum) {
    return com::QuietGuarded(E_FAIL, [&] { return MakeEnumSnapshot(Interactors(), ppenum); });
}

HRESULT CMapView::ChangeMapInteractor(IMapInteractor* mapInteractor, ULONG newPriority) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::lock_guard lock(m_interactorLock);
        auto found = FindObject(m_interactors, mapInteractor);
        // An interactor outside the list stays outside: it was never attached.
        if (found == m_interactors.end()) {
            return S_OK;
        }
        ComPtr<IMapInteractor> moved = *found;
        m_interactors.erase(found);
        InsertByPriority(moved.Get(), newPriority);
        return S_OK;
    });
}

HRESULT CMapView::get_PriorityPos(ILayerView* layerView, ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const auto views = LayerViews();
        for (size_t i = 0; i < views.size(); ++i) {
            if (SameObject(views[i].Get(), layerView)) {
                *pVal = static_cast<ULONG>(i);
                return S_OK;
            }
        }
        *pVal = static_cast<ULONG>(-1);
        return E_INVALIDARG;
    });
}

HRESULT CMapView::MoveLayerView(ILayerView* layerView, LONG target) {
    std::lock_guard lock(m_layerViewLock);
    auto found = FindObject(m_layerViews, layerView);
    if (found == m_layerViews.end()) {
        return E_INVALIDARG;
    }
    const auto index = static_cast<LONG>(found - m_layerViews.begin());
    if (target == index) {
        return S_FALSE;
    }
    ComPtr<ILayerView> moved = *found;
    m_layerViews.erase(found);
    m_layerViews.insert(m_layerViews.begin() + target, moved);
    return S_OK;
}

HRESULT CMapView::MoveLayerViewTo(ILayerView* layerView, LONG newVal) {
    // The target is computed and the view moved under one hold of the lock: a view removed
    // in between would leave the target past the list's end.
    std::lock_guard lock(m_layerViewLock);
    auto found = FindObject(m_layerViews, layerView);
    if (found == m_layerViews.end()) {
        return E_INVALIDARG;
    }
    const auto index = static_cast<LONG>(found - m_layerViews.begin());
    const auto count = static_cast<LONG>(m_layerViews.size());
    LONG target = 0;
    switch (newVal) {
    case -1:
        target = 0;
        break;
    case -2:
        target = count - 1;
        break;
    case -3:
        target = std::max<LONG>(index - 1, 0);
        break;
    case -4:
        target = std::min(index + 1, count - 1);
        break;
    default:
        target = newVal < -4 ? 0 : std::min(newVal, count - 1);
        break;
    }
    return MoveLayerView(layerView, target);
}

HRESULT CMapView::put_PriorityPos(ILayerView* layerView, ULONG newVal) {
    return com::QuietGuarded(E_FAIL, [&] {
        const HRESULT hr = MoveLayerViewTo(layerView, static_cast<LONG>(newVal));
        if (hr == S_OK) {
            Refresh(FALSE);
        }
        return hr;
    });
}

} // namespace maps
