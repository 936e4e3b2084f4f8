// Modified cost factors files from arbitrary bytes (TollTextFuzzBody.h).

#include "fuzz/toll/TollTextFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollfuzz::ModifiedCostFactors(data, size);
    return 0;
}
