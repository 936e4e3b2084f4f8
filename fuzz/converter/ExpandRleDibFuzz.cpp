// Expands arbitrary bytes as an RLE-compressed DIB. The first byte chooses the depth (RLE8
// when odd, RLE4 otherwise), the next two the width and height (1 to 256); the rest is the
// pixel stream. The expanded DIB must be uncompressed and hold all of its rows.

#include "converter/DibConversions.h"
#include "converter/DibLibrary.h"
#include "converter/DibView.h"
#include "converter/GdiHandles.h"
#include "fuzz/FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const bool rle8 = (data[0] & 1) != 0;
    const WORD bits = rle8 ? 8 : 4;
    BITMAPINFOHEADER header = converter::NewDibHeader(data[1] + 1, data[2] + 1, bits);
    header.biCompression = rle8 ? BI_RLE8 : BI_RLE4;
    const std::vector<uint8_t> stream(data + 3, data + size);
    header.biSizeImage = static_cast<DWORD>(stream.size());
    converter::OwnedBlock dib(converter::NewDib(header, {}, stream));
    if (!dib) {
        return 0;
    }
    converter::OwnedBlock plain(converter::ExpandRLEDIB(dib.Get()));
    if (plain) {
        converter::LockedBlock block(plain.Get());
        converter::DibView view;
        if (!view.Open(block) || view.Header().biCompression != BI_RGB ||
            view.Header().biBitCount != bits) {
            std::abort();
        }
    }
    return 0;
}

// The kind (odd: 8 bits), width - 1 and height - 1, then the stream: runs, an absolute run, a
// move, line ends and the end of the picture.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x01\x05\x02\x04\x05\x00\x00\x02\x07\x00\x02\x01\x00\x00\x03\x01\x02\x03\x00\x00\x01",
        "\x00\x07\x01\x06\x12\x00\x00\x00\x04\x34\x56\x00\x00\x03\x21\x00\x01",
        "\x01\x03\x03\x02\x09\x00\x00\x00\x00\x03\x08\x00\x01",
    });
    return 0;
}
