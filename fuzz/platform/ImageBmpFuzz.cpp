// Random bytes to the imaging kit's Bmp reader. A picture that decodes has the size it
// claims within the accepted range, turns to grey levels and writes back out.

#include "platform/image/Image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::image::Image image;
    if (!image.Decode({data, size}, platform::image::ImageFormat::Bmp)) {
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
