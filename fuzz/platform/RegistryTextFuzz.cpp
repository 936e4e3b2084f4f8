// Parses arbitrary registry file texts; a text that parses must write back to a text that
// parses to the same tree.

#include "platform/registry/RegistryFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registry::RegKey root;
    if (!registry::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size),
                                     root)) {
        return 0;
    }
    const std::string text = registry::WriteRegistryText(root);
    registry::RegKey again;
    if (!registry::ParseRegistryText(text, again) || registry::WriteRegistryText(again) != text) {
        std::abort();
    }
    return 0;
}
