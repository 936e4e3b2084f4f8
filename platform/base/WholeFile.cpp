/*
 * Reads a regular file into a string, from a path or an open descriptor, and reports failures as a
 * status with an errno value. The path overload opens the file, hands the descriptor to an owner
 * and passes it on to the descriptor overload, which checks type and size before reading. Absence
 * is decided at the open, so the descriptor overload answers Read or Failed.
 */
#include "platform/base/WholeFile.h"

#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFaults.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::base {
namespace {

WholeFile Failed(int error) {
    WholeFile result;
    result.status = WholeFile::Status::Failed;
    result.error = error;
    return result;
}

} // namespace

WholeFile ReadWholeFile(int fd, size_t maxBytes) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return Failed(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return Failed(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failed(EINVAL);
    }
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        return Failed(EFBIG);
    }
    WholeFile result;
    result.status = WholeFile::Status::Read;
    result.bytes.reserve(static_cast<size_t>(info.st_size));
    // Read until the end rather than trusting the size: the file may change meanwhile.
    constexpr size_t kChunk = 65536;
    char buffer[kChunk];
    off_t offset = 0;
    while (true) {
        // pread takes its own offset, so the descriptor's position stays where the caller left it.
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Failed(errno);
        }
        if (n == 0) {
            return result;
        }
        // Subtracting cannot underflow, because bytes.size() never exceeds maxBytes here. With a
        // cap of 100 and 100 bytes held, one more byte gives 1 > 0 and EFBIG.
        if (static_cast<size_t>(n) > maxBytes - result.bytes.size()) {
            return Failed(EFBIG);
        }
        result.bytes.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

WholeFile ReadWholeFile(const std::string& path, size_t maxBytes) {
    if (openfaults::OpenRefused(path.c_str(), openfaults::OpenKind::File)) {
        return Failed(errno);
    }
    int raw;
    do {
        // Without O_NONBLOCK a FIFO in place of the file would wait for a writer forever.
        raw = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        // A default WholeFile already has status Missing and error 0.
        return errno == ENOENT || errno == ENOTDIR ? WholeFile{} : Failed(errno);
    }
    const FileDescriptor fd(raw);
    return ReadWholeFile(fd.Get(), maxBytes);
}

} // namespace platform::base
