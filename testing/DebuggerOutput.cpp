/*
 * Forks a child that asks to be traced and stops itself, then alternates between draining its
 * standard error from a pipe and answering its stops until it ends. The exit code tells how far
 * the child came; its text comes through the pipe alone. The counts of an object leak report can
 * then be parsed from such text.
 */
#include "testing/DebuggerOutput.h"

#include "platform/base/DebugOutput.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

namespace {

constexpr int kNoTracing = 77;
constexpr int kNotTraced = 78;
constexpr int kDone = 0;
constexpr unsigned kChildSeconds = 30;

} // namespace

DebuggerRun DebuggerOutputOf(const std::function<void()>& body) {
    DebuggerRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return run;
    }
    if (pid == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        // SIGALRM ends a body that hangs; the tracing loop has to pass it on for that.
        alarm(kChildSeconds);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(kNoTracing);
        }
        raise(SIGSTOP);
        if (!platform::base::DebuggerAttached()) {
            _exit(kNotTraced);
        }
        try {
            body();
        } catch (...) { // NOLINT(bugprone-empty-catch): the text written so far is the result
        }
        // _exit skips exit handlers and stdio buffers copied from the parent by fork.
        _exit(kDone);
    }
    // While the parent held a write end, read would never report the end of the text.
    close(pipeEnds[1]);
    std::string& text = run.text;
    int exitCode = -1;
    bool open = true;
    while (true) {
        // Drain the pipe while the child runs, so a long text cannot block it.
        while (open) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) {
                open = false;
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == 0) {
            continue;
        }
        if (waited != pid) {
            break;
        }
        if (WIFSTOPPED(status)) {
            const int signal = WSTOPSIG(status);
            // The child's own SIGSTOP is dropped, or it would stop again; other signals are
            // delivered.
            ptrace(PTRACE_CONT, pid, nullptr, signal == SIGSTOP ? 0 : signal);
            continue;
        }
        if (WIFEXITED(status)) {
            exitCode = WEXITSTATUS(status);
        }
        break;
    }
    char buffer[4096];
    ssize_t got = 0;
    while (open && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    // A child killed by a signal leaves -1, which counts as traced but not finished.
    run.tracingAllowed = exitCode != kNoTracing && exitCode != kNotTraced;
    run.finished = exitCode == kDone;
    return run;
}

std::pair<int, int> ReportedLifetimes(const std::string& report, const std::string& name) {
    int made = 0;
    int gone = 0;
    const size_t at = report.find(name + ": Konstr: ");
    if (at != std::string::npos) {
        // For the name "A", "A: Konstr: 3 Destr: 2" gives {3, 2}.
        std::sscanf(report.c_str() + at + name.size(), ": Konstr: %d Destr: %d", &made, &gone);
    }
    return {made, gone};
}

} // namespace fixtures
