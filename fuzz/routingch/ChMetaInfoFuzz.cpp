// The meta information of a ".chData" file read from arbitrary bytes: the length word, the
// key-value list of the body and the keys' types all come from the file.

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/ch/ChMetaInfo.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    kx::ChMetaInfo info;
    info.read(&stream);
    info.checkCompatibility(77u, &info.rtgGuidList);
    return 0;
}

// The member as the data tool writes it: the defaults, and values of every kind.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const kx::ChMetaInfo defaults;
    kx::ChMetaInfo info;
    info.date = 20240131;
    info.time = 120000;
    info.kxRouterVersion = "7.1";
    info.rtgGuidList = {GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}};
    info.roadEditorLayerID = 77;
    info.routerParameterString = "SpeedFactor=1.2;Ferries=0";
    info.contractDegreeTwoNodes = true;
    info.dynamicParameterString = "a=1";
    fuzzseeds::Write({defaults.write(), info.write()});
    return 0;
}
