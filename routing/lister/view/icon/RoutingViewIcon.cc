// Draws the routing layer's icon, the routing module's bitmap resource 214: 16 x 16 pixels at
// 4 bits per pixel, a route line winding from a green start flag to a red destination flag.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "................",
            ".kgg............",
            ".kggg...........",
            ".kgg............",
            ".k..............",
            ".kbbbbbbbb......",
            "..bbbbbbbbb.....",
            "..........bb....",
            "...........bb...",
            "......bbbbbbb...",
            ".....bbbbbbb....",
            ".....bb.....krr.",
            ".....bb.....krrr",
            "......bbbbbbkrr.",
            ".......bbbbbk...",
            "............k...",
        },
        {{'.', 0xFFFFFF}, {'k', 0x000000}, {'g', 0x00C000}, {'r', 0xFF0000}, {'b', 0x2040C0}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
