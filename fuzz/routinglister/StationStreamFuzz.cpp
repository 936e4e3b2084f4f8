// Reads arbitrary bytes as the stations of a route file, at a version the first byte picks
// (one of those that added station fields), and writes back what was read.
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/base/Station.h"

#include <array>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::array<int32_t, 7> kVersions = {
        507, 508, 509, 510, 514, 520, rtg::RtgStream::kCurrentVersion};
    if (size == 0) {
        return 0;
    }
    const int32_t version = kVersions[data[0] % kVersions.size()];
    rtg::RtgStream in(std::vector<uint8_t>(data + 1, data + size), version);
    CStationVector stations;
    try {
        stations.Read(in);
    } catch (const rtg::RtgException&) {
        return 0;
    }
    rtg::RtgStream out;
    stations.Write(out);
    return 0;
}
