/*
 * Transfers, measures, resizes and closes one owned descriptor. Release and Close both leave m_fd
 * at -1, so the destructor's later Close does nothing.
 */
#include "platform/base/FileDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform::base {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool FileDescriptor::Size(uint64_t* size) const noexcept {
    struct stat info {};
    if (!Valid() || fstat(m_fd, &info) != 0) {
        return false;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool FileDescriptor::Resize(uint64_t size) noexcept {
    // ftruncate takes a signed off_t, so a size above INT64_MAX is refused before the cast could
    // turn it negative.
    return Valid() && size <= static_cast<uint64_t>(INT64_MAX) &&
           ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

bool FileDescriptor::Close() noexcept {
    if (m_fd < 0) {
        return true;
    }
    // Linux releases the descriptor even when close fails, so it is never retried.
    const bool ok = ::close(m_fd) == 0;
    m_fd = -1;
    return ok;
}

} // namespace platform::base
