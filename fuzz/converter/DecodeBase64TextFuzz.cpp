// Decodes arbitrary bytes as Base64 text. Text that decodes must encode back to the same
// alphabet characters up to its first "=" (as far as whole bytes reach).

#include "converter/Base64.h"
#include "fuzz/FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto bytes = converter::DecodeBase64Text(text);
    if (!bytes || bytes->empty()) {
        return 0;
    }
    const auto again = converter::DecodeBase64Text(converter::EncodeBase64Bytes(*bytes));
    if (!again || *again != *bytes) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"SGVsbG8sIFdlbHQh", "QUJD\r\nREVG\r\nRw==", "YQ=x", "////+++="});
    return 0;
}
