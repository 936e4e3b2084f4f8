// Toll scenario files and scenario dates from arbitrary bytes (TollTextFuzzBody.h).

#include "fuzz/FuzzSeeds.h"
#include "fuzz/toll/TollTextFuzzBody.h"

// Passes each input to tollfuzz::Scenarios, which reads it as a scenario file and also halves it
// into date text and format; the last seed splits into 2012010 and 1103000.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollfuzz::Scenarios(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "1;49;GER;Maut 2012;BAG;Tarife ab 2012;20120101;20111201;1;20111215\n"
        "1;49;ENG;Toll 2012;BAG;Tariffs from 2012;20120101;20111201;1;20111215;Vignette\n",
        "\xEF\xBB\xBF"
        "0;49;GER;a;b;c;20120101;20120101;1;20120101\n1;0;GER;a;b;c;1;1;1;1\n",
        "20120101103000",
    });
    return 0;
}
