// Random bytes to the symbol bitmap loader, as a BMP file and as a resource (no file
// header). A picture that loads holds width * height pixels that all lie in the input.

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap24 bitmap(std::span<const uint8_t>(data, size));
    if (bitmap.GetPixels() != nullptr) {
        const uint64_t area = uint64_t{bitmap.GetWidth()} * bitmap.GetHeight();
        if (area * 3 > size || bitmap.GetBitCount() != 24) {
            std::abort();
        }
        volatile uint32_t last = bitmap.GetPixels()[area - 1];
        (void)last;
        bitmap.SetBrightness(0.25);
    }
    return 0;
}

// A BMP file, the same picture as a resource (no file header) and a picture with a colour table.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::PaletteBmp indexed{4, 2, 8, {0x000000, 0xFFFFFF, 0x3366CC}, {0, 1, 2, 1, 2, 0, 1, 2}};
    fuzzseeds::Write({fixtures::BmpFileBytes(3, 2, pixels, 24),
                      fixtures::PackedDibBytes(3, 2, pixels, 24),
                      fixtures::WritePaletteBmp(indexed)});
    return 0;
}
