#include "routing/engine/lister/LinkChainTracer.h"

#include <algorithm>
#include <optional>

namespace rtg::lister {

namespace {

// A link of the tile's table. An end whose tile step is not 0 is a node of a neighbour tile
// that happens to carry the same index: it is none of this tile's nodes.
struct Link {
    uint32_t record = 0;
    uint16_t first = 0;
    uint16_t second = 0;
    bool firstHere = true;
    bool secondHere = true;

    bool Joins(uint16_t a, uint16_t b) const noexcept {
        return firstHere && secondHere &&
               ((first == a && second == b) || (first == b && second == a));
    }
    bool Touches(uint16_t node) const noexcept {
        return (firstHere && first == node) || (secondHere && second == node);
    }
};

std::vector<Link> ReadLinks(std::span<const uint8_t> table) {
    std::vector<Link> links;
    const size_t count = table.size() / LinkTableEntry::kSize;
    links.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = table.data() + i * LinkTableEntry::kSize;
        const auto word1 = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
        const auto word2 = static_cast<uint16_t>(entry[2] | (entry[3] << 8));
        links.push_back({static_cast<uint32_t>(i), static_cast<uint16_t>((word1 >> 2) & 0x0FFF),
                         static_cast<uint16_t>(word2 & 0x0FFF), (word1 & 0x3) == 0,
                         (word1 >> 14) == 0});
    }
    return links;
}

// The node's links other than the one given; exactly one when the node continues the chain.
std::optional<Link> OtherLink(const std::vector<Link>& links, uint16_t node, uint32_t arrived) {
    std::optional<Link> other;
    int count = 0;
    for (const Link& link : links) {
        if (!link.Touches(node)) {
            continue;
        }
        ++count;
        if (link.record != arrived) {
            other = link;
        }
    }
    return count == 2 ? other : std::nullopt;
}

} // namespace

int32_t LinkChainTracer::Trace(ChainTile& tile, const UniqueGeoID& a, const UniqueGeoID& b,
                               std::vector<ChainPair>& out) {
    uint16_t ia = 0;
    uint16_t ib = 0;
    if (!tile.FindNode(a, ia) || !tile.FindNode(b, ib)) {
        return kLinkNotFound;
    }
    const std::vector<Link> links = ReadLinks(tile.LinkTable());
    const auto found = std::find_if(links.begin(), links.end(),
                                    [&](const Link& link) { return link.Joins(ia, ib); });
    if (found == links.end()) {
        return kLinkNotFound;
    }
    std::vector<ChainPair> before;
    std::vector<ChainPair> after;
    // Both ends; a chain that closes on itself stops after one round.
    for (const bool atFirst : {true, false}) {
        uint16_t node = atFirst ? ia : ib;
        uint32_t arrived = found->record;
        for (size_t steps = 0; steps < links.size() && tile.NodeNibble(node) == 15; ++steps) {
            const std::optional<Link> next = OtherLink(links, node, arrived);
            // The chain goes on only to a node of this tile: a far end in a neighbour tile has
            // no geo id here.
            if (!next || !next->firstHere || !next->secondHere) {
                break;
            }
            const uint16_t far = next->first == node ? next->second : next->first;
            if (atFirst) {
                before.push_back({tile.NodeId(far), tile.NodeId(node), next->record});
            } else {
                after.push_back({tile.NodeId(node), tile.NodeId(far), next->record});
            }
            arrived = next->record;
            node = far;
        }
    }
    out.clear();
    out.insert(out.end(), before.rbegin(), before.rend());
    out.push_back({a, b, found->record});
    out.insert(out.end(), after.begin(), after.end());
    return 0;
}

} // namespace rtg::lister
