#pragma once
// Child processes: a program started detached from its host, and the host's watch on it.
//
// Start runs the program named by an absolute path (never looked up through PATH) with
// argv[0] = that path and the further arguments taken from one text split at blanks (spaces
// and tabs; runs of blanks separate, no quoting), with the host's environment. The child is
// detached: it runs in a session and process group of its own without a controlling
// terminal, so a terminal's signals for the host do not reach it; its standard input reads
// from /dev/null; its standard output and error go to /dev/null or to the write end of a Pipe
// that the caller reads; no other descriptor of the host reaches it; its signal mask is empty
// and every signal has its default action.
//
// The watch: Running polls, WaitForExit waits with a time-out, both through a pidfd where the
// kernel has one and waitpid(WNOHANG) otherwise. A child found ended is reaped at once and its
// status kept. Destroying a ChildProcess whose child still runs leaves the child running, as
// a detached program should, and reaps it in the background when it ends, so it never
// lingers as a zombie; the host never waits for it.
//
// Failures are results, never exceptions. One thread at a time per object.

#include "platform/base/FileDescriptor.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ipc {

class Pipe;

// How a child ended.
struct ChildExit {
    bool signalled = false; // ended by a signal
    int code = 0;           // the exit code, or the signal's number when signalled
};

enum class ChildWait {
    Ended,    // the child has ended and is reaped; Exit() holds its status
    TimedOut, // still running after the time-out
    Failed,   // nothing started, the system reported an error, or something else in the host
              // reaped the child (Error() ECHILD; it has ended, how is unknown)
};

class ChildProcess {
public:
    ChildProcess() noexcept = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `programPath` (absolute) with the arguments of `argumentText`. With `output`, the
    // child's standard output and error go to that pipe's write end, which a successful start
    // then closes in the host, so the reader sees the end of the file when the child has gone;
    // without it they go to /dev/null. A child held before must have ended. False, with Error()
    // set, for a path that is not absolute or holds a NUL (EINVAL), a pipe without a write end
    // (EBADF), an object that already holds a child (EBUSY), and a program the system cannot start
    // (its errno: ENOENT, EACCES, ENOEXEC ...).
    bool Start(std::string_view programPath, std::string_view argumentText,
               Pipe* output = nullptr) noexcept;

    // The child's process id; -1 before a start.
    pid_t Id() const noexcept { return m_pid; }
    // Whether the child still runs; a child found ended is reaped. False before a start.
    bool Running() noexcept;
    // Waits at most `timeoutMilliseconds` (negative: without end) for the child to end.
    ChildWait WaitForExit(int timeoutMilliseconds) noexcept;
    // How the child ended, once Running or WaitForExit has seen it end.
    const std::optional<ChildExit>& Exit() const noexcept { return m_exit; }
    // The errno value of the last failure; 0 after a success.
    int Error() const noexcept { return m_error; }

private:
    bool Reap(bool block) noexcept;
    void Release() noexcept;

    pid_t m_pid = -1;
    platform::base::FileDescriptor m_pidfd; // readable once the child has ended; may be absent
    bool m_reaped = false;
    std::optional<ChildExit> m_exit;
    int m_error = 0;
};

// The arguments after argv[0] that ChildProcess::Start makes of an argument text.
std::vector<std::string> SplitArgumentText(std::string_view argumentText);

// The calling process's id.
pid_t CurrentProcessId() noexcept;
// Whether a process with this id exists (a process of another user counts). False for ids
// that are not positive, which name groups of processes rather than one.
bool ProcessAlive(pid_t pid) noexcept;

} // namespace platform::ipc
