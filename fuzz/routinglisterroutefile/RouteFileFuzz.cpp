// Route-file bodies from arbitrary bytes: a whole route body and a single alternative block.
// The first byte chooses the reader and the version; a run must end in a clean RtgException
// or a complete read, never in a crash, a leak or an unbounded allocation.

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
