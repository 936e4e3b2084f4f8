// Decodes arbitrary data entries, and reads them back from a zip, under the test key and
// table. With CARTAVION_FUZZ_SEEDS naming a folder, the start writes entries of both formats
// from the archive writer into it, to be passed as the corpus.
#include "fuzz/FuzzSeeds.h"
#include "routing/emissions/EmissionArchive.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/EmissionArchiveWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const emissions::EmissionArchiveKeys keys = fixtures::TestEmissionKeys();
    std::string text;
    bool flag = false;
    emissions::DecodeEmissionData(data, size, keys, text, &flag);
    // The same bytes as the zip's data entry, with a declared size off by the first byte.
    static const ScratchFolder folder("emission-archive-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("input.zip");
    const int64_t declared = size > 0 && (data[0] & 1) ? static_cast<int64_t>(size) + 1 : -1;
    if (fixtures::WriteZip(path, {{emissions::kEmissionDataEntry,
                                   std::vector<uint8_t>(data, data + size), declared}})) {
        std::vector<uint8_t> entry;
        if (emissions::ReadArchiveEntry(path, entry) == 0) {
            emissions::DecodeEmissionData(entry.data(), entry.size(), keys, text, &flag);
        }
    }
    std::remove(path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const emissions::EmissionArchiveKeys keys = fixtures::TestEmissionKeys();
    const std::string text = "1112400;0.25;52000\r\n1112401;0.5;51000\r\n";
    fuzzseeds::Write({fixtures::EncodeEmissionData(text, 1, false, keys),
                      fixtures::EncodeEmissionData(text, 2, true, keys)});
    return 0;
}
