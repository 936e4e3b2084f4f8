// Debugger output reaches standard error only while a debugger traces the process.

#include "platform/base/DebugOutput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNoTracing = 77;

struct ChildRun {
    int exitCode = -1;
    std::string stderrText;
};

// Runs the three writes in a child whose standard error is a pipe, traced by this process
// when `traced` is set; the parent resumes it from every stop.
ChildRun RunChild(bool traced) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        if (traced) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                _exit(kNoTracing);
            }
            raise(SIGSTOP);
        }
        OutputDebugStringW(u"CoNetState::CheckSegments BEGIN: 7\n");
        OutputDebugStringA("narrow \xC3\xA4\n");
        OutputDebugStringW(nullptr);
        _exit(platform::base::DebuggerAttached() ? 1 : 0);
    }
    close(pipeEnds[1]);
    ChildRun run;
    int status = 0;
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFSTOPPED(status)) {
            const int signal = WSTOPSIG(status);
            ptrace(PTRACE_CONT, pid, nullptr, signal == SIGSTOP ? 0 : signal);
            continue;
        }
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
        break;
    }
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        run.stderrText.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    return run;
}

TEST(DebugOutput, WritesToStandardErrorOnlyWhileTraced) {
    const ChildRun quiet = RunChild(false);
    EXPECT_EQ(quiet.exitCode, 0); // no debugger attached
    EXPECT_EQ(quiet.stderrText, "");

    const ChildRun traced = RunChild(true);
    if (traced.exitCode == kNoTracing) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    EXPECT_EQ(traced.exitCode, 1); // the child saw its debugger
    EXPECT_EQ(traced.stderrText, "CoNetState::CheckSegments BEGIN: 7\nnarrow \xC3\xA4\n");
}

} // namespace
