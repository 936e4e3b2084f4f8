#pragma once
// The one owner of a file descriptor in the platform: closes it when it goes, moves but never
// copies. An invalid descriptor is -1. One thread at a time per object.

#include <cstdint>

namespace platform::base {

class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    // Takes ownership of fd (which may be -1).
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    bool Valid() const noexcept { return m_fd >= 0; }
    int Get() const noexcept { return m_fd; }
    // Gives up ownership: the caller closes the returned descriptor.
    int Release() noexcept;
    // The file's size; false when it cannot be read.
    bool Size(uint64_t* size) const noexcept;
    // Sets the end of the file; new bytes read as zero.
    bool Resize(uint64_t size) noexcept;
    // Closes now; false when the system reports an error (a write that did not reach the
    // file). The descriptor is gone either way.
    bool Close() noexcept;

private:
    int m_fd = -1;
};

} // namespace platform::base
