#pragma once
// The segment search: turns a stored road-editor segment (a snippet: a tile and the offsets of
// its two end nodes, the edge's data set id holding the country code) into the routing network
// links it stands for. It finds the link that joins the two end nodes and follows the road from
// both ends across every pass-through node (node class 15: exactly two links), so the result is
// the whole stretch between the junctions or road ends that enclose the snippet, in road order.
//
// Search results: 0 with the edges (each normalised, smaller offset first) and the index of
// the least edge; neterr-style -6113 when an end point is not a node of the routing data (then
// nothing is handed out). A walk that meets data it cannot read ends there and hands out what
// it has; a ring of pass-through nodes ends when the walk comes round to the snippet again,
// and a walk that damaged link references would lead round elsewhere ends where it would take
// a link a second time.
//
// The routing map data set is borrowed (never freed). Every tile set use and record lock is
// given back before Search returns. One search object serves one caller at a time.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <utility>
#include <vector>

class RtgMapData;

namespace chainsearch {
inline constexpr int32_t kNoSuchNode = -6113;
} // namespace chainsearch

class EdgeChainSearch {
public:
    EdgeChainSearch() = default;
    EdgeChainSearch(const EdgeChainSearch&) = delete;
    EdgeChainSearch& operator=(const EdgeChainSearch&) = delete;
    virtual ~EdgeChainSearch() = default;

    // points: optional grid positions along the chain; implementations may leave it alone.
    virtual int32_t Search(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& edges,
                           uint32_t& leastIndex,
                           std::vector<std::pair<int32_t, int32_t>>* points) = 0;
};

class NetworkChainSearch : public EdgeChainSearch {
public:
    NetworkChainSearch() = default;
    void SetMapData(const RtgMapData* data) { m_data = data; }
    const RtgMapData* GetMapData() const { return m_data; }

    int32_t Search(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& edges,
                   uint32_t& leastIndex, std::vector<std::pair<int32_t, int32_t>>* points) override;

private:
    const RtgMapData* m_data = nullptr; // borrowed
};
