#pragma once
// One write the engine tests' logging stand-in was handed (EveryLineLog.cc).

#include <cstdint>
#include <string>

namespace rtgtest {

struct LoggedLine {
    std::string channel;
    int32_t level = -1;
    std::string format;
};

} // namespace rtgtest
