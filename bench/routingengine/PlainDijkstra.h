#pragma once

// A textbook Dijkstra over a prebuilt array adjacency, the plain figure the engine's exact
// searches are held against: a binary heap of (cost, node), a cost array, the arcs of every node
// side by side in one array. It takes the arcs the reference Dijkstra priced (the same nodes,
// directions and prices), so the two settle the same network; it keeps nothing else (no parents,
// no ties, no goal list), and a search resets only the nodes it touched.

#include "testing/ReferenceRouting.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace benchnet {

class PlainDijkstra {
public:
    explicit PlainDijkstra(const fixtures::ReferenceDijkstra& reference)
        : m_first(reference.First()) {
        m_arcs.reserve(reference.Arcs().size());
        for (const fixtures::ReferenceDijkstra::Arc& arc : reference.Arcs()) {
            m_arcs.push_back({arc.to, arc.price});
        }
        m_cost.assign(m_first.size() - 1, kUnreached);
        m_touched.reserve(1 << 16);
        m_heap.reserve(1 << 16);
    }

    // The cost from `from` to `to` (-1 when unreached); the search stops when it settles `to`.
    // Pass kAll as `to` for a search to every node it reaches.
    static constexpr uint32_t kAll = std::numeric_limits<uint32_t>::max();
    int64_t Search(uint32_t from, uint32_t to) {
        for (const uint32_t v : m_touched) {
            m_cost[v] = kUnreached;
        }
        m_touched.clear();
        m_settled = 0;
        std::vector<Entry>& heap = m_heap;
        heap.clear();
        const auto push = [&heap](int64_t cost, uint32_t node) {
            heap.push_back({cost, node});
            std::push_heap(heap.begin(), heap.end(), std::greater<>{});
        };
        m_cost[from] = 0;
        m_touched.push_back(from);
        push(0, from);
        int64_t answer = -1;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
            const auto [cost, node] = heap.back();
            heap.pop_back();
            if (cost > m_cost[node]) {
                continue;
            }
            ++m_settled;
            if (node == to) {
                answer = cost;
                break;
            }
            for (uint32_t a = m_first[node]; a < m_first[node + 1]; ++a) {
                const Arc& arc = m_arcs[a];
                const int64_t next = cost + arc.price;
                if (next < m_cost[arc.to]) {
                    if (m_cost[arc.to] == kUnreached) {
                        m_touched.push_back(arc.to);
                    }
                    m_cost[arc.to] = next;
                    push(next, arc.to);
                }
            }
        }
        return answer;
    }

    uint64_t Settled() const { return m_settled; }
    size_t ArcCount() const { return m_arcs.size(); }

private:
    struct Arc {
        uint32_t to;
        int32_t price;
    };
    static constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();

    std::vector<uint32_t> m_first;
    std::vector<Arc> m_arcs;
    std::vector<int64_t> m_cost;
    std::vector<uint32_t> m_touched;
    using Entry = std::pair<int64_t, uint32_t>;
    std::vector<Entry> m_heap;
    uint64_t m_settled = 0;
};

} // namespace benchnet
