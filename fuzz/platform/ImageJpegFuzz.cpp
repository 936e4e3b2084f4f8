// Random bytes to the imaging kit's Jpeg reader. A picture that decodes has the size it
// claims within the accepted range, turns to grey levels and writes back out.

#include "fuzz/FuzzSeeds.h"
#include "platform/image/Image.h"
#include "testing/writers/PictureFileWriter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::image::Image image;
    if (!image.Decode({data, size}, platform::image::ImageFormat::Jpeg)) {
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

// JPEG files of one block at a good quality and of a few pixels at a poor one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    std::vector<uint32_t> block(64);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<uint32_t>(i * 0x030507);
    }
    fixtures::WriteJpegFile(fuzzseeds::Path("seed-block.jpg"), 8, 8, block, 75);
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::WriteJpegFile(fuzzseeds::Path("seed-small.jpg"), 3, 2, pixels, 20);
    return 0;
}
