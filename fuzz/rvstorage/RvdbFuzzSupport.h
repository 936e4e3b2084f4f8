#pragma once
// Shared by the raster database fuzz targets: the input written as a file in a private folder,
// and the seeds (typed databases) written where CARTAVION_FUZZ_SEEDS names a folder.

#include "testing/ScratchFolder.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace rvfuzz {

inline std::string InputFile(const uint8_t* data, size_t size) {
    static ScratchFolder folder("rvfuzz", ScratchFolder::kInMemory);
    const std::string path = folder.File("input.rvDB");
    fixtures::WriteFileBytes(path, std::vector<uint8_t>(data, data + size));
    return path;
}

inline void WriteSeeds() {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder == nullptr) {
        return;
    }
    const std::string base(folder);
    fixtures::WriteFileBytes(base + "/bare", fixtures::BareBlockFileBytes());
    fixtures::WriteFileBytes(base + "/empty",
                             fixtures::EmptyRasterDatabaseBytes(4096, 0, 100, 100, 0));
    fixtures::WriteFileBytes(base + "/one", fixtures::OneRecordDatabaseBytes());
}

} // namespace rvfuzz
