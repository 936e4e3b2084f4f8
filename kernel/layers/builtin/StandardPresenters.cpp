#include "kernel/layers/builtin/StandardPresenters.h"

#include "common/bstr/ExtBSTR.h"
#include "common/bstr/ExtPath.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/polyline/PolylineModel.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/QuietGuard.h"

#include <utility>

namespace builtinlayers {

namespace {

// A standard presenter's layer: its view and model classes and the text walked for it.
struct LayerKind {
    CLSID view;
    CLSID model;
    const char16_t* text;
};

template <class Presenter> constexpr LayerKind kLayerKind{};
template <>
constexpr LayerKind kLayerKind<CPolylinePresenter>{CLSID_PolylineView, CLSID_PolylineModel,
                                                   u"*.ply"};
template <>
constexpr LayerKind kLayerKind<CStreetPresenter>{CLSID_StreetView, CLSID_StreetModel,
                                                 u"Street.str"};
template <>
constexpr LayerKind kLayerKind<CTownPresenter>{CLSID_TownView, CLSID_TownModel, u"Town.twn"};

HRESULT WriteClsid(CLSID* out, const CLSID& clsid) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = clsid;
    return S_OK;
}

// Runs a locate or unlocate walk; only a throw is a failure.
template <class Walk> HRESULT Walked(Walk&& walk) noexcept {
    return com::QuietGuarded(E_FAIL, [&] {
        walk();
        return S_OK;
    });
}

ComPtr<ITownModel> TownOf(IUnknown* object) {
    ComPtr<ITownModel> town;
    if (object != nullptr) {
        object->QueryInterface(IID_ITownModel, town.PutVoid());
    }
    return town;
}

} // namespace

HRESULT OpenLayerModel(ILayerModel* model, BSTR path) {
    ComPtr<IGeoConnection> connection;
    HRESULT hr = model->QueryInterface(IID_IGeoConnection, connection.PutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    // A layer is a sub-folder of the map ("Water.ply", "Town.twn"): the connection opens the
    // map files of that folder.
    ExtPath folder{ExtBSTR(path)};
    folder.AddTrailingBackslash();
    hr = connection->Open(folder.Get(), nullptr, nullptr, -1);
    if (FAILED(hr)) {
        return hr;
    }
    // A folder that is missing or holds no map file opens closed: no layer there.
    LONG state = geoStateClosed;
    if (FAILED(connection->get_State(&state)) || (state & geoStateOpen) == 0) {
        return E_FAIL;
    }
    return hr;
}

ComPtr<IUnknown> FindLayerModelByName(IMapModel* mapModel, const char16_t* name) {
    ComPtr<IUnknown> found;
    if (mapModel == nullptr) {
        return found;
    }
    const ExtBSTR text(name);
    ComPtr<IEnumUnknown> models;
    if (FAILED(mapModel->EnumLayerModels(GUID{}, text.Get(), models.ReleaseAndGetAddressOf())) ||
        !models) {
        return found;
    }
    ULONG fetched = 0;
    if (models->Next(1, found.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) {
        found.Reset();
    }
    return found;
}

// --- shared -------------------------------------------------------------------------------

template <class Derived> HRESULT CStandardPresenter<Derived>::get_LayerViewCLSID(CLSID* out) {
    return WriteClsid(out, kLayerKind<Derived>.view);
}

template <class Derived> HRESULT CStandardPresenter<Derived>::get_LayerModelCLSID(CLSID* out) {
    return WriteClsid(out, kLayerKind<Derived>.model);
}

template <class Derived> HRESULT CStandardPresenter<Derived>::Locate(IMapModel* mapModel) {
    return Walked([&] {
        this->LocateLayerModels(mapModel, ExtBSTR(kLayerKind<Derived>.text), layers::kFindFiles);
    });
}

template <class Derived> HRESULT CStandardPresenter<Derived>::Unlocate(IMapModel* mapModel) {
    return Walked([&] {
        this->UnlocateLayerModels(mapModel, ExtBSTR(kLayerKind<Derived>.text), layers::kFindFiles);
    });
}

template class CStandardPresenter<CPolylinePresenter>;
template class CStandardPresenter<CStreetPresenter>;
template class CStandardPresenter<CTownPresenter>;

// --- polyline -----------------------------------------------------------------------------

HRESULT CPolylinePresenter::ConnectLayerModel(ILayerModel* model, IMapModel* /*mapModel*/,
                                              BSTR path) {
    return com::QuietGuarded(E_FAIL, [&] { return OpenLayerModel(model, path); });
}

HRESULT CPolylinePresenter::DisconnectLayerModel(ILayerModel* /*model*/, IMapModel* /*mapModel*/) {
    return S_OK;
}

// --- street -------------------------------------------------------------------------------

HRESULT CStreetPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    return com::QuietGuarded(E_FAIL, [&] {
        if (auto* street = dynamic_cast<CStreetModel*>(model)) {
            street->AttachMapModel(mapModel);
        }
        const ComPtr<ITownModel> town = TownOf(FindLayerModelByName(mapModel, u"TOWN").Get());
        ComPtr<ILayerModel> previous;
        if (town) {
            (void)town->get_StreetModel(previous.ReleaseAndGetAddressOf());
            town->put_StreetModel(model);
        }
        const HRESULT hr = OpenLayerModel(model, path);
        if (FAILED(hr) && town) {
            // The map discards a street model it cannot open: its town must not keep it, and
            // gets back the street model it had (a town shared with another map keeps that
            // map's street).
            town->put_StreetModel(previous.Get());
        }
        return hr;
    });
}

HRESULT CStreetPresenter::DisconnectLayerModel(ILayerModel* /*model*/, IMapModel* mapModel) {
    // Nothing to report on a failure: the base is already undoing the insertion.
    com::QuietGuarded(E_FAIL, [&] {
        if (const ComPtr<ITownModel> town = TownOf(FindLayerModelByName(mapModel, u"TOWN").Get())) {
            town->put_StreetModel(nullptr);
        }
        return S_OK;
    });
    return S_OK;
}

// --- town ---------------------------------------------------------------------------------

HRESULT CTownPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    return com::QuietGuarded(E_FAIL, [&] {
        if (const ComPtr<ITownModel> town = TownOf(model)) {
            const ComPtr<IUnknown> street = FindLayerModelByName(mapModel, u"STREET");
            ComPtr<ILayerModel> streetModel;
            if (street) {
                street->QueryInterface(IID_ILayerModel, streetModel.PutVoid());
            }
            if (streetModel) {
                town->put_StreetModel(streetModel.Get());
            }
        }
        return OpenLayerModel(model, path);
    });
}

HRESULT CTownPresenter::DisconnectLayerModel(ILayerModel* model, IMapModel* /*mapModel*/) {
    // Nothing to report on a failure: the base is already undoing the insertion.
    com::QuietGuarded(E_FAIL, [&] {
        if (const ComPtr<ITownModel> town = TownOf(model)) {
            town->put_StreetModel(nullptr);
        }
        return S_OK;
    });
    return S_OK;
}

} // namespace builtinlayers
