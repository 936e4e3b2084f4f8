// Writes the test module's bitmap resource as a 24-bit BMP file (the build compiles it in).

#include "platform/gdi/tests/lib/FixtureBitmap.h"
#include "testing/writers/BmpWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bmp file>\n", argv[0]);
        return 2;
    }
    return fixtures::WriteBmpFile(argv[1], gdi_fixture::kWidth, gdi_fixture::kHeight,
                                  gdi_fixture::Pixels(), 24)
               ? 0
               : 1;
}
