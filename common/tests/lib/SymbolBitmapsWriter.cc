// Writes the drawing helpers' test bitmaps as 24-bit BMP files into a folder (the build
// compiles them into the test module).

#include "common/tests/lib/SymbolBitmaps.h"
#include "testing/writers/BmpWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using namespace symbol_bitmaps;
    const std::string folder = argv[1];
    const bool written =
        fixtures::WriteBmpFile(folder + "/Pin.bmp", 6, 4, Pixels(PinRows(), 1), 24) &&
        fixtures::WriteBmpFile(folder + "/Pin300.bmp", 18, 12, Pixels(PinRows(), 3), 24) &&
        fixtures::WriteBmpFile(folder + "/Plain.bmp", 4, 4, Pixels(PlainRows(), 1), 24);
    return written ? 0 : 1;
}
