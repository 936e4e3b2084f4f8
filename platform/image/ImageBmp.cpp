// BMP files: a 14-byte file header ("BM", file size, two reserved words, offset of the
// rows), a 12-byte core header or an info header of 40 bytes or more, a colour table for
// depths up to 8, then the rows bottom row first (top row first for a negative height), each
// padded to a multiple of 4 bytes. Uncompressed 1, 4, 8, 16 (5-5-5), 24 and 32-bit pictures
// are read; 24-bit pictures are written.

#include "platform/image/ImageCodecs.h"

namespace platform::image {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr int32_t kPixelsPerMetre = 3780; // 96 dots per inch

// Neither reader checks the range; DecodeBmp proves the bytes present before it calls them.
uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Each byte is widened to unsigned before the shift, as a promoted int would run into its sign bit
// at 24.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Low byte first; bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

} // namespace

bool ImageCodecs::DecodeBmp(Image& image, std::span<const uint8_t> bytes) {
    image.Reset();
    // The four extra bytes hold the header's own size, which has to be readable before the kind of
    // header is known.
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return Fail(image, "not a BMP file");
    }
    const uint32_t bitsOffset = U32(bytes, 10);
    const uint32_t headerSize = U32(bytes, kFileHeaderSize);
    // Once this passes, the whole header is present, so the fixed offsets below need no further
    // checks: the last field read ends at byte 12 of a core header and at byte 36 of an info
    // header.
    if ((headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) ||
        headerSize > bytes.size() - kFileHeaderSize) {
        return Fail(image, "BMP header damaged");
    }
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kCompressionNone;
    uint32_t coloursUsed = 0;
    size_t paletteEntrySize = 4;
    const size_t h = kFileHeaderSize;
    // Core headers hold unsigned 16-bit sides, so their rows are always bottom-up, and their
    // colour entries have no fourth byte.
    if (headerSize == kCoreHeaderSize) {
        width = U16(bytes, h + 4);
        height = U16(bytes, h + 6);
        bitCount = U16(bytes, h + 10);
        paletteEntrySize = 3;
    } else {
        width = static_cast<int32_t>(U32(bytes, h + 4));
        height = static_cast<int32_t>(U32(bytes, h + 8));
        bitCount = U16(bytes, h + 14);
        compression = U32(bytes, h + 16);
        coloursUsed = U32(bytes, h + 32);
    }
    // Negated in 64 bits: a height of -2^31 has no positive int, but here it becomes 2^31 and
    // fails the size check.
    const bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    // This also refuses pictures with bit-field masks, which is why 16-bit rows can be read as
    // 5-5-5 below.
    if (compression != kCompressionNone) {
        return Fail(image, "compressed BMP files are not read");
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        return Fail(image, "BMP depth not supported");
    }
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        return Fail(image, "BMP size out of range");
    }
    // Colour table.
    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        const uint32_t maxEntries = 1u << bitCount;
        // 0 stands for a full table, and a count above the depth's maximum is capped to it.
        const uint32_t entries =
            coloursUsed == 0 || coloursUsed > maxEntries ? maxEntries : coloursUsed;
        const size_t tableStart = kFileHeaderSize + headerSize;
        if (tableStart + static_cast<size_t>(entries) * paletteEntrySize > bytes.size()) {
            return Fail(image, "BMP colour table truncated");
        }
        // Sized for each index the depth can express, not just for the entries in the file, so a
        // row naming a missing entry gets black instead of reading past the table. A 4-bit file
        // with 10 entries gets 16.
        palette.resize(maxEntries, 0);
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t at = tableStart + i * paletteEntrySize;
            palette[i] =
                (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at];
        }
    }
    // Rows: checked against the bytes present, in 64-bit arithmetic, before allocating.
    const uint64_t rowBytes = ((static_cast<uint64_t>(bitCount) * width + 31) / 32) * 4;
    // The offset is checked before it is subtracted, or the difference could wrap. Rows are
    // counted with their padding: 5 pixels of 24 bits are 120 bits, rounded up to 4 words or 16
    // bytes. A gap between colour table and rows is allowed.
    if (bitsOffset < kFileHeaderSize + headerSize || bitsOffset > bytes.size() ||
        rowBytes * static_cast<uint64_t>(height) > bytes.size() - bitsOffset) {
        return Fail(image, "BMP rows truncated");
    }
    if (!Allocate(image, width, height, bitCount > 8 ? 24 : static_cast<int>(bitCount))) {
        return false;
    }
    std::vector<uint32_t>& pixels = Pixels(image);
    for (int64_t row = 0; row < height; ++row) {
        // The first row in the file is the lowest one unless the height was negative: with height
        // 3, file row 0 goes to y 2.
        const int64_t y = topDown ? row : height - 1 - row;
        const size_t start = bitsOffset + static_cast<size_t>(row * rowBytes);
        uint32_t* out = pixels.data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t colour = 0;
            switch (bitCount) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of the second byte.
                colour = palette[(bytes[start + x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                colour = palette[(bytes[start + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                colour = palette[bytes[start + x]];
                break;
            case 16: {
                const uint32_t v = U16(bytes, start + x * 2);
                // Repeats the top bits at the bottom so that the full range is reached: 31 gives
                // 248 | 7 = 255, and 16 gives 128 | 4 = 132.
                auto wide = [](uint32_t five) { return (five << 3) | (five >> 2); };
                colour = (wide((v >> 10) & 31) << 16) | (wide((v >> 5) & 31) << 8) | wide(v & 31);
                break;
            }
            case 24: {
                const size_t at = start + x * 3;
                colour =
                    (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at];
                break;
            }
            default:
                // The fourth byte is dropped and not taken as opacity.
                colour = U32(bytes, start + x * 4) & 0x00FFFFFFu;
                break;
            }
            out[x] = colour;
        }
    }
    return true;
}

// Relies on Encode for a valid image and an empty out. At the largest size the rows take 49152 *
// 16384 = 805306368 bytes, so the 32-bit sums hold.
bool ImageCodecs::EncodeBmp(const Image& image, std::vector<uint8_t>& out) {
    const uint32_t rowBytes = (static_cast<uint32_t>(image.Width()) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(image.Height());
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // From here on the order of the calls is the file layout. A 5 x 3 picture has 16-byte rows, so
    // the total is 54 + 48 = 102.
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(image.Width()));
    // A positive height announces bottom-up rows and has to agree with the loop below.
    Put32(out, static_cast<uint32_t>(image.Height()));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, kCompressionNone);
    Put32(out, imageBytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.Height() - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = image.Pixel(x, y);
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        // Padding is measured from the row's own start, because the 54 header bytes are not a
        // multiple of 4.
        out.resize(rowStart + rowBytes, 0);
    }
    return true;
}

} // namespace platform::image
