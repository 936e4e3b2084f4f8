// Reads arbitrary bytes as the stations of a route file, at a version the first byte picks
// (one of those that added station fields), and writes back what was read.
#include "fuzz/FuzzSeeds.h"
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

// Two stations as the route file writes them, at the oldest version of the list and at the
// current one (the first byte picks it).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CStationVector stations;
    stations.resize(2);
    stations[0].NodeID = 17;
    stations[0].Description = ExtBSTR(u"Start");
    stations[0].XCoord = 1000;
    stations[0].YCoord = -2000;
    stations[1].Description = ExtBSTR(u"Ziel");
    stations[1].Comment = ExtBSTR(u"Tor 2");
    stations[1].Buffer = 50;
    stations[1].ViaRadius = 300;
    stations[1].MultiPoints = {{10, 20, 0}, {30, 40, 0}};
    std::vector<fuzzseeds::Seed> seeds;
    for (const auto& [index, version] : {std::pair{0, 507}, std::pair{6, 0}}) {
        rtg::RtgStream out(version == 0 ? rtg::RtgStream::kCurrentVersion : version);
        stations.Write(out);
        std::string bytes(1, static_cast<char>(index));
        bytes.append(out.Bytes().begin(), out.Bytes().end());
        seeds.emplace_back(bytes);
    }
    fuzzseeds::Write({seeds[0], seeds[1]});
    return 0;
}
