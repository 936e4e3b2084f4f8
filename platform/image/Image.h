#pragma once
// The imaging kit: BMP, GIF, JPEG and PNG pictures read and written, turned to grey levels,
// rotated, resampled and drawn with a constant opacity onto 32-bit pixel rows.
//
// An Image holds its pixels as 0x00RRGGBB values, top row first, together with the depth
// the picture had in its file (1, 4, 8 or 24), the transparent colour of a GIF with a
// transparent index, and an optional opacity layer. A default-constructed image, or one
// whose load failed, is invalid: it has no pixels and every operation leaves it so.
//
// Errors: loads and saves answer false and leave the image invalid (loads) or unchanged
// (saves); LastError() gives a short text of the last failure for logs. Every file and byte
// block is untrusted: sizes are checked against the bytes present and against
// kMaxImageSide before anything is allocated. The libraries' own messages never leave here.
//
// Threads: an Image is a value; one thread at a time uses one image. Different images may be
// used on different threads at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::image {

// The kit's format codes, as its callers pass them.
enum class ImageFormat : int { Unknown = 0, Bmp = 1, Gif = 2, Jpeg = 3, Png = 4 };

// Largest side accepted in either direction, so width * height * 4 stays below 2^31.
constexpr int kMaxImageSide = 16384;
// Largest file read into memory.
constexpr size_t kMaxImageFileBytes = size_t{256} << 20;
// JPEG files are written at this quality.
constexpr int kJpegQuality = 75;

// 32-bit pixel rows owned by the caller, as a device surface or DIB section holds them.
// Row y of the picture as seen lies at pixels + (bottomUp ? height - 1 - y : y) * stride.
struct PixelTarget {
    uint32_t* pixels = nullptr; // borrowed; 0x00RRGGBB
    int width = 0;
    int height = 0;
    int stride = 0; // in pixels
    bool bottomUp = false;
};

class Image {
public:
    Image() = default;
    // An image of the given size filled with a colour; invalid when the size is not accepted.
    Image(int width, int height, uint32_t fill = 0);

    // Decodes bytes in the given format. Unknown (or any code outside 1..4) detects the
    // format from the content; a named format that fails to decode falls back to detection
    // in the order BMP, JPEG, GIF, PNG.
    bool Decode(std::span<const uint8_t> bytes, ImageFormat format);
    // Reads a whole file (path as UTF-8) and decodes it as Decode does.
    bool Load(const std::string& path, ImageFormat format);

    // Encodes the picture: BMP 24-bit, PNG 24-bit (32-bit with an opacity layer), JPEG at
    // kJpegQuality, GIF with the picture's own colours when they are at most 256, else a
    // fixed palette of 256 colours. False for an invalid image or an unknown format.
    bool Encode(ImageFormat format, std::vector<uint8_t>& out) const;
    // Creates or overwrites the file and writes the encoded picture.
    bool Save(const std::string& path, ImageFormat format) const;

    bool IsValid() const { return m_width > 0 && m_height > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 1, 4, 8 or 24: the depth of the source (24 for made or converted pictures; 8 after
    // GreyLevels).
    int BitsPerPixel() const { return m_bitsPerPixel; }
    uint32_t Pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t colour) {
        m_pixels[static_cast<size_t>(y) * m_width + x] = colour & 0x00FFFFFFu;
    }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Whether the source had a transparent palette index (GIF), and the colour to take as
    // transparent: that palette entry, or the background colour (black) otherwise.
    bool HasTransparency() const { return m_hasTransparentIndex; }
    uint32_t TransparentColour() const { return m_hasTransparentIndex ? m_transparent : 0; }

    // Grey levels: 0.299 red + 0.587 green + 0.114 blue, fractions dropped; the depth
    // becomes 8.
    void GreyLevels();
    // Turns the picture by the angle in degrees (counter-clockwise as seen) and enlarges it
    // to the turned bounding box; uncovered pixels are black and, with an opacity layer,
    // transparent. Nearest source pixel.
    void Rotate(float degrees);
    // Resizes to width x height with bilinear interpolation (box averaging when shrinking by
    // more than half). False, and nothing changed, for a size outside 1..kMaxImageSide.
    bool Resample(int width, int height);

    // Opacity layer: created fully opaque, set to one value, and a maximum that scales every
    // opacity as opacity * (maximum + 1) / 256 when drawing.
    bool HasAlpha() const { return !m_alpha.empty(); }
    void AlphaCreate();
    void AlphaSet(uint8_t opacity);
    void AlphaSetMax(uint8_t maximum) { m_alphaMax = maximum; }
    uint8_t AlphaMax() const { return m_alphaMax; }

    // Draws the picture with its top left at (x, y) of the target, limited to the area of
    // areaWidth x areaHeight pixels from the target's origin and to the target itself.
    // Opacity 255 copies, 0 leaves the target, others give
    // (target * (255 - a) + source * a) / 256 per channel, truncated. Without an opacity
    // layer every pixel is copied.
    void Draw(const PixelTarget& target, int x, int y, int areaWidth, int areaHeight) const;

    const std::string& LastError() const { return m_lastError; }

private:
    friend struct ImageCodecs;

    void Reset();
    bool Fail(const char* text);

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 24;
    std::vector<uint32_t> m_pixels;
    std::vector<uint8_t> m_alpha;
    uint8_t m_alphaMax = 255;
    bool m_hasTransparentIndex = false;
    uint32_t m_transparent = 0;
    mutable std::string m_lastError;
};

// The format the content announces by its first bytes, or Unknown.
ImageFormat DetectFormat(std::span<const uint8_t> bytes);

} // namespace platform::image
