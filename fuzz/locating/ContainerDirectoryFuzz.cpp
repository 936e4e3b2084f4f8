// Arbitrary bytes as a block container: its directory decoded from memory, then the container
// opened from a file through the file cache and every member it names opened and read as an
// index file. An odd first byte builds a well-formed container instead, of up to four record
// file members cut from the input, and damages one directory entry's length by the next
// bytes, so the member opens and reads are reached at once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "testing/ScratchFolder.h"

namespace {

const ScratchMapFolder& Folder() {
    static const ScratchMapFolder folder("container-fuzz", ScratchFolder::kInMemory);
    return folder;
}

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A LOC file header for a record file of the given record and data lengths.
std::vector<uint8_t> FileHeader(uint8_t kind, uint16_t headerLength, uint16_t extension,
                                uint32_t dataLength, uint32_t recordLength) {
    std::vector<uint8_t> b(34, 0);
    b[0] = 'L';
    b[1] = 'O';
    b[2] = 'C';
    b[3] = kind;
    Put(b, 4, 34, 2);
    Put(b, 6, headerLength, 2);
    Put(b, 8, extension, 2);
    Put(b, 10, dataLength, 4);
    Put(b, 14, recordLength, 4);
    return b;
}

std::vector<uint8_t> BuiltContainer(const uint8_t* data, size_t size) {
    const uint32_t count = data[1] % 4 + 1;
    const uint32_t damaged = data[2] % count;
    const uint32_t damage = uint32_t{data[3]} | (uint32_t{data[4]} << 8);
    const uint8_t* rest = data + 5;
    const size_t restSize = size - 5;
    std::vector<std::vector<uint8_t>> members;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t from = restSize * i / count;
        const size_t to = restSize * (i + 1) / count;
        const uint32_t recordLength = (i % 3) * 2 + 4;
        const auto dataLength = static_cast<uint32_t>(to - from);
        std::vector<uint8_t> member = FileHeader('r', 24, 0, dataLength, recordLength);
        member.resize(58, 0);
        member.insert(member.end(), rest + from, rest + to);
        members.push_back(std::move(member));
    }
    const auto directory = static_cast<uint16_t>(count * 40);
    uint32_t total = 0;
    for (const auto& member : members) {
        total += static_cast<uint32_t>(member.size());
    }
    std::vector<uint8_t> out = FileHeader('m', 24, directory, total, 0);
    out.resize(58 + directory, 0);
    uint32_t offset = 58 + directory;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 58 + i * 40;
        out[entry] = 'm';
        out[entry + 1] = static_cast<uint8_t>('0' + i);
        out[entry + 2] = '.';
        out[entry + 3] = 'x';
        Put(out, entry + 32, offset, 4);
        Put(out, entry + 36, static_cast<uint32_t>(members[i].size()) + (i == damaged ? damage : 0),
            4);
        offset += static_cast<uint32_t>(members[i].size());
    }
    for (const auto& member : members) {
        out.insert(out.end(), member.begin(), member.end());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    std::vector<uint8_t> built;
    const uint8_t* data = input;
    size_t size = inputSize;
    if (inputSize >= 6 && input[0] % 2 == 1) {
        built = BuiltContainer(input, inputSize);
        data = built.data();
        size = built.size();
    }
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

// Built containers (odd first byte: member count - 1, damaged member, damage, then the bytes
// the members are cut from), one with a damaged length, and a built container as raw bytes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string sound =
        std::string("\x01\x02\x00\x00\x00", 5) + "0123456789abcdefghijklmnopqrstuv";
    const std::string damaged = std::string("\x03\x03\x01\x10\x00", 5) + std::string(40, '\x5A');
    const std::vector<uint8_t> built =
        BuiltContainer(reinterpret_cast<const uint8_t*>(sound.data()), sound.size());
    fuzzseeds::Write({sound, damaged, built});
    return 0;
}
