// Draws the town layer's icon, the kernel module's bitmap resource 279: 16 x 16 pixels at
// 4 bits per pixel, a town symbol (a ringed dot) among the roofs of a town.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "................",
            "..r.........r...",
            ".rrr.......rrr..",
            "rrrrr.....rrrrr.",
            ".www.......www..",
            ".wkw..kkk..wkw..",
            ".www.kRRRk.www..",
            "....kRyyyRk.....",
            "....kRyyyRk.....",
            "....kRyyyRk.....",
            ".....kRRRk......",
            "......kkk...r...",
            "..r........rrr..",
            ".rrr......rrrrr.",
            ".www.......www..",
            ".wkw.......wkw..",
        },
        {{'.', 0xFFFFFF},
         {'k', 0x000000},
         {'w', 0xC0C0C0},
         {'r', 0xA04020},
         {'R', 0xFF0000},
         {'y', 0xFFFF00}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
