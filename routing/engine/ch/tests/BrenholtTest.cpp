#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/ch/ChQueryProcessClient.h"

#include "platform/fs/FileSystem.h"
#include "routing/engine/ContractionHierarchiesTools/Contraction.h"
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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
    // Without a loaded graph route and matrix queries fail.
    client.ClearGroup();
    client.AddItem({0, 0, 0, 0});
    client.CommitGroup(true);
    client.AddItem({1, 0, 0, 0});
    client.CommitGroup(false);
    EXPECT_EQ(-3284, client.CalcRoutePath());
}

// Paths of a chain of 3000 nodes, short and long in turn: each comes back whole and alone,
// whether it is longer than the one before or shorter.
TEST(BrenholtTest, RoutePathsOfAnyLengthInTurnComeBackWhole) {
    ScratchFolder folder("brenholt-chain");
    const std::string path = folder.File("chain.chData");
    const std::vector<uint8_t> archive =
        fixtures::BuildKxArchive({{"MetaInfo", "meta"}, {"SearchGraph", GraphBytes(3000)}});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    ChQueryProcessClient client(ProgramPath(), false, "");
    ASSERT_TRUE(client.IsStarted());
    ASSERT_EQ(0, client.WaitReady());
    ASSERT_EQ(
        0, client.LoadSearchGraph(std::u16string(path.begin(), path.end()), 1024 + 4, 0, nullptr));
    for (const int32_t to : {5, 2999, 12, 1500, 2998, 0}) {
        SCOPED_TRACE(to);
        ASSERT_EQ(0, client.ClearContainers());
        client.ClearGroup();
        client.AddItem({0, 0, 0, 0});
        client.CommitGroup(true);
        client.ClearGroup();
        client.AddItem({to, 0, 0, 0});
        client.CommitGroup(false);
        ASSERT_EQ(0, client.ResetResult());
        ASSERT_EQ(0, client.CalcRoutePath());
        ChResultCell result;
        int32_t status = 0;
        ASSERT_EQ(0, client.GetResult(result, status));
        EXPECT_EQ(10 * to, result.status);
        ASSERT_EQ(to + 1, client.GetPathLength());
        for (int32_t k = 0; k <= to; ++k) {
            ASSERT_EQ(k, client.GetPathNode(k));
        }
    }
}

// A contracted ring road of 300 nodes with spokes, loaded by the program: its routes and its
// matrix equal the graph library's own answers.
class BrenholtQueries : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<chtools::InputEdge> edges;
        for (uint32_t v = 0; v < kNodes; ++v) {
            const uint32_t next = (v + 1) % kNodes;
            const auto c = static_cast<int32_t>(10 + v % 7);
            edges.push_back({v, next, c, 100 * c, 1000 * c + 499});
            edges.push_back({next, v, c + 2, 100 * c, 1000 * c});
            if (v % 10 == 0) {
                const uint32_t across = (v + kNodes / 2) % kNodes;
                edges.push_back({v, across, 200, 5000, 60000});
            }
        }
        ASSERT_TRUE(hierarchy.Build(kNodes, edges, chtools::ContractionSettings{}));
        std::ostringstream graph;
        chtools::WriteSearchGraph(graph, hierarchy.ToSearchGraph());
        const std::vector<uint8_t> archive =
            fixtures::BuildKxArchive({{"MetaInfo", "meta"}, {"SearchGraph", graph.str()}});
        path = folder.File("ring.chData");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()),
                   static_cast<std::streamsize>(archive.size()));
        ASSERT_TRUE(client.IsStarted());
        ASSERT_EQ(0, client.WaitReady());
        ASSERT_EQ(0, client.LoadSearchGraph(std::u16string(path.begin(), path.end()), 1024 + 4, 0,
                                            nullptr));
    }
    static void Group(ChQueryProcessClient& client, bool start,
                      const std::vector<chtools::GroupItem>& items) {
        client.ClearGroup();
        for (const chtools::GroupItem& item : items) {
            client.AddItem({static_cast<int32_t>(item.node), item.cost, item.distance, item.time});
        }
        client.CommitGroup(start);
    }
    // The route the client's last query answered is the library's route between the groups:
    // its cost, distance, time and every node of its path.
    void ExpectTheLibrarysRoute(const std::vector<chtools::GroupItem>& starts,
                                const std::vector<chtools::GroupItem>& dests) {
        const chtools::RouteAnswer expected = hierarchy.Route(starts, dests);
        ChResultCell result;
        int32_t status = 0;
        ASSERT_EQ(0, client.GetResult(result, status));
        EXPECT_EQ(result.status, expected.cost);
        EXPECT_EQ(result.first, expected.distance);
        EXPECT_EQ(result.second, expected.time);
        std::vector<int32_t> nodes;
        for (int32_t k = 0; k < client.GetPathLength(); ++k) {
            nodes.push_back(client.GetPathNode(k));
        }
        EXPECT_EQ(nodes, std::vector<int32_t>(expected.path.begin(), expected.path.end()));
    }

    // The groups given as the only ones, a route with its path asked of the program, and its
    // answer the library's.
    void RouteAndExpectTheLibrarysRoute(const std::vector<chtools::GroupItem>& starts,
                                        const std::vector<chtools::GroupItem>& dests) {
        ASSERT_EQ(0, client.ClearContainers());
        Group(client, true, starts);
        Group(client, false, dests);
        ASSERT_EQ(0, client.ResetResult());
        ASSERT_EQ(0, client.CalcRoutePath());
        ExpectTheLibrarysRoute(starts, dests);
    }

    static constexpr uint32_t kNodes = 300;
    ScratchFolder folder{"brenholt-queries"};
    std::string path;
    chtools::ContractionHierarchy hierarchy;
    ChQueryProcessClient client{ProgramPath(), false, ""};
};

TEST_F(BrenholtQueries, RoutesAreTheLibrarysRoutes) {
    for (const auto& [from, to] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 150}, {7, 3}, {299, 1}, {42, 42}}) {
        SCOPED_TRACE(from);
        const std::vector<chtools::GroupItem> starts = {{from, 5, 6, 7},
                                                        {(from + 1) % kNodes, 9, 0, 0}};
        const std::vector<chtools::GroupItem> dests = {{to, 1, 2, 3}};
        ASSERT_EQ(0, client.ClearContainers());
        Group(client, true, starts);
        Group(client, false, dests);
        ASSERT_EQ(0, client.CheckQuery());
        ASSERT_EQ(0, client.ResetResult());
        ASSERT_EQ(0, client.CalcRoutePath());
        ExpectTheLibrarysRoute(starts, dests);
    }
}

// Groups that outgrow the blocks of the queries before them (the client makes its blocks anew
// then) and groups that fit them again, in turn: each query is answered from its own groups,
// never from those of a block the client has replaced.
TEST_F(BrenholtQueries, GroupsThatOutgrowTheirBlocksAreAnsweredFromTheNewBlocks) {
    const struct {
        size_t starts;
        size_t dests;
    } sizes[] = {{1, 1}, {40, 1}, {2, 3}, {2, 90}, {120, 120}, {1, 2}};
    for (size_t q = 0; q < std::size(sizes); ++q) {
        SCOPED_TRACE(q);
        // The items of each query lie on another stretch of the ring, so that the answer of
        // the query before cannot pass for this one's.
        const auto base = static_cast<uint32_t>(37 * q);
        std::vector<chtools::GroupItem> starts;
        std::vector<chtools::GroupItem> dests;
        for (size_t k = 0; k < sizes[q].starts; ++k) {
            starts.push_back(
                {(base + static_cast<uint32_t>(k)) % kNodes, static_cast<int32_t>(1000 - k), 1, 1});
        }
        for (size_t k = 0; k < sizes[q].dests; ++k) {
            dests.push_back({(base + 150 + static_cast<uint32_t>(k)) % kNodes,
                             static_cast<int32_t>(2 * k), 2, 2});
        }
        RouteAndExpectTheLibrarysRoute(starts, dests);
    }
}

TEST_F(BrenholtQueries, TheMatrixComesInSectionsOfFiftyRows) {
    std::vector<std::vector<chtools::GroupItem>> starts;
    std::vector<std::vector<chtools::GroupItem>> dests;
    ASSERT_EQ(0, client.ClearContainers());
    for (uint32_t r = 0; r < 120; ++r) {
        starts.push_back({{(r * 7) % kNodes, 1, 1, 999}});
        Group(client, true, starts.back());
    }
    for (uint32_t c = 0; c < 3; ++c) {
        dests.push_back({{c * 100 + 5, 0, 0, 0}, {c * 100 + 6, 3, 3, 3}});
        Group(client, false, dests.back());
    }
    const std::vector<chtools::RouteAnswer> cells = hierarchy.Matrix(starts, dests);
    ASSERT_EQ(0, client.CalcMatrixQuery(50));
    for (const int32_t offset : {0, 50, 100}) {
        ASSERT_EQ(0, client.FillMatrixSection(offset));
        for (int32_t i = 0; i < 50 && offset + i < 120; ++i) {
            for (int32_t j = 0; j < 3; ++j) {
                const ChResultCell* cell = client.GetMatrixElement(i, j);
                ASSERT_NE(cell, nullptr);
                const chtools::RouteAnswer& expected =
                    cells[static_cast<size_t>(offset + i) * 3 + static_cast<size_t>(j)];
                EXPECT_EQ(cell->status, expected.cost);
                EXPECT_EQ(cell->first, expected.distance);
                EXPECT_EQ(cell->second, expected.time / 1000); // whole seconds, truncated
            }
        }
    }
    EXPECT_EQ(0, client.EndMatrix());
}

// What a query leaves in the program does not pass into the next one: a route after a matrix
// of many groups, and a matrix of fewer groups after that, are answered from their own groups.
TEST_F(BrenholtQueries, AQueryAfterOneOfMoreGroupsSeesOnlyItsOwn) {
    ASSERT_EQ(0, client.ClearContainers());
    for (uint32_t r = 0; r < 60; ++r) {
        Group(client, true, {{(r * 11) % kNodes, 1, 1, 1}, {(r * 11 + 1) % kNodes, 2, 2, 2}});
    }
    for (uint32_t c = 0; c < 4; ++c) {
        Group(client, false, {{c * 70 + 3, 0, 0, 0}});
    }
    ASSERT_EQ(0, client.CalcMatrixQuery(50));
    ASSERT_EQ(0, client.EndMatrix());

    const std::vector<chtools::GroupItem> starts = {{120, 4, 5, 6}};
    const std::vector<chtools::GroupItem> dests = {{200, 0, 0, 0}};
    RouteAndExpectTheLibrarysRoute(starts, dests);

    const std::vector<std::vector<chtools::GroupItem>> rows = {{{10, 0, 0, 0}}, {{250, 3, 3, 3}}};
    const std::vector<std::vector<chtools::GroupItem>> columns = {{{140, 0, 0, 0}}};
    ASSERT_EQ(0, client.ClearContainers());
    for (const auto& row : rows) {
        Group(client, true, row);
    }
    Group(client, false, columns[0]);
    const std::vector<chtools::RouteAnswer> cells = hierarchy.Matrix(rows, columns);
    ASSERT_EQ(0, client.CalcMatrixQuery(50));
    ASSERT_EQ(0, client.FillMatrixSection(0));
    ASSERT_EQ(2, client.GetStartCount());
    for (int32_t i = 0; i < 2; ++i) {
        const ChResultCell* cell = client.GetMatrixElement(i, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->status, cells[static_cast<size_t>(i)].cost);
        EXPECT_EQ(cell->first, cells[static_cast<size_t>(i)].distance);
    }
    EXPECT_EQ(0, client.EndMatrix());
}

// A host killed with SIGKILL: the program it started sees its host gone, ends and removes the
// route-path block it made; the host's own blocks stay until the next client of any host
// clears those of hosts that are gone.
TEST(BrenholtTest, AKilledHostsProgramEndsAndItsBlocksAreClearedByTheNextClient) {
    ScratchFolder folder("brenholt-kill");
    const std::string path = folder.File("map.chData");
    const std::vector<uint8_t> archive =
        fixtures::BuildKxArchive({{"MetaInfo", "meta"}, {"SearchGraph", GraphBytes(50)}});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    int channel[2] = {-1, -1};
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // The host: one route query, so that the program has made its route-path block, then
        // the program's id and the block's name to the test, and a wait to be killed.
        ::close(channel[0]);
        ChQueryProcessClient client(ProgramPath(), false, "");
        const std::u16string widePath(path.begin(), path.end());
        bool ok = client.IsStarted() && client.WaitReady() == 0 &&
                  client.LoadSearchGraph(widePath, 1024 + 4, 0, nullptr) == 0 &&
                  client.ClearContainers() == 0;
        client.ClearGroup();
        client.AddItem({0, 0, 0, 0});
        client.CommitGroup(true);
        client.AddItem({1, 0, 0, 0});
        client.CommitGroup(false);
        ok = ok && client.CheckQuery() == 0 && client.ResetResult() == 0 &&
             client.CalcRoutePath() == 0;
        const std::string message = ok ? client.RoutePathName() + "\n" : "failed\n";
        if (::write(channel[1], message.data(), message.size()) < 0) {
            ::_exit(2);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(channel[1]);
    std::string message;
    char c = 0;
    while (::read(channel[0], &c, 1) == 1 && c != '\n') {
        message += c;
    }
    ::close(channel[0]);
    const auto exists = [](const std::string& name) {
        return std::filesystem::exists("/dev/shm/" + name);
    };
    // The host's suffix: its process id and the instance number it inherited the count of.
    const std::string prefix = "UnmShmFixedMatrixRoutePath";
    const bool named = message.rfind(prefix + "_" + std::to_string(host) + "_", 0) == 0;
    const std::string suffix = named ? message.substr(prefix.size()) : std::string();
    const std::string communication = "ChInterProcessCommunication_" + suffix;
    EXPECT_TRUE(named && exists(message)) << message;
    EXPECT_TRUE(named && exists(communication));
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(host, &status, 0), host);
    ASSERT_TRUE(named) << message;
    // The program polls its host's life every millisecond or so.
    for (int wait = 0; wait < 500 && exists(message); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(exists(message)) << "the program removes its route-path block";
    // The killed host leaves its blocks behind. They are not checked here: a client that
    // another test program makes meanwhile clears them as well, as every new client does.
    {
        ChQueryProcessClient next(ProgramPath(), false, "");
        EXPECT_FALSE(exists(communication));
        EXPECT_FALSE(exists("ChQueryProcessVariables" + suffix));
    }
}

} // namespace
} // namespace kx
