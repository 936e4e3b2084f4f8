#include "platform/base/Check.h"

#include <cstdio>
#include <cstdlib>

namespace platform::base {

void CheckFailed(const char* file, int line, const char* condition) noexcept {
    // One call, so that lines of threads failing together do not interleave.
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform::base
