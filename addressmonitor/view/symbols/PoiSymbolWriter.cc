// Writes the address monitor's built-in point-of-interest symbols as BMP files, one per row and
// variant of the symbol table (PoiSymbols.txt): NAME.bmp for screens and NAME300.bmp for
// printers. Each is a neutral placeholder: a black frame around the picture's edge on magenta
// (the colour the view draws transparent), with the symbol's name inside in a 3 x 5 pixel
// letter set, wrapped onto as many lines as fit and cut after them; printer variants draw the
// letters larger. 24-bit variants are written without a colour table, 4- and 8-bit ones with
// the three colours in one.
//
// Usage: PoiSymbolWriter <table> <output folder>. 0 when every file was written, 1 when the
// table cannot be read or a file cannot be written, 2 for a bad command line.

#include "testing/writers/BmpWriter.h"
#include "testing/writers/PaletteBmpWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBlack = 0x000000;

// One letter of the 3 x 5 set: five rows of three bits, the high bit on the left.
struct Glyph {
    char letter;
    std::array<uint8_t, 5> rows;
};

constexpr std::array<Glyph, 37> kGlyphs{{
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
    {'_', {0, 0, 0, 0, 7}},
}};

const Glyph* GlyphOf(char letter) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter) {
            return &glyph;
        }
    }
    return nullptr;
}

// The index of pixel (x, y) in a picture's rows, widened before it is multiplied.
size_t PixelIndex(int32_t x, int32_t y, int32_t width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;

    void Set(int32_t x, int32_t y, uint32_t colour) {
        // Letters stay inside the frame.
        if (x >= 1 && y >= 1 && x < width - 1 && y < height - 1) {
            pixels[PixelIndex(x, y, width)] = colour;
        }
    }
};

// The file of a symbol: the folder, the symbol's name and what follows it.
std::string SymbolPath(const std::string& folder, const std::string& name, const char* suffix) {
    std::string path = folder;
    path += '/';
    path += name;
    path += suffix;
    return path;
}

Picture Placeholder(const std::string& name, int32_t width, int32_t height) {
    Picture p{width, height, std::vector<uint32_t>(PixelIndex(0, height, width), kMagenta)};
    for (int32_t x = 0; x < width; ++x) {
        p.pixels[static_cast<size_t>(x)] = kBlack;
        p.pixels[PixelIndex(x, height - 1, width)] = kBlack;
    }
    for (int32_t y = 0; y < height; ++y) {
        p.pixels[PixelIndex(0, y, width)] = kBlack;
        p.pixels[PixelIndex(width - 1, y, width)] = kBlack;
    }
    const int32_t scale = std::max(1, std::min(width / 20, height / 16));
    const int32_t advance = 4 * scale;
    const int32_t lineHeight = 6 * scale;
    const int32_t perLine = std::max(1, (width - 4 + scale) / advance);
    const int32_t lineCount =
        std::max(1, std::min((height - 4 + scale) / lineHeight,
                             static_cast<int32_t>((name.size() + perLine - 1) / perLine)));
    const int32_t top = (height - (lineCount * lineHeight - scale)) / 2;
    for (int32_t line = 0; line < lineCount; ++line) {
        const std::string text = name.substr(
            static_cast<size_t>(line) * static_cast<size_t>(perLine), static_cast<size_t>(perLine));
        const auto length = static_cast<int32_t>(text.size());
        const int32_t left = (width - (length * advance - scale)) / 2;
        for (int32_t i = 0; i < length; ++i) {
            const Glyph* glyph = GlyphOf(text[static_cast<size_t>(i)]);
            if (glyph == nullptr) {
                continue;
            }
            for (int32_t row = 0; row < 5; ++row) {
                for (int32_t column = 0; column < 3; ++column) {
                    if (((glyph->rows[static_cast<size_t>(row)] >> (2 - column)) & 1) == 0) {
                        continue;
                    }
                    for (int32_t dy = 0; dy < scale; ++dy) {
                        for (int32_t dx = 0; dx < scale; ++dx) {
                            p.Set(left + i * advance + column * scale + dx,
                                  top + line * lineHeight + row * scale + dy, kBlack);
                        }
                    }
                }
            }
        }
    }
    return p;
}

bool Write(const std::string& path, const Picture& p, int bitsPerPixel) {
    if (bitsPerPixel == 24) {
        return fixtures::WriteBmpFile(path, p.width, p.height, p.pixels, 24);
    }
    fixtures::PaletteBmp image;
    image.width = p.width;
    image.height = p.height;
    image.bitsPerPixel = bitsPerPixel;
    image.palette = {kMagenta, kBlack};
    for (const uint32_t pixel : p.pixels) {
        image.indices.push_back(pixel == kMagenta ? 0 : 1);
    }
    const std::vector<uint8_t> bytes = fixtures::WritePaletteBmp(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: PoiSymbolWriter <table> <output folder>\n", stderr);
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        int32_t width = 0;
        int32_t height = 0;
        int bits = 0;
        std::string printer;
        fields >> name >> width >> height >> bits >> printer;
        if (!fields || width <= 2 || height <= 2) {
            std::fprintf(stderr, "bad row: %s\n", line.c_str());
            return 1;
        }
        if (!Write(SymbolPath(folder, name, ".bmp"), Placeholder(name, width, height), bits)) {
            return 1;
        }
        if (printer == "-") {
            continue;
        }
        int32_t printerHeight = 0;
        int printerBits = 0;
        fields >> printerHeight >> printerBits;
        const int32_t printerWidth = std::stoi(printer);
        if (!fields || printerWidth <= 2 || printerHeight <= 2) {
            std::fprintf(stderr, "bad row: %s\n", line.c_str());
            return 1;
        }
        if (!Write(SymbolPath(folder, name, "300.bmp"),
                   Placeholder(name, printerWidth, printerHeight), printerBits)) {
            return 1;
        }
    }
    return 0;
}
