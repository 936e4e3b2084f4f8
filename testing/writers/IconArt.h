#pragma once
// Small pictures drawn as rows of letters, one letter per pixel, written as BMP files with a
// colour table: the layer icons that the build compiles into component modules as bitmap
// resources (each module's writer program holds its pictures as art), and pictures of test
// modules.
//
// A letter's colour is its entry of the colour table, in the order the colours are listed;
// the table has as many entries as colours are listed. Rows are given top row first.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace fixtures {

struct IconArt {
    std::vector<std::string_view> rows;
    // Letter and its colour 0x00RRGGBB.
    std::vector<std::pair<char, uint32_t>> colours;
    int bitsPerPixel = 4; // 4 or 8
};

// The BMP file bytes. Throws std::invalid_argument for no rows, rows of unequal length, a
// letter without a colour or more colours than the bit depth holds.
std::vector<uint8_t> IconArtBmp(const IconArt& art);

// The main of a writer program: writes the art to the file its one argument names. 0 when
// written, 1 when writing failed, 2 for a bad command line.
int WriteIconArt(int argc, char** argv, const IconArt& art);

} // namespace fixtures
