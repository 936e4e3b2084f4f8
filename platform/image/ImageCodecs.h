#pragma once
// The codecs behind Image, shared by the sources of platform/image only. Each decoder fills
// the image or answers false with the image reset; each encoder appends to out.

#include "platform/image/Image.h"

namespace platform::image {

struct ImageCodecs {
    static bool DecodeBmp(Image& image, std::span<const uint8_t> bytes);
    static bool DecodePng(Image& image, std::span<const uint8_t> bytes);
    static bool DecodeJpeg(Image& image, std::span<const uint8_t> bytes);
    static bool DecodeGif(Image& image, std::span<const uint8_t> bytes);
    static bool EncodeBmp(const Image& image, std::vector<uint8_t>& out);
    static bool EncodePng(const Image& image, std::vector<uint8_t>& out);
    static bool EncodeJpeg(const Image& image, std::vector<uint8_t>& out);
    static bool EncodeGif(const Image& image, std::vector<uint8_t>& out);

    // Sets the size and allocates the pixels (black); false when the size is not accepted.
    static bool Allocate(Image& image, int64_t width, int64_t height, int bitsPerPixel);
    static std::vector<uint32_t>& Pixels(Image& image) { return image.m_pixels; }
    static std::vector<uint8_t>& Alpha(Image& image) { return image.m_alpha; }
    static const std::vector<uint8_t>& Alpha(const Image& image) { return image.m_alpha; }
    static void SetTransparent(Image& image, uint32_t colour) {
        image.m_hasTransparentIndex = true;
        image.m_transparent = colour;
    }
    static bool Fail(const Image& image, const char* text) {
        image.m_lastError = text;
        return false;
    }
};

} // namespace platform::image
