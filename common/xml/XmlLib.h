#pragma once

// Start and stop of the XML parser platform, counted per process. Every user pairs one
// Initialize with one Terminate (module load and unload, and the objects that parse in their
// constructors and destructors). Start and stop are serialised: a caller returns only when
// the platform is running or has failed to start, and the result is the platform's real
// state. A failed start is tried again by the next Initialize; the count is still raised, so
// the caller pairs it with Terminate as usual.
// Threads: any thread may call these functions.
namespace XmlLib {

// Raises the count and starts the platform when it is not running; true when it runs.
bool Initialize();
// Lowers the count; the call that brings it to 0 stops the platform. Always true.
bool Terminate();
// True while the platform runs. The parser refuses to work otherwise.
bool IsStarted();

} // namespace XmlLib
