// Writes the test module's cursor resource (tests/lib/CursorFixture.h) as a .cur file.

#include "platform/window/tests/lib/CursorFixture.h"
#include "testing/writers/CursorFileWriter.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cur file>\n", argv[0]);
        return 2;
    }
    using namespace window_test;
    // A black arrow-ish diagonal on white, so the picture is not uniform.
    std::vector<uint32_t> pixels(kPointerSide * kPointerSide, 0x00FFFFFFu);
    for (int i = 0; i < kPointerSide; ++i) {
        pixels[static_cast<size_t>(i) * kPointerSide + i] = 0;
    }
    const std::vector<uint8_t> bytes =
        fixtures::WriteCursorFile(kPointerSide, kPointerSide, kPointerHotX, kPointerHotY, pixels);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
