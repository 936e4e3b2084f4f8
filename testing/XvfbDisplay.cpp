/*
 * Starts an Xvfb process, learns its display number through a pipe and ends it in the destructor.
 * The constructor does not throw for a failed start but leaves the reason in m_problem and the
 * name empty.
 */
#include "testing/XvfbDisplay.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fixtures {
namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";
// The descriptor through which the server reports its display number.
constexpr int kReportDescriptor = 3;
constexpr int kStartMilliseconds = 20000;

} // namespace

XvfbDisplay::XvfbDisplay() {
    if (access(kServer, X_OK) != 0) {
        m_problem = "Xvfb is not installed";
        return;
    }
    std::array<int, 2> report{-1, -1};
    // Close-on-exec keeps the pipe's original ends out of the server, which should get only the
    // agreed descriptor.
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        m_problem = "no pipe for the display number";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto the agreed descriptor also clears close-on-exec there.
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportDescriptor);
    const std::string descriptor = std::to_string(kReportDescriptor);
    const std::array<const char*, 10> arguments{
        kServer,     "-displayfd", descriptor.c_str(), "-screen", "0", "1280x1024x24",
        "-nolisten", "tcp",        "-noreset",         nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kServer, &actions, nullptr,
                                    const_cast<char* const*>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy open, the read below would never see the end of the pipe if the server died.
    close(report[1]);
    if (spawned != 0) {
        close(report[0]);
        m_problem = "Xvfb cannot be started";
        return;
    }
    // Kept before the number is read, so the destructor also ends a server that never reports one.
    m_pid = pid;
    std::string number;
    pollfd wait{report[0], POLLIN, 0};
    // The time limit applies to each character anew. A report of "99" and a newline gives the name
    // ":99".
    while (poll(&wait, 1, kStartMilliseconds) > 0) {
        char c = 0;
        const ssize_t got = read(report[0], &c, 1);
        if (got <= 0 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(report[0]);
    if (number.empty()) {
        m_problem = "Xvfb reported no display number";
        return;
    }
    m_name = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waiting collects the ended process, so no zombie is left; a signal only restarts the
        // wait.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace fixtures
