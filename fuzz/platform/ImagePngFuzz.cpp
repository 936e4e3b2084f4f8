// Random bytes to the imaging kit's Png reader. A picture that decodes has the size it
// claims within the accepted range, turns to grey levels and writes back out. Pictures whose
// header names a canvas of more than 2^22 pixels are passed over (their decoding only takes
// longer); larger sides than the kit takes are still refused by the kit.

#include "fuzz/FuzzSeeds.h"
#include "platform/image/Image.h"
#include "testing/writers/PictureFileWriters.h"

#include <cstdint>
#include <cstdlib>

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Whether the header of a PNG, GIF or BMP picture names a canvas of more than 2^22 pixels
// (yet within the kit's limits): decoding it allocates and clears up to a gigabyte, the same
// code as for a small picture, for seconds.
bool HugeCanvas(const uint8_t* data, size_t size) {
    uint64_t width = 0;
    uint64_t height = 0;
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P') {
        width = BigEndian32(data + 16);
        height = BigEndian32(data + 20);
    } else if (size >= 10 && data[0] == 'G' && data[1] == 'I') {
        width = data[6] | data[7] << 8;
        height = data[8] | data[9] << 8;
    } else if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        const auto w = static_cast<int32_t>(data[18] | data[19] << 8 | data[20] << 16 |
                                            static_cast<uint32_t>(data[21]) << 24);
        const auto h = static_cast<int32_t>(data[22] | data[23] << 8 | data[24] << 16 |
                                            static_cast<uint32_t>(data[25]) << 24);
        width = static_cast<uint64_t>(w < 0 ? -int64_t{w} : w);
        height = static_cast<uint64_t>(h < 0 ? -int64_t{h} : h);
    }
    constexpr uint64_t kSide = platform::image::kMaxImageSide;
    return width <= kSide && height <= kSide && width * height > (uint64_t{1} << 22);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (HugeCanvas(data, size)) {
        return 0;
    }
    platform::image::Image image;
    if (!image.Decode({data, size}, platform::image::ImageFormat::Png)) {
        if (image.IsValid()) {
            std::abort();
        }
        return 0;
    }
    if (image.Width() < 1 || image.Height() < 1 || image.Width() > platform::image::kMaxImageSide ||
        image.Height() > platform::image::kMaxImageSide ||
        image.Pixels().size() != static_cast<size_t>(image.Width()) * image.Height()) {
        std::abort();
    }
    if (image.Pixels().size() <= 4096) {
        image.GreyLevels();
        std::vector<uint8_t> out;
        if (!image.Encode(platform::image::ImageFormat::Bmp, out)) {
            std::abort();
        }
    }
    return 0;
}

// PNG files of a few pixels and of one row.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::WritePngFile(fuzzseeds::Path("seed-small.png"), 3, 2, pixels);
    fixtures::WritePngFile(fuzzseeds::Path("seed-row.png"), 6, 1, pixels);
    return 0;
}
