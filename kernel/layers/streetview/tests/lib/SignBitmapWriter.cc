// Writes the street view tests' sign picture as a 24-bit BMP file (the build compiles it into
// a module under every sign name): 4 x 3 pixels, magenta but for a black centre pair, so the
// pins' transparent colour shows too.

#include "kernel/layers/streetview/tests/lib/SignBitmap.h"
#include "testing/writers/BmpWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bmp file>\n", argv[0]);
        return 2;
    }
    return fixtures::WriteBmpFile(argv[1], sign_fixture::kWidth, sign_fixture::kHeight,
                                  sign_fixture::Pixels(), 24)
               ? 0
               : 1;
}
