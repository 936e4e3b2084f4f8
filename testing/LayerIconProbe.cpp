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

#include <optional>

namespace fixtures {
namespace {

constexpr const char* kRegistryVariable = "CARTAVION_REGISTRY_DIR";

HBITMAP AsBitmap(ULONG handle) {
    return reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle));
}

// Points the registry at a scratch folder for its life, and back at the previous one.
class ScratchRegistry {
public:
    ScratchRegistry() : m_previous(platform::base::ReadEnvironment(kRegistryVariable)) {
        platform::base::SetEnvironment(kRegistryVariable, m_folder.Path());
    }
    ~ScratchRegistry() {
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
    if (SUCCEEDED(bitmaps->get_Bitmap(&second)) && second != 0) {
        icon.freshHandles = first != second && first != 0;
        DeleteObject(AsBitmap(second));
    }
    BITMAP described{};
    if (first != 0 && GetObjectW(AsBitmap(first), sizeof described, &described) != 0) {
        icon.width = described.bmWidth;
        icon.height = described.bmHeight;
    }
    if (first != 0) {
        DeleteObject(AsBitmap(first));
    }
    return icon;
}

} // namespace

LayerIcon ProbeLayerIcon(const std::string& moduleFile, REFCLSID clsid) {
    ScratchRegistry registry;
    const std::string folder = platform::fs::FolderOf(platform::fs::ProcessFileName());
    platform::base::SharedObject module(folder + moduleFile);
    LayerIcon icon;
    if (!module.Loaded()) {
        icon.result = CO_E_DLLNOTFOUND;
        return icon;
    }
    const auto registerServer = module.Function<PFN_DllRegisterServer>("DllRegisterServer");
    const auto unregisterServer = module.Function<PFN_DllRegisterServer>("DllUnregisterServer");
    if (registerServer == nullptr || unregisterServer == nullptr) {
        icon.result = CO_E_ERRORINDLL;
        return icon;
    }
    icon.result = registerServer();
    if (SUCCEEDED(icon.result)) {
        icon = Probe(clsid);
        unregisterServer();
    }
    CoFreeUnusedLibraries();
    return icon;
}

} // namespace fixtures
