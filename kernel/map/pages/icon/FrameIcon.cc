// Draws the layer properties frame's own tree icon, the kernel module's bitmap resource 271:
// 16 x 16 pixels at 4 bits per pixel, a map window (a title bar over a green map with a
// road and a river) the map view's entry shows.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "................",
            "kkkkkkkkkkkkkkkk",
            "kbbbbbbbbbbbwwwk",
            "kkkkkkkkkkkkkkkk",
            "kggggggggyggggbk",
            "kgggggggyggggbgk",
            "kggggggyggggbggk",
            "krrrrrrrrrrbrrrk",
            "kggggyggggbggggk",
            "kgggyggggbgggggk",
            "kggygggggbgggggk",
            "kgyggggggbgggggk",
            "kyggggggbggggggk",
            "kgggggggbggggggk",
            "kkkkkkkkkkkkkkkk",
            "................",
        },
        {{'.', 0xFFFFFF},
         {'k', 0x000000},
         {'w', 0xC0C0C0},
         {'b', 0x0000A0},
         {'g', 0xA0D890},
         {'r', 0xFF0000},
         {'y', 0xE0C000}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
