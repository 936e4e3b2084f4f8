#include "platform/base/FileDescriptor.h"
#include "platform/ipc/ChildProcess.h"
#include "platform/ipc/NamedSharedMemory.h"
#include "platform/ipc/tests/IpcTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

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

    EXPECT_GE(RemoveStaleBlocks(kQueryClientPrefixes), 2u);

    EXPECT_FALSE(Exists(*variables));
    EXPECT_FALSE(Exists(*communication));
    for (const BlockName* name : {&living, &other, &noInstance, &signedId, &oneUnderscore}) {
        EXPECT_TRUE(Exists(**name)) << **name;
    }
}

// Another user's block is out of reach even where the system would let this process remove
// it. Only root can give a block away, so only root runs this.
TEST(RemoveStaleBlocks, LeavesBlocksOfOtherUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a block that another user owns";
    }
    constexpr uid_t kNobody = 65534;
    const std::string name = "ChQueryProcessVariables_" + std::to_string(DeadProcessId()) + "_0";
    Create(name);
    {
        const platform::base::FileDescriptor fd(::shm_open(("/" + name).c_str(), O_RDWR, 0));
        ASSERT_TRUE(fd.Valid());
        ASSERT_EQ(::fchown(fd.Get(), kNobody, kNobody), 0);
    }
    RemoveStaleBlocks(kQueryClientPrefixes);
    EXPECT_TRUE(Exists(name));
    EXPECT_FALSE(NamedSharedMemory::Remove(name));
    EXPECT_TRUE(Exists(name));
    ::shm_unlink(("/" + name).c_str());
}

} // namespace
