// The number and truth readers of the sequencing library's text classes over any text, as
// narrow and as wide text, and the text operations that search and split it.

#include "fuzz/FuzzSeeds.h"
#include "sequencing/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tourvy::NarrowText narrow(bytes.c_str());
    double value = 0;
    (void)narrow.ParseReal(value, true);
    (void)narrow.ParseReal(value, false);
    (void)narrow.ToInt(0);
    (void)narrow.ToDouble(0);
    (void)narrow.ToBool(false);
    const tourvy::WideText wide = narrow.ToWide();
    (void)wide.ToInt(0);
    tourvy::NarrowText copy = narrow;
    copy.Trim();
    copy.ToOem();
    copy.FromOem();
    (void)narrow.Token(static_cast<int32_t>(size % 5) - 1, ',');
    (void)narrow.Replace(",", ";;");
    (void)narrow.FindLast("0X");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"  -12.5e3 ", "0X1F,true,;;x", "1,2,3,4 yes", "\xE4\xF6\xFC 7"});
    return 0;
}
