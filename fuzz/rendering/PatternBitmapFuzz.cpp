// The pattern BMP reader from arbitrary bytes: the input as the whole file image, and the
// input as pixel data behind a well-formed header whose sizes come from its first bytes, so the
// size checks are reached at once. A loaded bitmap must hold exactly width * height pixels,
// and recolouring and brightness must stay inside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/raster/PatternBitmap.h"
#include "testing/writers/BmpWriter.h"

namespace {

void Put(std::vector<uint8_t>& bytes, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Check(const uint8_t* data, size_t size) {
    PatternBitmap bitmap;
    const bool loaded = bitmap.LoadFromMemory(data, size);
    if (loaded != bitmap.HasPixels() || loaded != bitmap.Owned()) {
        std::abort();
    }
    if (!loaded) {
        return;
    }
    const size_t count = static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || count * 3 > size) {
        std::abort();
    }
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += bitmap.Pixels()[i] ^ bitmap.BasePixels()[i];
    }
    if (sum != 0) {
        std::abort();
    }
    bitmap.ReplaceColour(bitmap.Pixels()[0] & 0xFFFFFF, 0x123456);
    bitmap.SetBrightness(0.25);
    bitmap.SetBrightness(-0.75);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 5) {
        return 0;
    }
    // Width and height from the first four bytes, header kind from the fifth.
    const uint32_t width = data[0] | data[1] << 8;
    const uint32_t height = data[2] | data[3] << 8;
    const bool core = (data[4] & 1) != 0;
    const uint32_t headerSize = core ? 12 : 40;
    std::vector<uint8_t> file = {'B', 'M'};
    Put(file, 14 + headerSize + size - 5, 4);
    Put(file, 0, 4);
    Put(file, 14 + headerSize, 4);
    Put(file, headerSize, 4);
    if (core) {
        Put(file, width, 2);
        Put(file, height, 2);
        Put(file, 1, 2);
        Put(file, 24, 2);
    } else {
        Put(file, width, 4);
        Put(file,
            (data[4] & 2) != 0 ? static_cast<uint32_t>(-static_cast<int32_t>(height)) : height, 4);
        Put(file, 1, 2);
        Put(file, (data[4] & 4) != 0 ? 8 : 24, 2);
        Put(file, (data[4] >> 3) & 3, 4);
        Put(file, (data[4] & 32) != 0 ? size : 0, 4);
        Put(file, 3780, 4);
        Put(file, 3780, 4);
        Put(file, 0, 8);
    }
    file.insert(file.end(), data + 5, data + size);
    Check(file.data(), file.size());
    return 0;
}

// A BMP file, and the short form: width and height (16 bits each), the header kind (odd: a
// core header; 4: 8 bits), then the rows.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fuzzseeds::Write({fixtures::BmpFileBytes(3, 2, pixels, 24),
                      "\x02\x00\x02\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\x00\x00\xFF\x00\xFF\xFF"
                      "\xFF\x00\x00",
                      "\x02\x00\x01\x00\x01\x10\x20\x30\x40\x50\x60\x00\x00",
                      "\x03\x00\x01\x00\x22\x01\x02\x03\x00"});
    return 0;
}
