// Draws the address monitor layer's icon, the module's bitmap resource 354: 16 x 16 pixels at
// 4 bits per pixel, a red pin over an address card.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "................",
            "......rrrr......",
            ".....rRRRRr.....",
            "....rRR..RRr....",
            "....rR....Rr....",
            "....rRR..RRr....",
            ".....rRRRRr.....",
            "......rRRr......",
            ".kkkkkkrrkkkkkk.",
            ".kwwwwwwrwwwwwk.",
            ".kwbbbbwwwwwwwk.",
            ".kwwwwwwwwwwwwk.",
            ".kwbbbbbbbbbbwk.",
            ".kwbbbbbbbwwwwk.",
            ".kwwwwwwwwwwwwk.",
            ".kkkkkkkkkkkkkk.",
        },
        {{'.', 0xFF00FF},
         {'k', 0x000000},
         {'w', 0xFFFFFF},
         {'r', 0x800000},
         {'R', 0xFF0000},
         {'b', 0x0000C0}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
