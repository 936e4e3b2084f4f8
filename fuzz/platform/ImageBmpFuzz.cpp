// Random bytes to the imaging kit's Bmp reader. A picture that decodes has the size it
// claims within the accepted range, turns to grey levels and writes back out.

#include "fuzz/FuzzSeeds.h"
#include "platform/image/Image.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"
#include "testing/writers/PictureFileWriters.h"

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

// BMP files of 24 bits, of 8 and 1 bits with colour tables (one stored top-down), and with a core
// (OS/2) header.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::PaletteBmp eight{4, 2, 8, {0x000000, 0xFFFFFF, 0x3366CC}, {0, 1, 2, 1, 2, 0, 1, 2}};
    fixtures::PaletteBmp one{9, 2, 1, {0x000000, 0xFFFFFF}, std::vector<uint8_t>(18, 1)};
    one.topDown = true;
    fixtures::BmpLayout core;
    core.headerSize = 12;
    core.width = 3;
    core.height = 2;
    core.rows = fixtures::StoredRows24(3, 2, pixels);
    fuzzseeds::Write({fixtures::BmpFileBytes(3, 2, pixels, 24), fixtures::WritePaletteBmp(eight),
                      fixtures::WritePaletteBmp(one), fixtures::WriteBmpLayout(core)});
    return 0;
}
