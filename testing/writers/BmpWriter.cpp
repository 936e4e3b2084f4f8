#include "testing/writers/BmpWriter.h"

#include "testing/writers/FixtureBytes.h"

namespace fixtures {
namespace {

constexpr int kHeaderSize = 40;
constexpr int kFileHeaderSize = 14;
constexpr int kPixelsPerMetre = 2953;

} // namespace

std::vector<uint8_t> PackedDibBytes(int width, int height, const std::vector<uint32_t>& pixels,
                                    int bitsPerPixel) {
    const int bytesPerPixel = bitsPerPixel / 8;
    const int stride = ((width * bitsPerPixel + 31) / 32) * 4;
    std::vector<uint8_t> bytes;
    AppendLE(bytes, kHeaderSize, 4);
    AppendLE(bytes, static_cast<uint32_t>(width), 4);
    AppendLE(bytes, static_cast<uint32_t>(height), 4);
    AppendLE(bytes, 1, 2);                                      // planes
    AppendLE(bytes, static_cast<uint32_t>(bitsPerPixel), 2);    // bits per pixel
    AppendLE(bytes, 0, 4);                                      // uncompressed
    AppendLE(bytes, static_cast<uint32_t>(stride * height), 4); // image size
    AppendLE(bytes, kPixelsPerMetre, 4);
    AppendLE(bytes, kPixelsPerMetre, 4);
    AppendLE(bytes, 0, 4); // colours used
    AppendLE(bytes, 0, 4); // colours important
    for (int y = height - 1; y >= 0; --y) {
        const size_t rowStart = bytes.size();
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            AppendLE(bytes, p & 0xFFFFFF, bytesPerPixel == 4 ? 4 : 3);
        }
        bytes.resize(rowStart + stride, 0);
    }
    return bytes;
}

std::vector<uint8_t> BmpFileBytes(int width, int height, const std::vector<uint32_t>& pixels,
                                  int bitsPerPixel) {
    const std::vector<uint8_t> dib = PackedDibBytes(width, height, pixels, bitsPerPixel);
    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    AppendLE(bytes, kFileHeaderSize + dib.size(), 4);
    AppendLE(bytes, 0, 4);
    AppendLE(bytes, kFileHeaderSize + kHeaderSize, 4);
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    return bytes;
}

bool WriteBmpFile(const std::string& path, int width, int height,
                  const std::vector<uint32_t>& pixels, int bitsPerPixel) {
    return WriteFileBytes(path, BmpFileBytes(width, height, pixels, bitsPerPixel));
}

} // namespace fixtures
