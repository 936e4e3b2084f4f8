#include "kernel/tools/KernelModule.h"

#include "common/bstr/ExtPath.h"
#include "common/component/ObjectLifetime.h"
#include "common/draw/SmoothText.h"
#include "common/module/ModuleGlobals.h"
#include "common/xml/XmlLib.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "kernel/layers/Detail.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/layers/LayerViewPropertyPage.h"
#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/StandardPresenters.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownModel.h"
#include "kernel/layers/builtin/polyline/PolylineModel.h"
#include "kernel/layers/polylineview/PolylineView.h"
#include "kernel/layers/polylineview/PolylineViewPages.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/layers/streetview/StreetViewPages.h"
#include "kernel/layers/townview/TownView.h"
#include "kernel/layers/townview/TownViewPages.h"
#include "kernel/map/Locator.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/control/MapControl.h"
#include "kernel/map/interactors/PanningInteractor.h"
#include "kernel/map/interactors/PopupInteractor.h"
#include "kernel/map/interactors/ScaleInteractor.h"
#include "kernel/map/interactors/ScrollInteractor.h"
#include "kernel/map/interactors/SelectInteractor.h"
#include "kernel/map/interactors/TemporaryInteractor.h"
#include "kernel/map/interactors/ZoomInteractor.h"
#include "kernel/map/pages/InteractorPages.h"
#include "kernel/map/pages/MapViewPages.h"
#include "kernel/map/pages/PrintTarget.h"
#include "kernel/map/view/ExtMapView.h"
#include "kernel/tools/AliasManager.h"
#include "kernel/tools/Clip.h"
#include "kernel/tools/CodingTool.h"
#include "kernel/tools/GeoTool.h"
#include "kernel/tools/Logger.h"
#include "kernel/tools/Transform.h"
#include "platform/base/Utf.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/NativePath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <utility>

namespace kernel {

namespace {

constexpr const char16_t* kCoordinateLibrary = u"gridmar.dll";
constexpr const char16_t* kApartment = u"Apartment";
constexpr uint8_t kMultiThreaded = 1;

constexpr const char* kCoordinateLibraryFile = "libgridmar.so";

struct CoordinateLibrary {
    platform::dynlib::Library library;
    std::atomic<ExtKoorTransFn> extKoorTrans{nullptr};
    std::atomic<MercatorLuftlinieFn> mercatorLuftlinie{nullptr};
    // Why each entry is unbound; written with the slots, at load and unload only. Fixed
    // buffers: the unload step runs when the module's static objects may already be gone.
    std::array<char, 1024> conversionProblem{};
    std::array<char, 1024> distanceProblem{};
};

void SetProblem(std::array<char, 1024>& buffer, const std::string& text) noexcept {
    const size_t length = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = 0;
}

CoordinateLibrary& Coordinates() {
    static CoordinateLibrary coordinates;
    return coordinates;
}

// A class of the object map with its class initialisation and termination.
struct KernelClass {
    ClassEntry entry;
    void (*initialize)() noexcept;
    void (*terminate)() noexcept;
};

void NoClassStep() noexcept {}

// The print page's printer and map view are the process's until the module unloads.
void ReleasePrintTargets() noexcept {
    mappages::ReleasePrintTargets();
}

// The standard layer presenters are found by the locator through this category, and belong to
// the kernel module's application.
const CATID kLayerPresenterCategories[] = {maps::CATID_ILayerPresenterCategory};
constexpr const char16_t* kKernelAppId = u"{C7EB8BFC-9EA6-4D90-A10E-F1C20E0B5E3C}";

const KernelClass kKernelClasses[] = {
    {{&CLSID_Logger,
      &CreateLogger,
      {&CLSID_Logger, u"Logger Class", u"Cartavion5.Kernel.Logging", nullptr, kApartment}},
     &InitializeLogger,
     &ReleaseLogger},
    {{&CLSID_GeoTool,
      &CreateComInstance<CGeoTool>,
      {&CLSID_GeoTool, u"GeoTool Class", u"Cartavion5.Kernel.GeoTool", nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_AliasManager,
      &CreateComInstance<CAliasManager>,
      {&CLSID_AliasManager, u"Cartavion5.Kernel.AliasManager", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_EnumUnknown,
      &CEnumUnknown::Create,
      {&CLSID_EnumUnknown, u"Cartavion5.Kernel.EnumUnknown", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_Detail,
      &CDetail::Create,
      {&CLSID_Detail, u"Cartavion5.Kernel.Detail", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_LayerViewPropertyPage,
      &CLayerViewPropertyPage::Create,
      {&CLSID_LayerViewPropertyPage, u"Cartavion5.Kernel.LayerView.PropertyPage", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ExtMapModel,
      &maps::CExtMapModel::Create,
      {&CLSID_ExtMapModel, u"Cartavion5.Kernel.MapModel", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ExtMapPresenter,
      &maps::CExtMapPresenter::Create,
      {&CLSID_ExtMapPresenter, u"Cartavion5.Kernel.MapPresenter", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ExtMapView,
      &maps::CExtMapView::Create,
      {&CLSID_ExtMapView, u"Cartavion5.Kernel.MapView", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&maps::CLSID_MapViewPropertyPage,
      &CreateComInstance<mappages::CMapViewPropertyPage>,
      {&maps::CLSID_MapViewPropertyPage, u"Cartavion5.Kernel.MapView.PropertyPage", nullptr,
       nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&maps::CLSID_NavigationPropertyPage,
      &CreateComInstance<mappages::CNavigationPropertyPage>,
      {&maps::CLSID_NavigationPropertyPage, u"Cartavion5.Kernel.MapView.Navigation.PropertyPage",
       nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&maps::CLSID_MapViewPropertyPage2,
      &CreateComInstance<mappages::CMapViewPropertyPage2>,
      {&maps::CLSID_MapViewPropertyPage2, u"Cartavion5.Kernel.MapView.PropertyPage2", nullptr,
       nullptr, kApartment}},
     &NoClassStep,
     &ReleasePrintTargets},
    {{&mappages::CLSID_InteractorScalePropertyPage,
      &CreateComInstance<mappages::CInteractorScalePropertyPage>,
      {&mappages::CLSID_InteractorScalePropertyPage,
       u"Cartavion5.Kernel.ScaleInteractor.PropertyPage", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&mappages::CLSID_InteractorScalePropertyPage2,
      &CreateComInstance<mappages::CInteractorScalePropertyPage2>,
      {&mappages::CLSID_InteractorScalePropertyPage2,
       u"Cartavion5.Kernel.ScaleInteractor.PropertyPage2", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&mappages::CLSID_InteractorScrollPropertyPage,
      &CreateComInstance<mappages::CInteractorScrollPropertyPage>,
      {&mappages::CLSID_InteractorScrollPropertyPage,
       u"Cartavion5.Kernel.ScrollInteractor.PropertyPage", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&interactors::CLSID_InteractorZoomPropertyPage,
      &CreateComInstance<mappages::CInteractorZoomPropertyPage>,
      {&interactors::CLSID_InteractorZoomPropertyPage,
       u"Cartavion5.Kernel.ZoomInteractor.PropertyPage", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&interactors::CLSID_InteractorSelectPropertyPage,
      &CreateComInstance<mappages::CInteractorSelectPropertyPage>,
      {&interactors::CLSID_InteractorSelectPropertyPage,
       u"Cartavion5.Kernel.SelectInteractor.PropertyPage", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&interactors::CLSID_InteractorTemporaryPropertyPage,
      &CreateComInstance<mappages::CInteractorTemporaryPropertyPage>,
      {&interactors::CLSID_InteractorTemporaryPropertyPage,
       u"Cartavion5.Kernel.TemporaryInteractor.PropertyPage", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_MapControl,
      &maps::CMapControl::Create,
      {&CLSID_MapControl,
       u"MapControl Class",
       u"Cartavion5.Kernel.MapControl.1",
       u"Cartavion5.Kernel.MapControl",
       kApartment,
       &LIBID_MapControl,
       {},
       true,
       true,
       u"131473",
       u"5.0"}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ZoomInteractor,
      &CreateComInstance<interactors::CZoomInteractor>,
      {&CLSID_ZoomInteractor, u"Cartavion5.Kernel.ZoomInteractor", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_SelectInteractor,
      &CreateComInstance<interactors::CSelectInteractor>,
      {&CLSID_SelectInteractor, u"Cartavion5.Kernel.SelectInteractor", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_TemporaryInteractor,
      &CreateComInstance<interactors::CTemporaryInteractor>,
      {&CLSID_TemporaryInteractor, u"Cartavion5.Kernel.TemporaryInteractor", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_PanningInteractor,
      &CreateComInstance<interactors::CPanningInteractor>,
      {&CLSID_PanningInteractor, u"Cartavion5.Kernel.PanningInteractor", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ScrollInteractor,
      &CreateComInstance<interactors::CScrollInteractor>,
      {&CLSID_ScrollInteractor, u"Cartavion5.Kernel.ScrollInteractor", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_ScaleInteractor,
      &CreateComInstance<interactors::CScaleInteractor>,
      {&CLSID_ScaleInteractor, u"Cartavion5.Kernel.ScaleInteractor", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_PopupInteractor,
      &CreateComInstance<interactors::CPopupInteractor>,
      {&CLSID_PopupInteractor, u"Cartavion5.Kernel.PopupInteractor", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_Locator,
      &maps::CLocator::Create,
      {&CLSID_Locator, u"Cartavion5.Kernel.Locator", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_Clip,
      &CreateComInstance<CClip>,
      {&CLSID_Clip, u"Cartavion5.Kernel.Clip", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_CodingTool,
      &CCodingTool::Create,
      {&CLSID_CodingTool, u"Cartavion5.Kernel.CodingTool", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_Transform,
      &CreateComInstance<CTransform>,
      {&CLSID_Transform, u"Cartavion5.Kernel.Transform", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_TownModel,
      &CreateComInstance<builtinlayers::CTownModel>,
      {&CLSID_TownModel, u"Cartavion5.Kernel.Town.Model", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_StreetView,
      &CStreetView::CreateInstance,
      {&builtinlayers::CLSID_StreetView, u"Cartavion5.Kernel.Street.View", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetModel,
      &CreateComInstance<builtinlayers::CStreetModel>,
      {&CLSID_StreetModel, u"Cartavion5.Kernel.Street.Model", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_PolylineModel,
      &CreateComInstance<builtinlayers::CPolylineModel>,
      {&CLSID_PolylineModel, u"Cartavion5.Kernel.Polyline.Model", nullptr, nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_TownView,
      &CreateComInstance<townview::CTownView>,
      {&builtinlayers::CLSID_TownView, u"Cartavion5.Kernel.Town.View", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetViewPropertyPage,
      &CreateComInstance<streetview::CStreetViewPropertyPage>,
      {&CLSID_StreetViewPropertyPage, u"Cartavion5.Kernel.Street.PropertyPage", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetViewPropertyPage2,
      &CreateComInstance<streetview::CStreetViewPropertyPage2>,
      {&CLSID_StreetViewPropertyPage2, u"Cartavion5.Kernel.Street.PropertyPage2", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetViewPropertyPage3,
      &CreateComInstance<streetview::CStreetViewPropertyPage3>,
      {&CLSID_StreetViewPropertyPage3, u"Cartavion5.Kernel.Street.PropertyPage3", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetViewPropertyPage4,
      &CreateComInstance<streetview::CStreetViewPropertyPage4>,
      {&CLSID_StreetViewPropertyPage4, u"Cartavion5.Kernel.Street.PropertyPage4", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_StreetViewPropertyPage5,
      &CreateComInstance<streetview::CStreetViewPropertyPage5>,
      {&CLSID_StreetViewPropertyPage5, u"Cartavion5.Kernel.Street.PropertyPage5", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_TownViewPropertyPage,
      &CreateComInstance<townview::CTownViewPropertyPage>,
      {&CLSID_TownViewPropertyPage, u"Cartavion5.Kernel.Town.PropertyPage", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_TownViewPropertyPage2,
      &CreateComInstance<townview::CTownViewPropertyPage2>,
      {&CLSID_TownViewPropertyPage2, u"Cartavion5.Kernel.Town.PropertyPage2", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_PolylineView,
      &CreateComInstance<polylineview::CPolylineView>,
      {&builtinlayers::CLSID_PolylineView, u"Cartavion5.Kernel.PolyLine.View", nullptr, nullptr,
       kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_PolylineViewPropertyPage,
      &CreateComInstance<polylineview::CPolylineViewPropertyPage>,
      {&CLSID_PolylineViewPropertyPage, u"Cartavion5.Kernel.PolyLine.PropertyPage", nullptr,
       nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&CLSID_PolylineViewPropertyPage2,
      &CreateComInstance<polylineview::CPolylineViewPropertyPage2>,
      {&CLSID_PolylineViewPropertyPage2, u"Cartavion5.Kernel.Polyline.PropertyPage2", nullptr,
       nullptr, kApartment}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_PolylinePresenter,
      &CreateComInstance<builtinlayers::CPolylinePresenter>,
      {.clsid = &builtinlayers::CLSID_PolylinePresenter,
       .description = u"Cartavion5.Kernel.Polyline.Presenter",
       .threadingModel = kApartment,
       .categories = kLayerPresenterCategories,
       .appId = kKernelAppId}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_StreetPresenter,
      &CreateComInstance<builtinlayers::CStreetPresenter>,
      {.clsid = &builtinlayers::CLSID_StreetPresenter,
       .description = u"Cartavion5.Kernel.Street.Presenter",
       .threadingModel = kApartment,
       .categories = kLayerPresenterCategories,
       .appId = kKernelAppId}},
     &NoClassStep,
     &NoClassStep},
    {{&builtinlayers::CLSID_TownPresenter,
      &CreateComInstance<builtinlayers::CTownPresenter>,
      {.clsid = &builtinlayers::CLSID_TownPresenter,
       .description = u"Cartavion5.Kernel.Town.Presenter",
       .threadingModel = kApartment,
       .categories = kLayerPresenterCategories,
       .appId = kKernelAppId}},
     &NoClassStep,
     &NoClassStep},
};

// The registration table: the entries of the class table, in its order.
template <size_t... Index>
std::array<ClassEntry, sizeof...(Index)> EntriesOf(std::index_sequence<Index...>) {
    return {kKernelClasses[Index].entry...};
}
const std::array<ClassEntry, std::size(kKernelClasses)> kClassEntries =
    EntriesOf(std::make_index_sequence<std::size(kKernelClasses)>());

void SetPlatformContext() {
    PlatformContext::Set(kMultiThreaded);
}

void InitializeXml() {
    XmlLib::Initialize();
}

void TerminateXml() {
    XmlLib::Terminate();
}

void InitializeObjectMap() {
    for (const KernelClass& c : kKernelClasses) {
        c.initialize();
    }
    // The town models of this module search addresses through the address search library.
    builtinlayers::InstallAddressSearch(true);
}

// Class objects are made per request and held by their clients, so only the classes'
// own terminations remain.
void TerminateObjectMap() {
    builtinlayers::InstallAddressSearch(false);
    for (const KernelClass& c : kKernelClasses) {
        c.terminate();
    }
}

// Thread attach and detach notifications do not exist for shared objects here.
void DisableThreadNotifications() {}

const KernelModuleSteps kSteps{
    &SetPlatformContext,      &InitModuleGlobals,          &ReadFontSmoothing,
    &CreateDefaultGuiFont,    &BindCoordinateLibrary,      &InitializeXml,
    &InitializeObjectMap,     &DisableThreadNotifications,

    &ReportObjectLeaks,       &TerminateObjectMap,         &TerminateXml,
    &UnloadCoordinateLibrary, &DeleteDefaultGuiFont,       &ReleaseGlobalInterfaceTable,
};

void RunStep(void (*step)()) noexcept {
    try {
        step();
    } catch (...) {
        // The module loads and unloads whatever one step meets; the step's own users fail
        // later with their own errors.
    }
}

} // namespace

void BindCoordinateLibrary() {
    UnloadCoordinateLibrary();
    CoordinateLibrary& coordinates = Coordinates();
    const ExtPath folder = ExtPath::GetModuleDirectory();
    if (folder.Length() == 0) {
        // Without a module folder the name would be looked for beside the loading module.
        const std::string problem = std::string("the coordinate library ") +
                                    kCoordinateLibraryFile +
                                    " is not loaded: the kernel's module folder is unknown";
        SetProblem(coordinates.conversionProblem, problem);
        SetProblem(coordinates.distanceProblem, problem);
        builtinlayers::SetStraightDistance(nullptr, coordinates.distanceProblem.data());
        return;
    }
    ExtPath path(folder);
    path.Append(ExtPath(kCoordinateLibrary));
    // The file the name stands for, as a user finds it in the folder.
    const std::string file = platform::fs::NativePath(platform::dynlib::CandidateFiles(
        platform::base::Utf16ToUtf8(std::u16string_view(path.Get())), "", 0));
    coordinates.library = platform::dynlib::Library(LoadLibraryW(path.Get()));
    if (!coordinates.library.Loaded()) {
        std::error_code error;
        const std::string problem =
            "the coordinate library " + file +
            (std::filesystem::exists(file, error) ? " cannot be loaded" : " is missing");
        SetProblem(coordinates.conversionProblem, problem);
        SetProblem(coordinates.distanceProblem, problem);
        builtinlayers::SetStraightDistance(nullptr, coordinates.distanceProblem.data());
        return;
    }
    coordinates.extKoorTrans.store(coordinates.library.Proc<ExtKoorTransFn>("ExtKoorTrans"));
    coordinates.mercatorLuftlinie.store(
        coordinates.library.Proc<MercatorLuftlinieFn>("MercatorLuftlinie"));
    SetProblem(coordinates.conversionProblem,
               coordinates.extKoorTrans.load() == nullptr
                   ? "the coordinate library " + file + " has no ExtKoorTrans"
                   : std::string());
    SetProblem(coordinates.distanceProblem,
               coordinates.mercatorLuftlinie.load() == nullptr
                   ? "the coordinate library " + file + " has no MercatorLuftlinie"
                   : std::string());
    // The town layer describes positions by this distance.
    builtinlayers::SetStraightDistance(coordinates.mercatorLuftlinie.load(),
                                       coordinates.distanceProblem.data());
    if (const auto setCoorType = coordinates.library.Proc<SetCoorTypeFn>("SetCoorType")) {
        setCoorType(kKernelCoordinateType);
    }
}

void UnloadCoordinateLibrary() {
    CoordinateLibrary& coordinates = Coordinates();
    coordinates.extKoorTrans.store(nullptr);
    coordinates.mercatorLuftlinie.store(nullptr);
    static constexpr char kNotLoaded[] = "the coordinate library libgridmar.so is not loaded";
    std::copy_n(kNotLoaded, sizeof kNotLoaded, coordinates.conversionProblem.data());
    std::copy_n(kNotLoaded, sizeof kNotLoaded, coordinates.distanceProblem.data());
    builtinlayers::SetStraightDistance(nullptr, kNotLoaded);
    coordinates.library.Reset();
}

ExtKoorTransFn BoundExtKoorTrans() noexcept {
    return Coordinates().extKoorTrans.load();
}

MercatorLuftlinieFn BoundMercatorLuftlinie() noexcept {
    return Coordinates().mercatorLuftlinie.load();
}

std::string CoordinateConversionProblem() {
    const CoordinateLibrary& coordinates = Coordinates();
    return coordinates.extKoorTrans.load() != nullptr
               ? std::string()
               : std::string(coordinates.conversionProblem.data());
}

std::string CoordinateDistanceProblem() {
    const CoordinateLibrary& coordinates = Coordinates();
    return coordinates.mercatorLuftlinie.load() != nullptr
               ? std::string()
               : std::string(coordinates.distanceProblem.data());
}

const KernelModuleSteps& KernelSteps() noexcept {
    return kSteps;
}

void KernelProcessAttach(const KernelModuleSteps& steps) noexcept {
    RunStep(steps.setPlatformContext);
    RunStep(steps.initModuleGlobals);
    RunStep(steps.readFontSmoothing);
    RunStep(steps.createDefaultGuiFont);
    RunStep(steps.bindCoordinateLibrary);
    RunStep(steps.initializeXml);
    RunStep(steps.initializeObjectMap);
    RunStep(steps.disableThreadNotifications);
}

void KernelProcessDetach(const KernelModuleSteps& steps) noexcept {
    RunStep(steps.reportObjectLeaks);
    RunStep(steps.terminateObjectMap);
    RunStep(steps.terminateXml);
    RunStep(steps.unloadCoordinateLibrary);
    RunStep(steps.deleteDefaultGuiFont);
    RunStep(steps.releaseGlobalInterfaceTable);
}

std::span<const ClassEntry> KernelClasses() noexcept {
    return kClassEntries;
}

HRESULT RegisterKernelServer(const void* anchor) noexcept {
    return ModuleReregisterServer(kClassEntries, anchor);
}

HRESULT UnregisterKernelServer() noexcept {
    return ModuleUnregisterServer(kClassEntries);
}

} // namespace kernel
