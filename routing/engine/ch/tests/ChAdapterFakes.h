#pragma once
// Small stand-ins for the contraction-hierarchies adapters' tests: a network of links drawn
// one by one, a mapper from a table of graph nodes and a query interface that records the
// groups it receives.

#include "routing/engine/ch/ChAdapterBase.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kx::testfakes {

inline ChKxNode N(uint16_t index) {
    return ChKxNode{49, 7, index};
}

// Links in the order added; a node's link list is the links that touch it in that order.
// Driven along, a link costs 10 x (index + 1) with 100 m and 1000 ms; against, one more.
template <class Base = ChWalkNetwork> class LineNetworkOf : public Base {
public:
    void Add(uint16_t first, uint16_t second) {
        const auto index = static_cast<uint16_t>(m_links.size());
        m_links.push_back(ChNetLink{ChKxNode{49, 7, index}, N(first), N(second)});
    }
    void Links(const ChKxNode& node, std::vector<ChNetLink>& out) const override {
        out.clear();
        for (const ChNetLink& link : m_links) {
            if (link.first == node || link.second == node) {
                out.push_back(link);
            }
        }
    }
    ChLinkPrice Price(const ChNetLink& link, bool along) const override {
        if (blocked.count(link.id.index) != 0U) {
            return ChLinkPrice{kChInfinity, 0, 0};
        }
        const int32_t base = 10 * (link.id.index + 1);
        return ChLinkPrice{along ? base : base + 1, 100, 1000};
    }
    bool HasTurnRestrictions(const ChKxNode& node) const override {
        return restricted.count(node.index) != 0U;
    }
    bool IsBannedTurn(const ChKxNode& node, uint8_t key) const override {
        return bans.count({node.index, key}) != 0U;
    }

    std::set<uint16_t> blocked;
    std::set<uint16_t> restricted;
    std::set<std::pair<uint16_t, uint8_t>> bans;

protected:
    std::vector<ChNetLink> m_links;
};
using LineNetwork = LineNetworkOf<>;

// Graph nodes by network node index.
class TableMapper : public ChNodeMapper {
public:
    int32_t GetMapperKind() const override { return 3; }
    void Clear() override { graph.clear(); }
    int32_t KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const override {
        if (const auto fails = failing.find(node.index); fails != failing.end()) {
            return fails->second;
        }
        const auto found = graph.find(node.index);
        if (found == graph.end()) {
            return chcode::NoChNode;
        }
        chNodes = found->second;
        return 0;
    }
    int32_t ChToKx(uint32_t chNode, ChKxNode& node, int32_t& link) const override {
        for (const auto& [index, ids] : graph) {
            for (size_t k = 0; k < ids.size(); ++k) {
                if (ids[k] == chNode) {
                    node = ChKxNode{49, 7, index};
                    link = ids.size() > 1 ? static_cast<int32_t>(k) : -1;
                    return 0;
                }
            }
        }
        return chcode::MappingInvalidInput;
    }
    int32_t GetNodeClass(const ChKxNode& node) const override {
        const auto found = graph.find(node.index);
        return found == graph.end() ? 0 : (found->second.size() > 1 ? 2 : 1);
    }
    uint32_t GetChNodeCount() const override { return 100; }
    void ExportMappings(const std::string& /*path*/) const override {}
    int32_t ImportMappings(std::istream& /*stream*/) override { return 0; }
    int32_t GetMemoryUsageMB() const override { return 0; }
    void AddTile(uint16_t /*country*/, uint32_t /*tile*/, uint32_t /*count*/) override {}

    std::map<uint16_t, std::vector<uint32_t>> graph;
    std::map<uint16_t, int32_t> failing; // node index -> the code its mapping fails with
};

// Groups as the query interface receives them.
class RecordingQuery : public ChQuery {
public:
    void ClearGroup() override { group.clear(); }
    int32_t AddItem(const ChLinkItem& item) override {
        group.push_back(item);
        return 0;
    }
    int32_t CommitGroup(bool start) override {
        (start ? starts : destinations).push_back(group);
        return commitCode;
    }
    int32_t ClearContainers() override {
        starts.clear();
        destinations.clear();
        return clearCode;
    }

    std::vector<ChLinkItem> group;
    std::vector<std::vector<ChLinkItem>> starts;
    std::vector<std::vector<ChLinkItem>> destinations;
    int32_t clearCode = 0;
    int32_t commitCode = 0;
};

} // namespace kx::testfakes
