// Reads arbitrary bytes as a block file with its allocation table and reads every block the
// table names. Table chain, bytes in use and entries come from the input.
#include "fuzz/rvstorage/RvdbFuzzSupport.h"
#include "rasterviewer/storage/BlockStorageFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rasterviewer::BlockStorageFileWithBAT file;
    file.SetFileName(rvfuzz::InputFile(data, size));
    if (file.Open(0)) {
        std::vector<uint8_t> buffer(8 * 512);
        for (int32_t h = -1; h <= file.TableSize(); ++h) {
            file.ReadBlock(h, 8, buffer.data());
            file.Check(h);
        }
        file.Close();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rvfuzz::WriteSeeds();
    return 0;
}
