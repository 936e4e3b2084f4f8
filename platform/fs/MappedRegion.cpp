#include "platform/fs/MappedRegion.h"

#include "platform/base/OpenFaults.h"
#include "platform/fs/NativePath.h"
#include "platform/sync/BaseTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

size_t MappingGranularity() {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

namespace {

DWORD OpenErrorOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

} // namespace

FileDescriptor OpenExistingFile(std::string_view path, bool readOnly) {
    const std::string native = NativePath(path);
    if (base::openfaults::OpenRefused(native.c_str(), base::openfaults::OpenKind::File)) {
        SetLastError(OpenErrorOf(errno));
        return FileDescriptor();
    }
    FileDescriptor file(open(native.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    if (!file.Valid()) {
        SetLastError(OpenErrorOf(errno));
        return file;
    }
    struct stat info;
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FileDescriptor();
    }
    return file;
}

FileDescriptor CreateFileAlways(std::string_view path) {
    const std::string native = NativePath(path);
    if (base::openfaults::OpenRefused(native.c_str(), base::openfaults::OpenKind::File)) {
        SetLastError(OpenErrorOf(errno));
        return FileDescriptor();
    }
    FileDescriptor file(open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.Valid()) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : OpenErrorOf(error));
    }
    return file;
}

bool LockFileShared(const FileDescriptor& file) {
    int rc = 0;
    do {
        rc = flock(file.Get(), LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

MappedRegion::MappedRegion(MappedRegion&& other) noexcept
    : m_base(other.m_base), m_length(other.m_length) {
    other.m_base = nullptr;
    other.m_length = 0;
}

MappedRegion& MappedRegion::operator=(MappedRegion&& other) noexcept {
    if (this != &other) {
        Unmap();
        m_base = other.m_base;
        m_length = other.m_length;
        other.m_base = nullptr;
        other.m_length = 0;
    }
    return *this;
}

bool MappedRegion::Map(const FileDescriptor& file, uint64_t offset, size_t length, bool writable) {
    Unmap();
    if (!file.Valid() || length == 0 || offset % MappingGranularity() != 0 ||
        offset > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    void* base = mmap(nullptr, length, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED,
                      file.Get(), static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        return false;
    }
    m_base = base;
    m_length = length;
    return true;
}

bool MappedRegion::Flush() {
    return m_base && msync(m_base, m_length, MS_SYNC) == 0;
}

bool MappedRegion::Unmap() {
    if (!m_base) {
        return false;
    }
    const bool ok = munmap(m_base, m_length) == 0;
    m_base = nullptr;
    m_length = 0;
    return ok;
}

} // namespace platform::fs
