#include "platform/base/FileDescriptor.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

using ipctest::BlockName;
using platform::ipc::ChildProcess;
using platform::ipc::ChildWait;
using platform::ipc::CurrentProcessId;
using platform::ipc::NamedSharedMemory;
using platform::ipc::RemoveStaleBlocks;

// The id of a process that has ended and been reaped.
pid_t DeadProcessId() {
    ChildProcess child;
    EXPECT_TRUE(child.Start(ipctest::PeerPath(), "exit 0"));
    EXPECT_EQ(child.WaitForExit(ipctest::kTimeoutMilliseconds), ChildWait::Ended);
    return child.Id();
}

bool Exists(const std::string& name) {
    NamedSharedMemory block;
    return block.Open(name);
}

void Create(const std::string& name) {
    NamedSharedMemory block;
    ASSERT_TRUE(block.CreateOnly(name, 16)) << name << ": " << block.Error();
}

const std::vector<std::string> kQueryClientPrefixes = {"ChQueryProcessVariables",
                                                       "ChInterProcessCommunication_"};

TEST(RemoveStaleBlocks, RemovesOnlyTheBlocksOfDeadProcessesWithTheGivenPrefixes) {
    const std::string dead = std::to_string(DeadProcessId());
    const std::string self = std::to_string(CurrentProcessId());
    const BlockName variables("ChQueryProcessVariables_" + dead + "_0");
    const BlockName communication("ChInterProcessCommunication__" + dead + "_1");
    const BlockName living("ChQueryProcessVariables_" + self + "_0");
    const BlockName other("CartavionIpcTestOther_" + dead + "_0");
    // Near misses of the suffix rule: no instance, a signed id, one underscore too few.
    const BlockName noInstance("ChQueryProcessVariables_" + dead);
    const BlockName signedId("ChQueryProcessVariables_+" + dead + "_0");
    const BlockName oneUnderscore("ChInterProcessCommunication_" + dead + "_1");
    for (const BlockName* name :
         {&variables, &communication, &living, &other, &noInstance, &signedId, &oneUnderscore}) {
        Create(**name);
    }

    // Another test process may clear the same stale blocks at the same time, so the count is
    // checked below, with names no other process uses.
    RemoveStaleBlocks(kQueryClientPrefixes);

    EXPECT_FALSE(Exists(*variables));
    EXPECT_FALSE(Exists(*communication));
    for (const BlockName* name : {&living, &other, &noInstance, &signedId, &oneUnderscore}) {
        EXPECT_TRUE(Exists(**name)) << **name;
    }
}

TEST(RemoveStaleBlocks, CountsTheBlocksItRemoved) {
    const std::string dead = std::to_string(DeadProcessId());
    const std::string prefix = ipctest::UniqueName("count");
    const BlockName first(prefix + "_" + dead + "_0");
    const BlockName second(prefix + "_" + dead + "_7");
    const BlockName living(prefix + "_" + std::to_string(CurrentProcessId()) + "_0");
    for (const BlockName* name : {&first, &second, &living}) {
        Create(**name);
    }
    EXPECT_EQ(RemoveStaleBlocks({prefix}), 2u);
    EXPECT_EQ(RemoveStaleBlocks({prefix}), 0u);
    EXPECT_TRUE(Exists(*living));
}

// Another user's block is out of reach even where the system would let this process remove
// it. Only root can give a block away, so only root runs this.
TEST(RemoveStaleBlocks, LeavesBlocksOfOtherUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a block that another user owns";
    }
    constexpr uid_t kNobody = 65534;
    const std::string prefix = ipctest::UniqueName("user");
    const std::string name = prefix + "_" + std::to_string(DeadProcessId()) + "_0";
    // Removed here whatever happens: the layer itself no longer may once the block is given away.
    struct Unlink {
        const std::string& name;
        ~Unlink() { ::shm_unlink(("/" + name).c_str()); }
    } unlink{name};
    Create(name);
    {
        const platform::base::FileDescriptor fd(::shm_open(("/" + name).c_str(), O_RDWR, 0));
        ASSERT_TRUE(fd.Valid());
        ASSERT_EQ(::fchown(fd.Get(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(RemoveStaleBlocks({prefix}), 0u);
    EXPECT_TRUE(Exists(name));
    EXPECT_FALSE(NamedSharedMemory::Remove(name));
    EXPECT_TRUE(Exists(name));
    NamedSharedMemory block;
    EXPECT_FALSE(block.CreateOnly(name, 16)) << "a create never replaces another user's block";
    EXPECT_EQ(block.Error(), EEXIST);
}

} // namespace
