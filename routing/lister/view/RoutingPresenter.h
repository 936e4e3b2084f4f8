#pragma once
// CRoutingPresenter ("Cartavion5.Routing.Presenter"): the routing layer's presenter. It names
// the route lister as the layer's model class and the routing view as its view class, and
// locates one route lister per map, under the map's folder (a lister already alive for the
// same folder is shared). Connecting a located lister opens nothing: it only marks the
// presenter connected. Locate and Unlocate report no failure of their own. Construction and
// destruction are counted ("CRoutingPresenter", ObjectLifetime.h). Apartment-threaded; the
// base's rules for its path and list apply.

#include "kernel/layers/LayerPresenter.h"

#include <atomic>

namespace rtg {

class CRoutingPresenter : public CLayerPresenter<CRoutingPresenter> {
public:
    CRoutingPresenter();
    ~CRoutingPresenter() override;

    HRESULT get_LayerViewCLSID(CLSID* out) override;
    HRESULT get_LayerModelCLSID(CLSID* out) override;
    HRESULT Locate(IMapModel* mapModel) override;
    HRESULT Unlocate(IMapModel* mapModel) override;

    // True once a located route lister was connected.
    bool IsConnected() const noexcept { return m_connected; }

protected:
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;

private:
    std::atomic<bool> m_connected{false};
};

} // namespace rtg
