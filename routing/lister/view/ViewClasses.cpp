#include "routing/lister/view/ViewClasses.h"

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "kernel/map/Locator.h"
#include "routing/lister/view/RoutingPresenter.h"
#include "routing/lister/view/RoutingView.h"

namespace rtg {

namespace {

const CATID kPresenterCategories[] = {maps::CATID_ILayerPresenterCategory};

const ClassEntry kViewClasses[] = {
    {&CLSID_RoutingView, &CreateComInstance<CRoutingView>,
     ClassRegistration{nullptr, u"Cartavion5.Routing.View", nullptr, nullptr, u"Apartment",
                       nullptr, {}}},
    {&CLSID_RoutingPresenter, &CreateComInstance<CRoutingPresenter>,
     ClassRegistration{nullptr, u"Cartavion5.Routing.Presenter", nullptr, nullptr, u"Apartment",
                       nullptr, kPresenterCategories}},
};

} // namespace

std::span<const ClassEntry> ViewClassEntries() noexcept {
    return kViewClasses;
}

} // namespace rtg
