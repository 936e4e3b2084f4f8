#include "routing/lister/view/ViewClasses.h"

#include "interfaces/routing/RoutingViewInterfaces.h"
#include "kernel/map/Locator.h"
#include "routing/lister/view/RoutingPresenter.h"
#include "routing/lister/view/RoutingView.h"
#include "routing/lister/view/RoutingViewPages.h"

namespace rtg {

namespace {

const CATID kPresenterCategories[] = {maps::CATID_ILayerPresenterCategory};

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
