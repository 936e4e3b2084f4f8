#include "common/component/ComponentHelpers.h"

#include "platform/com/OwnedBstr.h"

#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/ClassRegistry.h"

namespace {

// The object's interface I, or null (also for a null object).
template <class I> ComPtr<I> Query(IUnknown* object) {
    ComPtr<I> result;
    if (object != nullptr) {
        object->QueryInterface(uuidof<I>(), result.PutVoid());
    }
    return result;
}

} // namespace

void UnknownEnumerator::Clear() {
    m_bDelivered = false;
    m_pEnum = nullptr;
    m_pSingle = nullptr;
}

void UnknownEnumerator::SetSingle(IUnknown* object) {
    m_pSingle = object;
}

void UnknownEnumerator::ForMapModels(IUnknown* object) {
    Clear();
    if (auto model = Query<IMapModel>(object)) {
        SetSingle(model.Get());
    } else if (auto manager = Query<IMapPresenterManager>(object)) {
        manager->EnumMapModels(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForMapViews(IUnknown* object) {
    Clear();
    if (auto view = Query<IMapView>(object)) {
        SetSingle(view.Get());
    } else if (auto manager = Query<IMapModelManager>(object)) {
        manager->EnumMapViews(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForLayerViewsOfModel(IUnknown* object) {
    Clear();
    if (auto view = Query<ILayerView>(object)) {
        SetSingle(view.Get());
    } else if (auto manager = Query<ILayerModelManager>(object)) {
        manager->EnumLayerViews(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForMapInteractors(IUnknown* object) {
    Clear();
    if (auto manager = Query<IMapViewManager>(object)) {
        manager->EnumMapInteractors(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForMapInteractorsOf(IMapViewManager* manager) {
    Clear();
    if (manager != nullptr) {
        manager->EnumMapInteractors(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForLayerViews(IUnknown* object) {
    Clear();
    if (auto manager = Query<IMapViewManager>(object)) {
        manager->EnumLayerViews(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForLayerPresenters(IMapPresenter* presenter) {
    Clear();
    if (presenter != nullptr) {
        presenter->EnumLayerPresenters(m_pEnum.ReleaseAndGetAddressOf());
    }
}

void UnknownEnumerator::ForLayerModels(IMapModel* mapModel, REFCLSID clsid, BSTR name) {
    Clear();
    if (mapModel != nullptr) {
        mapModel->EnumLayerModels(clsid, name, m_pEnum.ReleaseAndGetAddressOf());
    }
}

bool UnknownEnumerator::Next(ComPtr<IUnknown>& out) {
    out = nullptr;
    if (m_pSingle) {
        if (m_bDelivered) {
            return false;
        }
        m_bDelivered = true;
        out = m_pSingle;
        return true;
    }
    if (!m_pEnum) {
        return false;
    }
    ULONG fetched = 0;
    IUnknown* element = nullptr;
    const HRESULT hr = m_pEnum->Next(1, &element, &fetched);
    if (hr == S_OK && fetched == 1 && element != nullptr) {
        out.Attach(element);
        return true;
    }
    // A misbehaving enumerator may hand out an element with a failure; it is not leaked.
    if (element != nullptr) {
        element->Release();
    }
    return false;
}

void UnknownEnumerator::Reset() {
    if (m_pSingle) {
        m_bDelivered = false;
    } else if (m_pEnum) {
        m_pEnum->Reset();
    }
}

ComPtr<IMapPresenter> GetMapPresenter(IUnknown* object) {
    auto presenter = Query<IMapPresenter>(object);
    if (!presenter) {
        if (auto manager = Query<IMapModelManager>(object)) {
            manager->get_MapPresenter(presenter.ReleaseAndGetAddressOf());
        }
    }
    return presenter;
}

ComPtr<IMapModel> GetMapModel(IUnknown* object) {
    auto model = Query<IMapModel>(object);
    if (!model) {
        if (auto manager = Query<IMapViewManager>(object)) {
            manager->get_MapModel(model.ReleaseAndGetAddressOf());
        }
    }
    return model;
}

ComPtr<ILayerModel> GetLayerModel(IUnknown* object) {
    auto model = Query<ILayerModel>(object);
    if (!model) {
        if (auto manager = Query<ILayerViewManager>(object)) {
            manager->get_LayerModel(model.ReleaseAndGetAddressOf());
        }
    }
    return model;
}

ComPtr<ILayerPresenter> GetLayerPresenter(IUnknown* object) {
    auto presenter = Query<ILayerPresenter>(object);
    if (!presenter) {
        if (auto manager = Query<ILayerModelManager>(object)) {
            manager->get_LayerPresenter(presenter.ReleaseAndGetAddressOf());
        }
    }
    return presenter;
}

ExtBSTR BuildQualifiedName(IMapModel* mapModel, ILayerModel* layerModel) {
    if (mapModel == nullptr || layerModel == nullptr) {
        return ExtBSTR();
    }
    OwnedBstr mapName;
    OwnedBstr layerName;
    mapModel->get_Name(mapName.Out());
    layerModel->get_Name(layerName.Out());
    ExtBSTR name = ExtBSTR(mapName.Get());
    name.Append(ExtBSTR(u":"));
    name.Append(ExtBSTR(layerName.Get()));
    return name;
}

ExtBSTR GetLayerViewVisibleName(IUnknown* layerView) {
    OwnedBstr visibleName;
    HRESULT hr = E_FAIL;
    if (auto view3 = Query<ILayerView3>(layerView)) {
        hr = view3->get_VisibleName(visibleName.Out());
    } else if (auto model = GetLayerModel(layerView)) {
        hr = model->get_VisibleName(visibleName.Out());
    }
    return SUCCEEDED(hr) ? ExtBSTR(visibleName.Get()) : ExtBSTR();
}

HRESULT CreateNotificationManager(ComPtr<INotificationManager2>& out) {
    out = nullptr;
    return CoCreateInstance(CLSID_NotificationManager, nullptr, CLSCTX_INPROC_SERVER,
                            IID_INotificationManager2, out.PutVoid());
}
