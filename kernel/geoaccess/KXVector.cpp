/*
 * Writes the error line for a reserve that found no room; capacity is the rounded-up element
 * count.
 */
#include "kernel/geoaccess/KXVector.h"

#include <cinttypes>

#include "common/log/LogClient.h"

namespace kx_detail {

void LogReserveFailure(uint64_t capacity) noexcept {
    LogFormat("GeoAccess", loglevel::Error,
              "Not enough memory to create Array of size %" PRIu64 " in CKXVector::reserve",
              capacity);
}

} // namespace kx_detail
