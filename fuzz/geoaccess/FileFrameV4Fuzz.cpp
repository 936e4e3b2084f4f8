// Version 4 section container frames from arbitrary header bytes.

#include "fuzz/geoaccess/FileFrameFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzFrame<4>(data, size);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteFrameSeeds<4>();
    return 0;
}
