// Draws the map editor's push pin, the bitmap resource "IDB_PINBMP": 21 x 21 pixels, a red pin
// head on a grey needle; magenta is transparent.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            ".....................", ".......rrrrrrr.......", ".....rrRRRRRRRrr.....",
            "....rRRRwwRRRRRRr....", "...rRRRwwwRRRRRRRr...", "...rRRRwwRRRRRRRRr...",
            "...rRRRRRRRRRRRRRr...", "...rRRRRRRRRRRRRRr...", "....rRRRRRRRRRRRr....",
            ".....rrRRRRRRRrr.....", ".......rrrrrrr.......", "..........g..........",
            "..........g..........", "..........g..........", "..........g..........",
            "..........g..........", "..........g..........", "..........g..........",
            "..........g..........", "..........g..........", "..........g..........",
        },
        {{'.', 0xFF00FF}, {'r', 0x800000}, {'R', 0xE00000}, {'w', 0xFFFFFF}, {'g', 0x606060}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
