/*
 * Holds one atomic byte; the release store and acquire load make writes before a set visible to
 * whoever reads that value.
 */
#include "platform/base/ProcessContext.h"

#include <atomic>

namespace platform::base {

namespace {
std::atomic<uint8_t> g_contextFlag{0};
}

uint8_t GetContextFlag() noexcept {
    return g_contextFlag.load(std::memory_order_acquire);
}

void SetContextFlag(uint8_t value) noexcept {
    g_contextFlag.store(value, std::memory_order_release);
}

} // namespace platform::base
