// The link chain tracer on a tile whose network and description records are arbitrary bytes:
// the first input byte splits the rest into the two records. Records whose tables do not fit
// are refused by their readers; a chain is traced between the first nodes, never reading past
// either record (ASan) and never longer than the link table allows.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "routing/engine/lister/LinkChainTracer.h"
#include "routing/engine/lister/TileChainSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t split = std::min<size_t>(data[0] * 4U, size - 1);
    const std::vector<uint8_t> networkBytes(data + 1, data + 1 + split);
    const std::vector<uint8_t> descriptionBytes(data + 1 + split, data + size);
    NetworkTileRecord network;
    RouteDescriptionRecord description;
    if (network.Attach(networkBytes.data(), networkBytes.data() + networkBytes.size()) != 0 ||
        description.Attach(descriptionBytes.data(),
                           descriptionBytes.data() + descriptionBytes.size()) != 0) {
        return 0;
    }
    constexpr uint32_t kTile = 0x00030004;
    rtg::lister::TileChainSource source(49, kTile, network, description);
    if (source.LinkTable().size() != size_t{network.LinkCount()} * 7U) {
        std::abort();
    }
    rtg::lister::LinkChainTracer tracer;
    std::vector<rtg::lister::ChainPair> chain;
    const uint16_t nodes = std::min<uint16_t>(network.NodeCount(), 4);
    for (uint16_t a = 0; a < nodes; ++a) {
        for (uint16_t b = 0; b < nodes; ++b) {
            if (tracer.Trace(source, source.NodeId(a), source.NodeId(b), chain) == 0 &&
                chain.size() > 2U * network.LinkCount() + 1U) {
                std::abort();
            }
        }
    }
    return 0;
}
