#include "kernel/layers/builtin/StandardPresenters.h"

#include "common/bstr/ExtBSTR.h"
#include "common/bstr/ExtPath.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/polyline/PolylineModel.h"
#include "platform/com/EnumUnknown.h"

namespace builtinlayers {

namespace {

constexpr const char16_t* kPolylineText = u"*.ply";
constexpr const char16_t* kStreetText = u"Street.str";
constexpr const char16_t* kTownText = u"Town.twn";

HRESULT WriteClsid(CLSID* out, const CLSID& clsid) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = clsid;
    return S_OK;
}

// Runs a locate or unlocate walk; only a throw is a failure.
template <class Walk> HRESULT Walked(Walk&& walk) noexcept {
    try {
        walk();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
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

// --- polyline -----------------------------------------------------------------------------

HRESULT CPolylinePresenter::get_LayerViewCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_PolylineView);
}

HRESULT CPolylinePresenter::get_LayerModelCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_PolylineModel);
}

HRESULT CPolylinePresenter::Locate(IMapModel* mapModel) {
    return Walked([&] { LocateLayerModels(mapModel, ExtBSTR(kPolylineText), layers::kFindFiles); });
}

HRESULT CPolylinePresenter::Unlocate(IMapModel* mapModel) {
    return Walked(
        [&] { UnlocateLayerModels(mapModel, ExtBSTR(kPolylineText), layers::kFindFiles); });
}

HRESULT CPolylinePresenter::ConnectLayerModel(ILayerModel* model, IMapModel* /*mapModel*/,
                                              BSTR path) {
    try {
        return OpenLayerModel(model, path);
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CPolylinePresenter::DisconnectLayerModel(ILayerModel* /*model*/, IMapModel* /*mapModel*/) {
    return S_OK;
}

// --- street -------------------------------------------------------------------------------

HRESULT CStreetPresenter::get_LayerViewCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_StreetView);
}

HRESULT CStreetPresenter::get_LayerModelCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_StreetModel);
}

HRESULT CStreetPresenter::Locate(IMapModel* mapModel) {
    return Walked([&] { LocateLayerModels(mapModel, ExtBSTR(kStreetText), layers::kFindFiles); });
}

HRESULT CStreetPresenter::Unlocate(IMapModel* mapModel) {
    return Walked([&] { UnlocateLayerModels(mapModel, ExtBSTR(kStreetText), layers::kFindFiles); });
}

HRESULT CStreetPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    try {
        if (auto* street = dynamic_cast<CStreetModel*>(model)) {
            street->AttachMapModel(mapModel);
        }
        const ComPtr<ITownModel> town = TownOf(FindLayerModelByName(mapModel, u"TOWN").Get());
        if (town) {
            town->put_StreetModel(model);
        }
        const HRESULT hr = OpenLayerModel(model, path);
        if (FAILED(hr) && town) {
            // The map discards a street model it cannot open: its town must not keep it.
            town->put_StreetModel(nullptr);
        }
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CStreetPresenter::DisconnectLayerModel(ILayerModel* /*model*/, IMapModel* mapModel) {
    try {
        if (const ComPtr<ITownModel> town = TownOf(FindLayerModelByName(mapModel, u"TOWN").Get())) {
            town->put_StreetModel(nullptr);
        }
    } catch (...) {
        // Nothing to report: the base is already undoing the insertion.
    }
    return S_OK;
}

// --- town ---------------------------------------------------------------------------------

HRESULT CTownPresenter::get_LayerViewCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_TownView);
}

HRESULT CTownPresenter::get_LayerModelCLSID(CLSID* out) {
    return WriteClsid(out, CLSID_TownModel);
}

HRESULT CTownPresenter::Locate(IMapModel* mapModel) {
    return Walked([&] { LocateLayerModels(mapModel, ExtBSTR(kTownText), layers::kFindFiles); });
}

HRESULT CTownPresenter::Unlocate(IMapModel* mapModel) {
    return Walked([&] { UnlocateLayerModels(mapModel, ExtBSTR(kTownText), layers::kFindFiles); });
}

HRESULT CTownPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) {
    try {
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
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CTownPresenter::DisconnectLayerModel(ILayerModel* model, IMapModel* /*mapModel*/) {
    try {
        if (const ComPtr<ITownModel> town = TownOf(model)) {
            town->put_StreetModel(nullptr);
        }
    } catch (...) {
        // Nothing to report: the base is already undoing the insertion.
    }
    return S_OK;
}

} // namespace builtinlayers
