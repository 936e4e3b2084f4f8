// The meta information of a ".chData" file read from arbitrary bytes: the length word, the
// key-value list of the body and the keys' types all come from the file.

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
