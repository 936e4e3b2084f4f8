// Currency files from arbitrary bytes (TollTextFuzzBody.h).

#include "fuzz/FuzzSeeds.h"
#include "fuzz/toll/TollTextFuzzBody.h"

// Feeds each input to the currency file reader through tollfuzz::Currencies; the seeds cover plain
// records, a byte order mark, a short record and CRLF line ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tollfuzz::Currencies(data, size);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "26;CZK;25.5;ENG;Czech koruna;GER;Tschechische Krone\n1;EUR;1;ENG;Euro\n",
        "\xEF\xBB\xBF"
        "1;EUR;1\n2;XX\n3;CHF;1.1\n",
        "3;THR;3\r\n4;BIG;1000\r\n",
    });
    return 0;
}
