// Arbitrary bytes through the platform's one UTF-8 reader, and arbitrary UTF-16 units (the
// same bytes in pairs) through its writer: any UTF-16 text comes back unchanged, and what the
// reader makes of any bytes is stable on a second trip.

#include "fuzz/FuzzSeeds.h"
#include "platform/base/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string read = platform::base::Utf8ToUtf16(bytes);
    if (platform::base::Utf8ToUtf16(platform::base::Utf16ToUtf8(read)) != read) {
        std::abort();
    }
    std::u16string strict;
    if (platform::base::TryUtf8ToUtf16(bytes, strict) && strict != read) {
        std::abort();
    }
    if (platform::base::IsValidUtf8(bytes) && platform::base::Utf16ToUtf8(read) != bytes) {
        std::abort();
    }
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    if (platform::base::Utf8ToUtf16(platform::base::Utf16ToUtf8(units)) != units) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"Stra\xC3\x9F"
                      "e \xE2\x82\xAC \xF0\x9F\x97\xBA",
                      "\xC3\x28\xED\xA0\x80\xF8\x88", "\x3D\xD8\x00\xDE\x41\x00"});
    return 0;
}
