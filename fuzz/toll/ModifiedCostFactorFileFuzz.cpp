// Modified cost factors files from arbitrary bytes (TollTextFuzzBody.h).

#include "fuzz/FuzzSeeds.h"
#include "fuzz/toll/TollTextFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollfuzz::ModifiedCostFactors(data, size);
    return 0;
}

// Records of 12 bytes: the country (16 bits), the class (32 bits, signed), the special factor id
// (16 bits) and the factor (a float); two whole records, then two and part of a third.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        std::string("\x31\x00\x03\x00\x00\x00\x00\x00\x00\x00\xC0\x3F"
                    "\x2B\x00\xFF\xFF\xFF\xFF\x05\x00\x00\x00\x20\x40",
                    24),
        std::string("\x31\x00\x03\x00\x00\x00\x00\x00\x00\x00\xC0\x3F\x01\x02\x03\x04\x05\x06", 18),
    });
    return 0;
}
