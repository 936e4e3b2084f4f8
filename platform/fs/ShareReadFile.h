#pragma once
// Opening a file with the share mode "others may read": while a descriptor opened here for
// reading is held, further opens for reading succeed and opens for writing fail; while one
// opened for writing is held, every further open fails. The rule holds between processes and
// within one process, because it rests on open-file-description locks (flock), which two
// opens of one file in one process hold apart, and which no other descriptor's close drops.
//
// Paths use the system's separators (NativePath). Any thread may call.

#include "platform/base/FileDescriptor.h"

#include <string_view>

namespace platform::fs {

enum class ShareOpen {
    ReadExisting,  // read access, the file must exist
    WriteExisting, // read-write access, the file must exist
    CreateAlways,  // read-write access, created or truncated to 0 bytes
};

// The opened descriptor, or an invalid one with errno set (EWOULDBLOCK when another open of
// the file refuses the share). CreateAlways truncates only after the lock is taken, so a file
// that another open holds is left as it is.
base::FileDescriptor OpenShareRead(std::string_view path, ShareOpen how);

} // namespace platform::fs
