#pragma once
// Raster tiles for the raster viewer's tests: pictures of one fill colour with a one-pixel
// frame of another, written through the imaging kit, their world files, and the raster list
// line that a world file and the picture's size give.
//
// A world file holds six lines: pixel width, two rotation terms (0), negative pixel height,
// and the map position of the centre of the upper-left pixel. The list line names the outer
// corners of the outer pixels: x1 = left edge, y1 = top edge, x2 = right edge, y2 = bottom
// edge, each rounded to the nearest map unit.

#include "platform/image/Image.h"

#include <cstdint>
#include <string>

namespace fixtures {

struct WorldFile {
    double pixelWidth = 1;
    double pixelHeight = -1; // negative: rows go south
    double centreX = 0;      // of the upper-left pixel
    double centreY = 0;
};

// A width x height picture of fill (0x00RRGGBB) with a one-pixel frame of frame; false when
// it cannot be written.
bool WriteTile(const std::string& path, platform::image::ImageFormat format, int width, int height,
               uint32_t fill, uint32_t frame);
bool WriteWorldFile(const std::string& path, const WorldFile& world);
// "name,x1,y1,x2,y2,category".
std::string RasterListLine(const std::string& name, const WorldFile& world, int width, int height,
                           int category);

} // namespace fixtures
