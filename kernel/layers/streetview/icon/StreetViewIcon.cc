// Draws the street layer's icon, the kernel module's bitmap resource 280: 16 x 16 pixels at
// 4 bits per pixel, a road with its centre line crossing a smaller street.

#include "testing/writers/IconArt.h"

int main(int argc, char** argv) {
    const fixtures::IconArt art{
        {
            "................",
            "..........kggk..",
            "..........kggk..",
            "..........kggk..",
            "kkkkkkkkkkkggkkk",
            "gggggggggggggggg",
            "gggggggggggggggg",
            "yy.yy.yy.yy.yy.y",
            "gggggggggggggggg",
            "gggggggggggggggg",
            "kkkkkkkkkkkggkkk",
            "..........kggk..",
            "..........kggk..",
            "..........kggk..",
            "..........kggk..",
            "..........kggk..",
        },
        {{'.', 0xFFFFFF}, {'k', 0x000000}, {'g', 0x808080}, {'y', 0xFFFF00}},
    };
    return fixtures::WriteIconArt(argc, argv, art);
}
