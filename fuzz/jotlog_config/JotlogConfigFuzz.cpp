// The logging library's configuration text and output descriptors: any bytes give a result or
// a refusal, never a fault, and an accepted text reads the same a second time.

#include "platform/jotlog/JotlogConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    jotlog::Configuration first;
    int badLine = 0;
    if (jotlog::ParseConfiguration(text, first, badLine)) {
        jotlog::Configuration second;
        if (!jotlog::ParseConfiguration(text, second, badLine) ||
            second.channels != first.channels || second.file != first.file ||
            second.maxLevel != first.maxLevel) {
            std::abort();
        }
        first.Accepts("CVN.KE", 50);
    } else if (badLine < 1) {
        std::abort();
    }
    jotlog::FilePathOfDescriptor(text);
    return 0;
}
