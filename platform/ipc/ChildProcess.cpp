#include "platform/ipc/ChildProcess.h"

#include "platform/ipc/Deadline.h"
#include "platform/ipc/Pipe.h"
#include "platform/sync/Clock.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <thread>
#include <utility>

namespace platform::ipc {

namespace {

constexpr const char* kNullDevice = "/dev/null";
constexpr int kFirstInheritedDescriptor = 3; // after standard input, output and error

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A descriptor that becomes readable when the process ends; invalid where the kernel has no
// pidfd_open. The child is not reaped yet, so its id cannot name another process.
platform::base::FileDescriptor OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return platform::base::FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return {};
#endif
}

// Owners of the spawn attribute objects, so every return path destroys them.
class SpawnActions {
public:
    SpawnActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions() {
        if (m_ok) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool Ok() const { return m_ok; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { m_ok = ::posix_spawnattr_init(&m_attributes) == 0; }
    ~SpawnAttributes() {
        if (m_ok) {
            ::posix_spawnattr_destroy(&m_attributes);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool Ok() const { return m_ok; }
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes{};
    bool m_ok = false;
};

// Descriptors, session and signals of the child (see the header). Returns 0 or an errno value.
int PrepareChild(SpawnActions& actions, SpawnAttributes& attributes, int outputFd) {
    if (!actions.Ok() || !attributes.Ok()) {
        return ENOMEM;
    }
    posix_spawn_file_actions_t* const fa = actions.Get();
    // Output first: a pipe end that happens to be descriptor 0 is copied before standard
    // input takes that number.
    int rc = outputFd >= 0
                 ? ::posix_spawn_file_actions_adddup2(fa, outputFd, STDOUT_FILENO)
                 : ::posix_spawn_file_actions_addopen(fa, STDOUT_FILENO, kNullDevice, O_WRONLY, 0);
    if (rc == 0) {
        rc = ::posix_spawn_file_actions_adddup2(fa, STDOUT_FILENO, STDERR_FILENO);
    }
    if (rc == 0) {
        rc = ::posix_spawn_file_actions_addopen(fa, STDIN_FILENO, kNullDevice, O_RDONLY, 0);
    }
    // Descriptors that other code of the host opened without close-on-exec stay behind too.
    if (rc == 0) {
        rc = ::posix_spawn_file_actions_addclosefrom_np(fa, kFirstInheritedDescriptor);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_t* const attr = attributes.Get();
    if (rc == 0) {
        rc = ::posix_spawnattr_setsigmask(attr, &none);
    }
    if (rc == 0) {
        rc = ::posix_spawnattr_setsigdefault(attr, &all);
    }
    if (rc == 0) {
        rc = ::posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
    }
    return rc;
}

ChildExit ExitOf(int status) {
    if (WIFSIGNALED(status)) {
        return ChildExit{true, WTERMSIG(status)};
    }
    return ChildExit{false, WEXITSTATUS(status)};
}

// Reaps a child that outlives its ChildProcess when it ends, on a thread of its own that only
// waits, so the child never lingers as a zombie and the host never waits for it.
void ReapInBackground(pid_t pid) noexcept {
    try {
        std::thread([pid]() noexcept {
            int status = 0;
            while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to be had: the ended child stays a zombie until the host exits.
    }
}

} // namespace

std::vector<std::string> SplitArgumentText(std::string_view argumentText) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < argumentText.size()) {
        if (IsBlank(argumentText[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < argumentText.size() && !IsBlank(argumentText[i])) {
            ++i;
        }
        arguments.emplace_back(argumentText.substr(start, i - start));
    }
    return arguments;
}

pid_t CurrentProcessId() noexcept {
    return ::getpid();
}

bool ProcessAlive(pid_t pid) noexcept {
    if (pid <= 0) {
        return false;
    }
    // EPERM: the process exists but belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

ChildProcess::~ChildProcess() {
    Release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_pidfd(std::move(other.m_pidfd)),
      m_reaped(std::exchange(other.m_reaped, false)), m_exit(std::exchange(other.m_exit, {})),
      m_error(std::exchange(other.m_error, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Release();
        m_pid = std::exchange(other.m_pid, -1);
        m_pidfd = std::move(other.m_pidfd);
        m_reaped = std::exchange(other.m_reaped, false);
        m_exit = std::exchange(other.m_exit, {});
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

void ChildProcess::Release() noexcept {
    if (m_pid > 0 && !m_reaped && !Reap(false)) {
        ReapInBackground(m_pid);
    }
    m_pid = -1;
    m_pidfd.Close();
    m_reaped = false;
    m_exit.reset();
}

bool ChildProcess::Start(std::string_view programPath, std::string_view argumentText,
                         Pipe* output) noexcept {
    if (m_pid > 0 && !m_reaped) {
        m_error = EBUSY;
        return false;
    }
    // Absolute only: a bare name would otherwise depend on the current folder or on PATH.
    if (programPath.empty() || programPath.front() != '/' ||
        programPath.find('\0') != std::string_view::npos) {
        m_error = EINVAL;
        return false;
    }
    if (output != nullptr && output->WriteEnd() < 0) {
        m_error = EBADF;
        return false;
    }
    try {
        std::string path(programPath);
        std::vector<std::string> arguments = SplitArgumentText(argumentText);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(path.data());
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        SpawnActions actions;
        SpawnAttributes attributes;
        int rc = PrepareChild(actions, attributes, output != nullptr ? output->WriteEnd() : -1);
        pid_t pid = -1;
        if (rc == 0) {
            rc = ::posix_spawn(&pid, path.c_str(), actions.Get(), attributes.Get(), argv.data(),
                               environ);
        }
        if (rc != 0) {
            m_error = rc;
            return false;
        }
        Release();
        m_pid = pid;
        m_pidfd = OpenPidfd(pid);
        m_error = 0;
        if (output != nullptr) {
            output->CloseWriteEnd();
        }
        return true;
    } catch (...) {
        m_error = ENOMEM;
        return false;
    }
}

bool ChildProcess::Reap(bool block) noexcept {
    if (m_reaped) {
        return true;
    }
    int status = 0;
    pid_t r = -1;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r == -1 && errno == EINTR);
    if (r == 0) {
        return false;
    }
    if (r == m_pid) {
        m_exit = ExitOf(status);
    } else {
        // ECHILD: something else in the host reaped it, so how it ended is unknown.
        m_error = errno;
    }
    m_reaped = true;
    m_pidfd.Close();
    return true;
}

bool ChildProcess::Running() noexcept {
    return m_pid > 0 && !Reap(false);
}

ChildWait ChildProcess::WaitForExit(int timeoutMilliseconds) noexcept {
    if (m_pid <= 0) {
        m_error = ECHILD;
        return ChildWait::Failed;
    }
    const detail::Deadline deadline(timeoutMilliseconds);
    for (;;) {
        if (Reap(false)) {
            return m_exit ? ChildWait::Ended : ChildWait::Failed;
        }
        const int remaining = deadline.Remaining();
        if (remaining == 0) {
            return ChildWait::TimedOut;
        }
        if (m_pidfd.Valid()) {
            pollfd entry{m_pidfd.Get(), POLLIN, 0};
            if (::poll(&entry, 1, remaining) == -1 && errno != EINTR) {
                m_error = errno;
                return ChildWait::Failed;
            }
        } else {
            // Without a pidfd nothing signals the end: look again every millisecond.
            Sleep(1);
        }
    }
}

} // namespace platform::ipc
