#include "testing/writers/BmpFileWriter.h"

#include "testing/writers/FixtureBytes.h"

namespace fixtures {

std::vector<uint8_t> WriteBmp24(const BmpDescription& image) {
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) / 4 * 4;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(image.height);
    const uint32_t offset = 14 + image.infoHeaderSize;
    std::vector<uint8_t> bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    AppendLE(bytes, offset + dataBytes, 4);
    AppendLE(bytes, 0, 4);
    AppendLE(bytes, offset, 4);
    AppendLE(bytes, image.infoHeaderSize, 4);
    if (image.infoHeaderSize == 12) {
        AppendLE(bytes, static_cast<uint16_t>(image.width), 2);
        AppendLE(bytes, static_cast<uint16_t>(image.height), 2);
        AppendLE(bytes, 1, 2);
        AppendLE(bytes, 24, 2);
    } else {
        AppendLE(bytes, static_cast<uint32_t>(image.width), 4);
        AppendLE(bytes, static_cast<uint32_t>(image.height), 4);
        AppendLE(bytes, 1, 2);
        AppendLE(bytes, 24, 2);
        AppendLE(bytes, 0, 4);
        AppendLE(bytes, dataBytes, 4);
        AppendLE(bytes, static_cast<uint32_t>(image.pixelsPerMetre), 4);
        AppendLE(bytes, static_cast<uint32_t>(image.pixelsPerMetre), 4);
        AppendLE(bytes, 0, 4);
        AppendLE(bytes, 0, 4);
    }
    for (int32_t row = image.height - 1; row >= 0; --row) {
        const size_t start = bytes.size();
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t colour =
                image.pixels[static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(x)];
            bytes.push_back(static_cast<uint8_t>(colour));
            bytes.push_back(static_cast<uint8_t>(colour >> 8));
            bytes.push_back(static_cast<uint8_t>(colour >> 16));
        }
        bytes.resize(start + rowBytes, 0);
    }
    return bytes;
}

} // namespace fixtures
