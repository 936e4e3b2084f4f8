#pragma once
// The kernel module's load and unload (run by libcorvane.so's load handler, an ELF
// constructor, and its unload handler), its object map, and the run-time binding of the
// coordinate transformation library "gridmar.dll" (libgridmar.so).
//
// Load, in this order: the platform context flag set to 1 (the map data access's
// multi-thread flag), the module start-up values (InitModuleGlobals), the desktop's font
// smoothing, the default interface font, the coordinate library, the XML parser, the object
// map (each class's initialisation), then thread notifications off (a shared object gets
// none here, so that step does nothing).
// Unload, in this order: the object leak report, the object map's termination (each class's
// termination: the logger's one instance goes), the XML parser, the coordinate library
// (only when it was loaded), the default interface font, the Global Interface Table.
//
// The coordinate library is taken only from the module folder (ExtPath::GetModuleDirectory)
// by its full path, never from a search path. Without it the kernel still loads and both
// entry slots stay unbound (null); a missing export leaves only its slot unbound. Nothing is
// logged at load: what is missing (the library's file, missing or not loadable, or the
// export) is kept, and every conversion or distance that needs an unbound slot fails with
// that text (Transform.h), so the caller's error names it.
// "SetCoorType", when present, is called once with the coordinate type 2 at binding.
//
// Threads: load and unload run before and after every other thread of the kernel; the
// entry slots are written only there and may be read from any thread.

#include "platform/com/ServerModule.h"

#include <cstdint>
#include <span>
#include <string>

namespace kernel {

// The coordinate library's entries the kernel keeps.
using ExtKoorTransFn = int16_t (*)(int16_t kind, double x, double y, double* outX, double* outY,
                                   int16_t* zone);
using MercatorLuftlinieFn = double (*)(double x1, double y1, double x2, double y2);
using SetCoorTypeFn = int16_t (*)(int32_t type);

// The coordinate type the kernel works in.
inline constexpr int32_t kKernelCoordinateType = 2;

// Loads the library from the module folder and fills the entry slots (see above). A library
// bound earlier is unloaded first.
void BindCoordinateLibrary();
// Empties the slots and unloads the library when it was loaded.
void UnloadCoordinateLibrary();
// The entry slots; null while unbound.
ExtKoorTransFn BoundExtKoorTrans() noexcept;
MercatorLuftlinieFn BoundMercatorLuftlinie() noexcept;
// Why the conversion entry (ExtKoorTrans) or the distance entry (MercatorLuftlinie) is
// unbound, such as "the coordinate library /opt/app/libgridmar.so is missing"; empty while it
// is bound.
std::string CoordinateConversionProblem();
std::string CoordinateDistanceProblem();

// One step each of load and unload, so a test can watch their order.
struct KernelModuleSteps {
    void (*setPlatformContext)();
    void (*initModuleGlobals)();
    void (*readFontSmoothing)();
    void (*createDefaultGuiFont)();
    void (*bindCoordinateLibrary)();
    void (*initializeXml)();
    void (*initializeObjectMap)();
    void (*disableThreadNotifications)();

    void (*reportObjectLeaks)();
    void (*terminateObjectMap)();
    void (*terminateXml)();
    void (*unloadCoordinateLibrary)();
    void (*deleteDefaultGuiFont)();
    void (*releaseGlobalInterfaceTable)();
};

// The kernel's own steps.
const KernelModuleSteps& KernelSteps() noexcept;

// Runs the load or the unload steps in their order. No exception leaves either: a step that
// throws is skipped and the next runs.
void KernelProcessAttach(const KernelModuleSteps& steps) noexcept;
void KernelProcessDetach(const KernelModuleSteps& steps) noexcept;

// The object map: the classes libcorvane.so serves.
std::span<const ClassEntry> KernelClasses() noexcept;

// Registers the classes for the module that contains anchor; each class key is removed first.
HRESULT RegisterKernelServer(const void* anchor) noexcept;
HRESULT UnregisterKernelServer() noexcept;

} // namespace kernel
