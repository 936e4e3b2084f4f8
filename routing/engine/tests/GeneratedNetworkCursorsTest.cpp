// A generated network of two countries written as routing data files: the map data set opens
// them, and the search cursors reach every link of the edge list from both of its ends (across
// tile borders, with its stored length) and every ferry and teleporter record at both ends.

#include "routing/engine/RouterCursors.h"

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/geoaccess/RtgDataAccess.h"
#include "kernel/network/tests/NetworkTestSupport.h"
#include "testing/RoadNetworkGenerator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fixtures::GeneratedEdge;
using fixtures::GeneratedNode;
using rtg::RouterLinkCursor;
using rtg::RouterNodeCursor;

CUniqueID IdOf(const GeneratedNode& node) {
    return CUniqueID(node.country, node.tile, node.index);
}

class GeneratedNetworkCursors : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        m_network = fixtures::GenerateRoadNetwork({.seed = 5, .nodeCount = 3000});
        std::vector<WideString> names;
        for (const auto& file : fixtures::BuildRoutingFiles(m_network, m_stored)) {
            std::string name("c");
            name += std::to_string(file.code);
            std::map<int32_t, Bytes> sections(file.sections.begin(), file.sections.end());
            ASSERT_TRUE(WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / (name + ".rtg")),
                                         sections));
            names.push_back(Wide(m_tree / name));
        }
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->OpenCountryFiles(m_manager.get(), names, WideString(), true), 0);
        RtgMapData::SetCurrent(m_set.get());
    }
    void TearDown() override {
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    fixtures::GeneratedNetwork m_network;
    std::vector<fixtures::StoredEdge> m_stored;
    std::unique_ptr<RtgMapData> m_set;
};

TEST_F(GeneratedNetworkCursors, EveryLinkAndConnectionIsReachedFromBothEnds) {
    ASSERT_EQ(m_set->CountryCount(), 2);
    int64_t crossTile = 0;
    int64_t links = 0;
    int64_t connections = 0;
    for (size_t e = 0; e < m_network.edges.size(); ++e) {
        SCOPED_TRACE(e);
        const GeneratedEdge& edge = m_network.edges[e];
        const GeneratedNode& a = m_network.nodes[edge.from];
        const GeneratedNode& b = m_network.nodes[edge.to];
        RouterNodeCursor from(IdOf(a));
        RouterNodeCursor to(IdOf(b));
        ASSERT_TRUE(from.IsValid());
        ASSERT_TRUE(to.IsValid());
        if (edge.kind != fixtures::edgekind::Link) {
            const bool teleporter = edge.kind == fixtures::edgekind::Teleporter;
            EXPECT_GT(teleporter ? from.Teleporters().count : from.Ferries().count, 0);
            EXPECT_GT(teleporter ? to.Teleporters().count : to.Ferries().count, 0);
            const rtg::ConnectionCursor record(
                !teleporter, CUniqueID(a.country, m_stored[e].tile, m_stored[e].index));
            ASSERT_TRUE(record.IsValid());
            EXPECT_EQ(record.Record().startNode, a.index);
            rtg::ConnectionCursor counterpart(!teleporter);
            ASSERT_TRUE(record.FindCounterpart(counterpart));
            EXPECT_EQ(counterpart.Record().startNode, b.index);
            EXPECT_EQ(counterpart.Tile().TileNumber(), b.tile);
            EXPECT_EQ(m_set->GetCountryCode(counterpart.Tile().CountryIndex()), b.country);
            if (!teleporter) {
                EXPECT_EQ(record.Duration(), edge.duration);
                EXPECT_EQ(record.StoredLength(), edge.length);
                EXPECT_EQ(record.ConnectionType(),
                          edge.kind == fixtures::edgekind::PiggyBack ? 1 : 0);
                EXPECT_EQ(record.AccessWord() & 0x3000, edge.accessWord & 0x3000);
            } else {
                EXPECT_NE(a.country, b.country);
            }
            ++connections;
            continue;
        }
        ++links;
        for (RouterNodeCursor* end : {&from, &to}) {
            bool found = false;
            for (uint8_t k = 0; k < end->LinkCount() && !found; ++k) {
                RouterLinkCursor link;
                bool along = false;
                if (!end->LinkAt(k, link, along) || link.Tile().TileNumber() != m_stored[e].tile ||
                    link.LinkIndex() != m_stored[e].index) {
                    continue;
                }
                found = true;
                EXPECT_EQ(along, end == &from);
                EXPECT_EQ(link.Length(), edge.length);
                RouterNodeCursor first;
                RouterNodeCursor second;
                ASSERT_TRUE(first.ToFirstNode(link));
                ASSERT_TRUE(second.ToSecondNode(link))
                    << std::hex << a.tile << " " << b.tile << " link tile "
                    << link.Tile().TileNumber() << " stepB " << int(link.Link().StepB())
                    << " nodeB " << link.Link().NodeB() << " b.index " << b.index << " second tile "
                    << second.Tile().TileNumber() << " loaded " << second.Tile().IsLoaded();
                EXPECT_TRUE(first.IsSameNode(from));
                EXPECT_TRUE(second.IsSameNode(to));
            }
            EXPECT_TRUE(found);
        }
        RouterLinkCursor any;
        EXPECT_TRUE(from.FindLinkTo(to, any));
        EXPECT_TRUE(to.FindLinkTo(from, any));
        crossTile += a.tile != b.tile ? 1 : 0;
    }
    EXPECT_GT(links, 4000);
    EXPECT_GT(crossTile, 1000);
    EXPECT_GT(connections, 0);
}

} // namespace
