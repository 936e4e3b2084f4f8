#include "kernel/geoaccess/CombinedTransportReader.h"

#include "common/log/LogClient.h"

namespace {
constexpr uint32_t kBlockVersion = 1;
constexpr int64_t kVersionBytes = 4;
} // namespace

std::unique_ptr<CCombinedTransportReader>
CreateCombinedTransportReader(CDataAccess* access, const uint8_t* begin, const uint8_t* end) {
    if (access == nullptr || begin == nullptr || end == nullptr || end - begin < kVersionBytes) {
        return nullptr;
    }
    const uint32_t version =
        static_cast<uint32_t>(begin[0]) | (static_cast<uint32_t>(begin[1]) << 8) |
        (static_cast<uint32_t>(begin[2]) << 16) | (static_cast<uint32_t>(begin[3]) << 24);
    if (version != kBlockVersion) {
        return nullptr;
    }
    // The records of version 1 come with the combined transport records of the map data.
    LogFormat("GeoAccess", 20,
              "Requested implementation (version %u) of CCombinedTransportReader is not available",
              version);
    return nullptr;
}
