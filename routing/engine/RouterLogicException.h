#pragma once
// kx::RouterLogicException: the logic error that the router's parameter checks throw, with
// the engine error code that the router's SetParams returns. Derived from com::SystemError,
// so a guard keeps its code; what() is the message (empty for the parameter checks).

#include "platform/com/Guard.h"

#include <cstdint>
#include <string>

namespace kx {

class RouterLogicException : public com::SystemError {
public:
    RouterLogicException(int32_t code, const std::string& message)
        : com::SystemError(code, message) {}
    int32_t ErrorCode() const noexcept { return Code(); }
};

} // namespace kx
