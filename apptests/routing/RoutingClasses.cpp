// The routing module's class table: every class that libpathrel.so registers, with the
// interfaces that its description lists.

#include "apptests/routing/RoutingClasses.h"

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "interfaces/routing/EmissionInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "interfaces/routing/StationObjectInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

namespace routingtable {

using apphost::ClassRow;
using apphost::InterfaceEntry;

namespace {

// Not answered, and left as the modules stand: a layer view's ILayer is served by the map
// control's layer collection (a wrapper of the view), and a layer model's property-bag
// persistence by the settings of its layer file.
constexpr const char* kLayerWrapper = "served by the map control's layer collection";
// Used in the route lister's row only, because the lister is also the layer model. The view's row
// names the same IPersistPropertyBag through APP_INTERFACE and so without a note: whether the
// interface is expected depends on the class, not on the interface.
constexpr const char* kModelPersistence = "the layer model keeps its settings in its layer file";

} // namespace

// Stands outside the unnamed namespace because the header declares it and the routing test calls
// it from another source file, once for the class table and once for the coverage check. The two
// notes stay private to this file. Each call returns a new vector, and the notes that its entries
// point to are constants that last for the whole program, so the rows may be kept as long as
// needed.
std::vector<ClassRow> RoutingClasses() {
    // The route lister has the longest row because one object is lister, toll and router
    // configuration, layer model and event source together. Other tests depend on that: the events
    // test sets the map path through ILayerModel, connects its sinks through
    // IConnectionPointContainer and calculates through IRouteLister15, all on the same lister.
    // Each numbered interface has its own id and needs its own entry; naming IRouteLister15 does
    // not cover IRouteLister14.
    return {
        {"Cartavion5.Routing.StationsObject",
         CLSID_Stations,
         {APP_INTERFACE(IStations), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.Routing.Station",
         CLSID_station,
         {APP_INTERFACE(IStation), APP_INTERFACE(IStation2), APP_INTERFACE(IStation3),
          APP_INTERFACE(IMultiPoints), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.Routing.RouteLister",
         CLSID_RouteLister,
         {APP_INTERFACE(IConnectionPointContainer),
          APP_INTERFACE(IRoadMatching),
          APP_INTERFACE(IRouteLister),
          APP_INTERFACE(IRouteLister2),
          APP_INTERFACE(IRouteLister3),
          APP_INTERFACE(IRouteLister4),
          APP_INTERFACE(IRouteLister5),
          APP_INTERFACE(IRouteLister6),
          APP_INTERFACE(IRouteLister7),
          APP_INTERFACE(IRouteLister8),
          APP_INTERFACE(IRouteLister9),
          APP_INTERFACE(IRouteLister10),
          APP_INTERFACE(IRouteLister11),
          APP_INTERFACE(IRouteLister12),
          APP_INTERFACE(IRouteLister13),
          APP_INTERFACE(IRouteLister14),
          APP_INTERFACE(IRouteLister15),
          APP_INTERFACE(IConfigureToll),
          APP_INTERFACE(IConfigureRouter4),
          APP_INTERFACE(IExternalBreaks),
          APP_INTERFACE(IEmissionCalculation),
          APP_INTERFACE(_ISyncCommands),
          APP_INTERFACE(_IKXObjects),
          APP_INTERFACE(ILayerModel),
          APP_INTERFACE(ILayerModelManager),
          InterfaceEntry{"IPersistPropertyBag", IID_IPersistPropertyBag, kModelPersistence},
          APP_INTERFACE(IDistanceMatrix),
          APP_INTERFACE(IFerry),
          APP_INTERFACE(IIDMapping),
          APP_INTERFACE(ISupportErrorInfo),
          APP_INTERFACE(IGeoConnection),
          APP_INTERFACE(IProgressCtrl),
          APP_INTERFACE(_IRoutingWithReceiver)}},
        {"Cartavion5.Routing.CorridorObject",
         CLSID_CorridorObject,
         {APP_INTERFACE(ICorridorObject), APP_INTERFACE(ICorridorObject2),
          APP_INTERFACE(ICorridorObject3), APP_INTERFACE(IConnectionPointContainer),
          APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.Routing.View",
         CLSID_RoutingView,
         {APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView2), APP_INTERFACE(ILayerView3),
          APP_INTERFACE(ILayerViewManager), InterfaceEntry{"ILayer", IID_ILayer, kLayerWrapper},
          APP_INTERFACE(ILayerBitmap), APP_INTERFACE(IRoutingView), APP_INTERFACE(IRoutingView2),
          APP_INTERFACE(IRoutingView3_5_5_0_16), APP_INTERFACE(IRoutingView3_5_4_2_36),
          APP_INTERFACE(IRoutingView3), APP_INTERFACE(IPersistStream),
          APP_INTERFACE(IPersistStorage), APP_INTERFACE(IPersistFile),
          APP_INTERFACE(IPersistPropertyBag), APP_INTERFACE(ISpecifyPropertyPages),
          APP_INTERFACE(ISupportErrorInfo), APP_INTERFACE(IConnectionPointContainer)}},
        {"Cartavion5.Routing.Presenter", CLSID_RoutingPresenter, {APP_INTERFACE(ILayerPresenter)}},
        {"Cartavion5.Routing.PropertyPage",
         CLSID_RoutingPropertypage,
         {APP_INTERFACE(IPropertyPage)}},
        {"Cartavion5.Routing.PropertyPage2",
         CLSID_RoutingPropertypage2,
         {APP_INTERFACE(IPropertyPage)}},
    };
}

} // namespace routingtable
