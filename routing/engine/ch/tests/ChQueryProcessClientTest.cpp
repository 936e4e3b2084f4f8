/*
 * Tests the client that sends route, matrix and graph-loading commands to a separate query program
 * through named shared memory. In most tests a session pairs the client with a fake program, whose
 * handler receives each command number, may read or fill the shared blocks, and sets a result code
 * before the client call returns. Vectors captured by the handler record what the program saw and
 * are checked after that call. Tests without a session use a program path that cannot start, or a
 * scripted peer process. Commands are sent after WaitReady has succeeded, except where failure is
 * the point.
 */
#include "routing/engine/ch/ChQueryProcessClient.h"
#include "routing/engine/ch/tests/FakeQueryProgram.h"

#include "platform/ipc/NamedSharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kx {
namespace {

using testing::AnswerDone;
using testing::FakeQueryProgram;
using testing::PeerPath;
using testing::ProgramSession;

int32_t WordAt(const std::byte* base, size_t offset) {
    // Copying the bytes reads the word without requiring alignment or an int32_t object at that
    // address.
    int32_t value = 0;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

void AddGroup(ChQuery& query, bool start, const std::vector<ChLinkItem>& items) {
    // Items collect in a pending group until CommitGroup adds it to the start or destination side.
    // Clearing first drops leftovers, and an empty item list still commits a group, one without
    // items.
    query.ClearGroup();
    for (const ChLinkItem& item : items) {
        query.AddItem(item);
    }
    query.CommitGroup(start);
}

TEST(ChQueryProcessClientTest, BlocksAreNamedAfterProcessAndInstance) {
    // Without a program: the names are made before it starts.
    auto first = std::make_unique<ChQueryProcessClient>("/nonexistent/Brenholt", false, "");
    auto second = std::make_unique<ChQueryProcessClient>("/nonexistent/Brenholt", false, "");
    // The instance number grows with each client of the process, even when no program starts, so
    // two clients never share block names.
    EXPECT_EQ(first->Instance() + 1, second->Instance());
    const std::string suffix = "_" + std::to_string(platform::ipc::CurrentProcessId()) + "_" +
                               std::to_string(second->Instance());
    EXPECT_EQ(suffix, second->GetNameSuffix());
    // The base name ends in an underscore and the suffix begins with one, so this name has two in
    // a row. The other names have one.
    EXPECT_EQ("ChInterProcessCommunication_" + suffix, second->Communication().Name());
    EXPECT_EQ("ChQueryProcessVariables" + suffix, second->Variables().Name());
    EXPECT_EQ("UnmanagedShmFixedMatrixContainerStart" + suffix, second->StartContainerName());
    EXPECT_EQ("UnmanagedShmFixedMatrixContainerDest" + suffix, second->DestContainerName());
    EXPECT_EQ("UnmShmFixedMatrixMatrixSection" + suffix, second->MatrixSectionName());
    EXPECT_EQ("UnmShmFixedMatrixRoutePath" + suffix, second->RoutePathName());
    EXPECT_EQ(16, second->Communication().Size());
    EXPECT_EQ(10000, second->Variables().Size());
}

TEST(ChQueryProcessClientTest, ProgramThatCannotStartLeavesTheClientNotStarted) {
    ChQueryProcessClient client("/nonexistent/Brenholt", false, "");
    EXPECT_FALSE(client.IsStarted());
    // A relative program path has its own error code, given before any command is involved.
    EXPECT_EQ(-3703, client.StartProcess("relative/Brenholt", false, "", true));
    // Nothing answers: the commands fail at once instead of waiting.
    EXPECT_EQ(-3730, client.UnloadSearchGraph());
    EXPECT_EQ(-3730, client.FillMatrixSection(0));
}

TEST(ChQueryProcessClientTest, ContainersHoldRunningTotalsAndItems) {
    std::vector<std::vector<int32_t>> words;
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        // The handler copies the block while the client waits for the answer, so it sees the
        // container exactly as the program would.
        if (command == chcommand::RoutePath) {
            ChSharedBlock start(p.Client().StartContainerName());
            EXPECT_TRUE(start.Open());
            std::vector<int32_t> w(static_cast<size_t>(start.Size()) / 4);
            std::memcpy(w.data(), start.Base(), w.size() * 4);
            words.push_back(w);
        }
        p.SetResultCode(-3211);
        return 3;
    });
    auto& client = session.client;
    ASSERT_TRUE(client->IsStarted());
    ASSERT_EQ(0, client->WaitReady());
    AddGroup(*client, true, {{10, 1, 2, 3}, {11, 4, 5, 6}});
    AddGroup(*client, true, {});
    AddGroup(*client, true, {{12, 7, 8, 9}, {13, 0, 0, 0}, {14, -1, -2, -3}});
    AddGroup(*client, false, {{20, 0, 0, 0}});
    // The size is 8 bytes, plus 4 per group, plus 16 per item: 8 + 3 * 4 + 5 * 16 = 100. No groups
    // at all gives -1.
    EXPECT_EQ(100, ChQueryProcessClient::ContainerSize({{{}, {}}, {}, {{}, {}, {}}}));
    EXPECT_EQ(-1, ChQueryProcessClient::ContainerSize({}));
    // The program answers -3211, but the route call reports its own -3284 for a failed command.
    EXPECT_EQ(-3284, client->CalcRoutePath());
    ASSERT_EQ(1u, words.size());
    ASSERT_EQ(25u, words[0].size());
    // The words are the group count 3, the running totals 0, 2, 2, 5 and then the items. Group i
    // covers the items from total i up to total i + 1, so the empty second group covers 2 to 2.
    EXPECT_EQ((std::vector<int32_t>{3, 0, 2, 2, 5, 10, 1, 2, 3, 11, 4, 5, 6}),
              std::vector<int32_t>(words[0].begin(), words[0].begin() + 13));
    EXPECT_EQ((std::vector<int32_t>{14, -1, -2, -3}),
              std::vector<int32_t>(words[0].end() - 4, words[0].end()));
}

// A container's block stays from one query to the next while it has room: a smaller query is
// read from the front of the kept block, a larger one gets a block of its size.
TEST(ChQueryProcessClientTest, ContainerBlocksAreKeptWhileTheyHaveRoom) {
    std::vector<std::vector<int32_t>> words;
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        if (command == chcommand::RoutePath) {
            ChSharedBlock start(p.Client().StartContainerName());
            EXPECT_TRUE(start.Open());
            std::vector<int32_t> w(static_cast<size_t>(start.Size()) / 4);
            std::memcpy(w.data(), start.Base(), w.size() * 4);
            words.push_back(w);
        }
        p.SetResultCode(-3211);
        return 3;
    });
    auto& client = session.client;
    ASSERT_EQ(0, client->WaitReady());
    const auto query = [&client](const std::vector<ChLinkItem>& starts) {
        // This drops the groups of the previous query but not the shared block, whose reuse is
        // what the test observes.
        client->ClearContainers();
        AddGroup(*client, true, starts);
        AddGroup(*client, false, {{20, 0, 0, 0}});
        client->CalcRoutePath();
    };
    query({{10, 1, 2, 3}, {11, 4, 5, 6}});
    query({{12, 7, 8, 9}});
    query({{13, 1, 1, 1}, {14, 2, 2, 2}, {15, 3, 3, 3}});
    ASSERT_EQ(3u, words.size());
    // 8 + 4 + 2 * 16 bytes, kept for the second query.
    EXPECT_EQ(11u, words[0].size());
    // The second query needs only 7 of the 11 words. What follows them is not part of it, so a
    // reader must go by the counts at the front and not by the block size.
    ASSERT_EQ(11u, words[1].size());
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 12, 7, 8, 9}),
              std::vector<int32_t>(words[1].begin(), words[1].begin() + 7));
    // Three items need 8 + 4 + 48 = 60 bytes, more than the 44 kept, so the block is replaced by a
    // larger one.
    ASSERT_EQ(15u, words[2].size());
    EXPECT_EQ((std::vector<int32_t>{1, 0, 3, 13, 1, 1, 1}),
              std::vector<int32_t>(words[2].begin(), words[2].begin() + 7));
    EXPECT_EQ((std::vector<int32_t>{15, 3, 3, 3}),
              std::vector<int32_t>(words[2].end() - 4, words[2].end()));
}

TEST(ChQueryProcessClientTest, QueryNeedsOneNonEmptyGroupPerSide) {
    ChQuery base;
    // The base class accepts a query without groups; the rules below are added by the client.
    EXPECT_EQ(0, base.CheckQuery());
    ChQueryProcessClient client("/nonexistent/Brenholt", false, "");
    AddGroup(client, true, {{1, 0, 0, 0}});
    AddGroup(client, true, {{2, 0, 0, 0}});
    AddGroup(client, false, {{3, 0, 0, 0}});
    // The number of groups and their content have separate codes: two start groups give -3207, one
    // empty group gives -3211. The check needs no running program.
    EXPECT_EQ(-3207, client.CheckQuery());
    client.ClearContainers();
    EXPECT_EQ(0, client.GetStartCount());
    AddGroup(client, true, {});
    AddGroup(client, false, {{3, 0, 0, 0}});
    EXPECT_EQ(-3211, client.CheckQuery());
    client.ClearContainers();
    AddGroup(client, true, {{1, 0, 0, 0}});
    AddGroup(client, false, {{3, 0, 0, 0}});
    EXPECT_EQ(0, client.CheckQuery());
}

TEST(ChQueryProcessClientTest, RoutePathIsReadFromTheProgramsBlock) {
    // 0: a path of three nodes; 1: a failed command; 2: no block; 3: a count beyond the block.
    int32_t round = 0;
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        // Only route commands move the rounds on, so other commands cannot shift the sequence.
        if (command != chcommand::RoutePath) {
            p.SetResultCode(0);
            return 3;
        }
        // The name is freed first because CreateOnly needs a new one. In round 2 this also leaves
        // the client without a block to read.
        platform::ipc::NamedSharedMemory::Remove(p.Client().RoutePathName());
        const int32_t count = round == 3 ? 4 : 3;
        if (round != 2) {
            platform::ipc::NamedSharedMemory path;
            // The block has a 16-byte header and room for three 4-byte nodes. In round 3 the
            // header claims four nodes, which would need 32 of the 28 bytes.
            EXPECT_TRUE(path.CreateOnly(p.Client().RoutePathName(), 16 + 12));
            const int32_t words[] = {1, 0, count, 0, 7, 8, 9};
            std::memcpy(path.Data(), words, sizeof words);
        }
        ChResultCell cell;
        cell.first = 1200;
        cell.second = 61499;
        cell.status = 777;
        ChQueryProcessVariables variables(p.Variables().Name());
        variables.Open();
        variables.SetRouteResult(cell);
        p.SetResultCode(round == 1 ? -3211 : 0);
        ++round;
        return 3;
    });
    auto& client = session.client;
    ASSERT_TRUE(client->IsStarted());
    ASSERT_EQ(0, client->WaitReady());
    AddGroup(*client, true, {{1, 0, 0, 0}});
    AddGroup(*client, false, {{2, 0, 0, 0}});
    ASSERT_EQ(0, client->ResetResult());
    ChResultCell reset;
    int32_t status = 0;
    client->GetResult(reset, status);
    EXPECT_EQ(0, reset.first);
    // A reset result reads as -3211, not as success, so a missing answer cannot be mistaken for a
    // route.
    EXPECT_EQ(-3211, reset.status);
    EXPECT_EQ(-3211, status);

    ASSERT_EQ(0, client->CalcRoutePath());
    ASSERT_EQ(3, client->GetPathLength());
    EXPECT_EQ(7, client->GetPathNode(0));
    EXPECT_EQ(9, client->GetPathNode(2));
    EXPECT_EQ(-1, client->GetPathNode(3));
    ChResultCell result;
    status = 0;
    client->GetResult(result, status);
    EXPECT_EQ(1200, result.first);
    EXPECT_EQ(61499, result.second);
    // The status inside the cell is the value the program wrote, while the separate status reports
    // how the command went. The two are independent: 777 and 0.
    EXPECT_EQ(777, result.status);
    EXPECT_EQ(0, status);

    // These are rounds 1 to 3: a failed command, a missing block and a count that is too large all
    // end in the same code.
    EXPECT_EQ(-3284, client->CalcRoutePath());
    EXPECT_EQ(-3284, client->CalcRoutePath());
    EXPECT_EQ(-3284, client->CalcRoutePath());
    // The three nodes read in round 0 must not survive the failed queries.
    EXPECT_EQ(0, client->GetPathLength());
}

TEST(ChQueryProcessClientTest, MatrixOf120StartsIsFilledInThreeSections) {
    std::vector<int32_t> offsets;
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        if (command == chcommand::FillSection) {
            // The client passes the first row of the wanted section in the word at offset 8.
            const int32_t offset = p.Variables().LoadWord(8);
            offsets.push_back(offset);
            ChSharedBlock section(p.Client().MatrixSectionName());
            EXPECT_TRUE(section.Open());
            // The last section starts at row 100 and has only 20 rows left.
            const int32_t rows = std::min(50, 120 - offset);
            for (int32_t r = 0; r < rows; ++r) {
                for (int32_t c = 0; c < 2; ++c) {
                    const int32_t cell[3] = {offset + r, c, 0};
                    // Cells of 12 bytes follow the 16-byte header row by row, with two
                    // destinations per row: row 3, column 1 lies at 16 + 7 * 12 = 100.
                    std::memcpy(section.Base() + 16 + (r * 2 + c) * 12, cell, 12);
                }
            }
        }
        p.SetResultCode(0);
        return 3;
    });
    auto& client = session.client;
    ASSERT_TRUE(client->IsStarted());
    ASSERT_EQ(0, client->WaitReady());
    EXPECT_EQ(0, client->PrepareMatrix(0));
    for (int32_t s = 0; s < 120; ++s) {
        AddGroup(*client, true, {{s, 0, 0, 0}});
    }
    AddGroup(*client, false, {{500, 0, 0, 0}});
    AddGroup(*client, false, {{501, 0, 0, 0}});
    ASSERT_EQ(0, client->CalcMatrixQuery(50));
    {
        ChSharedBlock section(client->MatrixSectionName());
        ASSERT_TRUE(section.Open());
        EXPECT_EQ(50 * 2 * 12 + 16, section.Size());
        // The header gives 50 rows at offset 0 and 2 columns at offset 8. Until a section is
        // filled, the first cell begins with -3211.
        EXPECT_EQ(50, WordAt(section.Base(), 0));
        EXPECT_EQ(2, WordAt(section.Base(), 8));
        EXPECT_EQ(-3211, WordAt(section.Base(), 16));
    }
    std::vector<int32_t> rowsRead;
    for (int32_t offset = 0; offset < client->GetStartCount(); offset += 50) {
        ASSERT_EQ(0, client->FillMatrixSection(offset));
        int32_t rows = 0;
        for (int32_t r = 0; r < 50 && offset + r < client->GetStartCount(); ++r, ++rows) {
            for (int32_t c = 0; c < client->GetDestCount(); ++c) {
                // Rows count from the start of the current section, not of the matrix. Each fill
                // overwrites the last, so cells have to be read before the next one.
                const ChResultCell* cell = client->GetMatrixElement(r, c);
                ASSERT_NE(nullptr, cell);
                EXPECT_EQ(offset + r, cell->first);
                EXPECT_EQ(c, cell->second);
            }
        }
        rowsRead.push_back(rows);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 50, 100}), offsets);
    EXPECT_EQ((std::vector<int32_t>{50, 50, 20}), rowsRead);
    // Row 50 is outside the section and gives null, although the matrix has 120 starts.
    EXPECT_EQ(nullptr, client->GetMatrixElement(50, 0));
    EXPECT_EQ(0, client->EndMatrix());
    EXPECT_EQ(0, client->GetStartCount());
    // The section is gone with the matrix.
    EXPECT_FALSE(ChSharedBlock(client->MatrixSectionName()).Open());
    // One command comes before the three section fills, and ending the matrix sends the last.
    EXPECT_EQ((std::vector<int32_t>{7, 8, 8, 8, 6}), session.program->Commands());
}

TEST(ChQueryProcessClientTest, LoadingTheGraphOpensThenLoadsWithProgress) {
    std::vector<int32_t> flags;
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        // Byte 16 of the variables is recorded for each command. The expected 0, 1, 0 shows it set
        // only for the load, which was given a progress callback.
        flags.push_back(static_cast<int32_t>(p.Variables().Base()[16]));
        if (command == chcommand::OpenGraph) {
            // This word is the path length in characters, 4 for "a.ch". The next two checks find
            // the other two arguments at offsets 0 and 4.
            EXPECT_EQ(4, p.Variables().LoadWord(32));
            EXPECT_EQ(0x1000, p.Variables().LoadWord(0));
            EXPECT_EQ(2, p.Variables().LoadWord(4));
        }
        p.SetResultCode(command == chcommand::ReleaseGraph ? -3504 : 0);
        return 3;
    });
    auto& client = session.client;
    ASSERT_TRUE(client->IsStarted());
    ASSERT_EQ(0, client->WaitReady());
    // A path that is too long is refused before anything is sent, so the program sees neither the
    // open nor the load command.
    EXPECT_EQ(-3733, client->LoadSearchGraph(std::u16string(4799, u'x'), 0, 0, nullptr));
    EXPECT_TRUE(session.program->Commands().empty());

    struct Quiet : ProgressCallback {
        void Notify(bool&) override {}
    } progress;
    EXPECT_EQ(0, client->LoadSearchGraph(u"a.ch", 0x1000, 2, &progress));
    // Unlike the route call, unloading passes the program's own error code on unchanged.
    EXPECT_EQ(-3504, client->UnloadSearchGraph());
    EXPECT_EQ((std::vector<int32_t>{4, 2, 3}), session.program->Commands());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), flags);
}

TEST(ChQueryProcessClientTest, CancelDuringProgressStopsTheCommand) {
    ProgramSession session([&](int32_t command, FakeQueryProgram& p) {
        if (command != chcommand::LoadGraph) {
            p.SetResultCode(0);
            return 3;
        }
        p.SetProgress(30);
        // The real program polls the stop word during long work and leaves the status then.
        while (!p.StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return FakeQueryProgram::kStay;
    });
    auto& client = session.client;
    ASSERT_TRUE(client->IsStarted());
    ASSERT_EQ(0, client->WaitReady());
    struct Cancel : ProgressCallback {
        void Notify(bool& cancel) override {
            seen = percent;
            cancel = true;
        }
        int32_t seen = -1;
    } progress;
    // The open command answered 0 before; the cancelled load must not pass for loaded.
    EXPECT_EQ(-3731, client->LoadSearchGraph(u"a.ch", 0, 0, &progress));
    EXPECT_EQ(30, progress.seen);
    // The stop request stays in word 0, and the status word at offset 4 stays 0 because the
    // handler returned kStay.
    EXPECT_EQ(1, client->Communication().LoadWord(0));
    EXPECT_EQ(0, client->Communication().LoadWord(4));
}

// The peer that plays the program's process runs until its host ends: the session ends it,
// so that no child of a test outlives the test.
TEST(ChQueryProcessClientTest, TheSessionsChildEndsWithTheSession) {
    pid_t child = -1;
    {
        ProgramSession session(AnswerDone());
        ASSERT_EQ(0, session.client->WaitReady());
        // The process id is copied out because the session is gone when the last check needs it.
        child = session.child;
        ASSERT_GT(child, 0);
        EXPECT_TRUE(platform::ipc::ProcessAlive(child));
    }
    EXPECT_FALSE(platform::ipc::ProcessAlive(child));
}

TEST(ChQueryProcessClientTest, DestructionFinishesTheProgramAndLeavesStatus4) {
    ProgramSession session(AnswerDone());
    auto& client = session.client;
    ASSERT_EQ(0, client->WaitReady());
    // A second mapping, opened while the client exists, lets the test read the status word after
    // the client has been destroyed.
    ChSharedBlock watcher(client->Communication().Name());
    ASSERT_TRUE(watcher.Open());
    const std::string routePath = client->RoutePathName();
    {
        platform::ipc::NamedSharedMemory left;
        // This stands for a route block left by the program. The client did not create it, yet its
        // destruction must remove the name.
        ASSERT_TRUE(left.CreateOnly(routePath, 16));
    }
    client.reset();
    EXPECT_EQ(std::vector<int32_t>{1}, session.program->Commands());
    EXPECT_EQ(4, watcher.LoadWord(4));
    EXPECT_FALSE(ChSharedBlock(routePath).Open());
}

TEST(ChQueryProcessClientTest, ProgramEndingDuringACommandFailsItAndEveryLaterOne) {
    // The peer plays the program: ready, takes the next command up and exits while working.
    ChQueryProcessClient client(PeerPath(), false,
                                "opensuffixed ChInterProcessCommunication_ store 4 3 "
                                "await 4 0 await 12 3 exchange 12 0 store 4 2 exit 1");
    ASSERT_TRUE(client.IsStarted());
    ASSERT_EQ(0, client.WaitReady());
    // Unloading sends command 3, the value the script awaits in word 12. Another first command
    // would leave the peer waiting instead of exiting.
    EXPECT_EQ(-3730, client.UnloadSearchGraph());
    EXPECT_EQ(-3730, client.EndMatrix());
    // One filled group on each side makes the query valid, so the -3730 below comes from the ended
    // program and not from the query check.
    AddGroup(client, true, {{1, 0, 0, 0}});
    AddGroup(client, false, {{2, 0, 0, 0}});
    EXPECT_EQ(-3730, client.CalcRoutePath());
}

} // namespace
} // namespace kx
