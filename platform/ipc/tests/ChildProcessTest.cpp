#include "platform/ipc/ChildProcess.h"

#include "platform/base/FileDescriptor.h"
#include "platform/ipc/Pipe.h"
#include "platform/ipc/tests/IpcTestSupport.h"
#include "testing/ScratchFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ipctest::HangCommand;
using ipctest::kTimeoutMilliseconds;
using ipctest::PeerPath;
using ipctest::PeerRun;
using platform::ipc::ChildProcess;
using platform::ipc::ChildWait;
using platform::ipc::CurrentProcessId;
using platform::ipc::ProcessAlive;
using platform::ipc::SplitArgumentText;

// True when `pid` is no child of this process any more: it was reaped, so it is no zombie.
bool Reaped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) == -1 &&
           errno == ECHILD;
}

TEST(ChildProcessArguments, AreTheTextSplitAtBlanks) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"-u 4711 -I 0 ", {"-u", "4711", "-I", "0"}},
        {"", {}},
        {"   ", {}},
        {"\ta  b\t\tc", {"a", "b", "c"}},
        {"\"quoted text\"", {"\"quoted", "text\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitArgumentText(c.text), c.arguments);
    }
}

TEST(ChildProcess, ProgramGetsItsPathAndTheSplitArgumentText) {
    PeerRun peer;
    ASSERT_TRUE(peer.Start("-u 4711 -I 0 ")) << peer.Child().Error();
    const std::vector<std::string> expected = {"arg 0 " + PeerPath(), "arg 1 -u", "arg 2 4711",
                                               "arg 3 -I", "arg 4 0"};
    EXPECT_EQ(peer.AllLines(), expected);
    EXPECT_EQ(peer.ExitCode(), 0);
}

TEST(ChildProcess, RefusesPathsThatAreNotAbsoluteWithoutSearching) {
    // The tests run in the build folder, where "bin/ipc_peer" names the peer, and "sh" is on
    // every PATH: neither may start anything.
    const char* cases[] = {"ipc_peer", "bin/ipc_peer", "./bin/ipc_peer", "sh", ""};
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        ChildProcess child;
        EXPECT_FALSE(child.Start(path, "exit 0"));
        EXPECT_EQ(child.Error(), EINVAL);
        EXPECT_EQ(child.Id(), -1);
        EXPECT_FALSE(child.Running());
    }
}

TEST(ChildProcess, PathsThatNameNoProgramGiveAFailureResult) {
    const ScratchFolder folder("ipc-child");
    const std::string data = folder.Path() + "/data";
    std::ofstream(data) << "no program\n";
    ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
    const std::string plain = folder.Path() + "/plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n"; // a program, but not executable
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {folder.Path() + "/missing", ENOENT},
        {data, ENOEXEC},
        {folder.Path(), EACCES},
        {plain, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChildProcess child;
        EXPECT_FALSE(child.Start(c.path, ""));
        EXPECT_EQ(child.Error(), c.error);
        EXPECT_EQ(child.Id(), -1);
        EXPECT_EQ(child.WaitForExit(0), ChildWait::Failed);
    }
}

TEST(ChildProcess, ReportsTheExitCode) {
    PeerRun peer;
    ASSERT_TRUE(peer.Start("exit 3"));
    ASSERT_EQ(peer.Child().WaitForExit(kTimeoutMilliseconds), ChildWait::Ended);
    EXPECT_FALSE(peer.Child().Exit()->signalled);
    EXPECT_EQ(peer.Child().Exit()->code, 3);
    EXPECT_FALSE(peer.Child().Running());
    EXPECT_TRUE(Reaped(peer.Child().Id()));
}

TEST(ChildProcess, OutputWithoutAPipeGoesNowhere) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(PeerPath(), "say unheard exit 4"));
    ASSERT_EQ(child.WaitForExit(kTimeoutMilliseconds), ChildWait::Ended);
    EXPECT_EQ(child.Exit()->code, 4);
}

TEST(ChildProcess, InputEndsAtOnceAndNoOtherDescriptorIsInherited) {
    // Opened without close-on-exec, as code outside the platform might.
    const platform::base::FileDescriptor stray(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(stray.Valid());
    PeerRun peer;
    ASSERT_TRUE(peer.Start("stdin fds"));
    EXPECT_TRUE(peer.WaitForLine("stdin eof"));
    EXPECT_TRUE(peer.WaitForLine("fds"));
    EXPECT_EQ(peer.ExitCode(), 0);
}

TEST(ChildProcess, RunsDetachedAndAKilledChildIsReportedAndReaped) {
    PeerRun peer;
    ASSERT_TRUE(peer.Start("say ready " + HangCommand()));
    ASSERT_TRUE(peer.WaitForLine("ready"));
    const pid_t pid = peer.Child().Id();
    EXPECT_NE(::getpgid(pid), ::getpgrp());
    EXPECT_EQ(::getsid(pid), pid) << "a session of its own, without a controlling terminal";
    EXPECT_TRUE(peer.Child().Running());
    EXPECT_EQ(peer.Child().WaitForExit(0), ChildWait::TimedOut);

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(peer.Child().WaitForExit(kTimeoutMilliseconds), ChildWait::Ended);
    EXPECT_TRUE(peer.Child().Exit()->signalled);
    EXPECT_EQ(peer.Child().Exit()->code, SIGKILL);
    EXPECT_TRUE(Reaped(pid));
    EXPECT_FALSE(ProcessAlive(pid));
}

TEST(ChildProcess, AChildThatOutlivesItsObjectRunsOnAndIsReapedWhenItEnds) {
    pid_t pid = -1;
    platform::base::FileDescriptor watch;
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(PeerPath(), HangCommand()));
        pid = child.Id();
        watch = platform::base::FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    }
    if (!watch.Valid()) {
        ::kill(pid, SIGKILL);
        GTEST_SKIP() << "the kernel has no pidfd to watch the child with";
    }
    EXPECT_TRUE(ProcessAlive(pid)) << "destroying the object must not end the program";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    pollfd entry{watch.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, kTimeoutMilliseconds), 1);
    // The child has ended; the host's reaper takes it right away. A zombie would stay visible.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
    while (ProcessAlive(pid) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(ProcessAlive(pid));
}

// A test's peer ends by itself when the process that started it (named in its arguments) has
// gone, whether that process went after the peer began or before (when the peer, reparented
// already, never saw its starter as its parent); it would otherwise outlive the test run.
TEST(IpcPeer, EndsWhenTheProcessThatStartedItHasGone) {
    for (const bool starterGoesFirst : {false, true}) {
        SCOPED_TRACE(starterGoesFirst ? "the starter ends before the peer begins"
                                      : "the starter ends after the peer has begun");
        int input[2];
        int output[2];
        int ids[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(ids, O_CLOEXEC), 0);
        const std::string path = PeerPath();
        const pid_t starter = ::fork();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            // Starts the peer with its own id in the peer's arguments, hands on the peer's id
            // and ends: after the peer's first output, or at once while the peer waits for it
            // to end before it becomes the peer program.
            int gate[2];
            if (::pipe2(gate, O_CLOEXEC) != 0) {
                ::_exit(1);
            }
            std::string program = path;
            std::string stdinCommand = "stdin";
            std::string hangCommand = "hang";
            std::string starterId = std::to_string(::getpid());
            char* const argv[] = {program.data(), stdinCommand.data(), hangCommand.data(),
                                  starterId.data(), nullptr};
            const pid_t peer = ::fork();
            if (peer == 0) {
                ::close(gate[1]);
                char ignored = 0;
                if (starterGoesFirst && ::read(gate[0], &ignored, 1) != 0) {
                    ::_exit(127);
                }
                ::dup2(input[0], STDIN_FILENO);
                ::dup2(output[1], STDERR_FILENO);
                ::execv(path.c_str(), argv);
                ::_exit(127);
            }
            char first = 0;
            const bool begun = peer > 0 && (starterGoesFirst || ::read(output[0], &first, 1) == 1);
            const bool told =
                ::write(ids[1], &peer, sizeof peer) == static_cast<ssize_t>(sizeof peer);
            ::_exit(begun && told ? 0 : 1);
        }
        for (int fd : {input[0], output[1], ids[1]}) {
            ::close(fd);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(starter, &status, 0), starter);
        pid_t peer = -1;
        ASSERT_EQ(::read(ids[0], &peer, sizeof peer), static_cast<ssize_t>(sizeof peer));
        ::close(ids[0]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // Its starter is gone; now it gets its input and comes to "hang". Its output ends with it.
        ASSERT_EQ(::write(input[1], "x", 1), 1);
        std::string seen;
        bool ended = false;
        const auto give_up =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
        while (!ended && std::chrono::steady_clock::now() < give_up) {
            pollfd entry{output[0], POLLIN, 0};
            if (::poll(&entry, 1, 100) == 1) {
                char buffer[256];
                const ssize_t n = ::read(output[0], buffer, sizeof buffer);
                ended = n == 0;
                if (n > 0) {
                    seen.append(buffer, static_cast<size_t>(n));
                }
            }
        }
        ::close(input[1]);
        ::close(output[0]);
        if (!ended) {
            ::kill(peer, SIGKILL);
        }
        EXPECT_TRUE(ended) << "the peer still runs after its starter has gone";
        EXPECT_NE(seen.find("stdin data\n"), std::string::npos) << seen;
    }
}

// "hang" names the process whose end ends it; without one the peer refuses the command.
TEST(IpcPeer, HangWithoutAProcessIdIsRefused) {
    for (const char* arguments : {"hang", "hang 0", "hang x"}) {
        SCOPED_TRACE(arguments);
        PeerRun peer;
        ASSERT_TRUE(peer.Start(arguments));
        EXPECT_TRUE(peer.WaitForLine("hang needs a process id"));
        EXPECT_EQ(peer.ExitCode(), 2);
    }
}

TEST(ChildProcess, AnObjectHoldsOneChildAtATime) {
    PeerRun peer;
    ASSERT_TRUE(peer.Start("say ready " + HangCommand()));
    EXPECT_FALSE(peer.Child().Start(PeerPath(), "exit 0"));
    EXPECT_EQ(peer.Child().Error(), EBUSY);
    EXPECT_TRUE(peer.Child().Running()) << "the first child is still watched";
}

TEST(ProcessAlive, KnowsLivingProcessesAndNotReapedOnes) {
    EXPECT_TRUE(ProcessAlive(CurrentProcessId()));
    EXPECT_EQ(CurrentProcessId(), ::getpid());

    ChildProcess child;
    ASSERT_TRUE(child.Start(PeerPath(), "exit 0"));
    ASSERT_EQ(child.WaitForExit(kTimeoutMilliseconds), ChildWait::Ended);
    EXPECT_FALSE(ProcessAlive(child.Id()));
    // Ids that name process groups rather than one process.
    EXPECT_FALSE(ProcessAlive(0));
    EXPECT_FALSE(ProcessAlive(-1));
}

} // namespace
