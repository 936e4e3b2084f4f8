#include "routing/lister/view/ViewClasses.h"

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "routing/lister/view/RoutingPresenter.h"
#include "routing/lister/view/RoutingView.h"
#include "routing/lister/view/RoutingViewPages.h"

namespace rtg {

namespace {

// The category of the layer modules' presenters. The Locator does not enumerate it: it
// reaches the routing presenter through its built-in classes (keyword "ROUTING"), and the
// kernel's own presenter category stays for other makers' presenters.
constexpr CATID kLayerModulePresenterCategory = MakeGuid("73162493-E6BE-4CAE-8A87-897D90F2C9C3");
const CATID kPresenterCategories[] = {kLayerModulePresenterCategory};

const ClassEntry kViewClasses[] = {
    {&CLSID_RoutingView, &CreateComInstance<CRoutingView>,
     ClassRegistration{
         nullptr, u"Cartavion5.Routing.View", nullptr, nullptr, u"Apartment", nullptr, {}}},
    {&CLSID_RoutingPresenter, &CreateComInstance<CRoutingPresenter>,
     ClassRegistration{nullptr, u"Cartavion5.Routing.Presenter", nullptr, nullptr, u"Apartment",
                       nullptr, kPresenterCategories}},
    {&CLSID_RoutingPropertypage, &CreateComInstance<CRoutingPropertypage>,
     ClassRegistration{nullptr,
                       u"Cartavion5.Routing.View.PropertyPage",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_RoutingPropertypage2, &CreateComInstance<CRoutingPropertypage2>,
     ClassRegistration{nullptr,
                       u"Cartavion5.Routing.View.PropertyPage2",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
};

} // namespace

std::span<const ClassEntry> ViewClassEntries() noexcept {
    return kViewClasses;
}

} // namespace rtg
