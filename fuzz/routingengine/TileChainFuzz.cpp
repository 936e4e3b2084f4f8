// The link chain tracer on a tile whose network and description records are arbitrary bytes:
// the first input byte splits the rest into the two records. Records whose tables do not fit
// are refused by their readers; a chain is traced between the first nodes, never reading past
// either record (ASan) and never longer than the link table allows.

#include "kernel/network/NetworkTileRecord.h"
#include "kernel/network/RouteDescriptionRecord.h"
#include "routing/engine/lister/LinkChainTracer.h"
#include "routing/engine/lister/TileChainSource.h"
#include "testing/writers/NetworkRecordWriter.h"

#include "fuzz/FuzzSeeds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// One input: the split byte, the network record padded to whole words, the description record.
std::string TileInput(const fixtures::NetworkRecord& net,
                      const fixtures::DescriptionRecord& description) {
    std::vector<uint8_t> network = fixtures::BuildNetworkRecord(net);
    const std::vector<uint8_t> text = fixtures::BuildDescriptionRecord(description);
    network.resize((network.size() + 3) / 4 * 4, 0);
    std::string bytes(1, static_cast<char>(network.size() / 4));
    bytes.append(network.begin(), network.end());
    bytes.append(text.begin(), text.end());
    return bytes;
}

// Nodes 0..n-1 at x = 10 * i joined by the given links; the nodes named in `through` continue
// the road (node value 15).
std::string Tile(uint16_t nodes, const std::vector<std::pair<uint16_t, uint16_t>>& links,
                 const std::vector<uint16_t>& through) {
    fixtures::NetworkRecord net;
    fixtures::DescriptionRecord description;
    net.nodes.resize(nodes);
    for (uint16_t i = 0; i < nodes; ++i) {
        description.nodes.push_back({static_cast<uint8_t>(10 * i), 20, 0});
    }
    for (const uint16_t node : through) {
        net.nodes[node].value = 15;
    }
    for (uint16_t k = 0; k < links.size(); ++k) {
        const auto [a, b] = links[k];
        net.links.push_back({.nodeA = a, .nodeB = b, .length = 100});
        net.nodes[a].references.push_back(fixtures::LinkReference(k));
        net.nodes[b].references.push_back(fixtures::LinkReference(k));
        description.routeDescriptions.push_back(0);
    }
    return TileInput(net, description);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fuzzseeds::Write({Tile(6, {{1, 0}, {1, 2}, {2, 3}, {3, 4}, {2, 5}}, {1, 3}),
                      Tile(2, {{0, 1}}, {}), Tile(3, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2})});
    return 0;
}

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
