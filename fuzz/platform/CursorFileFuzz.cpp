// Cursor files from arbitrary bytes, as cursor resources hand them over: the input as the
// whole file, and the input behind a valid directory whose entry points just past itself, so
// the image header is reached at once. An accepted file names an image inside its bytes with
// its hot spot inside the image.

#include "fuzz/FuzzSeeds.h"
#include "platform/window/Window.h"
#include "testing/writers/CursorFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(const uint8_t* data, size_t size) {
    platform::window::CursorInfo info;
    if (!platform::window::ParseCursorFile(data, size, info)) {
        return;
    }
    if (info.width <= 0 || info.width > 256 || info.height <= 0 || info.height > 256 ||
        info.hotspotX < 0 || info.hotspotX >= info.width || info.hotspotY < 0 ||
        info.hotspotY >= info.height) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 4) {
        return 0;
    }
    // directory: reserved, type 2, one image; entry: size and hot spot from the input, the
    // image's length from the rest of the input, offset 22.
    std::vector<uint8_t> file = {0, 0, 2, 0, 1, 0, data[0], data[1], 0, 0, data[2], 0, data[3], 0};
    const size_t rest = size - 4;
    for (int shift = 0; shift < 32; shift += 8) {
        file.push_back(static_cast<uint8_t>((rest >> shift) & 0xFF));
    }
    file.insert(file.end(), {22, 0, 0, 0});
    file.insert(file.end(), data + 4, data + size);
    Check(file.data(), file.size());
    return 0;
}

// A cursor file, and its image in the short form: width, height and hot spot, then the image.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::vector<uint32_t> pixels(16, 0x336699);
    pixels[5] = 0xFFFFFF;
    const std::vector<uint8_t> file = fixtures::WriteCursorFile(4, 4, 1, 2, pixels);
    std::vector<uint8_t> image = {4, 4, 1, 2};
    image.insert(image.end(), file.begin() + 22, file.end());
    fuzzseeds::Write({file, image});
    return 0;
}
