/*
 * Turns a palette picture in memory into the bytes of an uncompressed BMP file. Row and image
 * sizes are worked out first because the header states them before any row is written. Headers,
 * colour table and rows are then appended in file order to one vector through little-endian
 * helpers.
 */
#include "testing/writers/PaletteBmpWriter.h"

#include <cstddef>

namespace fixtures {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> WritePaletteBmp(const PaletteBmp& image) {
    // Rounds the row's bits up to whole 32-bit words: 10 pixels at 1 bit give (10 + 31) / 32 * 4 =
    // 4 bytes.
    const uint32_t rowBytes =
        ((static_cast<uint32_t>(image.bitsPerPixel) * image.width + 31) / 32) * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(image.height);
    const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(image.palette.size());
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.width));
    Put32(out, static_cast<uint32_t>(image.topDown ? -image.height : image.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(image.bitsPerPixel));
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2953);
    Put32(out, 2953);
    Put32(out, static_cast<uint32_t>(image.palette.size()));
    Put32(out, 0);
    for (uint32_t c : image.palette) {
        Put32(out, c & 0x00FFFFFF);
    }
    for (int32_t r = 0; r < image.height; ++r) {
        // The indices start with the top row, so a bottom-up picture of 3 rows is read as y = 2,
        // 1, 0.
        const int32_t y = image.topDown ? r : image.height - 1 - r;
        std::vector<uint8_t> row(rowBytes, 0);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t index = image.indices[static_cast<size_t>(y) * image.width + x];
            // At 4 bits, x = 2 gives bit 8 and shift 4, the high half of byte 1; x = 3 gives shift
            // 0, the low half. An index must fit in bitsPerPixel bits, or the OR changes its
            // neighbour.
            const uint32_t bit = static_cast<uint32_t>(x * image.bitsPerPixel);
            const uint32_t shift = 8 - image.bitsPerPixel - bit % 8;
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (index << shift));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace fixtures
