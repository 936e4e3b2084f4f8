#pragma once
// The one atomic file replace of the platform (registry files, ini files): readers and a crash
// see the old file or the new one, never a part of either.
//
// The bytes go to a fresh file beside path (created with O_EXCL, so nothing else is
// overwritten), are flushed, take the permission bits of the file they replace (a new file
// gets newFileMode less the umask), and are renamed over path; then the folder is flushed so
// the rename itself survives a crash. Returns 0, or the errno value of the step that failed;
// on failure the temporary file is removed and path is untouched. Any thread may call it; two
// writers of one path must agree between themselves (a file lock), the last rename wins.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::base {

int ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                          mode_t newFileMode = 0666);

} // namespace platform::base
