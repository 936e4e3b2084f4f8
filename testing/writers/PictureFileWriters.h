#pragma once
// Picture files for the graphic converter's tests, written field by field or through the
// format libraries directly (never through the system's own imaging kit), so a reader sees
// what each file holds.
//
// BmpLayout writes a BMP file byte by byte from its layout, little-endian: the 14-byte file
// header ("BM", file size, 0, 0, pixel offset), then a 40-byte info header (size 40, width,
// height, planes 1, bit count, compression, image size, 2953 pixels per metre twice, colours
// used, 0) or a 12-byte OS/2 core header (size 12, width and height as 16-bit values, planes
// 1, bit count), the colour table (blue, green, red and a zero byte per entry, or three bytes
// without the zero in a core file), `gap` filler bytes 0xEE, then the rows as given. The pixel
// offset points at the rows. The file is cut to `truncateTo` bytes when that is smaller.
//
// Indexed GIF files are written through giflib (one image, a 256-entry colour map,
// optionally a graphics control extension naming a transparent index) and PNG files through
// libpng (8-bit RGB); JPEG files come from testing/writers/PictureFileWriter.h. Pixels are top-down
// 0x00RRGGBB values; GIF pixels are indices into the colour map.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct BmpLayout {
    uint32_t headerSize = 40; // 40 or 12
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    std::optional<uint32_t> imageSize; // the header's field; the rows' size when absent
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    size_t gap = 0;
    std::vector<uint8_t> rows; // as stored: bottom row first, each padded to 4 bytes
    size_t truncateTo = SIZE_MAX;
};

std::vector<uint8_t> WriteBmpLayout(const BmpLayout& layout);
// The stored rows of a top-down picture of 0x00RRGGBB pixels at 24 bits, or of palette
// indices at 8 bits: bottom row first, padded to 4 bytes.
std::vector<uint8_t> StoredRows24(int width, int height, const std::vector<uint32_t>& pixels);
std::vector<uint8_t> StoredRows8(int width, int height, const std::vector<uint8_t>& indices);

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colourMap; // up to 256 entries, 0x00RRGGBB
    std::vector<uint8_t> indices;    // width * height, top row first
    std::optional<int> transparentIndex;
};
bool WriteIndexedGifFile(const std::string& path, const GifPicture& picture);
bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels);
bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The bytes of every quantisation table segment (DQT) of a JPEG file, in file order; empty
// for a file that cannot be read or has none.
std::vector<uint8_t> JpegQuantisationTables(const std::string& path);

} // namespace fixtures
