// A "MapChKx" member read from arbitrary bytes by both mapper kinds: every count and list
// length comes from the file and must be checked against the bytes left.

#include "routing/engine/ch/ChNodeMapper.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream stream(bytes);
        kx::CompressedMapper mapper;
        if (mapper.ImportMappings(stream) == 0 && mapper.GetChNodeCount() > 0) {
            kx::ChKxNode node;
            int32_t link = 0;
            mapper.ChToKx(mapper.GetChNodeCount() - 1, node, link);
        }
    }
    for (const int32_t version : {1, 2}) {
        std::istringstream stream(bytes);
        kx::BannedTurnMapper mapper;
        mapper.SetMapperVersion(version);
        mapper.SetHalfUTurnCost(size % 2 == 0 ? 0 : 2500);
        mapper.ImportMappings(stream);
    }
    return 0;
}
