// Draws the map editor layer's icon, the module's bitmap resource 223: 16 x 16 pixels, a pencil
// over a sheet with a drawn shape; magenta is transparent.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "..............yk",
            ".............yyk",
            "kkkkkkkkkkk.yyk.",
            "kwwwwwwwwwkyyk..",
            "kwwwwwwwwwyyk...",
            "kwwbbbbwwyykk...",
            "kwwbwwbwwkkwk...",
            "kwwbwwbwwkwwk...",
            "kwwbbbbwwwwwk...",
            "kwwwwwwwwwwwk...",
            "kwwrwwwwwrwwk...",
            "kwwwrwwwrwwwk...",
            "kwwwwrrrwwwwk...",
            "kwwwwwwwwwwwk...",
            "kkkkkkkkkkkkk...",
            "................",
        },
        {{'.', 0xFF00FF},
         {'k', 0x000000},
         {'w', 0xFFFFFF},
         {'b', 0x0000C0},
         {'r', 0xFF0000},
         {'y', 0xE0C000}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
