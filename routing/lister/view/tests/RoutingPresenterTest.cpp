// The routing presenter: the layer's model and view classes, and one route lister located per
// map under the map's folder, connected without opening anything.

#include "routing/lister/view/RoutingPresenter.h"
#include "routing/lister/view/RoutingView.h"

#include "common/component/ObjectLifetime.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "testing/DebuggerOutput.h"
#include "testing/doubles/GeocoderKernelFakes.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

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

// The report is debugger output, read in a child process that inherits the counts.
fixtures::DebuggerRun LeakReport() {
    return fixtures::DebuggerOutputOf([] { ReportObjectLeaks(); });
}

// A diagnostic host that counts object lifetimes sees the presenter and the view come and go.
// The counts stay for the rest of the process, so the test reads what its objects add.
TEST(RoutingPresenterTest, PresenterAndViewAreCountedForTheLeakReport) {
    SetObjectLifetimeCounting(true);
    const fixtures::DebuggerRun before = LeakReport();
    {
        ComPtr<CRoutingPresenter> presenter = MakeComObject<CRoutingPresenter>();
        ComPtr<IRoutingView3> view;
        ASSERT_EQ(CreateComInstance<rtg::CRoutingView>(nullptr, IID_IRoutingView3, view.PutVoid()),
                  S_OK);
    }
    const fixtures::DebuggerRun report = LeakReport();
    SetObjectLifetimeCounting(false);
    if (!report.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    for (const std::string name : {"CRoutingPresenter", "CRoutingView"}) {
        const auto [made, gone] = fixtures::ReportedLifetimes(before.text, name);
        EXPECT_EQ(fixtures::ReportedLifetimes(report.text, name),
                  std::make_pair(made + 1, gone + 1))
            << name << "\n"
            << report.text;
    }
}

} // namespace
