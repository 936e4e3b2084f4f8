/*
 * Tests how waypoints that share a street-name candidate settle which of them keeps it.
 * PruneSharedCandidates works in place on an array of descriptions, so the tests fill the lists,
 * prune once and read back the node indices that are left.
 */
#include "kernel/network/LinkerPruning.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry {
    uint16_t node;
    double distance;
};

void Fill(CLinkDesc& description, const std::vector<Entry>& entries,
          int32_t linkType = CLocation::ltStreetName) {
    description.m_nLinkCount = static_cast<uint32_t>(entries.size());
    description.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        CStandardLinkDesc& link = description.m_pLinkList[i];
        link.m_nLinkType = linkType;
        link.m_nNodeCount = 1;
        // Candidates of two waypoints count as shared when their element ids are equal; code and
        // number are the same for all, so the node index decides.
        link.m_pElementId = std::make_unique<CUniqueID>(49, 7, entries[i].node);
        link.m_dDistance = entries[i].distance;
    }
}

std::vector<uint16_t> Nodes(const CLinkDesc& description) {
    std::vector<uint16_t> nodes;
    for (uint32_t i = 0; i < description.m_nLinkCount; ++i) {
        nodes.push_back(description.m_pLinkList[i].m_pElementId->index);
    }
    return nodes;
}

TEST(SharedCandidatePruningTest, TheFartherWaypointOrTheOneWithChoicesGivesUpASharedNode) {
    CLinkDesc descriptions[3];
    Fill(descriptions[0], {{1, 10.0}, {2, 50.0}, {3, 80.0}});
    Fill(descriptions[1], {{2, 20.0}, {4, 30.0}});
    Fill(descriptions[2], {{3, 90.0}});
    PruneSharedCandidates(descriptions, 3);
    // Node 2 is nearer to the second waypoint, node 3 the third's only choice.
    EXPECT_EQ(Nodes(descriptions[0]), (std::vector<uint16_t>{1}));
    EXPECT_EQ(Nodes(descriptions[1]), (std::vector<uint16_t>{2, 4}));
    EXPECT_EQ(Nodes(descriptions[2]), (std::vector<uint16_t>{3}));
}

TEST(SharedCandidatePruningTest, AWaypointKeepsItsLastEntryAndOtherLinkTypesAreLeftAlone) {
    CLinkDesc descriptions[3];
    Fill(descriptions[0], {{5, 100.0}});
    Fill(descriptions[1], {{5, 10.0}});
    Fill(descriptions[2], {{5, 1.0}, {6, 2.0}}, CLocation::ltSegment);
    PruneSharedCandidates(descriptions, 3);
    // Node 5 is the only entry of both street-name waypoints, so both keep it in spite of 100
    // against 10. The third waypoint's segment links neither lose node 5 nor take it from the
    // others.
    EXPECT_EQ(Nodes(descriptions[0]), (std::vector<uint16_t>{5}));
    EXPECT_EQ(Nodes(descriptions[1]), (std::vector<uint16_t>{5}));
    EXPECT_EQ(Nodes(descriptions[2]), (std::vector<uint16_t>{5, 6}));
}

} // namespace
