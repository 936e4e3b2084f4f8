// regserver [--unregister] MODULE...: registers (or unregisters) the component classes of each
// server module in the registry, by loading the module and calling its DllRegisterServer (or
// DllUnregisterServer). The registry is the one CARTAVION_REGISTRY_DIR names, else the user's.
// regserver --help prints the usage. Exit code 0, or 1 with a message on standard error for an
// unknown option, no module, or the first module that fails.

#include "platform/base/SharedObject.h"
#include "platform/com/ServerModule.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kUsageText =
    "usage: regserver [--unregister] MODULE...\n"
    "       regserver --help\n"
    "Registers the component classes of each server module (a shared library's path) in the\n"
    "registry that CARTAVION_REGISTRY_DIR names, else the user's; --unregister removes them.\n";

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    int first = 1;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--unregister") == 0) {
        unregister = true;
        first = 2;
    }
    if (first < argc && argv[first][0] == '-') {
        std::fprintf(stderr, "regserver: unknown option %s\n%s", argv[first], kUsageText);
        return 1;
    }
    if (first >= argc) {
        std::fputs(kUsageText, stderr);
        return 1;
    }
    for (int i = first; i < argc; ++i) {
        std::error_code error;
        // The registry keeps the module's absolute path.
        const std::string path = std::filesystem::absolute(argv[i], error).string();
        platform::base::SharedObject module(path);
        if (!module.Loaded()) {
            std::fprintf(stderr, "regserver: cannot load %s: %s\n", path.c_str(),
                         module.Error().c_str());
            return 1;
        }
        const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
        const auto call = module.Function<PFN_DllRegisterServer>(entry);
        if (call == nullptr) {
            std::fprintf(stderr, "regserver: %s has no %s\n", path.c_str(), entry);
            return 1;
        }
        const HRESULT hr = call();
        if (FAILED(hr)) {
            std::fprintf(stderr, "regserver: %s of %s failed (0x%08X)\n", entry, path.c_str(),
                         static_cast<unsigned>(hr));
            return 1;
        }
    }
    return 0;
}
