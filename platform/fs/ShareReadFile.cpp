#include "platform/fs/ShareReadFile.h"

#include "platform/base/OpenFaults.h"
#include "platform/fs/NativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace platform::fs {

base::FileDescriptor OpenShareRead(std::string_view path, ShareOpen how) {
    const std::string native = NativePath(path);
    int flags = O_CLOEXEC;
    switch (how) {
    case ShareOpen::ReadExisting:
        flags |= O_RDONLY;
        break;
    case ShareOpen::WriteExisting:
        flags |= O_RDWR;
        break;
    case ShareOpen::CreateAlways:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    if (base::openfaults::OpenRefused(native.c_str(), base::openfaults::OpenKind::File)) {
        return base::FileDescriptor();
    }
    base::FileDescriptor fd(::open(native.c_str(), flags, 0644));
    if (!fd.Valid()) {
        return fd;
    }
    const int lock = how == ShareOpen::ReadExisting ? LOCK_SH : LOCK_EX;
    int rc = 0;
    do {
        rc = ::flock(fd.Get(), lock | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        fd.Close();
        errno = error;
        return fd;
    }
    if (how == ShareOpen::CreateAlways && !fd.Resize(0)) {
        const int error = errno;
        fd.Close();
        errno = error;
    }
    return fd;
}

} // namespace platform::fs
