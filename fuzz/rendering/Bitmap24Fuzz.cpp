// Random bytes to the symbol bitmap loader, as a BMP file and as a resource (no file
// header). A picture that loads holds width * height pixels that all lie in the input.

#include "kernel/rendering/Bitmap24.h"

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
