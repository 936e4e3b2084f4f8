#include "platform/ipc/Pipe.h"

#include "platform/ipc/Deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform::ipc {

bool Pipe::Create() noexcept {
    m_read.Close();
    m_write.Close();
    std::array<int, 2> ends = {-1, -1};
    // Only the read end is non-blocking: a child writing into a full pipe waits for the reader
    // rather than losing its output.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        m_error = errno;
        return false;
    }
    m_read = platform::base::FileDescriptor(ends[0]);
    m_write = platform::base::FileDescriptor(ends[1]);
    const int flags = ::fcntl(m_read.Get(), F_GETFL);
    if (flags == -1 || ::fcntl(m_read.Get(), F_SETFL, flags | O_NONBLOCK) == -1) {
        m_error = errno;
        m_read.Close();
        m_write.Close();
        return false;
    }
    m_error = 0;
    return true;
}

PipeRead Pipe::Read(std::span<char> buffer, size_t* count) noexcept {
    *count = 0;
    if (!m_read.Valid()) {
        m_error = EBADF;
        return PipeRead::Failed;
    }
    if (buffer.empty()) {
        m_error = EINVAL;
        return PipeRead::Failed;
    }
    for (;;) {
        const ssize_t n = ::read(m_read.Get(), buffer.data(), buffer.size());
        if (n > 0) {
            *count = static_cast<size_t>(n);
            return PipeRead::Data;
        }
        if (n == 0) {
            return PipeRead::EndOfFile;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return PipeRead::WouldBlock;
        }
        m_error = errno;
        return PipeRead::Failed;
    }
}

PipeWait Pipe::WaitReadable(int timeoutMilliseconds) noexcept {
    if (!m_read.Valid()) {
        m_error = EBADF;
        return PipeWait::Failed;
    }
    pollfd entry{m_read.Get(), POLLIN, 0};
    const detail::Deadline deadline(timeoutMilliseconds);
    for (;;) {
        // After a signal the wait goes on for what is left of the time-out.
        const int r = ::poll(&entry, 1, deadline.Remaining());
        if (r > 0) {
            // POLLHUP: every writer has gone, so Read answers the end of the file.
            return PipeWait::Readable;
        }
        if (r == 0) {
            return PipeWait::TimedOut;
        }
        if (errno != EINTR) {
            m_error = errno;
            return PipeWait::Failed;
        }
    }
}

} // namespace platform::ipc
