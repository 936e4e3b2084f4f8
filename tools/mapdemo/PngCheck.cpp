// pngcheck FILE WIDTH HEIGHT [RRGGBB...]: reads a PNG file (through libpng) and checks its
// size and, for each colour given, that at least one pixel has it. Exit code 0 when all
// holds; 1 with a message on standard error naming what does not.

#include "testing/writers/PngWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pngcheck FILE WIDTH HEIGHT [RRGGBB...]\n");
        return 1;
    }
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    if (!fixtures::ReadPng(argv[1], width, height, pixels)) {
        std::fprintf(stderr, "pngcheck: %s is not a readable PNG file\n", argv[1]);
        return 1;
    }
    if (width != std::atoi(argv[2]) || height != std::atoi(argv[3])) {
        std::fprintf(stderr, "pngcheck: %s is %d x %d, not %s x %s\n", argv[1], width, height,
                     argv[2], argv[3]);
        return 1;
    }
    int missing = 0;
    for (int i = 4; i < argc; ++i) {
        const uint32_t colour = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 16));
        if (std::none_of(pixels.begin(), pixels.end(),
                         [&](uint32_t p) { return (p & 0xFFFFFF) == colour; })) {
            std::fprintf(stderr, "pngcheck: no pixel of colour %06X in %s\n", colour, argv[1]);
            ++missing;
        }
    }
    return missing == 0 ? 0 : 1;
}
