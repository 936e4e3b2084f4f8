// Route-file bodies from arbitrary bytes: a whole route body and a single alternative block.
// The first byte chooses the reader and the version; a run must end in a clean RtgException
// or a complete read, never in a crash, a leak or an unbounded allocation.

#include "fuzz/FuzzSeeds.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/routefile/RouteFile.h"
#include "routing/lister/routefile/RouteFileRecords.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int32_t version = rtg::routefile::kOldestVersion + data[0] % 35;
    std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        rtg::RtgStream stream(std::move(bytes), version);
        if ((data[0] & 0x80) != 0) {
            ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"fuzz"));
            rtg::ReadRouteBody(*route, stream, ExtBSTR(u""));
        } else {
            rtg::AlternativeRouteData alternative;
            rtg::CountryInfoList countries;
            rtg::ReadAlternativeBlock(stream, alternative, countries);
        }
    } catch (const rtg::RtgException&) {
        // Refused input.
    } catch (const std::bad_alloc&) {
        __builtin_trap(); // every count must be bounded before anything is reserved
    }
    return 0;
}

// As the route file writes them, the first byte choosing the reader and the version: an
// alternative block at the current version (504 + 34), and the body of a route without
// alternatives at the current and at the oldest version (bit 7 set).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    auto written = [](char first, int32_t version, const auto& write) {
        rtg::RtgStream stream(version);
        write(stream);
        std::string bytes(1, first);
        bytes.append(stream.Bytes().begin(), stream.Bytes().end());
        return bytes;
    };
    rtg::AlternativeRouteData alternative;
    alternative.Calculated = true;
    alternative.Entries.resize(2);
    alternative.PointCount = 2;
    alternative.TotalDistance = 1200;
    alternative.TotalDuration = 900;
    const rtg::CountryInfoList countries;
    ComPtr<rtg::CRoute> route = rtg::CRoute::Create(ExtBSTR(u"seed"));
    // A fixed start, in place of the default (now), so that the seeds are the same every run.
    route->put_DateTime(45000.5);
    fuzzseeds::Write({
        written(34, rtg::RtgStream::kCurrentVersion,
                [&](rtg::RtgStream& stream) {
                    rtg::WriteAlternativeBlock(stream, alternative, countries);
                }),
        written(static_cast<char>(139), rtg::RtgStream::kCurrentVersion,
                [&](rtg::RtgStream& stream) { rtg::WriteRouteBody(*route, stream, 0); }),
        written(static_cast<char>(140), rtg::routefile::kOldestVersion,
                [&](rtg::RtgStream& stream) { rtg::WriteRouteBody(*route, stream, 0); }),
    });
    return 0;
}
