// The logging library's configuration text and output descriptors: any bytes give a result or
// a refusal, never a fault, and an accepted text reads the same a second time.

#include "fuzz/FuzzSeeds.h"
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "# note\n; note\n[jotlog]\n\nENABLED = off\r\nLevel=50\n",
        "channels = CVN.KE, GeoAccess ,\nfile = \"/tmp/a b.log\"\nconsole = yes\nother = 1\n",
        "level = 5\nenabled = maybe\n",
        "0,/var/log/a,b.log,,,,",
    });
    return 0;
}
