#pragma once
// A pipe whose read end this process keeps and whose write end a child process gets as its
// standard output and error (ChildProcess), or any writer of the same process.
//
// Both ends are close-on-exec, so no program started by any thread inherits them unless it is
// handed one on purpose. The read end never blocks: Read takes what is there, at most the
// buffer's size, and WaitReadable waits with a time-out until there is something to take.
// One thread at a time per object.

#include "platform/base/FileDescriptor.h"

#include <cstddef>
#include <span>

namespace platform::ipc {

enum class PipeRead {
    Data,       // `count` bytes were read (at least one)
    WouldBlock, // nothing there yet, and a writer may still write
    EndOfFile,  // every write end is closed and everything written was read
    Failed,     // no pipe, or the system reported an error
};

enum class PipeWait {
    Readable, // data, or the end of the file, is there to read
    TimedOut,
    Failed,
};

class Pipe {
public:
    Pipe() noexcept = default;
    Pipe(Pipe&&) noexcept = default;
    Pipe& operator=(Pipe&&) noexcept = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() = default;

    // Makes a new pipe, closing the ends held before. False (errno value in the result of
    // Error) when the system refuses.
    bool Create() noexcept;
    bool Valid() const noexcept { return m_read.Valid(); }

    // Reads at most buffer.size() bytes that are there now; `count` gets the number read. An
    // empty buffer fails (EINVAL).
    PipeRead Read(std::span<char> buffer, size_t* count) noexcept;
    // Waits at most `timeoutMilliseconds` (negative: without end) until Read would not answer
    // WouldBlock.
    PipeWait WaitReadable(int timeoutMilliseconds) noexcept;

    // The write end, for handing to a child; -1 once closed.
    int WriteEnd() const noexcept { return m_write.Get(); }
    // Closes this process's write end, so that the reader sees the end of the file once the
    // other writers (a child) have gone.
    void CloseWriteEnd() noexcept { m_write.Close(); }
    int Error() const noexcept { return m_error; }

private:
    platform::base::FileDescriptor m_read;
    platform::base::FileDescriptor m_write;
    int m_error = 0;
};

} // namespace platform::ipc
