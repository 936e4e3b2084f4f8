// Reads arbitrary bytes as a block file's root value directory and asks it for values. The
// directory chain, its links and the used count come from the input.
#include "fuzz/rvstorage/RvdbFuzzSupport.h"
#include "rasterviewer/storage/BlockStorageFile.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rasterviewer::BlockStorageFile file;
    file.SetFileName(rvfuzz::InputFile(data, size));
    if (file.Open(0)) {
        std::array<uint8_t, 16> value{};
        for (const char* name : {"FirstBatBlock", "MaxBlockSize", "binaryTree", "TotalRect"}) {
            file.GetRootValue(name, value.data(), static_cast<int32_t>(value.size()));
        }
        file.Close();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rvfuzz::WriteSeeds();
    return 0;
}
