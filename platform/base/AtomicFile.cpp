#include "platform/base/AtomicFile.h"

#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFaults.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::base {
namespace {

// A name beside path that no other writer of this process or another one picks. The process id
// is written in eight hexadecimal digits, so that the name is built the same way whatever the id
// (a fuzzing run then covers the same code in every process).
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::string id(8, '0');
    auto value = static_cast<unsigned>(getpid());
    for (size_t i = id.size(); i-- > 0; value >>= 4U) {
        id[i] = "0123456789abcdef"[value & 15U];
    }
    return path + ".tmp" + id + "-" + std::to_string(counter++);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int WriteAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        written += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, mode_t newFileMode) {
    constexpr int kAttempts = 8;
    std::string temp;
    FileDescriptor fd;
    if (openfaults::OpenRefused(path.c_str(), openfaults::OpenKind::File)) {
        return errno;
    }
    for (int attempt = 0; attempt < kAttempts && !fd.Valid(); ++attempt) {
        temp = TemporaryName(path);
        fd = FileDescriptor(
            open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode));
        if (!fd.Valid() && errno != EEXIST && errno != EINTR) {
            return errno;
        }
    }
    if (!fd.Valid()) {
        return EEXIST;
    }
    int error = 0;
    struct stat original {};
    if (stat(path.c_str(), &original) == 0 && fchmod(fd.Get(), original.st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = WriteAll(fd.Get(), bytes);
    }
    if (error == 0 && fsync(fd.Get()) != 0) {
        error = errno;
    }
    if (!fd.Close() && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temp.c_str());
        return error;
    }
    // The new content is in place; a folder that cannot be flushed (a file system without
    // that notion) does not undo it.
    const FileDescriptor folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid()) {
        fsync(folder.Get());
    }
    return 0;
}

} // namespace platform::base
