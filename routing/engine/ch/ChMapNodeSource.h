#pragma once
// The nodes of the current routing map data set as the node mappers read them: a node's flag
// byte and link count, a tile's node count and the nodes at the far ends of a node's links. Nodes
// are named {country code, tile, index}. The map data set must stay current while the mappers read;
// the router's thread only.

#include "routing/engine/ch/ChNodeMapper.h"

namespace kx {

class ChMapNodeSource final : public ChNodeSource {
public:
    bool ReadNode(const ChKxNode& node, ChNodeFacts& facts) const override;
    bool TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const override;
    void Neighbours(const ChKxNode& node, std::vector<ChKxNode>& out) const override;
};

} // namespace kx
