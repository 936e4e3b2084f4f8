// The routing presenter: the layer's model and view classes, and one route lister located per
// map under the map's folder, connected without opening anything.

#include "routing/lister/view/RoutingPresenter.h"
#include "routing/lister/view/RoutingView.h"

#include "common/component/ObjectLifetime.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "testing/GeocoderKernelFakes.h"
#include "testing/MapAssemblyFakes.h"

#include <gtest/gtest.h>

namespace {

using rtg::CRoutingPresenter;

TEST(RoutingPresenterTest, NamesTheRouteListerAndTheRoutingView) {
    ComPtr<CRoutingPresenter> presenter = MakeComObject<CRoutingPresenter>();
    CLSID model{};
    CLSID view{};
    EXPECT_EQ(presenter->get_LayerModelCLSID(&model), S_OK);
    EXPECT_EQ(presenter->get_LayerViewCLSID(&view), S_OK);
    EXPECT_EQ(model, CLSID_RouteLister);
    EXPECT_EQ(view, CLSID_RoutingView);
    EXPECT_EQ(presenter->get_LayerModelCLSID(nullptr), E_POINTER);
    EXPECT_FALSE(presenter->IsConnected());
    EXPECT_EQ(presenter->Locate(nullptr), E_INVALIDARG);
}

HRESULT CreateListerStandIn(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return MakeComObject<mapfakes::StubLayerModel>(u"ROUTING")->QueryInterface(riid, ppv);
}

TEST(RoutingPresenterTest, LocatingAMapConnectsItsListerWithoutOpeningIt) {
    mapfakes::ClassRegistration lister(CLSID_RouteLister, &CreateListerStandIn);
    ComPtr<CRoutingPresenter> presenter = MakeComObject<CRoutingPresenter>();
    ComPtr<geofakes::FakeMapModel> map = MakeComObject<geofakes::FakeMapModel>();
    map->path = u"/maps/sample";
    EXPECT_EQ(presenter->Locate(map.Get()), S_OK);
    EXPECT_TRUE(presenter->IsConnected());
    EXPECT_EQ(presenter->Unlocate(map.Get()), S_OK);
}

// A diagnostic host that counts object lifetimes sees the presenter and the view come and go.
TEST(RoutingPresenterTest, PresenterAndViewAreCountedForTheLeakReport) {
    SetObjectLifetimeCounting(true);
    {
        ComPtr<CRoutingPresenter> presenter = MakeComObject<CRoutingPresenter>();
        ComPtr<IRoutingView3> view;
        ASSERT_EQ(CreateComInstance<rtg::CRoutingView>(nullptr, IID_IRoutingView3, view.PutVoid()),
                  S_OK);
    }
    testing::internal::CaptureStderr();
    ReportObjectLeaks();
    const std::string report = testing::internal::GetCapturedStderr();
    SetObjectLifetimeCounting(false);
    EXPECT_NE(report.find("CRoutingPresenter: Konstr: 1 Destr: 1"), std::string::npos) << report;
    EXPECT_NE(report.find("CRoutingView: Konstr: 1 Destr: 1"), std::string::npos) << report;
}

} // namespace
