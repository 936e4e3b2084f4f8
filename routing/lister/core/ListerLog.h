#pragma once
// The route lister's operation lines on the log channel "CVN.RTG" at level 50: the calling
// thread's id, "CRouteLister::", the operation and its suffix ("BEGIN", "END", or none).
// Logging failures are ignored.

namespace rtg {

void ListerLog(const char* operation, const char* suffix = nullptr) noexcept;

} // namespace rtg
