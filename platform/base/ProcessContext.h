#pragma once
// The process's platform context flag, kept once per process in the platform library: every
// module's base library reads and sets this one value, so a flag set by the start-up of one
// component server is seen by the shared libraries and the other servers of the process.

#include <cstdint>

namespace platform::base {

uint8_t GetContextFlag() noexcept;
void SetContextFlag(uint8_t value) noexcept;

} // namespace platform::base
