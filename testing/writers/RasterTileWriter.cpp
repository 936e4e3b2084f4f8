#include "testing/writers/RasterTileWriter.h"

#include "testing/writers/FixtureBytes.h"

#include <cmath>
#include <cstdio>

namespace fixtures {

bool WriteTile(const std::string& path, platform::image::ImageFormat format, int width, int height,
               uint32_t fill, uint32_t frame) {
    platform::image::Image picture(width, height, fill);
    for (int x = 0; x < width; ++x) {
        picture.SetPixel(x, 0, frame);
        picture.SetPixel(x, height - 1, frame);
    }
    for (int y = 0; y < height; ++y) {
        picture.SetPixel(0, y, frame);
        picture.SetPixel(width - 1, y, frame);
    }
    return picture.Save(path, format);
}

bool WriteWorldFile(const std::string& path, const WorldFile& world) {
    char text[256];
    std::snprintf(text, sizeof text, "%.10g\n0\n0\n%.10g\n%.10g\n%.10g\n", world.pixelWidth,
                  world.pixelHeight, world.centreX, world.centreY);
    const std::string body(text);
    return WriteFileBytes(path, {body.begin(), body.end()});
}

std::string RasterListLine(const std::string& name, const WorldFile& world, int width, int height,
                           int category) {
    const double left = world.centreX - world.pixelWidth / 2;
    const double top = world.centreY - world.pixelHeight / 2;
    const double right = left + width * world.pixelWidth;
    const double bottom = top + height * world.pixelHeight;
    const auto round = [](double v) { return std::to_string(std::lround(v)); };
    return name + "," + round(left) + "," + round(top) + "," + round(right) + "," + round(bottom) +
           "," + std::to_string(category);
}

} // namespace fixtures
