// PNG files through libpng's simplified interface, which keeps libpng's error jumps inside
// the library: every failure comes back as a zero answer with the image structure freed.

#include "platform/image/ImageCodecs.h"

#include <png.h>

namespace platform::image {

namespace {

// Frees libpng's reading state on every way out.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

bool ImageCodecs::DecodePng(Image& image, std::span<const uint8_t> bytes) {
    image.Reset();
    PngImage png;
    if (bytes.empty() ||
        png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
        return Fail(image, "not a PNG file");
    }
    const bool hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool mapped = (png.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    const bool grey = (png.image.format & PNG_FORMAT_FLAG_COLOR) == 0;
    if (!Allocate(image, png.image.width, png.image.height, mapped || grey ? 8 : 24)) {
        return false;
    }
    png.image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(png.image));
    if (png_image_finish_read(&png.image, nullptr, buffer.data(), 0, nullptr) == 0) {
        image.Reset();
        return Fail(image, "PNG file damaged");
    }
    std::vector<uint32_t>& pixels = Pixels(image);
    if (hasAlpha) {
        Alpha(image).resize(pixels.size());
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = buffer.data() + i * 4;
        pixels[i] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        if (hasAlpha) {
            Alpha(image)[i] = p[3];
        }
    }
    return true;
}

bool ImageCodecs::EncodePng(const Image& image, std::vector<uint8_t>& out) {
    const bool hasAlpha = image.HasAlpha();
    const size_t channels = hasAlpha ? 4 : 3;
    std::vector<uint8_t> buffer;
    buffer.reserve(image.Pixels().size() * channels);
    for (size_t i = 0; i < image.Pixels().size(); ++i) {
        const uint32_t p = image.Pixels()[i];
        buffer.push_back(static_cast<uint8_t>(p));
        buffer.push_back(static_cast<uint8_t>(p >> 8));
        buffer.push_back(static_cast<uint8_t>(p >> 16));
        if (hasAlpha) {
            buffer.push_back(Alpha(image)[i]);
        }
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.Width());
    png.image.height = static_cast<png_uint_32>(image.Height());
    png.image.format = hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, buffer.data(), 0, nullptr) == 0) {
        return Fail(image, "PNG encoding failed");
    }
    out.resize(size);
    if (png_image_write_to_memory(&png.image, out.data(), &size, 0, buffer.data(), 0, nullptr) ==
        0) {
        out.clear();
        return Fail(image, "PNG encoding failed");
    }
    out.resize(size);
    return true;
}

} // namespace platform::image
