// Arbitrary bytes loaded as the traffic information file "tis": a refused file is a
// _com_error, and a loaded one is written again and must read back to the same records.
// The file lives in a private scratch folder.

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
