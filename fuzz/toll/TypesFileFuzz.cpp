// Types files from arbitrary bytes (TollTextFuzzBody.h).

#include "fuzz/FuzzSeeds.h"
#include "fuzz/toll/TollTextFuzzBody.h"

// Passes each input to tollfuzz::Types, which reads it as a types file and lists name types 1 to
// 6; one seed has an empty line before its last record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollfuzz::Types(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "TVSt;12;ENG;Truck;GER;Lastwagen\nXYZ;1;ENG;x\nNDTt;4;ENG\nTSYt;7;ENG;Vignette\n\n"
        "TSTt;9;ENG;never read\n",
        "\xEF\xBB\xBF"
        "TSTt;1;GER;Maut\r\nTVSt;2;ENG;Bus\r\n",
    });
    return 0;
}
