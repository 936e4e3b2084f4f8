// Arbitrary bytes as a block container: its directory decoded from memory, then the container
// opened from a file through the file cache and every member it names opened and read as an
// index file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "kernel/locating/BufferedLocFile.h"
#include "kernel/locating/LocFileAccess.h"
#include "testing/ScratchFolder.h"

namespace {

const ScratchFolder& Folder() {
    static const ScratchFolder folder("container-fuzz");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<BlockContainerEntry> entries = DecodeContainerDirectory(data, size);
    const std::string container = Folder().File("c.blk");
    std::FILE* out = std::fopen(container.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    if (auto opened = OpenBlockContainer(container)) {
        for (size_t i = 0; i < opened->Entries().size() && i < 8; ++i) {
            const std::string& name = opened->Entries()[i].name;
            if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
                continue;
            }
            BufferedLocFile file;
            if (file.Open(Folder().File(name), 64, true, false, 0x40000) == 0) {
                std::vector<uint8_t> record(file.RecordLength() <= 4096 ? file.RecordLength() : 0);
                for (uint32_t r = 0; r < file.GetRecordCount() && r < 32 && !record.empty(); ++r) {
                    file.ReadRecord(record.data(), r);
                }
                uint8_t header[24];
                file.ReadHeader(header);
            }
        }
    }
    // Each input is a new file under the same name: the cache must read it anew.
    ReleaseUnusedContainers();
    (void)entries;
    return 0;
}
