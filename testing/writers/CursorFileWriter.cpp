#include "testing/writers/CursorFileWriter.h"

#include <stdexcept>

namespace fixtures {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr uint32_t kDirectorySize = 6 + 16;
constexpr uint32_t kHeaderSize = 40;

} // namespace

std::vector<uint8_t> WriteCursorFile(int width, int height, int hotspotX, int hotspotY,
                                     const std::vector<uint32_t>& pixels) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
        pixels.size() != static_cast<size_t>(width) * height) {
        throw std::invalid_argument("cursor size and pixels do not agree");
    }
    const uint32_t maskStride = static_cast<uint32_t>((width + 31) / 32 * 4);
    const uint32_t imageBytes = kHeaderSize + static_cast<uint32_t>(width * height * 4) +
                                maskStride * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 2);
    Put16(out, 1);
    out.push_back(static_cast<uint8_t>(width == 256 ? 0 : width));
    out.push_back(static_cast<uint8_t>(height == 256 ? 0 : height));
    out.push_back(0);
    out.push_back(0);
    Put16(out, static_cast<uint32_t>(hotspotX));
    Put16(out, static_cast<uint32_t>(hotspotY));
    Put32(out, imageBytes);
    Put32(out, kDirectorySize);
    Put32(out, kHeaderSize);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height * 2)); // colour rows and mask rows
    Put16(out, 1);                                 // planes
    Put16(out, 32);                                // bits per pixel
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0); // compression, image size, resolution, colours used and important
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Put32(out, pixels[static_cast<size_t>(y) * width + x]);
        }
    }
    out.insert(out.end(), static_cast<size_t>(maskStride) * height, 0); // all opaque
    return out;
}

} // namespace fixtures
