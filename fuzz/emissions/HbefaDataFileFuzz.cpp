// Opens arbitrary bytes as an HBEFA 3.1 data file and looks up every key its index and blocks
// name. With CARTAVION_FUZZ_SEEDS naming a folder, the start writes files from the data file
// writer into it, to be passed as the corpus.
#include "kernel/geoaccess/cache/FileCache.h"
#include "routing/emissions/HbefaDataFile.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/Hb31FileWriter.h"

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
    static FileCache cache;
    // For a file that is missing the cache looks for the archive of its folder and of that
    // folder's parent, and then through their entries: two folders of the target's own.
    static const ScratchMapFolder folder("hbefa-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("input.hb31");
    WriteBytes(path, data, size);
    {
        emissions::HbefaDataFile file(&cache);
        if (file.Open(path) == 0) {
            emissions::EmissionValues3_1 out;
            // Keys from the bytes after the meta block, tried as vehicles and situations.
            for (size_t at = 4100; at + 8 <= size && at < 4100 + 64; at += 8) {
                const uint32_t key = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                     uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24;
                for (uint32_t situation : {110111u, 110113u, key / 100}) {
                    file.getEmissions(key / 1000, situation, data[at + 4], key % 1000, 0, out);
                    file.getEmissions(key / 1000, situation, 255, key % 1000, 2, out);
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
    fixtures::Hb31File file;
    file.countryList = {43, 99};
    for (uint32_t load : {0u, 50u}) {
        fixtures::Hb31Vehicle vehicle{111240, load, {}};
        for (uint32_t los = 1; los <= 2; ++los) {
            fixtures::Hb31Situation situation{110110 + los, 30, {}};
            for (uint8_t speed : {30, 90}) {
                fixtures::Hb31SpeedRow row;
                row.speed = speed;
                row.stored.fill(speed);
                situation.rows.push_back(row);
            }
            vehicle.situations.push_back(situation);
        }
        file.vehicles.push_back(vehicle);
    }
    const auto bytes = fixtures::Hb31Bytes(file);
    WriteBytes(std::string(folder) + "/seed0", bytes.data(), bytes.size());
    return 0;
}
