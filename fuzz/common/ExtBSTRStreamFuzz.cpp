// Random bytes as a stream of ExtBSTR texts in their stream form: every text that reads back
// must be terminated, within the count limit, and write back to the bytes it came from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bstr/ExtBSTR.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ComPtr<IStream> input;
    input.Attach(SHCreateMemStream(data, static_cast<UINT>(size)));
    if (!input) {
        return 0;
    }
    size_t offset = 0;
    for (;;) {
        ExtBSTR text(u"previous");
        if (FAILED(text.ReadFromStream(input.Get()))) {
            if (text.Get() != nullptr) {
                __builtin_trap(); // a failed read leaves the null text
            }
            break;
        }
        const int32_t length = text.Length();
        if (length > 2047 || text.Get()[length] != 0) {
            __builtin_trap();
        }
        ComPtr<IStream> output;
        output.Attach(SHCreateMemStream(nullptr, 0));
        if (FAILED(text.WriteToStream(output.Get()))) {
            __builtin_trap();
        }
        const size_t written = 4 + 2 * static_cast<size_t>(length) + 2;
        std::vector<uint8_t> bytes(written);
        ULONG got = 0;
        output->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
        output->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
        // The count and the units match the input; the terminator is always written as zero.
        if (got != written || offset + written > size ||
            std::memcmp(bytes.data(), data + offset, written - 2) != 0) {
            __builtin_trap();
        }
        offset += written;
    }
    return 0;
}

// Texts in the stream form as they write themselves: two texts, and an empty one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    ComPtr<IStream> output;
    output.Attach(SHCreateMemStream(nullptr, 0));
    for (const char16_t* text : {u"Stra\u00DFe", u"", u"\U0001F5FA end"}) {
        ExtBSTR(text).WriteToStream(output.Get());
    }
    std::string bytes(4096, '\0');
    ULONG got = 0;
    output->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    output->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    bytes.resize(got);
    fuzzseeds::Write({bytes});
    return 0;
}
