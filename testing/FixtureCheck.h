#pragma once
// The check of fixtures that tests and benchmarks share: a step that does not do what the
// fixture needs throws std::runtime_error naming it, so a test fails with the message and a
// benchmark stops with it. Fixtures shared with benchmarks use it in place of the test
// framework's assertions.

#include <stdexcept>
#include <string>

namespace fixtures {

inline void Require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("fixture: " + what);
    }
}

} // namespace fixtures
