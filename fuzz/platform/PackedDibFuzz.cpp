// Packed DIBs from arbitrary bytes, as bitmap resources and global memory blocks hand them
// over: the input as the whole DIB, and the input behind a valid header of a size and depth
// taken from its first bytes, so the colour table and rows are reached at once. A DIB whose
// layout fits its bytes decodes to a surface of the header's size and draws onto a canvas.

#include "fuzz/FuzzSeeds.h"
#include "platform/gdi/GdiObjects.h"
#include "testing/writers/BmpWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(const uint8_t* data, size_t size) {
    // Aligned, as a caller's header is.
    std::vector<uint32_t> aligned(size / 4 + 1);
    std::memcpy(aligned.data(), data, size);
    size_t bitsOffset = 0;
    if (!platform::gdi::PackedDibLayout(aligned.data(), size, bitsOffset)) {
        return;
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(aligned.data());
    const auto* bits = reinterpret_cast<const uint8_t*>(aligned.data()) + bitsOffset;
    std::optional<platform::gdi::Surface> surface =
        platform::gdi::DecodeDib(info, bits, DIB_RGB_COLORS, nullptr);
    if (!surface) {
        return;
    }
    const LONG height = info->bmiHeader.biHeight;
    if (surface->width != info->bmiHeader.biWidth ||
        surface->height != (height < 0 ? -height : height)) {
        std::abort();
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    if (StretchDIBits(dc, 0, 0, 8, 8, 0, 0, surface->width, surface->height, bits, info,
                      DIB_RGB_COLORS, SRCCOPY) == GDI_ERROR) {
        std::abort();
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(data, size);
    if (size < 3) {
        return 0;
    }
    static const uint16_t kDepths[] = {1, 4, 8, 16, 24, 32};
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER),
                            1 + data[0] % 16,
                            (data[1] & 0x80 ? -1 : 1) * (1 + data[1] % 16),
                            1,
                            kDepths[data[2] % 6],
                            BI_RGB,
                            0,
                            2953,
                            2953,
                            0,
                            0};
    std::vector<uint8_t> wrapped(sizeof header);
    std::memcpy(wrapped.data(), &header, sizeof header);
    wrapped.insert(wrapped.end(), data + 3, data + size);
    Check(wrapped.data(), wrapped.size());
    return 0;
}

// Packed DIBs of 24 and 32 bits, and the short form: width and height (the high bit of the
// height's byte for rows top-down), the depth's index (2: 8 bits) and the bits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fuzzseeds::Write(
        {fixtures::PackedDibBytes(3, 2, pixels, 24), fixtures::PackedDibBytes(3, 2, pixels, 32),
         "\x03\x81\x02\x00\x01\x02\x03\x04\x05\x06\x07", "\x07\x01\x00\xAA\x55\x00\x00"});
    return 0;
}
