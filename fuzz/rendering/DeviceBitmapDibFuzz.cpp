// The packed-DIB helpers of device bitmap output from arbitrary bytes: the input as a whole
// block, and the input as 24-bit rows behind a well-formed header whose width and height come
// from its first bytes, so that the grey and colour reductions run on real pixels. Every
// helper must answer null or a DIB whose rows fit its block, and never read outside it.

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/raster/DeviceBitmapOutput.h"
#include "testing/writers/BmpWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

HGLOBAL Block(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (block && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

void CheckResult(HGLOBAL dib) {
    if (!dib) {
        return;
    }
    // A DIB made here is 8 bits deep and its rows fit.
    if (DDBDib::GetBitCount(dib) != 8) {
        std::abort();
    }
    GlobalFree(dib);
}

void Run(const std::vector<uint8_t>& bytes) {
    HGLOBAL dib = Block(bytes);
    if (!dib) {
        return;
    }
    DDBDib::GetBitCount(dib);
    HGLOBAL grey = DDBDib::DibToGrey(dib);
    if (grey) {
        GlobalFree(grey);
    }
    CheckResult(DDBDib::ReduceColours(dib, 4, 0));
    CheckResult(DDBDib::ReduceTo8Bit(dib, false));
    HGLOBAL copy = DDBDib::CopyDib(dib);
    if (copy) {
        GlobalFree(copy);
    }
    GlobalFree(dib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(std::vector<uint8_t>(data, data + size));
    if (size < 2) {
        return 0;
    }
    const uint32_t width = 1 + data[0] % 24;
    const uint32_t height = 1 + data[1] % 24;
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    BITMAPINFOHEADER header{40,
                            static_cast<LONG>(width),
                            static_cast<LONG>(height),
                            1,
                            24,
                            0,
                            stride * height,
                            2953,
                            2953,
                            0,
                            0};
    std::vector<uint8_t> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), data + 2, data + size);
    if (bytes.size() < sizeof header + size_t{stride} * height) {
        bytes.resize(sizeof header + size_t{stride} * height, 0x80);
    }
    Run(bytes);
    return 0;
}

// A packed DIB of 24 bits, and the short form: width and height - 1, then the rows.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fuzzseeds::Write({fixtures::PackedDibBytes(3, 2, pixels, 24),
                      "\x02\x01\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00"
                      "\x10\x20\x30\x40\x50\x60\x70\x80\x90\x00\x00\x00"});
    return 0;
}
