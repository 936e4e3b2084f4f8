// Parses arbitrary registry file texts; a text that parses must write back to a text that
// parses to the same tree.

#include "fuzz/FuzzSeeds.h"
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "cartavion-registry 1\nkey \nkey SOFTWARE\nkey SOFTWARE\\A%20b\nvalue GDI16 4 01000000\n"
        "value @ 1 78000000\nvalue 50%25%40%5c 0 -\n",
        "cartavion-registry 1\nkey Good\nvalue x 1 0g\n",
    });
    return 0;
}
