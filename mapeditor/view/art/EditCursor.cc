// Draws the map editor interactor's reshaping cursor, the module's cursor resource 216: 16 x 16
// pixels, a cross of four arrows on white (the whole square is opaque), the hot spot at its
// centre.

#include "testing/writers/CursorFileWriter.h"
#include "testing/writers/FixtureBytes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kSide = 16;
constexpr int kHotSpot = 7;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

constexpr std::array<std::string_view, kSide> kRows = {
    ".......k........", "......kkk.......", ".....kkkkk......", ".......k........",
    "..k....k....k...", ".kk....k....kk..", "kkkkkkkkkkkkkkk.", ".kk....k....kk..",
    "..k....k....k...", ".......k........", ".....kkkkk......", "......kkk.......",
    ".......k........", "................", "................", "................",
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cur file>\n", argv[0]);
        return 2;
    }
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(kSide) * kSide);
    for (const std::string_view row : kRows) {
        for (const char letter : row) {
            pixels.push_back(letter == 'k' ? kBlack : kWhite);
        }
    }
    return fixtures::WriteFileBytes(
               argv[1], fixtures::WriteCursorFile(kSide, kSide, kHotSpot, kHotSpot - 1, pixels))
               ? 0
               : 1;
}
