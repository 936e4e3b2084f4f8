// Reads arbitrary bytes as a BMP file. A file that reads must give a DIB whose header,
// colour table and rows lie inside its block; a copy of the input sits in memory of its own
// size, so a read past it is caught.

#include "converter/DibLibrary.h"
#include "converter/DibView.h"
#include "converter/GdiHandles.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    converter::OwnedBlock dib(converter::ReadBMPBytes(file));
    if (dib) {
        converter::LockedBlock block(dib.Get());
        converter::DibView view;
        BITMAPINFOHEADER header{};
        if (!converter::ReadDibHeader({block.Data(), block.Size()}, header) ||
            header.biSize != converter::kDibHeaderSize ||
            (header.biCompression == BI_RGB && header.biHeight != 0 && !view.Open(block))) {
            std::abort();
        }
    }
    return 0;
}
