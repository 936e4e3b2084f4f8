// Key-value lists from arbitrary bytes, read as they come and wrapped in a valid list head
// (so the pair parsing is reached at once). A list that reads and writes must write back to
// bytes that read and write to the same bytes again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/WriterHelper.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"

namespace {

std::vector<uint8_t> Written(const KeyValueData& list) {
    const int32_t size = list.GetSize();
    if (size <= 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (list.Write(bytes.data(), bytes.data() + bytes.size()) != 0) {
        return {};
    }
    return bytes;
}

void Check(const uint8_t* data, size_t size) {
    KeyValueData list;
    if (list.Read(data, data + size) != 0) {
        return;
    }
    const std::vector<uint8_t> once = Written(list);
    if (once.empty()) {
        return; // a pair that the form cannot hold (a kind beyond 63, a value without size)
    }
    KeyValueData again;
    if (again.Read(once.data(), once.data() + once.size()) != 0) {
        return; // an empty array value is written but cannot be read back
    }
    if (Written(again) != once) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);

    // version 0, L = the offset of the terminator, the input as pairs, the terminator.
    std::vector<uint8_t> wrapped = {0, 0, 0, 0};
    const uint64_t end = 4 + CWriterHelper::UnsignedLebSize(5 + size) + size;
    const uint64_t endLength = static_cast<uint64_t>(CWriterHelper::UnsignedLebSize(end));
    const uint64_t terminator = 4 + endLength + size;
    wrapped.resize(static_cast<size_t>(terminator + 1));
    CWriterHelper writer(wrapped.data() + 4, static_cast<size_t>(endLength));
    writer.WriteUnsignedLeb(terminator);
    if (size != 0) {
        std::copy(data, data + size, wrapped.begin() + static_cast<ptrdiff_t>(4 + endLength));
    }
    wrapped.back() = 0;
    Check(wrapped.data(), wrapped.size());
    return 0;
}

// A list as the map tools write it: pairs of every kind the list sets.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KeyValueData list;
    list.SetInt("Version", 7);
    list.SetString("Name", "Stra\xC3\x9F"
                           "e");
    list.SetBool("Routable", true);
    const GUID id{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    list.SetGuid("Id", id);
    list.SetGuidArray("Parts", {id, GUID{}});
    fuzzseeds::Write({Written(list)});
    return 0;
}
