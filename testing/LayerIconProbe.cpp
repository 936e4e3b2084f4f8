/*
 * Loads component modules, registers them in a scratch registry, creates one class and measures
 * the bitmap it hands out. ProbeLayerIcon sets up the registry, ProbeAll registers the helpers and
 * then the module under test, and Probe does the COM calls. Teardown relies on nested lifetimes:
 * the interface is released first, then the modules are unregistered, and the registry variable is
 * restored last.
 */
#include "testing/LayerIconProbe.h"

#include "interfaces/map/LayerViewExtras.h"
#include "platform/base/Environment.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ServerModule.h"
#include "platform/fs/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "testing/ScratchFolder.h"

#include <memory>
#include <optional>

namespace fixtures {
namespace {

constexpr const char* kRegistryVariable = "CARTAVION_REGISTRY_DIR";

HBITMAP AsBitmap(ULONG handle) {
    // Widened to pointer size first, because a ULONG may be narrower than a handle.
    return reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle));
}

// Points the registry at a scratch folder for its life, and back at the previous one.
class ScratchRegistry {
public:
    ScratchRegistry() : m_previous(platform::base::ReadEnvironment(kRegistryVariable)) {
        platform::base::SetEnvironment(kRegistryVariable, m_folder.Path());
    }
    ~ScratchRegistry() {
        // An empty optional means the variable was unset before, so it is cleared rather than set
        // to some text. This body runs before m_folder is destroyed, so the variable stops naming
        // the folder first.
        if (m_previous) {
            platform::base::SetEnvironment(kRegistryVariable, *m_previous);
        } else {
            platform::base::ClearEnvironment(kRegistryVariable);
        }
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

private:
    std::optional<std::string> m_previous;
    ScratchFolder m_folder{"layericon"};
};

LayerIcon Probe(REFCLSID clsid) {
    LayerIcon icon;
    ComPtr<ILayerBitmap> bitmaps;
    icon.result =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILayerBitmap, bitmaps.PutVoid());
    if (FAILED(icon.result)) {
        return icon;
    }
    ULONG first = 0;
    ULONG second = 0;
    icon.result = bitmaps->get_Bitmap(&first);
    // The second bitmap is requested while the first is still alive; were the first deleted
    // earlier, its handle value could be reused and the comparison would mean nothing.
    if (SUCCEEDED(bitmaps->get_Bitmap(&second)) && second != 0) {
        icon.freshHandles = first != second && first != 0;
        DeleteObject(AsBitmap(second));
    }
    BITMAP described{};
    // GetObjectW returns 0 on failure, which leaves width and height at 0.
    if (first != 0 && GetObjectW(AsBitmap(first), sizeof described, &described) != 0) {
        icon.width = described.bmWidth;
        icon.height = described.bmHeight;
    }
    if (first != 0) {
        DeleteObject(AsBitmap(first));
    }
    return icon;
}

// A module of the program's folder, loaded and registered for the life of the holder.
class RegisteredModule {
public:
    explicit RegisteredModule(const std::string& file)
        : m_module(platform::fs::FolderOf(platform::fs::ProcessFileName()) + file) {
        if (!m_module.Loaded()) {
            m_result = CO_E_DLLNOTFOUND;
            return;
        }
        const auto registerServer = m_module.Function<PFN_DllRegisterServer>("DllRegisterServer");
        m_unregister = m_module.Function<PFN_DllRegisterServer>("DllUnregisterServer");
        if (registerServer == nullptr || m_unregister == nullptr) {
            m_result = CO_E_ERRORINDLL;
            return;
        }
        m_result = registerServer();
    }
    ~RegisteredModule() {
        // Success implies that both entry points were found, since the constructor's early returns
        // leave a failure code; m_unregister is therefore not null here.
        if (SUCCEEDED(m_result)) {
            m_unregister();
        }
    }
    RegisteredModule(const RegisteredModule&) = delete;
    RegisteredModule& operator=(const RegisteredModule&) = delete;

    HRESULT Result() const noexcept { return m_result; }

private:
    platform::base::SharedObject m_module;
    PFN_DllRegisterServer m_unregister = nullptr;
    HRESULT m_result = E_FAIL;
};

LayerIcon ProbeAll(const std::string& moduleFile, REFCLSID clsid,
                   const std::vector<std::string>& helpers) {
    // Held by pointer because RegisteredModule can be neither copied nor moved.
    std::vector<std::unique_ptr<RegisteredModule>> modules;
    modules.reserve(helpers.size() + 1);
    for (const std::string& file : helpers) {
        modules.push_back(std::make_unique<RegisteredModule>(file));
    }
    modules.push_back(std::make_unique<RegisteredModule>(moduleFile));
    // Checked only after every module was tried; the earliest failure in registration order is
    // reported, so a missing helper yields CO_E_DLLNOTFOUND even if moduleFile registered.
    for (const auto& module : modules) {
        if (FAILED(module->Result())) {
            LayerIcon icon;
            icon.result = module->Result();
            return icon;
        }
    }
    return Probe(clsid);
}

} // namespace

LayerIcon ProbeLayerIcon(const std::string& moduleFile, REFCLSID clsid,
                         const std::vector<std::string>& helpers) {
    ScratchRegistry registry;
    const LayerIcon icon = ProbeAll(moduleFile, clsid, helpers);
    // Runs once ProbeAll has destroyed its holders, with the scratch registry still in place.
    CoFreeUnusedLibraries();
    return icon;
}

} // namespace fixtures
