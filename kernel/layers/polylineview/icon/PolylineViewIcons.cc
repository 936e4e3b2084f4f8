// Draws the area views' layer icons, the kernel module's bitmap resources 272 (water), 273
// (woodland), 274 (height), 276 (other areas), 277 (rail), 278 (border) and 281 (sea): 16 x 16
// pixels at 4 bits per pixel. The picture is chosen by the name of the file to write, which
// ends in "<kind>_icon.bmp".

#include "testing/writers/IconArt.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSize = 16;

// Rows drawn by a rule of the pixel's column and row, kept alive for the art's views.
template <class Rule>
std::vector<std::string_view> Draw(std::vector<std::string>& storage, Rule rule) {
    storage.assign(kSize, std::string(kSize, '.'));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            storage[static_cast<size_t>(y)][static_cast<size_t>(x)] = rule(x, y);
        }
    }
    return {storage.begin(), storage.end()};
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view target = argc > 1 ? argv[1] : "";
    std::vector<std::string> rows;
    fixtures::IconArt art;
    if (EndsWith(target, "water_icon.bmp") || EndsWith(target, "sea_icon.bmp")) {
        const bool sea = EndsWith(target, "sea_icon.bmp");
        // Waves: a crest every fourth row, shifted by the column.
        art.rows = Draw(rows, [](int x, int y) { return (y + (x / 2) % 2) % 4 == 0 ? 'w' : 'b'; });
        art.colours = {{'b', sea ? 0x000080U : 0x4080FFU}, {'w', 0xFFFFFFU}};
    } else if (EndsWith(target, "woodland_icon.bmp")) {
        // Two rows of trees: a green crown over a brown trunk.
        art.rows = Draw(rows, [](int x, int y) {
            const int cx = x % 8;
            const int cy = y % 8;
            if (cx >= 2 && cx <= 5 && cy <= 4 && cx + cy >= 3 && cx - cy <= 4) {
                return 'g';
            }
            return cx >= 3 && cx <= 4 && cy >= 5 && cy <= 6 ? 't' : '.';
        });
        art.colours = {{'.', 0xFFFFFFU}, {'g', 0x008000U}, {'t', 0x804000U}};
    } else if (EndsWith(target, "height_icon.bmp")) {
        // A hill: bands of colour rising to the middle.
        art.rows = Draw(rows, [](int x, int y) {
            const int dx = x - kSize / 2;
            const int level = kSize - y - (dx < 0 ? -dx : dx);
            return level > 8 ? 'h' : level > 4 ? 'm' : level > 0 ? 'l' : '.';
        });
        art.colours = {{'.', 0xFFFFFFU}, {'l', 0xC0E0A0U}, {'m', 0xC0A060U}, {'h', 0x806040U}};
    } else if (EndsWith(target, "rail_icon.bmp")) {
        // A track: two rails across sleepers.
        art.rows = Draw(rows, [](int x, int y) {
            if (y == 5 || y == 10) {
                return 'k';
            }
            return y > 3 && y < 12 && x % 4 == 1 ? 's' : '.';
        });
        art.colours = {{'.', 0xFFFFFFU}, {'k', 0x000000U}, {'s', 0x808080U}};
    } else if (EndsWith(target, "border_icon.bmp")) {
        // A dashed boundary line from corner to corner.
        art.rows = Draw(rows, [](int x, int y) {
            const int d = x - y;
            return d >= -1 && d <= 1 && (x / 3) % 2 == 0 ? 'r' : '.';
        });
        art.colours = {{'.', 0xFFFFFFU}, {'r', 0xC00000U}};
    } else {
        // Any other area: a hatched square.
        art.rows = Draw(rows, [](int x, int y) {
            if (x == 1 || x == 14 || y == 1 || y == 14) {
                return 'k';
            }
            return x > 1 && x < 14 && y > 1 && y < 14 && (x + y) % 4 == 0 ? 'k' : '.';
        });
        art.colours = {{'.', 0xE0E0E0U}, {'k', 0x404040U}};
    }
    return fixtures::WriteIconArt(argc, argv, art);
}
