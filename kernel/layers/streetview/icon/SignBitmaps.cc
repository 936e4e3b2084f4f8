// Draws the street view's built-in signs, the kernel module's bitmap resources of the
// road-attribute display and of the selected segments' pins, as 24-bit BMP files NAME.bmp into
// the folder its one argument names. Magenta (0xFF00FF) is the transparent colour.
//
// The restriction signs are a white disc in a red ring whose centre mark tells them apart; the
// arrows show the closed direction; EMPTY is the transparent placeholder under a sign.

#include "testing/writers/BmpWriter.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;
// The pixels of one sign, counted in the vectors' size type.
constexpr size_t kPixelCount = static_cast<size_t>(kSize) * static_cast<size_t>(kSize);

// 16 rows of 16 letters; a centre mark of 6 x 6 letters is laid into the middle of a ring.
using Rows = std::vector<std::string>;

const Rows kRing = {
    "mmmmmrrrrrrmmmmm", "mmmrrrrrrrrrrmmm", "mmrrrwwwwwwrrrmm", "mrrwwwwwwwwwwrrm",
    "mrrwwwwwwwwwwrrm", "rrwwwwwwwwwwwwrr", "rrwwwwwwwwwwwwrr", "rrwwwwwwwwwwwwrr",
    "rrwwwwwwwwwwwwrr", "rrwwwwwwwwwwwwrr", "rrwwwwwwwwwwwwrr", "mrrwwwwwwwwwwrrm",
    "mrrwwwwwwwwwwrrm", "mmrrrwwwwwwrrrmm", "mmmrrrrrrrrrrmmm", "mmmmmrrrrrrmmmmm",
};

const Rows kArrowRight = {
    "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm", "mmmmmmmmmkmmmmmm", "mmmmmmmmmkkmmmmm",
    "mmmmmmmmmkkkmmmm", "mmmmmmmmmkkkkmmm", "mkkkkkkkkkkkkkmm", "mkkkkkkkkkkkkkkm",
    "mkkkkkkkkkkkkkkm", "mkkkkkkkkkkkkkmm", "mmmmmmmmmkkkkmmm", "mmmmmmmmmkkkmmmm",
    "mmmmmmmmmkkmmmmm", "mmmmmmmmmkmmmmmm", "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm",
};

const Rows kDiamond = {
    "mmmmmmmkkmmmmmmm", "mmmmmmkyykmmmmmm", "mmmmmkyyyykmmmmm", "mmmmkyyyyyykmmmm",
    "mmmkyyyyyyyykmmm", "mmkyyyyyyyyyykmm", "mkyyyyyyyyyyyykm", "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk", "mkyyyyyyyyyyyykm", "mmkyyyyyyyyyykmm", "mmmkyyyyyyyykmmm",
    "mmmmkyyyyyykmmmm", "mmmmmkyyyykmmmmm", "mmmmmmkyykmmmmmm", "mmmmmmmkkmmmmmmm",
};

const Rows kPin = {
    "mmmmmkkkkkmmmmmm", "mmmmkcccccckmmmm", "mmmkccwwcccckmmm", "mmmkcwwccccckmmm",
    "mmmkcccccccckmmm", "mmmkcccccccckmmm", "mmmmkcccccckmmmm", "mmmmmkkkkkkmmmmm",
    "mmmmmmmkkmmmmmmm", "mmmmmmmkkmmmmmmm", "mmmmmmmkkmmmmmmm", "mmmmmmmkkmmmmmmm",
    "mmmmmmmkkmmmmmmm", "mmmmmmmkkmmmmmmm", "mmmmmmmkmmmmmmmm", "mmmmmmmkmmmmmmmm",
};

// Centre marks of the restriction signs.
const std::map<std::string, Rows> kMarks = {
    {"CLOSED", {"wwwwww", "wwwwww", "wwwwww", "wwwwww", "wwwwww", "wwwwww"}},
    {"CLOSEDCAR", {"wwwwww", "wkkkkw", "kkkkkk", "kkkkkk", "wkwwkw", "wwwwww"}},
    {"CLOSEDVAN", {"kkkkww", "kkkkkw", "kkkkkk", "kkkkkk", "wkwwkw", "wwwwww"}},
    {"CLOSEDH2O", {"wwkkww", "wkbbkw", "kbbbbk", "kbbbbk", "wkbbkw", "wwkkww"}},
    {"CLOSEDHZRDGOODS", {"kkkkkk", "kyyyyk", "kykkyk", "kykkyk", "kyyyyk", "kkkkkk"}},
    {"CLOSED28T", {"kkwkkk", "wkwwkw", "kkwwkw", "kwwwkw", "kkwwkw", "wwwwww"}},
    {"EXPLOSIVES", {"wkwwkw", "wwkkww", "kkkkkk", "wwkkww", "wkwwkw", "wwwwww"}},
    {"CLOSEDAXLEWEIGHT", {"wwwwww", "kkkkkk", "wwkkww", "wwkkww", "kkwwkk", "kkwwkk"}},
    {"CLOSEDHEIGHT", {"wwkkww", "wkkkkw", "wwwwww", "wwwwww", "wkkkkw", "wwkkww"}},
    {"CLOSEDWEIGHT", {"wkkkkw", "wwkkww", "wkkkkw", "kkkkkk", "kkkkkk", "wwwwww"}},
    {"CLOSEDWIDTH", {"wwwwww", "kwwwwk", "kkwwkk", "kkwwkk", "kwwwwk", "wwwwww"}},
    {"CLOSEDLENGTH", {"wwwwww", "wwwwww", "kwwwwk", "kkkkkk", "kwwwwk", "wwwwww"}},
    {"CLOSEDTRAILER", {"wwwwww", "kkkwkk", "kkkkkk", "kkkwkk", "wkwwkw", "wwwwww"}},
    {"RESIDENTSONLY", {"wwkkww", "wkkkkw", "kkkkkk", "wkwwkw", "wkwwkw", "wkkkkw"}},
    {"CLOSEDMULTIPLE", {"wwwwww", "kwkwkw", "wwwwww", "kwkwkw", "wwwwww", "kwkwkw"}},
};

const std::map<char, uint32_t> kColours = {
    {'m', 0xFF00FF}, {'r', 0xD01010}, {'w', 0xFFFFFF}, {'k', 0x202020},
    {'b', 0x2060D0}, {'y', 0xF0C000}, {'g', 0x10A010}, {'e', 0xE02020},
};

std::vector<uint32_t> Pixels(const Rows& rows, char pinColour = 'g') {
    std::vector<uint32_t> pixels;
    pixels.reserve(kPixelCount);
    for (const std::string& row : rows) {
        for (const char letter : row) {
            pixels.push_back(kColours.at(letter == 'c' ? pinColour : letter));
        }
    }
    return pixels;
}

Rows RingWith(const Rows& mark) {
    Rows rows = kRing;
    for (size_t y = 0; y < mark.size(); ++y) {
        rows[5 + y].replace(5, mark[y].size(), mark[y]);
    }
    return rows;
}

Rows Mirrored(const Rows& rows) {
    Rows out;
    for (const std::string& row : rows) {
        out.emplace_back(row.rbegin(), row.rend());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    std::map<std::string, std::vector<uint32_t>> signs;
    for (const auto& [name, mark] : kMarks) {
        signs[name] = Pixels(RingWith(mark));
    }
    signs["ARROWDIR1"] = Pixels(kArrowRight);
    signs["ARROWDIR2"] = Pixels(Mirrored(kArrowRight));
    signs["EMPTY"] = std::vector<uint32_t>(kPixelCount, kColours.at('m'));
    signs["CHANGED"] = Pixels(kDiamond);
    signs["PINGREEN"] = Pixels(kPin, 'g');
    signs["PINRED"] = Pixels(kPin, 'e');
    for (const auto& [name, pixels] : signs) {
        if (!fixtures::WriteBmpFile(folder + name + ".bmp", kSize, kSize, pixels, 24)) {
            std::fprintf(stderr, "cannot write %s.bmp\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
