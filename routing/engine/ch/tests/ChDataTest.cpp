/*
 * Runs ChDataImpl::load() over small archives built in a scratch folder and checks the result
 * codes, the mapper that is kept and the calls made to the query client. The fixture's helpers
 * make the bytes of single members and pack them into one archive file, whose path goes to
 * setDataPath(). A recording query client and a recording progress callback store what they are
 * called with, so a test can compare the calls after load() has returned.
 */
#include "routing/engine/ch/ChData.h"

#include "platform/fs/FileSystem.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kx {
namespace {

class RecordingQuery : public ChQuery {
public:
    int32_t LoadSearchGraph(std::u16string_view path, int32_t locator1, int32_t locator2,
                            ProgressCallback* /*progress*/) override {
        // The path is copied, because a view need not stay valid after the call.
        loads.push_back({std::u16string(path), locator1, locator2});
        // Tests set loadResult to a failure code to see whether load() passes it on.
        return loadResult;
    }
    int32_t UnloadSearchGraph() override {
        ++unloads;
        return 0;
    }
    struct Load {
        std::u16string path;
        int32_t low;
        int32_t high;
    };
    std::vector<Load> loads;
    int32_t unloads = 0;
    int32_t loadResult = 0;
};

class RecordingProgress : public ProgressCallback {
public:
    // Phase and percent are copied at the time of the call, so the list keeps the order of the
    // steps and not just the last state.
    void Notify(bool& /*cancel*/) override { seen.emplace_back(phase, percent); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

class ChDataTest : public ::testing::Test {
protected:
    // The meta information with the router parameter text, and a compressed mapping of one
    // tile of three nodes.
    std::string MetaInfo(const std::string& routerText, int32_t mapperVersion = 1) {
        ChMetaInfo info;
        info.routerParameterString = routerText;
        info.mapperVersion = mapperVersion;
        info.rtgGuidList = {GUID{1, 2, 3, {4}}};
        const std::vector<uint8_t> bytes = info.write();
        return {bytes.begin(), bytes.end()};
    }
    std::string Mapping() {
        // The bytes go through a file because ExportMappings() is given a path. Binary mode keeps
        // them unchanged, which matters since tests cut them at exact byte counts.
        CompressedMapper mapper;
        mapper.AddTile(49, 10, 3);
        const std::string path = m_folder.File("mapping");
        mapper.ExportMappings(path);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Archive(const std::string& name, const std::vector<fixtures::KxMember>& members) {
        const std::vector<uint8_t> bytes = fixtures::BuildKxArchive(members);
        const std::string path = m_folder.File(name);
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before load() opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    ScratchFolder m_folder{"chdata"};
};

TEST_F(ChDataTest, EmptyPathFailsBeforeAnyFileIsOpened) {
    ChDataImpl data;
    RecordingQuery query;
    // A client is set so that its absence cannot be the reason for the failure.
    data.setQueryClient(&query);
    data.setDataPath("");
    EXPECT_EQ(-3510, data.load());
    EXPECT_FALSE(data.isLoaded());
}

TEST_F(ChDataTest, RelativePathIsTakenFromTheProgramsFolder) {
    ChDataImpl data;
    data.setDataPath("maps\\de\\de.chData");
    EXPECT_EQ("maps\\de\\de.chData", data.getDataPath());
    // The folder is joined without a separator, so FolderOf() has to return it with one at its
    // end. Backslashes become slashes in the absolute path, while getDataPath() keeps the text as
    // it was set.
    EXPECT_EQ(platform::fs::FolderOf(platform::fs::ProcessFileName()) + "maps/de/de.chData",
              data.getAbsoluteDataPath());
    data.setDataPath("/data/de.chData");
    EXPECT_EQ("/data/de.chData", data.getAbsoluteDataPath());
}

TEST_F(ChDataTest, MissingMembersGiveTheirCodes) {
    RecordingQuery query;
    ChDataImpl data;
    data.setQueryClient(&query);
    // The search graph is present and the mapping is not, which ties -3506 to the mapping.
    data.setDataPath(Archive("nomap.chData", {{"MetaInfo", MetaInfo("")}, {"SearchGraph", "g"}}));
    EXPECT_EQ(-3506, data.load());

    data.setDataPath(Archive("nograph.chData", {{"MetaInfo", MetaInfo("ConsiderBannedTurns = 0")},
                                                {"MapChKx", Mapping()}}));
    EXPECT_EQ(-3505, data.load());
    EXPECT_FALSE(data.isLoaded());
    // The import ran: the mapper is there until the next load or unload.
    ASSERT_NE(nullptr, data.mapper());
    EXPECT_EQ(3u, data.mapper()->GetChNodeCount());
    EXPECT_TRUE(query.loads.empty());

    // The same archive without a query client gives -3283 and not -3505, so the missing client is
    // noticed before the missing search graph.
    ChDataImpl noClient;
    noClient.setDataPath(data.getAbsoluteDataPath());
    EXPECT_EQ(-3283, noClient.load());

    // A mapping member cut short fails the import and leaves no mapper.
    const std::string mapping = Mapping();
    data.setDataPath(Archive("short.chData", {{"MetaInfo", MetaInfo("ConsiderBannedTurns = 0")},
                                              {"MapChKx", mapping.substr(0, 9)}}));
    EXPECT_EQ(-3720, data.load());
    EXPECT_EQ(nullptr, data.mapper());

    // Cut short before the next member: the import stops at the member's end instead of
    // taking the search graph's bytes for the missing total.
    data.setDataPath(
        Archive("shortnext.chData", {{"MetaInfo", MetaInfo("ConsiderBannedTurns = 0")},
                                     {"MapChKx", mapping.substr(0, mapping.size() - 4)},
                                     {"SearchGraph", "graph of the query program"}}));
    EXPECT_EQ(-3720, data.load());
    EXPECT_EQ(nullptr, data.mapper());
    EXPECT_TRUE(query.loads.empty());
}

TEST_F(ChDataTest, LoadHandsTheSearchGraphToTheQueryProgram) {
    RecordingQuery query;
    RecordingProgress progress;
    ChDataImpl data;
    data.setQueryClient(&query);
    data.setProgressCallback(&progress);
    const std::string meta = MetaInfo("ConsiderBannedTurns = 0", 2);
    const std::string mapping = Mapping();
    const std::string path = Archive(
        "full.chData", {{"metainfo", meta}, {"MAPCHKX", mapping}, {"searchgraph", "graph"}});
    data.setDataPath(path);
    ASSERT_EQ(0, data.load());
    EXPECT_TRUE(data.isLoaded());
    ASSERT_EQ(1u, query.loads.size());
    const std::string expectedPath = path;
    // Widening char by char equals the UTF-16 path as long as the path is plain ASCII.
    EXPECT_EQ(std::u16string(expectedPath.begin(), expectedPath.end()), query.loads[0].path);
    // The graph is the third member, so it starts after the 1024-byte head and the two members
    // before it, with no padding between them. With 300 bytes of meta information and 40 of
    // mapping, low would be 1024 + 300 + 40 = 1364.
    EXPECT_EQ(static_cast<int32_t>(1024 + meta.size() + mapping.size()), query.loads[0].low);
    EXPECT_EQ(0, query.loads[0].high);
    // Banned turns not considered: the compressed mapper, whatever the mapper version says.
    EXPECT_EQ(1, data.mapper()->GetMapperKind());
    // The pairs are phase and percent. Phase 1 is reported at 0 twice and then at 100, phases 2
    // and 3 at 0 alone; a change in the number or order of the reports breaks this comparison.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {1, 100}, {2, 0}, {3, 0}}),
              progress.seen);

    ChMetaInfo info;
    EXPECT_EQ(0, data.readMetaInfo(info));
    EXPECT_EQ(2, info.mapperVersion);

    // The count is compared as a difference, so unload calls that load() itself may make do not
    // disturb the check.
    const int32_t unloadsBefore = query.unloads;
    data.unload();
    EXPECT_FALSE(data.isLoaded());
    EXPECT_EQ(unloadsBefore + 1, query.unloads);
    EXPECT_EQ(nullptr, data.mapper());

    // A failing client code passes through and leaves the data unloaded.
    query.loadResult = -3504;
    // The path was set once and survives unload(), so load() can run again without setDataPath().
    EXPECT_EQ(-3504, data.load());
    EXPECT_FALSE(data.isLoaded());
}

TEST_F(ChDataTest, BannedTurnsConsideredGiveTheBannedTurnMapper) {
    RecordingQuery query;
    ChDataImpl data;
    data.setQueryClient(&query);
    // mapperVersion 2 data carries the node index lists after the compressed tables; a
    // U-turn cost of 0 leaves out the bit field.
    std::string mapping = Mapping();
    // Appends two 32-bit words with the low byte first, whatever the byte order of the machine: 1
    // becomes 01 00 00 00 and 0 becomes four zero bytes.
    for (const uint32_t word : {1u, 0u}) {
        for (int i = 0; i < 4; ++i) {
            mapping.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
        }
    }
    data.setDataPath(Archive("banned.chData",
                             {{"MetaInfo", MetaInfo("ConsiderBannedTurns = 1\nUTurnCost = 0", 2)},
                              {"MapChKx", mapping},
                              {"SearchGraph", "g"}}));
    ASSERT_EQ(0, data.load());
    // Mapper version 2 together with considered banned turns gives kind 3; the same version
    // without them gives kind 1 in the test above.
    EXPECT_EQ(3, data.mapper()->GetMapperKind());
}

} // namespace
} // namespace kx
