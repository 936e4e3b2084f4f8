/*
 * Corrupts LOC files on disk in a repeatable way. AddressIndexFiles finds candidates by their
 * first three bytes; DamageIndexFile loads one whole file, reads the lengths in its header,
 * changes the bytes in memory and writes them back in one go. A damage that does not fit returns
 * before that write, so the file stays as it was. The same seed on the same contents hits the same
 * place.
 */
#include "testing/writers/AddressIndexDamage.h"

#include "testing/writers/FixtureBytes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixtures {

namespace {

constexpr size_t kFileHeader = 34;
constexpr size_t kHeaderLength = 6;
constexpr size_t kExtensionLength = 8;
constexpr size_t kDataLength = 10;
constexpr size_t kRecordLength = 14;
constexpr size_t kDamageBytes = 8;
constexpr size_t kWordBytes = 4;
constexpr uint32_t kVersionHeader = 24;
// The upper half of the data major and the lower half of the data minor version.
constexpr size_t kDataVersionWord = 14;

// The size is tested first so that memcmp and the header reads that follow, the last of which ends
// before byte 18, stay inside the buffer.
bool IsLocFile(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= kFileHeader && std::memcmp(bytes.data(), "LOC", 3) == 0;
}

// Joins width bytes, low byte first: the bytes 0x18 0x00 give 24. The caller keeps at + width
// inside the buffer and width at 4 or less, the size of the result.
uint32_t Get(const std::vector<uint8_t>& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value |= uint32_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

// A place below span that the seed picks, spread over the span.
size_t SeededPlace(uint32_t seed, size_t span) {
    // The product wraps modulo 2^32, which scatters neighbouring seeds; seed 0 gives place 0. Span
    // must not be 0. With a span of 93, seed 1 gives 2654435761 % 93 = 1.
    const uint32_t hash = seed * 2654435761u;
    return size_t{hash} % span;
}

void Put(std::vector<uint8_t>& bytes, size_t at, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

const char* IndexDamageName(IndexDamage damage) {
    // Without a default label a compiler can warn about an enumerator that has no name here; the
    // "?" below covers values outside the enumeration.
    switch (damage) {
    case IndexDamage::DataLengthPastEnd:
        return "data length past the end";
    case IndexDamage::DataLengthShort:
        return "data length one byte short";
    case IndexDamage::HeaderLength:
        return "header length 12";
    case IndexDamage::ExtensionLength:
        return "header extension 8 bytes longer";
    case IndexDamage::RecordLength:
        return "record length one more";
    case IndexDamage::FileCutInHalf:
        return "file cut in half";
    case IndexDamage::DataBytesInverted:
        return "8 data bytes inverted";
    case IndexDamage::DataBytesZeroed:
        return "8 data bytes zeroed";
    case IndexDamage::DataVersion:
        return "data version 0xFFFFFFFF at byte 48";
    case IndexDamage::WordSetPastHeader:
        return "4 bytes past the file header set to 0xFF";
    }
    return "?";
}

std::vector<std::string> AddressIndexFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        char head[3] = {};
        // A file shorter than three bytes fails the read and is skipped. The header's full length
        // is not looked at here, while DamageIndexFile throws for fewer than 34 bytes.
        if (in.read(head, 3) && std::memcmp(head, "LOC", 3) == 0) {
            files.push_back(entry.path().string());
        }
    }
    // Directory iteration has no specified order, so sorting is what keeps a run over the files
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

bool DamageIndexFile(const std::string& path, IndexDamage damage, uint32_t seed) {
    std::vector<uint8_t> bytes = ReadFileBytesOrThrow(path);
    if (!IsLocFile(bytes)) {
        throw std::runtime_error(path + " is no LOC file");
    }
    const uint32_t header = Get(bytes, kHeaderLength, 2);
    const uint32_t extension = Get(bytes, kExtensionLength, 2);
    const uint32_t data = Get(bytes, kDataLength, 4);
    const uint32_t record = Get(bytes, kRecordLength, 4);
    // Computed from the stated lengths before the switch changes them: with a version header and
    // no extension the data starts at 34 + 24 + 0 = 58.
    const size_t dataOffset = kFileHeader + header + extension;
    switch (damage) {
    case IndexDamage::DataLengthPastEnd:
        Put(bytes, kDataLength, 4, data + 4096);
        break;
    case IndexDamage::DataLengthShort:
        if (data == 0) {
            return false;
        }
        Put(bytes, kDataLength, 4, data - 1);
        break;
    case IndexDamage::HeaderLength:
        Put(bytes, kHeaderLength, 2, 12);
        break;
    case IndexDamage::ExtensionLength:
        Put(bytes, kExtensionLength, 2, extension + 8);
        break;
    case IndexDamage::RecordLength:
        // Lengths 0 and 1 are passed over, so the damage reaches just the files with records of
        // two or more bytes.
        if (record < 2) {
            return false;
        }
        Put(bytes, kRecordLength, 4, record + 1);
        break;
    case IndexDamage::FileCutInHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case IndexDamage::DataBytesInverted:
    case IndexDamage::DataBytesZeroed: {
        // The first test keeps the unsigned subtraction below from wrapping; the second turns away
        // a file that holds less data than its header states.
        if (data < kDamageBytes || dataOffset + data > bytes.size()) {
            return false;
        }
        // With 100 data bytes the span is 93, so the start lies in 0 to 92 and the last byte
        // touched is at most data byte 99.
        const size_t at = dataOffset + SeededPlace(seed, data - kDamageBytes + 1);
        for (size_t i = 0; i < kDamageBytes; ++i) {
            bytes[at + i] = damage == IndexDamage::DataBytesInverted
                                ? static_cast<uint8_t>(~bytes[at + i])
                                : uint8_t{0};
        }
        break;
    }
    case IndexDamage::DataVersion:
        if (header != kVersionHeader) {
            return false;
        }
        // The four bytes straddle two little-endian fields: a data version of 1.1 turns into major
        // 0xFFFF0001 and minor 0x0000FFFF.
        std::fill_n(bytes.begin() + kFileHeader + kDataVersionWord, kWordBytes, uint8_t{0xFF});
        break;
    case IndexDamage::WordSetPastHeader: {
        // Anywhere in the version header, the header extension or the data area.
        if (bytes.size() < kFileHeader + kWordBytes) {
            return false;
        }
        // The + 1 lets the last possible start count: a 38-byte file has a span of 1 and is hit at
        // byte 34.
        const size_t at =
            kFileHeader + SeededPlace(seed, bytes.size() - kFileHeader - kWordBytes + 1);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kWordBytes, uint8_t{0xFF});
        break;
    }
    }
    WriteFileBytesOrThrow(path, bytes);
    return true;
}

} // namespace fixtures
