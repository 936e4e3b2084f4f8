// Opens arbitrary bytes as a heights file and looks up points in the tiles its index names.
// With CARTAVION_FUZZ_SEEDS naming a folder, the start writes a file from the heights writer
// (tiles of every grid type) into it, to be passed as the corpus.
#include "routing/emissions/HeightsFile.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/HeightsFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder folder("heights-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("input.bin");
    WriteBytes(path, data, size);
    {
        emissions::HeightsFile file;
        if (file.Open(path)) {
            for (uint32_t column : {3800u, 3801u, 3802u}) {
                for (int32_t cell : {1, 125, 250}) {
                    int32_t height = 0;
                    file.HeightAt(fixtures::PointInTile(column, 2600, cell, cell), height);
                }
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    if (folder == nullptr) {
        return 0;
    }
    fixtures::HeightsFileLayout layout;
    for (uint8_t grid = 0; grid <= 5; ++grid) {
        int32_t n = 0;
        int32_t bytes = 0;
        emissions::HeightsFile::GridOf(grid, n, bytes);
        layout.tiles.push_back({3800u + grid / 3u, 2600u + grid % 3u, 100 * grid, grid,
                                std::vector<uint16_t>(static_cast<size_t>(n * n), 3)});
    }
    const auto bytes = fixtures::HeightsBytes(layout);
    WriteBytes(std::string(folder) + "/seed0", bytes.data(), bytes.size());
    return 0;
}
