#pragma once
// The name on disk of a profile file, as platform::fs::NativePath gives it, remembered per
// spelled path while the folder that holds the file stays unchanged. A search reads the same
// profile beside the kernel on every request, mostly a file that is not there, and resolving
// a missing name lists its whole folder each time.
//
// The answer is kept only for a folder that exists as spelled (the current folder for a bare
// name), and reused only while the
// folder's device, inode, modification and change times are those seen when the answer was
// made and that change time lay at least kSettledSeconds before it: a file system stamps
// times in coarse ticks, so a folder changed just before its listing could change again
// within the same tick unseen. Any other path is resolved anew every time.
//
// Any thread; the remembered answers are shared by the process and guarded by one lock.

#include <ctime>
#include <string>

namespace profilepath {

inline constexpr long kSettledSeconds = 2;

// The native path of a profile file spelled with "/" or "\" separators.
std::string Resolve(const std::string& spelled);
// As above, judging whether the folder has settled as at `now` (a CLOCK_REALTIME time)
// instead of the current time.
std::string Resolve(const std::string& spelled, const timespec& now);

} // namespace profilepath
