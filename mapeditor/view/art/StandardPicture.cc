// Draws the map editor's standard picture, the bitmap resource "IDB_STDBMP" that stands for a
// picture whose file is missing: 16 x 16 pixels, a framed landscape with a sun.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "kkkkkkkkkkkkkkkk",
            "kcccccccccyyyyck",
            "kcccccccccyyyyck",
            "kccccccccccyycck",
            "kcccccccccccccck",
            "kccccgccccccccck",
            "kcccgggccccccgck",
            "kccgggggccccgggk",
            "kcgggggggcgggggk",
            "kggggggggggggggk",
            "kggggggggggggggk",
            "kggggggggggggggk",
            "kggggggggggggggk",
            "kggggggggggggggk",
            "kggggggggggggggk",
            "kkkkkkkkkkkkkkkk",
        },
        {{'k', 0x000000}, {'c', 0x80C0FF}, {'y', 0xFFFF00}, {'g', 0x008000}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
