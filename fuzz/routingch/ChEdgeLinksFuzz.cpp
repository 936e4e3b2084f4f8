// An "EdgeLinks" member read from arbitrary bytes: the header, the index and every walk and
// step come from the file. The check sum is set right before the parse, so that the index and
// the walks are read and not only the sum refused.

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/ch/ChEdgeLinks.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= kx::ChEdgeLinks::kHeaderSize) {
        const auto* tail =
            reinterpret_cast<const Bytef*>(bytes.data()) + kx::ChEdgeLinks::kHeaderSize;
        const auto crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), tail,
                  static_cast<uInt>(bytes.size() - kx::ChEdgeLinks::kHeaderSize)));
        for (size_t i = 0; i < 4; ++i) {
            bytes[24 + i] = static_cast<char>(static_cast<uint8_t>(crc >> (8 * i)));
        }
    }
    uint32_t nodes = 0;
    for (size_t i = 0; i < 4 && 16 + i < bytes.size(); ++i) {
        nodes |= uint32_t{static_cast<uint8_t>(bytes[16 + i])} << (8 * i);
    }
    std::string why;
    const auto links = kx::ChEdgeLinks::Parse(bytes, nodes, why);
    if (links != nullptr) {
        std::vector<kx::ChWalkStep> steps;
        const kx::ChKxNode origin{49, 7, 1};
        for (uint32_t v = 0; v < links->GraphNodeCount() && v < 64; ++v) {
            links->Find(v, origin, kx::ChKxNode{49, 7, 2}, 50000000, steps);
        }
    }
    return 0;
}

// Members as the data tool writes them: two nodes with walks from the node the target asks
// for, with and without banned turns.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<fuzzseeds::Seed> seeds;
    for (const bool banned : {false, true}) {
        const kx::ChKxNode origin{49, 7, 1};
        const kx::ChWalkStep step{{{49, 7, 3}, origin, {49, 7, 2}}, true, false};
        const kx::ChWalkStep back{{{49, 7, 4}, {49, 7, 2}, {49, 8, 5}}, false, true};
        kx::ChEdgeLinksWriter writer(banned);
        writer.BeginNode(0);
        writer.AddWalk(0, 10, origin, {step});
        writer.BeginNode(1);
        writer.AddWalk(1, 25, origin, {step, back});
        seeds.emplace_back(writer.Finish(2));
    }
    fuzzseeds::Write({seeds[0], seeds[1]});
    return 0;
}
