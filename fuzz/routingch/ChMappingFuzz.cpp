// A "MapChKx" member read from arbitrary bytes by both mapper kinds: every count and list
// length comes from the file and must be checked against the bytes left.

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/ch/ChNodeMapper.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream stream(bytes);
        kx::CompressedMapper mapper;
        if (mapper.ImportMappings(stream) == 0 && mapper.GetChNodeCount() > 0) {
            kx::ChKxNode node;
            int32_t link = 0;
            mapper.ChToKx(mapper.GetChNodeCount() - 1, node, link);
            // A path over the tables, a few nodes on or back at a time and now and then far,
            // converts as its nodes do one by one.
            const uint32_t count = mapper.GetChNodeCount();
            std::vector<uint32_t> path;
            uint32_t at = 0;
            for (size_t k = 0; k < size && path.size() < 256; ++k) {
                const uint32_t step = data[k] >= 240 ? data[k] * 7919U : data[k] % 5U;
                at =
                    (data[k] & 8U) != 0 ? (at + step) % count : (at + count - step % count) % count;
                path.push_back(at);
            }
            std::vector<kx::ChKxNode> nodes;
            std::vector<int32_t> links;
            if (mapper.ChToKxAll(path, nodes, links) == 0) {
                for (size_t k = 0; k < path.size(); ++k) {
                    if (mapper.ChToKx(path[k], node, link) != 0 || !(node == nodes[k]) ||
                        link != links[k]) {
                        __builtin_trap();
                    }
                }
            }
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

// A member as the compressed mapper writes it: two countries with a few tiles each.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    kx::CompressedMapper mapper;
    mapper.AddTile(43, 7, 3);
    mapper.AddTile(43, 9, 1);
    mapper.AddTile(49, 2, 4);
    mapper.ExportMappings(fuzzseeds::Path("seed-mapping"));
    return 0;
}
