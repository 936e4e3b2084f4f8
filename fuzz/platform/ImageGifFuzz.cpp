// Random bytes to the imaging kit's Gif reader. A picture that decodes has the size it
// claims within the accepted range, turns to grey levels and writes back out.

#include "fuzz/FuzzSeeds.h"
#include "platform/image/Image.h"
#include "testing/writers/PictureFileWriter.h"
#include "testing/writers/PictureFileWriters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::image::Image image;
    if (!image.Decode({data, size}, platform::image::ImageFormat::Gif)) {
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

// GIF files: an indexed picture with a transparent index and a picture of a few colours.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::GifPicture indexed{4, 2, {0x000000, 0xFFFFFF, 0x3366CC}, {0, 1, 2, 1, 2, 0, 1, 2}, 1};
    fixtures::WriteIndexedGifFile(fuzzseeds::Path("seed-indexed.gif"), indexed);
    fixtures::WriteGifFile(fuzzseeds::Path("seed-colours.gif"), 3, 2, pixels);
    return 0;
}
