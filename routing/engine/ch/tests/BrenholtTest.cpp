#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/ch/ChQueryProcessClient.h"

#include "platform/fs/FileSystem.h"
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"
#include "testing/KxArchiveWriter.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kx {
namespace {

std::string ProgramPath() {
    return platform::fs::FolderOf(platform::fs::ProcessFileName()) + "Brenholt";
}

std::string GraphBytes(uint32_t nodes) {
    chtools::SearchGraph graph;
    graph.firstEdge.assign(nodes + 1, 0);
    for (uint32_t n = 0; n + 1 < nodes; ++n) {
        graph.edges.push_back({n + 1, 10, 100, 1000});
        graph.firstEdge[n + 1] = n + 1;
    }
    graph.firstEdge[nodes] = static_cast<uint32_t>(graph.edges.size());
    std::ostringstream out;
    chtools::WriteSearchGraph(out, graph);
    return out.str();
}

class Progress : public ProgressCallback {
public:
    void Notify(bool& /*cancel*/) override { seen.push_back(percent); }
    std::vector<int32_t> seen;
};

TEST(BrenholtTest, QueryProgramLoadsAndReleasesTheSearchGraph) {
    ScratchFolder folder("brenholt");
    const std::string good = GraphBytes(2000);
    std::string bad = good;
    bad[12] = 0x7F; // a node count the member cannot hold
    const std::string path = folder.File("map.chData");
    const std::vector<uint8_t> archive =
        fixtures::BuildKxArchive({{"MetaInfo", "meta"}, {"SearchGraph", good}, {"Bad", bad}});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));

    ChQueryProcessClient client(ProgramPath(), false, "");
    ASSERT_TRUE(client.IsStarted());
    ASSERT_EQ(0, client.WaitReady());
    const std::u16string widePath(path.begin(), path.end());
    Progress progress;
    EXPECT_EQ(0, client.LoadSearchGraph(widePath, 1024 + 4, 0, &progress));
    EXPECT_EQ(0, client.UnloadSearchGraph());
    EXPECT_EQ(-3504, client.LoadSearchGraph(widePath, static_cast<int32_t>(1024 + 4 + good.size()),
                                            0, nullptr));
    EXPECT_EQ(-3504, client.LoadSearchGraph(u"/nonexistent/map.chData", 1024, 0, nullptr));
    // Route and matrix queries are answered as failed.
    client.ClearGroup();
    client.AddItem({0, 0, 0, 0});
    client.CommitGroup(true);
    client.AddItem({1, 0, 0, 0});
    client.CommitGroup(false);
    EXPECT_EQ(-3284, client.CalcRoutePath());
}

} // namespace
} // namespace kx
