/*
 * Implements IStream over a file descriptor and opens such streams by path. The opener turns the
 * STGM mode into open flags, rejects directories and hands the descriptor to a stream that starts
 * at position 0. Each stream keeps its own position and passes it to pread and pwrite, so clones
 * can share one descriptor without moving each other. Data goes straight to the file with no
 * buffer in between, so a write or a new size made through one clone shows in the others.
 */
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFaults.h"
#include "platform/com/ComObject.h"
#include "platform/com/StreamImpl.h"
#include "platform/fs/NativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com {
namespace {

// Streams cloned from one another share one descriptor.
using OpenFile = platform::base::FileDescriptor;

// Turns an errno value from opening a file into a storage error code. ENOENT stands for the file
// itself here; the opener checks for a missing folder before it calls this.
HRESULT FromErrno(int error) {
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        return E_FAIL;
    }
}

class CFileStream final : public ComObject<CFileStream, IStream> {
public:
    CFileStream(std::shared_ptr<OpenFile> file, std::u16string path, DWORD mode, uint64_t position)
        : m_file(std::move(file)), m_path(std::move(path)), m_mode(mode), m_position(position) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead != nullptr) {
            *pcbRead = 0;
        }
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        std::lock_guard guard(m_mutex);
        ULONG total = 0;
        while (total < cb) {
            // One call may return less than was asked for, so the loop goes on from where it
            // stopped: with cb 10 at position 100, a first result of 4 is followed by a request
            // for 6 bytes at 104.
            const ssize_t n = ::pread(m_file->Get(), static_cast<char*>(pv) + total, cb - total,
                                      static_cast<off_t>(m_position + total));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return STG_E_READFAULT;
            }
            // End of file is not an error: the caller gets S_OK and a count below cb.
            if (n == 0) {
                break;
            }
            total += static_cast<ULONG>(n);
        }
        // The position moves only after the whole loop, so a failed read leaves it where it was.
        m_position += total;
        if (pcbRead != nullptr) {
            *pcbRead = total;
        }
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr) {
            *pcbWritten = 0;
        }
        if (pv == nullptr && cb > 0) {
            return STG_E_INVALIDPOINTER;
        }
        // STGM_READ is zero and cannot be tested as a bit; a read-only stream is one with neither
        // write bit set.
        if ((m_mode & (STGM_WRITE | STGM_READWRITE)) == 0) {
            return STG_E_ACCESSDENIED;
        }
        std::lock_guard guard(m_mutex);
        ULONG total = 0;
        while (total < cb) {
            const ssize_t n = ::pwrite(m_file->Get(), static_cast<const char*>(pv) + total,
                                       cb - total, static_cast<off_t>(m_position + total));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A result of 0 also counts as a failure, since repeating it might never end. Bytes
            // already written stay in the file, so the position and the count take them in before
            // the error is returned.
            if (n <= 0) {
                m_position += total;
                if (pcbWritten != nullptr) {
                    *pcbWritten = total;
                }
                return n < 0 && errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
            }
            total += static_cast<ULONG>(n);
        }
        m_position += total;
        if (pcbWritten != nullptr) {
            *pcbWritten = total;
        }
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        struct stat st {};
        if (::fstat(m_file->Get(), &st) != 0) {
            return STG_E_SEEKERROR;
        }
        std::lock_guard guard(m_mutex);
        uint64_t target = 0;
        if (!SeekTarget(origin, move.QuadPart, m_position, static_cast<uint64_t>(st.st_size),
                        target)) {
            return STG_E_INVALIDFUNCTION;
        }
        // The target is computed into a local first, so a refused move returns above with the
        // position unchanged.
        m_position = target;
        if (newPosition != nullptr) {
            newPosition->QuadPart = target;
        }
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override {
        if ((m_mode & (STGM_WRITE | STGM_READWRITE)) == 0) {
            return STG_E_ACCESSDENIED;
        }
        // A size above INT64_MAX would turn negative as off_t, so it is refused before the cast.
        // The stream position stays as it is even when the file becomes shorter than it; a read
        // from there returns 0 bytes.
        if (size.QuadPart > static_cast<uint64_t>(INT64_MAX) ||
            ::ftruncate(m_file->Get(), static_cast<off_t>(size.QuadPart)) != 0) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        return CopyStream(this, pstm, cb, pcbRead, pcbWritten);
    }

    HRESULT Commit(DWORD) override {
        // fsync reports EINVAL for descriptors that do not support syncing, such as some special
        // files; that counts as success.
        return ::fsync(m_file->Get()) == 0 || errno == EINVAL ? S_OK : STG_E_WRITEFAULT;
    }
    // Writes reach the file at once, so there is nothing held back to discard.
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        // Clears every field first, so pwcsName is null when the name is not asked for or a later
        // step fails.
        std::memset(stat, 0, sizeof(STATSTG));
        struct stat st {};
        if (::fstat(m_file->Get(), &st) != 0) {
            return STG_E_ACCESSDENIED;
        }
        if ((flags & STATFLAG_NONAME) == 0) {
            // The name is the path as the caller gave it to the opener, not the native one. It is
            // a separate allocation that the caller of Stat frees.
            stat->pwcsName = CoTaskMemString(m_path);
            if (stat->pwcsName == nullptr) {
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = static_cast<uint64_t>(st.st_size);
        stat->mtime = ToFileTime(st.st_mtim);
        stat->atime = ToFileTime(st.st_atim);
        stat->ctime = ToFileTime(st.st_ctim);
        stat->grfMode = m_mode;
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstm = nullptr;
        try {
            // The lock keeps the copied position from falling in the middle of another thread's
            // read or write. From here on the two positions move independently.
            std::lock_guard guard(m_mutex);
            *ppstm = MakeComObject<CFileStream>(m_file, m_path, m_mode, m_position).Detach();
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

private:
    // The descriptor closes when the last stream that shares it is gone.
    std::shared_ptr<OpenFile> m_file;
    std::u16string m_path;
    DWORD m_mode;
    std::mutex m_mutex;
    uint64_t m_position; // guarded by m_mutex
};

} // namespace
} // namespace com

HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD grfMode, IStream** ppstm) noexcept {
    if (ppstm == nullptr) {
        return E_POINTER;
    }
    *ppstm = nullptr;
    if (path == nullptr || *path == 0) {
        return E_INVALIDARG;
    }
    try {
        // The same mapping as every other file opener: "\" separates, and elements that do not
        // exist as spelled are looked up without regard to case.
        const std::string name = platform::fs::NativePath(std::u16string_view(path));
        int flags = O_CLOEXEC;
        if ((grfMode & STGM_READWRITE) != 0) {
            flags |= O_RDWR;
        } else if ((grfMode & STGM_WRITE) != 0) {
            flags |= O_WRONLY;
        } else {
            // Read-only is what is left when neither write bit is set. STGM_READWRITE is tested
            // first, so it wins if both bits are given.
            flags |= O_RDONLY;
        }
        if ((grfMode & STGM_CREATE) != 0) {
            // Creating also truncates, so it needs write access; the check comes before open, and
            // a refused call leaves an existing file untouched.
            if ((flags & (O_RDWR | O_WRONLY)) == 0) {
                return STG_E_INVALIDFLAG;
            }
            flags |= O_CREAT | O_TRUNC;
        }
        namespace faults = platform::base::openfaults;
        platform::base::FileDescriptor opened(
            faults::OpenRefused(name.c_str(), faults::OpenKind::File)
                ? -1
                : ::open(name.c_str(), flags, 0666));
        if (!opened.Valid()) {
            // errno is saved at once because the stat below can overwrite it.
            const int error = errno;
            if (error == ENOENT) {
                // Tell a missing folder from a missing file.
                const size_t slash = name.rfind('/');
                struct stat st {};
                // For "/data/sub/a.txt" the last slash is at 9, so "/data/sub" is tested; if that
                // fails, the folder is what is missing. A slash at 0 means the root, which needs
                // no test, and a name without a slash lies in the current folder.
                if (slash != std::string::npos && slash > 0 &&
                    ::stat(name.substr(0, slash).c_str(), &st) != 0) {
                    return STG_E_PATHNOTFOUND;
                }
            }
            return com::FromErrno(error);
        }
        auto file = std::make_shared<com::OpenFile>(std::move(opened));
        struct stat st {};
        // open accepts a directory for reading, so the kind is checked on the open descriptor;
        // returning here closes it.
        if (::fstat(file->Get(), &st) != 0 || S_ISDIR(st.st_mode)) {
            return STG_E_ACCESSDENIED;
        }
        *ppstm = MakeComObject<com::CFileStream>(std::move(file), std::u16string(path), grfMode, 0)
                     .Detach();
        return S_OK;
    } catch (...) {
        // String and object allocations above can throw, and an exception leaving this noexcept
        // function would end the process.
        return E_OUTOFMEMORY;
    }
}
