// Arbitrary bytes as an address index file: the first byte chooses a raw file or a well-formed
// file header whose lengths come from the next bytes (so the version header, the extension
// and the data area behind it are reached at once); the file is then opened as a record file,
// as a text file with and without its text table, and every header, extension, record and text
// read is tried.
//
// An index file whose folder has a name is first looked for in that folder's block container.
// That lookup finds no container here, whatever the input, and costs more than everything the
// input drives, so it runs for the first input only; the inputs are written to a folder whose
// name is only an extension, which names no container, and open straight from their file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/IndexDataFile.h"
#include "testing/ScratchFolder.h"

namespace {

const ScratchMapFolder& Folder() {
    static const ScratchMapFolder folder("locfile-fuzz", ScratchFolder::kInMemory);
    return folder;
}

// "<map folder>/.files": a folder whose name is no container name.
const std::string& PlainFolder() {
    static const std::string folder = [] {
        std::string path = Folder().File(".files");
        std::filesystem::create_directory(path);
        return path;
    }();
    return folder;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void ReadAll(const std::string& stem, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    if (data[0] % 2 == 0) {
        bytes.assign(data + 1, data + size);
    } else {
        // A file header with the kind, the lengths and the marker taken from the input.
        bytes.assign(34, 0);
        bytes[0] = 'L';
        bytes[1] = 'O';
        bytes[2] = 'C';
        bytes[3] = data[1];
        Put16(bytes, 4, 34);
        Put16(bytes, 6, data[2] % 2 == 0 ? 0 : 24);
        Put16(bytes, 8, data[3]);
        const uint32_t body = static_cast<uint32_t>(size - 8);
        const uint32_t dataLength = body > 24u + data[3] ? body - 24u - data[3] : data[4];
        bytes[10] = static_cast<uint8_t>(dataLength);
        bytes[11] = static_cast<uint8_t>(dataLength >> 8);
        bytes[12] = static_cast<uint8_t>(dataLength >> 16);
        bytes[14] = data[5];
        bytes[18] = data[6];
        bytes.insert(bytes.end(), data + 8, data + size);
    }
    std::FILE* out = std::fopen((stem + ".lst").c_str(), "wb");
    if (out == nullptr) {
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    BufferedLocFile file;
    if (file.Open(stem + ".lst", 16, true, true, 0x40000 * (data[7] & 1)) == 0) {
        uint8_t header[24];
        file.ReadHeader(header);
        std::vector<uint8_t> extension(300);
        file.ReadHeaderExtension(extension.data(), data[7] % 2 == 0 ? 288 : 1);
        const uint32_t count = file.GetRecordCount();
        std::vector<uint8_t> record(file.RecordLength() <= 4096 ? file.RecordLength() : 0);
        for (uint32_t i = 0; i < count && i < 64 && !record.empty(); ++i) {
            file.ReadRecord(record.data(), i);
        }
        Utf8String text;
        uint32_t next = 0;
        for (uint32_t position = 0; position < file.DataLength() && position < 256;
             position = next) {
            if (file.ReadString(text, position, next) != 0) {
                break;
            }
        }
    }
    ListFile list(".lst");
    if (list.Open(stem, true) == 0) {
        ListRecord r;
        for (int i = 0; i < 16 && list.ReadNext(r) == 0; ++i) {
        }
    }
    for (uint32_t options : {0u, kLoadTextTable}) {
        std::rename((stem + ".lst").c_str(), (stem + ".nam").c_str());
        StringFile names;
        if (names.Open(stem, true, false, options) == 0) {
            Utf8String text;
            for (int i = 0; i < 16 && names.ReadNext(text) == 0; ++i) {
            }
        }
        std::rename((stem + ".nam").c_str(), (stem + ".lst").c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) {
        return 0;
    }
    static const bool lookedUp = [&] {
        ReadAll(Folder().File("f"), data, size);
        return true;
    }();
    (void)lookedUp;
    ReadAll(PlainFolder() + "/f", data, size);
    return 0;
}

// Record files in the header form (an odd first byte, then the kind, the header kind, the
// extension's and the data's lengths, the record length and the last two bytes of the head):
// three records of four bytes; strings behind an extension.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        std::string("\x01r\x01\x00\x00\x04\x00\x00", 8) + std::string(24, '\0') + "ABCDabcd1234",
        std::string("\x01s\x01\x08\x00\x00\x00\x01", 8) + std::string(24, '\x01') + "extensio" +
            std::string("Bonn\0Berlin\0Ulm\0", 16),
    });
    return 0;
}
