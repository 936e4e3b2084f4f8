// Draws the raster layer's icon, the module's bitmap resource 207: 16 x 15 pixels at 8 bits
// per pixel, four tiles of an aerial picture in a frame.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "kkkkkkkkkkkkkkkk",
            "kgggGGGkbbbbBBBk",
            "kggGGGGkbbbBBBBk",
            "kgGGGyykbbBBByyk",
            "kGGGyyykbBBByyyk",
            "kGGyyyykBBByyyyk",
            "kGyyyyykBByyyyyk",
            "kkkkkkkkkkkkkkkk",
            "kyyyyGGkyyyybbbk",
            "kyyyGGGkyyybbbbk",
            "kyyGGGgkyybbbBBk",
            "kyGGGggkybbbBBBk",
            "kGGGgggkbbbBBBBk",
            "kGGggggkbbBBBBBk",
            "kkkkkkkkkkkkkkkk",
        },
        {{'k', 0x000000},
         {'g', 0x208020},
         {'G', 0x60C060},
         {'y', 0xE0D090},
         {'b', 0x3060C0},
         {'B', 0x80B0E0}},
        8,
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
