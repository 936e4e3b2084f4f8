#pragma once
// The one whole-file read of the platform (ini files, registry files, configuration).
//
// ReadWholeFile tells three outcomes apart, because only a missing file may be taken as empty:
// - Read: bytes holds the whole file.
// - Missing: the file or one of its folders does not exist (ENOENT, ENOTDIR).
// - Failed: it exists but cannot be read; error holds the errno value: EACCES and the like
//   from the system, EISDIR for a folder, EINVAL for anything else that is not a regular file
//   (a FIFO in its place is opened without waiting and refused), EFBIG when it holds more
//   than maxBytes.
// Interrupted calls are resumed. Any thread may call it.

#include <cstddef>
#include <string>

namespace platform::base {

struct WholeFile {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    std::string bytes;
    int error = 0; // errno value when Failed
};

inline constexpr size_t kDefaultMaxFileBytes = size_t{256} << 20;

WholeFile ReadWholeFile(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes);
// Reads all of an already open file from its start (the offset of fd is left alone).
WholeFile ReadWholeFile(int fd, size_t maxBytes = kDefaultMaxFileBytes);

} // namespace platform::base
