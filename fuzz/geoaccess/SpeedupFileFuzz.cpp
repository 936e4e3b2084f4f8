// Speedup files from arbitrary bytes: the input as the whole file, and the input as the entry
// list behind a valid header so the entry parse is reached at once. A loaded index must find a
// copy for every block of at most 40 bytes of every entry, and record reads without harm.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/cache/SpeedupFile.h"
#include "testing/writers/SpeedupFileWriter.h"

namespace {

void Check(const uint8_t* data, size_t size) {
    SpeedupFile file;
    file.SetBasePath(u"/maps/");
    if (file.Load(data, size) != 0) {
        if (file.Entries().size() != 0) {
            std::abort();
        }
        return;
    }
    for (const SpeedupEntry& entry : file.Entries()) {
        for (const SpeedupBlock& block : entry.Blocks()) {
            uint32_t dataOffset = 0;
            const bool served = entry.FindBlock(block.offset, block.length, dataOffset);
            if (served != (block.length <= SpeedupEntry::kMaxServedLength)) {
                std::abort();
            }
        }
        WideString path(u"/maps/");
        path.Append(entry.RelativePath().CStr());
        file.FindEntry(path.CStr(), entry.Size());
    }
    const uint8_t bytes[4] = {1, 2, 3, 4};
    if (file.Entries().size() != 0) {
        WideString path(u"/maps/");
        path.Append(file.Entries()[0].RelativePath().CStr());
        file.AddRead(path.CStr(), file.Entries()[0].Size(), 0, 4, bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    std::vector<uint8_t> wrapped = {1, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    wrapped.insert(wrapped.end(), data, data + size);
    Check(wrapped.data(), wrapped.size());
    return 0;
}

// Files as the tests' writer writes them: two entries with copies of reads, and one entry
// without any.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixtures::SpeedupFileLayout layout;
    layout.entries = {{"de\\de.lv1", 5000, {{100, "ABCDEFGH"}, {4000, std::string(48, 'x')}}},
                      {"at/at.gcd", 64, {{0, "head"}}}};
    fixtures::SpeedupFileLayout bare;
    bare.entries = {{"ch.lv1", 10, {}}};
    fuzzseeds::Write({fixtures::BuildSpeedupFile(layout), fixtures::BuildSpeedupFile(bare)});
    return 0;
}
