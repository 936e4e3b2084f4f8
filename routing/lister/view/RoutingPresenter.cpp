/*
 * Tells the layer framework which classes to create for the routing layer and passes a map's
 * folder to the base class, which locates or releases the layer model. Locate and Unlocate mirror
 * each other, since both derive the key from the map's current path.
 */
#include "routing/lister/view/RoutingPresenter.h"

#include "common/component/ObjectLifetime.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/OwnedBstr.h"

namespace rtg {

CRoutingPresenter::CRoutingPresenter() {
    CountObjectLifetime("CRoutingPresenter", true);
}

CRoutingPresenter::~CRoutingPresenter() {
    CountObjectLifetime("CRoutingPresenter", false);
}

HRESULT CRoutingPresenter::get_LayerViewCLSID(CLSID* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = CLSID_RoutingView;
    return S_OK;
}

HRESULT CRoutingPresenter::get_LayerModelCLSID(CLSID* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = CLSID_RouteLister;
    return S_OK;
}

// One route lister per map, under the map's folder.
HRESULT CRoutingPresenter::Locate(IMapModel* mapModel) {
    if (mapModel == nullptr) {
        return E_INVALIDARG;
    }
    OwnedBstr folder;
    // A map whose path can't be read or is null has no folder to locate under, so the call ends as
    // a success with nothing located.
    if (FAILED(mapModel->get_Path(folder.Out())) || folder.Get() == nullptr) {
        return S_OK;
    }
    (void)LocateLayerModel(mapModel, folder.Get());
    return S_OK;
}

HRESULT CRoutingPresenter::Unlocate(IMapModel* mapModel) {
    if (mapModel == nullptr) {
        return E_INVALIDARG;
    }
    OwnedBstr folder;
    if (FAILED(mapModel->get_Path(folder.Out())) || folder.Get() == nullptr) {
        return S_OK;
    }
    (void)UnlocateLayerModel(mapModel, folder.Get());
    return S_OK;
}

HRESULT CRoutingPresenter::ConnectLayerModel(ILayerModel*, IMapModel*, BSTR) {
    m_connected = true;
    return S_OK;
}

HRESULT CRoutingPresenter::DisconnectLayerModel(ILayerModel*, IMapModel*) {
    // The connected flag stays set here, so IsConnected keeps answering true after a disconnect.
    return S_OK;
}

} // namespace rtg
