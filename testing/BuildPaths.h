#pragma once
// Files of the build and of the checkout as the test programs and benchmarks find them. The
// build hands their paths over relative to the program folder (build/<preset>/bin, where every
// test program and benchmark lies), so that no compile line names the folder of a checkout and
// a fresh clone finds its objects in the compiler cache; they are made absolute here, against
// the folder of the running program, wherever it was started from.

#include <string>
#include <string_view>

namespace fixtures {

// The folder of the running program (resolved through /proc/self/exe), without a final "/".
// Throws std::runtime_error when the system does not name it.
std::string ProgramFolder();

// A path relative to the program folder, as the build gives it, made absolute and normal
// ("bin/../samplemap" becomes "samplemap" beside bin/). An absolute path stays as it is.
std::string FromProgramFolder(std::string_view relative);

} // namespace fixtures
