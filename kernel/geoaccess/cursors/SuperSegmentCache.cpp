#include "kernel/geoaccess/cursors/SuperSegmentCache.h"

namespace kx {

int32_t CSuperSegmentCache::AddEdge(const CUniqueEdge& edge) {
    return AddSuperSegment({edge});
}

int32_t CSuperSegmentCache::AddSuperSegment(const std::vector<CUniqueEdge>& edges) {
    const auto index = static_cast<int32_t>(m_superSegments.size());
    m_superSegments.push_back(edges);
    for (const CUniqueEdge& edge : edges) {
        m_index[edge] = index;
    }
    return index;
}

bool CSuperSegmentCache::Find(const CUniqueEdge& edge, int32_t& index) const {
    const auto it = m_index.find(edge);
    if (it == m_index.end()) {
        return false;
    }
    index = it->second;
    return true;
}

void CSuperSegmentCache::GetFirstEdge(int32_t index, CUniqueEdge& edge) const {
    const std::vector<CUniqueEdge>& edges = m_superSegments[static_cast<size_t>(index)];
    if (!edges.empty()) {
        edge = edges.front();
    }
}

void CSuperSegmentCache::GetSuperSegment(int32_t index, std::vector<CUniqueEdge>& edges) const {
    edges = m_superSegments[static_cast<size_t>(index)];
}

void CSuperSegmentCache::Clear() noexcept {
    // The index goes with the super segments: an index kept after them would lead a later
    // Find to a super segment that no longer exists.
    m_superSegments.clear();
    m_index.clear();
}

} // namespace kx

int SuperSegmentHelper::GetSuperSegment(const CUniqueEdge&, std::vector<CUniqueEdge>&, int32_t&) {
    return 0;
}
