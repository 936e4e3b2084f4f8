#pragma once
// Memory mapping primitives: an open file descriptor (the platform's one owner) and a mapped
// range of it, each released by its destructor. The mapping granularity comes from the system (the
// page size); offsets of a mapping must be a multiple of it.

#include "platform/base/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::fs {

size_t MappingGranularity();

using platform::base::FileDescriptor;

// Opens an existing regular file (through NativePath) for reading, or reading and writing; an
// invalid descriptor on failure, with the last error set.
FileDescriptor OpenExistingFile(std::string_view path, bool readOnly);
// Creates a regular file (through NativePath) for reading and writing, mode 0600, or empties
// the one that exists; an invalid descriptor on failure, with the last error set.
FileDescriptor CreateFileAlways(std::string_view path);
// Takes a shared advisory lock (flock) on the open file, waiting for an exclusive holder; it
// goes with the descriptor's last close. False, with the last error set, when refused.
bool LockFileShared(const FileDescriptor& file);

class MappedRegion {
public:
    MappedRegion() = default;
    MappedRegion(MappedRegion&& other) noexcept;
    MappedRegion& operator=(MappedRegion&& other) noexcept;
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;
    ~MappedRegion() { Unmap(); }

    // Maps `length` bytes from `offset` (a multiple of MappingGranularity) shared with the
    // file, read-only or writable. False (nothing mapped) for a zero length, an unaligned
    // offset or a refused mapping. A mapping held before is unmapped first.
    bool Map(const FileDescriptor& file, uint64_t offset, size_t length, bool writable);
    // Writes the mapped bytes back to the file and waits for it.
    bool Flush();
    bool Unmap();

    bool Mapped() const { return m_base != nullptr; }
    std::byte* Data() const { return static_cast<std::byte*>(m_base); }
    size_t Size() const { return m_length; }

private:
    void* m_base = nullptr;
    size_t m_length = 0;
};

} // namespace platform::fs
