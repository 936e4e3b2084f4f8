// Arbitrary bytes loaded as the traffic information file "tis": a refused file is a
// _com_error, and a loaded one is written again and must read back to the same records.
// The file lives in a private scratch folder.

#include "fuzz/FuzzSeeds.h"
#include "platform/com/ComError.h"
#include "routing/engine/manager/TrafficInfoStore.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder folder("tisfuzz", ScratchFolder::kInMemory);
    const std::string file = folder.File("tis");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::u16string path(file.begin(), file.end());
    std::vector<rtg::TrafficInfoRecord> loaded;
    try {
        rtg::TrafficInfoStore store;
        store.SetFile(path);
        loaded = store.Records();
        if (loaded.empty()) {
            return 0;
        }
        store.Clear();
        for (const auto& r : loaded) {
            store.Add(r);
        }
        store.Save();
    } catch (const _com_error&) {
        return 0;
    }
    rtg::TrafficInfoStore again;
    again.SetFile(path);
    // Compared as file images: a date may be a NaN.
    if (rtg::TrafficInfoStore::Serialize(again.Records()) !=
        rtg::TrafficInfoStore::Serialize(loaded)) {
        std::abort();
    }
    return 0;
}

// Files as the store writes them: two records with segments, and one without.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rtg::TrafficInfoRecord closed;
    closed.validFrom = 45000.5;
    closed.validTo = 45001.25;
    closed.type = 1;
    closed.direction = 2;
    closed.x = 1000;
    closed.y = -2000;
    closed.segments = {UniqueGeoID{}, UniqueGeoID{}};
    rtg::TrafficInfoRecord point = closed;
    point.segments.clear();
    point.type = 3;
    fuzzseeds::Write({rtg::TrafficInfoStore::Serialize({closed, point}),
                      rtg::TrafficInfoStore::Serialize({point})});
    return 0;
}
