/*
 * Turns the bytes of a metafile into header fields, a record list and the first comment's data.
 * ReadMetafile picks the format from the leading bytes, and the chosen reader walks from record to
 * record by their stated sizes. A bad size ends the walk with valid still false, but the records
 * gathered so far stay in the result.
 */
#include "testing/MetafileReader.h"

#include <fstream>
#include <iterator>

namespace fixtures {
namespace {

// Little-endian: bytes 34 12 give 0x1234. Reading past the end gives 0, so callers may fetch a
// field before checking the length.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? static_cast<uint32_t>(b[at] | (b[at + 1] << 8)) : 0;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}

MetafileContents ReadEnhanced(const std::vector<uint8_t>& b) {
    MetafileContents out;
    const uint32_t headerSize = U32(b, 4);
    if (b.size() < 88 || U32(b, 40) != 0x464D4520 || headerSize < 88 || headerSize > b.size()) {
        return out;
    }
    out.enhanced = true;
    for (int i = 0; i < 4; ++i) {
        out.bounds[i] = static_cast<int32_t>(U32(b, 8 + 4 * static_cast<size_t>(i)));
        out.frame[i] = static_cast<int32_t>(U32(b, 24 + 4 * static_cast<size_t>(i)));
    }
    size_t at = headerSize;
    while (at + 8 <= b.size()) {
        const uint32_t type = U32(b, at);
        const uint32_t size = U32(b, at + 4);
        // The type and size fields alone take 8 bytes; a size of 0 would keep the walk on the same
        // record forever.
        if (size < 8 || size % 4 != 0 || at + size > b.size()) {
            return out;
        }
        out.records.push_back({type, size});
        if (type == 70 && !out.hasComment && size >= 12) {
            const uint32_t count = U32(b, at + 8);
            // The data starts 12 bytes into the record, so a record of 20 bytes holds at most 8.
            // The test for size >= 12 above keeps this subtraction from wrapping.
            if (count <= size - 12) {
                out.hasComment = true;
                out.firstComment.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 12),
                                        b.begin() + static_cast<std::ptrdiff_t>(at + 12 + count));
            }
        }
        at += size;
        if (type == 14) {
            // Bytes after the end record make the file invalid.
            out.valid = at == b.size();
            return out;
        }
    }
    return out;
}

MetafileContents ReadWindows(const std::vector<uint8_t>& b) {
    MetafileContents out;
    // The size field counts 16-bit words: a file of 40 bytes must state 20.
    if (b.size() < 18 || U16(b, 2) != 9 || U32(b, 6) * 2 != b.size()) {
        return out;
    }
    size_t at = 18;
    while (at + 6 <= b.size()) {
        // Record sizes are in words too, so 5 means 10 bytes. The smallest record is 6 bytes: a
        // 4-byte size and a 2-byte function.
        const size_t size = static_cast<size_t>(U32(b, at)) * 2;
        const uint32_t function = U16(b, at + 4);
        if (size < 6 || at + size > b.size()) {
            return out;
        }
        out.records.push_back({function, static_cast<uint32_t>(size)});
        if (function == 0x0626 && !out.hasComment && U16(b, at + 6) == 15) {
            const uint32_t count = U16(b, at + 8);
            if (count <= size - 10) {
                out.hasComment = true;
                out.firstComment.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 10),
                                        b.begin() + static_cast<std::ptrdiff_t>(at + 10 + count));
            }
        }
        at += size;
        if (function == 0) {
            out.valid = at == b.size();
            return out;
        }
    }
    return out;
}

} // namespace

MetafileContents ReadMetafile(const std::vector<uint8_t>& bytes) {
    // Input too short for this test goes to ReadWindows, which rejects anything under 18 bytes.
    if (bytes.size() >= 8 && U32(bytes, 0) == 1) {
        return ReadEnhanced(bytes);
    }
    return ReadWindows(bytes);
}

MetafileContents ReadMetafileFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields no bytes and so an invalid result, not an exception.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    return ReadMetafile(bytes);
}

} // namespace fixtures
