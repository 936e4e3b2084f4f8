// The kernel's class table: every class that libcorvane.so registers, with the interfaces
// that its description lists.

#include "apptests/kernel/KernelClasses.h"

#include "interfaces/kernel/CodingInterfaces.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/InteractorInterfaces.h"
#include "interfaces/map/KXPolygonInterfaces.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/LayerViewExtras.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "interfaces/map/MapControlInterfaces.h"
#include "interfaces/map/MapEvents.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/PolylineViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "interfaces/map/StreetViewInterfaces.h"
#include "interfaces/map/TownViewInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/PropertyPage.h"
#include "platform/window/OleControl.h"

#include <string_view>

namespace kerneltable {

namespace {

using apphost::ClassRow;
using apphost::InterfaceEntry;

// Interfaces that the kernel's descriptions give with their identifiers, outside the
// published headers.
const InterfaceEntry kClipCvn5{"_IClipCvn5", MakeGuid("17266EC9-4B89-4AD0-B46C-F7634B0FA6B0")};
// Other modules' transforms answer it by this identifier, and the map view tests for it.
const InterfaceEntry kInternTransform{"_IInternTransform",
                                      MakeGuid("F271533C-CEF4-4E04-BB8A-3370E61E7FB9")};
// Only the locator's row uses this entry, after ILocator and ILocatorRemote and ahead of the six
// persistence interfaces. The row takes a copy, so one constant could serve further rows too. The
// identifier is what tells COM interfaces apart and the name is just the label beside it: a
// changed digit would make the row describe a different interface, even with the name left as it
// is.
const InterfaceEntry kDataDictionary{"IDataDictionary",
                                     MakeGuid("D3387037-E229-47E4-97E7-F021578A999A")};

// A host closes the control it embedded before its last release: the control's locator and
// event sources hold it until then.
void CloseControl(IUnknown* object) {
    // The map control's row in KernelClasses carries the address of this function as its last
    // value; the other rows name no such function. The object passed in is borrowed: the query
    // takes a reference of its own, ole gives it back when the function ends, and the caller's
    // reference is untouched. Closing is therefore separate from releasing, and the caller still
    // has to do its last release afterwards.
    ComPtr<IOleObject> ole;
    // Both halves of the test are needed before ole is used: the query has to succeed and it has
    // to have delivered a pointer. An object that does not answer IOleObject is passed over
    // without a test failure, so this function does not check that the interface exists. That
    // check belongs to the IOleObject entry in the control's row.
    if (SUCCEEDED(object->QueryInterface(IID_IOleObject, ole.PutVoid())) && ole) {
        // OLECLOSE_NOSAVE closes without saving and without asking, so no client site has to take
        // part in storing the control. The expectation is not fatal: a close that answers
        // something else is recorded as a failure, and the function still returns normally, which
        // lets the caller go on to its release.
        EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
    }
}

// The persistence interfaces of a property store.
std::vector<InterfaceEntry> Persistence() {
    // IPersist is the base of the other five, yet COM answers a query by exact identifier, so the
    // base has an entry of its own. The same goes for IPersistStream and IPersistStreamInit, which
    // have nearly the same methods but separate identifiers, neither derived from the other. The
    // list is built anew on each call, so a caller may change its copy without touching another
    // row.
    return {APP_INTERFACE(IPersist),           APP_INTERFACE(IPersistStorage),
            APP_INTERFACE(IPersistFile),       APP_INTERFACE(IPersistStream),
            APP_INTERFACE(IPersistStreamInit), APP_INTERFACE(IPersistPropertyBag)};
}

// Joins two interface lists into one, the first list's entries ahead of the second's, each in its
// old order. The first is taken by value because it becomes the result; the second is only read.
// Nothing removes duplicates, so an interface given in both lists would stand in the row twice.
// The detail class, for example, passes 2 entries and the 6 from Persistence and gets 8.
std::vector<InterfaceEntry> With(std::vector<InterfaceEntry> own,
                                 const std::vector<InterfaceEntry>& more) {
    // Appending at the end keeps the class's own interfaces in front. An empty second list adds
    // nothing, and an empty first list gives a plain copy of the second. The two arguments must be
    // different vectors, since inserting a vector's own range into itself is not allowed; taking
    // the first by value makes sure of that, even for a caller that passes the same list twice.
    own.insert(own.end(), more.begin(), more.end());
    return own;
}

// An interactor answers IMapInteractor, its own interfaces and the property store's; it may be
// created inside an outer object.
ClassRow Interactor(const char* name, REFCLSID clsid, std::vector<InterfaceEntry> own) {
    // The common interface goes to the front, before the interfaces of the particular interactor.
    // This also works for an empty list: the popup interactor passes {}, has IMapInteractor alone
    // after this line, and ends with 1 + 6 = 7 entries. The zoom interactor passes 5 and ends with
    // 1 + 5 + 6 = 12. Callers must leave IMapInteractor out of their own list, or it would appear
    // twice.
    own.insert(own.begin(), APP_INTERFACE(IMapInteractor));
    // The list is moved into With, which takes it by value, so its entries are handed on without
    // another copy. After this line own is in a moved-from state and must not be read again;
    // whatever has to be added to it must be added above.
    ClassRow row{name, clsid, With(std::move(own), Persistence())};
    // Set here because kAggregatable does not name the interactors. KernelClasses later combines
    // this flag with its name list by a logical or, so the value given here survives that pass.
    row.aggregatable = true;
    return row;
}

// A row for a property page, which lists IPropertyPage and nothing else. It leaves the aggregation
// flag alone, unlike Interactor and Presenter, because pages differ in this: the map view's pages
// may be created inside an outer object, while the street view's five may not. A page of the first
// kind therefore needs its name in kAggregatable as well as its row in the table.
ClassRow Page(const char* name, REFCLSID clsid) {
    return {name, clsid, {APP_INTERFACE(IPropertyPage)}};
}

// A layer presenter may be created inside an outer object.
ClassRow Presenter(const char* name, REFCLSID clsid) {
    // A presenter's row has the one interface and no persistence list, so With is not needed. The
    // row is a named variable, not a returned brace list as in Page, because the flag on the next
    // line is set by its member name.
    ClassRow row{name, clsid, {APP_INTERFACE(ILayerPresenter)}};
    // This covers the polyline, street and town presenters together. Their names need no place in
    // kAggregatable, and a new layer presenter built through this helper gets the flag without a
    // change elsewhere.
    row.aggregatable = true;
    return row;
}

// The classes besides the interactors and presenters that may be created inside an outer
// object: the map model, the object enumerator, the locator, the town, street and polyline layers'
// models and views, the layer view page, the polyline view's label page, and the nine pages of
// the map view and its interactors.
const char* const kAggregatable[] = {"Cartavion5.Kernel.MapModel",
                                     "Cartavion5.Kernel.EnumUnknown",
                                     "Cartavion5.Kernel.Locator",
                                     "Cartavion5.Kernel.Town.Model",
                                     "Cartavion5.Kernel.Street.Model",
                                     "Cartavion5.Kernel.Polyline.Model",
                                     "Cartavion5.Kernel.Town.View",
                                     "Cartavion5.Kernel.PolyLine.View",
                                     "Cartavion5.Kernel.LayerView.PropertyPage",
                                     "Cartavion5.Kernel.PolyLine.PropertyPage",
                                     "Cartavion5.Kernel.MapView.PropertyPage",
                                     "Cartavion5.Kernel.Navigation.PropertyPage",
                                     "Cartavion5.Kernel.MapView.PropertyPage2",
                                     "Cartavion5.Kernel.InteractorScale.PropertyPage",
                                     "Cartavion5.Kernel.InteractorScale.PropertyPage2",
                                     "Cartavion5.Kernel.InteractorScroll.PropertyPage",
                                     "Cartavion5.Kernel.InteractorZoom.PropertyPage",
                                     "Cartavion5.Kernel.InteractorSelect.PropertyPage",
                                     "Cartavion5.Kernel.InteractorTemporary.PropertyPage"};

} // namespace

// Builds the table in two steps: first the rows, then the aggregation flags for the classes that
// are marked by name. The result is returned by value and made anew on each call, so a caller owns
// its table and may sort, filter or change it freely. Building it creates no kernel object; the
// rows hold names, identifiers, flags and, for the map control, the address of CloseControl.
std::vector<ClassRow> KernelClasses() {
    // A row written as a plain brace list depends on the order of ClassRow's members: name, class
    // identifier, interfaces, and then the trailing values. With is wrapped around the interface
    // list where the class is also a property store; Page, Interactor and Presenter write the rows
    // of a whole family alike. The map control's list is the longest because it carries the
    // locator, presenter, model and view interfaces together with those of an embeddable control.
    std::vector<ClassRow> rows = {
        {"Cartavion5.Kernel.Logging",
         CLSID_Logger,
         {APP_INTERFACE(ILogging), APP_INTERFACE(IDispatch)},
         true},
        {"Cartavion5.Kernel.GeoTool",
         CLSID_GeoTool,
         {APP_INTERFACE(IPolygon), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.Kernel.AliasManager",
         CLSID_AliasManager,
         {APP_INTERFACE(IAliasManager), APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.Kernel.EnumUnknown",
         CLSID_EnumUnknown,
         {APP_INTERFACE(IEnumUnknown), APP_INTERFACE(IEnumConfig)}},
        {"Cartavion5.Kernel.Detail", CLSID_Detail,
         With({APP_INTERFACE(IDetail), APP_INTERFACE(IDetail3)}, Persistence())},
        Page("Cartavion5.Kernel.LayerView.PropertyPage",
             MakeGuid("698561E7-47AF-4268-BC59-33663B6839DC")),
        {"Cartavion5.Kernel.MapModel",
         CLSID_ExtMapModel,
         {APP_INTERFACE(IMapModel), APP_INTERFACE(IMapModelManager), APP_INTERFACE(IMapCommando)}},
        {"Cartavion5.Kernel.MapPresenter",
         CLSID_ExtMapPresenter,
         {APP_INTERFACE(IMapPresenter), APP_INTERFACE(IMapPresenter2),
          APP_INTERFACE(IMapPresenter3), APP_INTERFACE(IMapPresenterManager),
          APP_INTERFACE(ILanguageID), APP_INTERFACE(_ICvn5MapPresenter),
          APP_INTERFACE(_ICvn5KXSettings), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.Kernel.MapView", CLSID_ExtMapView,
         With({APP_INTERFACE(IMapView),       APP_INTERFACE(IMapView2),
               APP_INTERFACE(IMapView3),      APP_INTERFACE(IMapView4),
               APP_INTERFACE(IMapView5),      APP_INTERFACE(IMapView6),
               APP_INTERFACE(IMapViewCursor), APP_INTERFACE(_ICvn5),
               APP_INTERFACE(_IKXPolygons),   APP_INTERFACE(IBackground),
               APP_INTERFACE(IAnimation),     APP_INTERFACE(IMapViewManager),
               APP_INTERFACE(INavigate),      APP_INTERFACE(INavigate2),
               APP_INTERFACE(IMapGeoSearch),  APP_INTERFACE(IQuickInfo),
               APP_INTERFACE(IQuickInfo2),    APP_INTERFACE(IQuickInfo3),
               APP_INTERFACE(IQuickInfo4),    APP_INTERFACE(ISpecifyPropertyPages)},
              Persistence())},
        Page("Cartavion5.Kernel.MapView.PropertyPage",
             MakeGuid("94834AFF-29B8-41FC-807C-0AC34EFC97C7")),
        Page("Cartavion5.Kernel.Navigation.PropertyPage",
             MakeGuid("60FB0B23-4AE0-41F9-9115-3DC68FC5691F")),
        Page("Cartavion5.Kernel.MapView.PropertyPage2",
             MakeGuid("6D121641-337B-4C14-B347-C1362D184C96")),
        Page("Cartavion5.Kernel.InteractorScale.PropertyPage", CLSID_InteractorScalePropertyPage),
        Page("Cartavion5.Kernel.InteractorScale.PropertyPage2", CLSID_InteractorScalePropertyPage2),
        Page("Cartavion5.Kernel.InteractorScroll.PropertyPage", CLSID_InteractorScrollPropertyPage),
        Page("Cartavion5.Kernel.InteractorZoom.PropertyPage",
             MakeGuid("A8172995-C848-490E-8076-CEE60A9EED7A")),
        Page("Cartavion5.Kernel.InteractorSelect.PropertyPage",
             MakeGuid("F140A240-F6FE-4E8C-B11D-A3C085C350BC")),
        Page("Cartavion5.Kernel.InteractorTemporary.PropertyPage",
             MakeGuid("29C49C99-F639-4BAF-AF49-778FCBBAE43C")),
        {"Cartavion5.Kernel.MapControl", CLSID_MapControl,
         With({APP_INTERFACE(IMapControl),
               APP_INTERFACE(IDispatch),
               APP_INTERFACE(IUnlocate),
               APP_INTERFACE(IExtraLayerManager),
               APP_INTERFACE(IExtraLayerManager2),
               InterfaceEntry{"ILocator", IID_ILocator, nullptr, true},
               InterfaceEntry{"ILocatorRemote", IID_ILocatorRemote, nullptr, true},
               APP_INTERFACE(IMapPresenter),
               APP_INTERFACE(IMapPresenter2),
               APP_INTERFACE(IMapPresenter3),
               APP_INTERFACE(IMapPresenterManager),
               APP_INTERFACE(ILanguageID),
               APP_INTERFACE(_ICvn5MapPresenter),
               APP_INTERFACE(_ICvn5KXSettings),
               APP_INTERFACE(IMapModel),
               APP_INTERFACE(IMapModelManager),
               APP_INTERFACE(IMapView),
               APP_INTERFACE(IMapView2),
               APP_INTERFACE(IMapView3),
               APP_INTERFACE(IMapView4),
               APP_INTERFACE(IMapView5),
               APP_INTERFACE(IMapView6),
               APP_INTERFACE(IMapViewCursor),
               APP_INTERFACE(IBackground),
               APP_INTERFACE(IAnimation),
               APP_INTERFACE(IMapViewManager),
               APP_INTERFACE(INavigate),
               APP_INTERFACE(INavigate2),
               APP_INTERFACE(IQuickInfo),
               APP_INTERFACE(IQuickInfo2),
               APP_INTERFACE(IQuickInfo3),
               APP_INTERFACE(IQuickInfo4),
               APP_INTERFACE(ISpecifyPropertyPages),
               APP_INTERFACE(_ICvn5),
               APP_INTERFACE(_IKXPolygons),
               APP_INTERFACE(IMapGeoSearch),
               APP_INTERFACE(IMapCommando),
               APP_INTERFACE(IConnectionPointContainer),
               APP_INTERFACE(IViewObjectEx),
               APP_INTERFACE(IViewObject2),
               APP_INTERFACE(IViewObject),
               APP_INTERFACE(IOleInPlaceObjectWindowless),
               APP_INTERFACE(IOleInPlaceObject),
               APP_INTERFACE(IOleWindow),
               APP_INTERFACE(IOleInPlaceActiveObject),
               APP_INTERFACE(IOleControl),
               APP_INTERFACE(IOleObject),
               APP_INTERFACE(IQuickActivate),
               APP_INTERFACE(IDataObject),
               APP_INTERFACE(IProvideClassInfo),
               APP_INTERFACE(IProvideClassInfo2)},
              Persistence()),
         false, &CloseControl},
        Interactor("Cartavion5.Kernel.ZoomInteractor", CLSID_ZoomInteractor,
                   {APP_INTERFACE(IZoomInteractor_5_4_2_10), APP_INTERFACE(IZoomInteractor2),
                    APP_INTERFACE(IZoomInteractor3), APP_INTERFACE(IZoomInteractor),
                    APP_INTERFACE(ISpecifyPropertyPages)}),
        Interactor("Cartavion5.Kernel.SelectInteractor", CLSID_SelectInteractor,
                   {APP_INTERFACE(ISelectInteractor), APP_INTERFACE(ISelectInteractor2),
                    APP_INTERFACE(ISelectInteractor3), APP_INTERFACE(ISelectInteractor4),
                    APP_INTERFACE(ISpecifyPropertyPages)}),
        Interactor("Cartavion5.Kernel.TemporaryInteractor", CLSID_TemporaryInteractor,
                   {APP_INTERFACE(ITemporaryInteractor_5_4_1_18),
                    APP_INTERFACE(ITemporaryInteractor2), APP_INTERFACE(ITemporaryInteractor),
                    APP_INTERFACE(ISpecifyPropertyPages)}),
        Interactor("Cartavion5.Kernel.PanningInteractor", CLSID_PanningInteractor,
                   {APP_INTERFACE(IPanningInteractor)}),
        Interactor("Cartavion5.Kernel.ScrollInteractor", CLSID_ScrollInteractor,
                   {APP_INTERFACE(IScrollInteractor), APP_INTERFACE(ISpecifyPropertyPages)}),
        Interactor("Cartavion5.Kernel.ScaleInteractor", CLSID_ScaleInteractor,
                   {APP_INTERFACE(IScaleInteractor), APP_INTERFACE(IScaleInteractor2),
                    APP_INTERFACE(IScaleInteractor3), APP_INTERFACE(IScaleInteractor4),
                    APP_INTERFACE(ISpecifyPropertyPages)}),
        Interactor("Cartavion5.Kernel.PopupInteractor", CLSID_PopupInteractor, {}),
        {"Cartavion5.Kernel.Locator", CLSID_Locator,
         With({APP_INTERFACE(ILocator), APP_INTERFACE(ILocatorRemote), kDataDictionary},
              Persistence())},
        {"Cartavion5.Kernel.Clip", CLSID_Clip, {APP_INTERFACE(IClip), kClipCvn5}},
        {"Cartavion5.Kernel.CodingTool",
         CLSID_CodingTool,
         {APP_INTERFACE(ICoding), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.Kernel.Transform",
         CLSID_Transform,
         {APP_INTERFACE(ITransform), APP_INTERFACE(ITransform2), APP_INTERFACE(ITransform3),
          kInternTransform}},
        {"Cartavion5.Kernel.Town.Model",
         CLSID_TownModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModel2),
          APP_INTERFACE(ILayerModelManager), APP_INTERFACE(IGeoConnection),
          APP_INTERFACE(IGeoParameter), APP_INTERFACE(IGeoResultLimit),
          APP_INTERFACE(_ILocatingEngineProvider), APP_INTERFACE(_ILocatingEngineProfileProvider),
          APP_INTERFACE(ILayerGeoSearch), APP_INTERFACE(ILayerCommando),
          APP_INTERFACE(ILayerGeoSearchDispatch), APP_INTERFACE(ITownModel),
          APP_INTERFACE(ITownModel2), APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.Kernel.Street.View", MakeGuid("71E35078-4621-4B25-8DBA-C3FDF35A5AD3"),
         With({APP_INTERFACE(ILayerView),
               APP_INTERFACE(ILayerView2),
               APP_INTERFACE(ILayerView3),
               APP_INTERFACE(ILayerViewManager),
               APP_INTERFACE(ILayerGeoSearch),
               APP_INTERFACE(ILayerGeoSearchDispatch),
               APP_INTERFACE(ISpecifyPropertyPages),
               APP_INTERFACE(IStreetView),
               APP_INTERFACE(IStreetView2),
               APP_INTERFACE(IStreetView3),
               APP_INTERFACE(IStreetView4),
               APP_INTERFACE(IStreetView5),
               APP_INTERFACE(IStreetView6),
               APP_INTERFACE(IStreetView7),
               APP_INTERFACE(IStreetView8),
               APP_INTERFACE(IStreetView9),
               APP_INTERFACE(IStreetView10),
               APP_INTERFACE(IStreetViewREConfig),
               APP_INTERFACE(ILayerBitmap),
               APP_INTERFACE(IGraphicEngine),
               APP_INTERFACE(_IKXStreetView)},
              Persistence())},
        {"Cartavion5.Kernel.Street.Model",
         CLSID_StreetModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModel2),
          APP_INTERFACE(ILayerModelManager), APP_INTERFACE(IGeoConnection),
          APP_INTERFACE(IGeoParameter), APP_INTERFACE(IGeoResultLimit),
          APP_INTERFACE(ILayerGeoSearch), APP_INTERFACE(ILayerCommando),
          APP_INTERFACE(ILayerGeoSearchDispatch), APP_INTERFACE(IStreetModel),
          APP_INTERFACE(ISegmentProvider), APP_INTERFACE(ISupportErrorInfo)}},
        {"Cartavion5.Kernel.Polyline.Model",
         CLSID_PolylineModel,
         {APP_INTERFACE(ILayerModel), APP_INTERFACE(ILayerModel2),
          APP_INTERFACE(ILayerModelManager), APP_INTERFACE(IPropertyBag),
          APP_INTERFACE(ISupportErrorInfo), APP_INTERFACE(IGeoConnection)}},
        {"Cartavion5.Kernel.Town.View", MakeGuid("A8569AED-6BEF-4481-B0E7-FCB4B46E0C8E"),
         With({APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerView3),
               APP_INTERFACE(ILayerViewManager), APP_INTERFACE(ILayerGeoSearch),
               APP_INTERFACE(ILayerGeoSearchDispatch), APP_INTERFACE(ITownView),
               APP_INTERFACE(ITownView2_5_5_1_12), APP_INTERFACE(ITownView2),
               APP_INTERFACE(ITemporaryObject), APP_INTERFACE(ILayerBitmap),
               APP_INTERFACE(IGraphicEngine), APP_INTERFACE(ISpecifyPropertyPages)},
              Persistence())},
        Page("Cartavion5.Kernel.Street.PropertyPage", CLSID_StreetViewPropertyPage),
        Page("Cartavion5.Kernel.Street.PropertyPage2", CLSID_StreetViewPropertyPage2),
        Page("Cartavion5.Kernel.Street.PropertyPage3", CLSID_StreetViewPropertyPage3),
        Page("Cartavion5.Kernel.Street.PropertyPage4", CLSID_StreetViewPropertyPage4),
        Page("Cartavion5.Kernel.Street.PropertyPage5", CLSID_StreetViewPropertyPage5),
        Page("Cartavion5.Kernel.Town.PropertyPage", CLSID_TownViewPropertyPage),
        Page("Cartavion5.Kernel.Town.PropertyPage2", CLSID_TownViewPropertyPage2),
        {"Cartavion5.Kernel.PolyLine.View", MakeGuid("6F53D678-9DFB-4C63-8EBA-DFF7A0FC974E"),
         With({APP_INTERFACE(ILayerView), APP_INTERFACE(ILayerViewManager),
               APP_INTERFACE(ILayerView2), APP_INTERFACE(ILayerView3), APP_INTERFACE(IPolylineView),
               APP_INTERFACE(IPolylineView2), APP_INTERFACE(IPolylineView3),
               APP_INTERFACE(IPolylineView4), APP_INTERFACE(ILayerBitmap),
               APP_INTERFACE(IGraphicEngine), APP_INTERFACE(ISpecifyPropertyPages)},
              Persistence())},
        Page("Cartavion5.Kernel.PolyLine.PropertyPage", CLSID_PolylineViewPropertyPage),
        Page("Cartavion5.Kernel.PolyLine.PropertyPage2", CLSID_PolylineViewPropertyPage2),
        Presenter("Cartavion5.Kernel.Polyline.Presenter",
                  MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD")),
        Presenter("Cartavion5.Kernel.Street.Presenter",
                  MakeGuid("50FABACB-CD9A-44A8-814C-1328E4C97FD4")),
        Presenter("Cartavion5.Kernel.Town.Presenter", CLSID_TownPresenter),
    };
    // Marks the classes of kAggregatable by name after the table is complete, which keeps the long
    // brace lists above free of the flag. The loop variable has to be a reference; with a copy the
    // flags would be set on temporaries and lost. A name in the list that matches no row changes
    // nothing and raises no error, so renaming a class means changing both places.
    for (ClassRow& row : rows) {
        // The whole list is compared with each row, without an early exit. With so few names the
        // cost does not matter, and the result does not depend on the order of the names or on one
        // being listed twice.
        for (const char* name : kAggregatable) {
            // The or lets this pass switch the flag on but not off, so rows from Interactor and
            // Presenter keep theirs although no name matches. Going through string_view compares
            // characters; two char pointers would compare addresses. The match is exact and
            // case-sensitive: Polyline.Model and PolyLine.View are spelled differently in the
            // table and must be so in the list, and the entry PolyLine.PropertyPage does not mark
            // PolyLine.PropertyPage2.
            row.aggregatable = row.aggregatable || std::string_view(row.name) == name;
        }
    }
    return rows;
}

} // namespace kerneltable
