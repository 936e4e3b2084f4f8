// Writes the rendering tests' bitmap resource as a 24-bit BMP file (the build compiles it in).

#include "kernel/rendering/tests/lib/ClosedBitmap.h"
#include "testing/writers/BmpWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bmp file>\n", argv[0]);
        return 2;
    }
    return fixtures::WriteBmpFile(argv[1], closed_fixture::kWidth, closed_fixture::kHeight,
                                  closed_fixture::Pixels(), 24)
               ? 0
               : 1;
}
