/*
 * Checks the shared memory blocks through which a client and the query program exchange commands,
 * arguments and results, with the test playing both sides. Most wait tests store the words the
 * program would leave, call WaitForResult in the same thread, then look at the returned code and
 * at what remains in the block. Status 3 means done, 2 keeps the wait going until a cancel, a
 * time-out or the program's end, and 4 is left by an owner that goes before its command is done.
 * Fields are also read by plain byte offset, because the layout is shared with another program.
 */
#include "routing/engine/ch/ChSharedBlock.h"
#include "routing/engine/ch/ChQueryProcessClient.h"
#include "routing/engine/ch/tests/FakeQueryProgram.h"

#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace kx {
namespace {

// The process id keeps parallel runs apart and the counter keeps calls within one run apart, so
// even the same tag used twice gives two names.
std::string TestName(const std::string& tag) {
    static int counter = 0;
    return "ChSharedBlockTest_" + std::to_string(platform::ipc::CurrentProcessId()) + "_" +
           std::to_string(counter++) + "_" + tag;
}

// Relies on named shared memory showing up as a file under /dev/shm, as it does on Linux. The mask
// drops the file type and leaves the permissions, such as 0600; 0 also stands for a name that was
// not found.
mode_t ModeOf(const std::string& name) {
    struct stat info {};
    if (::stat(("/dev/shm/" + name).c_str(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 0777;
}

// Stores the inherited percent at each call, so seen holds the reports in order, and gives the
// same cancel answer each time.
class RecordingProgress : public ProgressCallback {
public:
    explicit RecordingProgress(bool cancelAtFirst) : m_cancel(cancelAtFirst) {}
    void Notify(bool& cancel) override {
        seen.push_back(percent);
        cancel = m_cancel;
    }
    std::vector<int32_t> seen;

private:
    bool m_cancel;
};

TEST(ChSharedBlockTest, NamesAndArgumentsOfTheFirstClientOfProcess4711) {
    const std::string suffix = ChQueryProcessClient::MakeNameSuffix(4711, 0);
    EXPECT_EQ("_4711_0", suffix);
    ChInterProcessCommunication communication("ChInterProcessCommunication");
    communication.AppendNameSuffix(suffix);
    // AppendNameSuffix puts an underscore before a suffix that already starts with one, hence two
    // here. The variables block's name is a plain concatenation and has one.
    EXPECT_EQ("ChInterProcessCommunication__4711_0", communication.Name());
    EXPECT_EQ("ChQueryProcessVariables_4711_0", "ChQueryProcessVariables" + suffix);

    const std::string text = ChQueryProcessClient::MakeArgumentText(4711, 0, "", true);
    // With true the client number follows -I, and the empty extra text leaves a trailing space
    // that splitting drops. With false, as below, the number 3 does not appear at all.
    EXPECT_EQ("-u 4711 -I 0 ", text);
    EXPECT_EQ((std::vector<std::string>{"-u", "4711", "-I", "0"}),
              platform::ipc::SplitArgumentText(text));
    EXPECT_EQ("-u 4711 x", ChQueryProcessClient::MakeArgumentText(4711, 3, "x", false));
}

TEST(ChSharedBlockTest, CreateRemovesAStaleBlockAndZeroesTheNewOne) {
    const std::string name = TestName("stale");
    {
        platform::ipc::NamedSharedMemory stale;
        ASSERT_TRUE(stale.CreateOnly(name, 64));
        // Byte 3 lies in the word at offset 0, so contents carried over from this block would show
        // in the zero check below, and its 64 bytes would show in Size().
        stale.Data()[3] = std::byte{0x5A};
    }
    {
        ChInterProcessCommunication block(name);
        ASSERT_TRUE(block.CreateBlock());
        EXPECT_TRUE(block.Owner());
        EXPECT_EQ(16, block.Size());
        for (size_t offset = 0; offset < 16; offset += 4) {
            EXPECT_EQ(0, block.LoadWord(offset)) << offset;
        }
        EXPECT_EQ(0600u, ModeOf(name));

        // A second object on the same name maps the same memory without owning it. Being declared
        // later, it is destroyed before the owner.
        ChSharedBlock other(name);
        ASSERT_TRUE(other.Open());
        EXPECT_FALSE(other.Owner());
        block.SetCommand(7);
        EXPECT_EQ(7, other.LoadWord(ChInterProcessCommunication::kCommandOffset));
    }
    // The owner removed the name when it went.
    EXPECT_FALSE(ChSharedBlock(name).Open());
    EXPECT_FALSE(ChSharedBlock(name).Create(0));
    EXPECT_FALSE(ChSharedBlock(name).Create(-4));
}

TEST(ChSharedBlockTest, PathOf4798CharactersFitsAndOneMoreDoesNot) {
    ChQueryProcessVariables variables(TestName("variables"));
    ASSERT_TRUE(variables.Create(ChQueryProcessVariables::kBlockSize));
    // The path that is too long goes first, before any path has set the length word at offset 32,
    // so a refusal that still wrote the length would show.
    EXPECT_FALSE(variables.SetPath(std::u16string(4799, u'a')));
    EXPECT_EQ(0, variables.LoadWord(32));
    ASSERT_TRUE(variables.SetPath(std::u16string(4798, u'b')));
    EXPECT_EQ(4798, variables.LoadWord(32));
    // The text starts at byte 400 with two bytes per character, low byte first. The terminator
    // therefore lies at 400 + 2 * 4798 = 9996 and at 9997.
    const std::byte* text = variables.Base() + 400;
    EXPECT_EQ(std::byte{'b'}, text[0]);
    EXPECT_EQ(std::byte{0}, text[1]);
    EXPECT_EQ(std::byte{0}, text[2 * 4798]);
    EXPECT_EQ(std::byte{0}, text[2 * 4798 + 1]);

    // The field layout as the program reads it.
    variables.SetArguments(11, -12);
    variables.SetThirdArgument(50);
    variables.SetProgressFlag(true);
    ChResultCell cell;
    cell.first = 1000;
    cell.second = 2000;
    cell.status = 3000;
    // In the block the status comes before the other two: 3000 goes to offset 20, 1000 to 24 and
    // 2000 to 28.
    variables.SetRouteResult(cell);
    EXPECT_EQ(11, variables.LoadWord(0));
    EXPECT_EQ(-12, variables.LoadWord(4));
    EXPECT_EQ(50, variables.LoadWord(8));
    EXPECT_EQ(std::byte{1}, variables.Base()[16]);
    EXPECT_EQ(3000, variables.LoadWord(20));
    EXPECT_EQ(1000, variables.LoadWord(24));
    EXPECT_EQ(2000, variables.LoadWord(28));
    const ChResultCell back = variables.GetRouteResult();
    EXPECT_EQ(1000, back.first);
    EXPECT_EQ(2000, back.second);
    EXPECT_EQ(3000, back.status);
    // A default cell starts with -3211 rather than 0, so a result that was not filled in cannot
    // pass for a zero one.
    EXPECT_EQ(-3211, ChResultCell{}.first);
}

TEST(ChSharedBlockTest, WaitEndsByTheStatusLeftBehind) {
    struct Case {
        int32_t status;
        int32_t result;
    };
    // Of these just 3 gives success. Status 2 is left out because it does not end the wait by
    // itself.
    for (const Case c : {Case{3, 0}, Case{4, -3730}, Case{1, -3730}, Case{-2, -3730}}) {
        ChInterProcessCommunication block(TestName("wait"));
        ASSERT_TRUE(block.CreateBlock());
        block.StoreWord(ChInterProcessCommunication::kStatusOffset, c.status);
        // Progress is set to 55 so that its clearing can be seen.
        block.StoreWord(ChInterProcessCommunication::kProgressOffset, 55);
        EXPECT_EQ(c.result, block.WaitForResult()) << c.status;
        EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kStatusOffset));
        EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kProgressOffset));
        EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kStopOffset));
    }
    // No block was created under this name, so there is no status to read and the wait gives the
    // general error.
    ChInterProcessCommunication unmapped(TestName("unmapped"));
    EXPECT_EQ(-3730, unmapped.WaitForResult());
}

TEST(ChSharedBlockTest, CallbackCancellingAtTheFirstReportStopsTheCommand) {
    ChInterProcessCommunication block(TestName("cancel"));
    ASSERT_TRUE(block.CreateBlock());
    // Both words are in place before the wait starts, so its first report is 40 and the callback
    // cancels there. A second report would add to seen.
    block.StoreWord(ChInterProcessCommunication::kStatusOffset, 2);
    block.StoreWord(ChInterProcessCommunication::kProgressOffset, 40);
    RecordingProgress progress(true);
    block.SetProgressCallback(&progress);
    EXPECT_EQ(-3731, block.WaitForResult());
    EXPECT_EQ(std::vector<int32_t>{40}, progress.seen);
    // The stop word stays 1 for the program to find, although status and progress are cleared; a
    // wait ended by the status itself leaves it 0.
    EXPECT_EQ(1, block.LoadWord(ChInterProcessCommunication::kStopOffset));
    EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kStatusOffset));
    EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kProgressOffset));
}

TEST(ChSharedBlockTest, ProgressThatStallsPastTheTimeOutEndsTheWait) {
    ChInterProcessCommunication block(TestName("stall"));
    ASSERT_TRUE(block.CreateBlock());
    // Nobody changes status or progress after this, and there is no callback or watched program,
    // so the time-out is what ends the wait.
    block.StoreWord(ChInterProcessCommunication::kStatusOffset, 2);
    block.SetTimeout(1);
    EXPECT_EQ(-3732, block.WaitForResult());
    EXPECT_EQ(1, block.LoadWord(ChInterProcessCommunication::kStopOffset));
    EXPECT_EQ(0, block.LoadWord(ChInterProcessCommunication::kStatusOffset));
}

TEST(ChSharedBlockTest, ProgramThatHasEndedEndsTheWait) {
    // Declared before the blocks so that it outlives them, as they are given its address. Its end
    // is awaited first, which keeps the result independent of timing.
    platform::ipc::ChildProcess program;
    ASSERT_TRUE(program.Start(testing::PeerPath(), "exit 0"));
    ASSERT_EQ(platform::ipc::ChildWait::Ended, program.WaitForExit(20000));
    for (const int32_t status : {0, 2}) {
        ChInterProcessCommunication block(TestName("ended"));
        ASSERT_TRUE(block.CreateBlock());
        block.WatchProgram(&program);
        block.StoreWord(ChInterProcessCommunication::kStatusOffset, status);
        EXPECT_EQ(-3730, block.WaitForResult()) << status;
        EXPECT_EQ(1, block.LoadWord(ChInterProcessCommunication::kStopOffset));
    }
    // A done reported before the end still counts.
    ChInterProcessCommunication done(TestName("done"));
    ASSERT_TRUE(done.CreateBlock());
    done.WatchProgram(&program);
    // Status 3 takes precedence over the ended program: the result is 0 and not -3730.
    done.StoreWord(ChInterProcessCommunication::kStatusOffset, 3);
    EXPECT_EQ(0, done.WaitForResult());
}

TEST(ChSharedBlockTest, BlockGoingWithACommandNotDoneLeavesStatus4) {
    const std::string name = TestName("leave");
    ChSharedBlock watcher(name);
    for (const int32_t status : {0, 2, 3}) {
        {
            ChInterProcessCommunication block(name);
            ASSERT_TRUE(block.CreateBlock());
            // Opened anew in each round, since each block is a new one under the same name, and
            // before the inner scope ends, since the owner takes the name with it. The mapping
            // stays readable afterwards.
            ASSERT_TRUE(watcher.Open());
            block.StoreWord(ChInterProcessCommunication::kStatusOffset, status);
        }
        // Offset 4 holds the status. 0 and 2 turn into 4, which ends a wait on the other side with
        // -3730, while a finished 3 is kept.
        EXPECT_EQ(status == 3 ? 3 : 4, watcher.LoadWord(4)) << status;
    }
}

} // namespace
} // namespace kx
