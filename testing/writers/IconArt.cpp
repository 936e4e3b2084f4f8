/*
 * Converts letter-drawn icons to palette bitmaps and offers a ready main body for small writer
 * programs. IconArtBmp checks the art and throws std::invalid_argument on bad input; WriteIconArt
 * turns that into a message and an exit code.
 */
#include "testing/writers/IconArt.h"

#include "testing/writers/FixtureBytes.h"
#include "testing/writers/PaletteBmpWriter.h"

#include <cstdio>
#include <stdexcept>

namespace fixtures {

std::vector<uint8_t> IconArtBmp(const IconArt& art) {
    if (art.rows.empty() || art.rows.front().empty()) {
        throw std::invalid_argument("icon art without pixels");
    }
    // The depth is tested first, so the shift only sees 4 or 8, giving limits of 16 and 256
    // colours.
    if ((art.bitsPerPixel != 4 && art.bitsPerPixel != 8) ||
        art.colours.size() > (size_t{1} << art.bitsPerPixel)) {
        throw std::invalid_argument("icon art with more colours than its bit depth holds");
    }
    PaletteBmp image;
    image.width = static_cast<int32_t>(art.rows.front().size());
    image.height = static_cast<int32_t>(art.rows.size());
    image.bitsPerPixel = art.bitsPerPixel;
    for (const auto& colour : art.colours) {
        image.palette.push_back(colour.second);
    }
    for (std::string_view row : art.rows) {
        if (row.size() != art.rows.front().size()) {
            throw std::invalid_argument("icon art rows of unequal length");
        }
        for (char letter : row) {
            // A pixel's value is the position of its letter in colours, which matches the palette
            // order built above. If a letter is listed twice, the first entry wins.
            size_t index = 0;
            while (index < art.colours.size() && art.colours[index].first != letter) {
                ++index;
            }
            if (index == art.colours.size()) {
                throw std::invalid_argument("icon art letter without a colour");
            }
            image.indices.push_back(static_cast<uint8_t>(index));
        }
    }
    return WritePaletteBmp(image);
}

// Returns 2 for a wrong argument count, 1 when the art is invalid or the file is not written, and
// 0 on success.
int WriteIconArt(int argc, char** argv, const IconArt& art) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <bmp file>\n", argc > 0 ? argv[0] : "writer");
        return 2;
    }
    try {
        return WriteFileBytes(argv[1], IconArtBmp(art)) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}

} // namespace fixtures
