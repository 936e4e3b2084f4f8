#pragma once
// The route lister's operation lines on the log channel "CVN.RTG" at level 50: the calling
// thread's id, "CRouteLister::" and the operation with its suffix, as in
// "%d CRouteLister::ResetRoute BEGIN". The text must be a literal. Logging failures are
// ignored.

#define RTG_LISTER_LOG(text) ::rtg::ListerLogLine("%d CRouteLister::" text)

namespace rtg {

// Writes format (a literal with one "%d") with the calling thread's id.
void ListerLogLine(const char* format) noexcept;

} // namespace rtg
