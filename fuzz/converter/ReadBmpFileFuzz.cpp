// Reads arbitrary bytes as a BMP file. A file that reads must give a DIB whose header,
// colour table and rows lie inside its block; a copy of the input sits in memory of its own
// size, so a read past it is caught.

#include "converter/DibLibrary.h"
#include "converter/DibView.h"
#include "converter/GdiHandles.h"
#include "fuzz/FuzzSeeds.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"
#include "testing/writers/PictureFileWriters.h"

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

// BMP files of 24 bits, of 8 and 4 bits with colour tables, and with a core (OS/2) header.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF,
                                          0xFFFFFF, 0x000000, 0x808080};
    fixtures::PaletteBmp eight{4, 2, 8, {0x000000, 0xFFFFFF, 0x3366CC}, {0, 1, 2, 1, 2, 0, 1, 2}};
    fixtures::PaletteBmp four = eight;
    four.bitsPerPixel = 4;
    four.topDown = true;
    fixtures::BmpLayout core;
    core.headerSize = 12;
    core.width = 3;
    core.height = 2;
    core.rows = fixtures::StoredRows24(3, 2, pixels);
    fuzzseeds::Write({fixtures::BmpFileBytes(3, 2, pixels, 24), fixtures::WritePaletteBmp(eight),
                      fixtures::WritePaletteBmp(four), fixtures::WriteBmpLayout(core)});
    return 0;
}
