#pragma once
// Super segments: chains of road edges that a search treats as one object.
//
// kx::CSuperSegmentCache remembers the super segments a search has already reported, so that
// an edge found again is recognised as part of a known one. Indices count super segments from
// 0 in the order of adding and are valid until Clear. SuperSegmentHelper turns the edges of a
// chain into the normalised edge vector of one super segment; derived helpers find the chain
// (GetSuperSegment). Neither locks: one user at a time. Growing beyond the containers' limits
// throws std::length_error or std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/geoaccess/UniqueEdge.h"

namespace kx {

class CSuperSegmentCache {
public:
    // Appends a super segment of this one edge; its index.
    int32_t AddEdge(const CUniqueEdge& edge);
    // Appends a copy of the edges as one super segment; every edge then maps to it, also one
    // that an earlier super segment held.
    int32_t AddSuperSegment(const std::vector<CUniqueEdge>& edges);
    // True and the index of the latest super segment holding exactly this edge.
    bool Find(const CUniqueEdge& edge, int32_t& index) const;
    // The first edge or all edges of super segment index; index must be below Count.
    void GetFirstEdge(int32_t index, CUniqueEdge& edge) const;
    void GetSuperSegment(int32_t index, std::vector<CUniqueEdge>& edges) const;
    int32_t Count() const noexcept { return static_cast<int32_t>(m_superSegments.size()); }
    // Forgets every super segment and every edge's index.
    void Clear() noexcept;

private:
    std::vector<std::vector<CUniqueEdge>> m_superSegments;
    std::map<CUniqueEdge, int32_t> m_index;
};

} // namespace kx

class SuperSegmentHelper {
public:
    SuperSegmentHelper() = default;
    SuperSegmentHelper(const SuperSegmentHelper&) = default;
    SuperSegmentHelper& operator=(const SuperSegmentHelper&) = default;
    virtual ~SuperSegmentHelper() = default;

    // The super segment of the edge, normalised, with the position of its smallest edge. The
    // base finds none: 0 and nothing written.
    virtual int GetSuperSegment(const CUniqueEdge& edge, std::vector<CUniqueEdge>& edges,
                                int32_t& representative);

    // Copies the chain's edges in order into edges, normalising each, and sets smallest to the
    // position of the smallest (the first of equal ones; 0 for an empty chain).
    template <typename EdgeRange>
    static void CollectEdges(const EdgeRange& chain, std::vector<CUniqueEdge>& edges,
                             int32_t& smallest) {
        edges.assign(chain.begin(), chain.end());
        smallest = 0;
        for (size_t i = 0; i < edges.size(); ++i) {
            edges[i].Normalize();
            if (edges[i] < edges[static_cast<size_t>(smallest)]) {
                smallest = static_cast<int32_t>(i);
            }
        }
    }
};
