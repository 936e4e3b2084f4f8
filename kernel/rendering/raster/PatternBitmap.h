#pragma once
// The pattern BMP reader: turns a complete BMP file image held in memory into 32-bit pixels
// (bytes blue, green, red, 0 in memory, that is 0x00RRGGBB words), rows in file order (the
// bottom row of the displayed image first). The data are read as 24 bits per pixel whatever
// the header says, and colour tables are not applied: the reader serves the built-in hatch
// bitmaps, which are 24-bit.
//
// LoadFromMemory checks everything against the bytes it is given before it reads or allocates:
// the "BM" signature, an info header of 40 (BITMAPINFOHEADER) or 12 bytes (BITMAPCOREHEADER,
// whose 16-bit width and height are taken), a width and height of 1 ... 65535, and the pixel
// data (the header's image size and the 24-bit rows alike) inside the buffer. A failed load
// leaves the bitmap without pixels. One bitmap belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

class PatternBitmap {
public:
    PatternBitmap() noexcept = default;
    // Loads the image at once; Owned() tells whether that succeeded.
    PatternBitmap(const uint8_t* data, size_t size) { LoadFromMemory(data, size); }

    // True on success (the owned flag set); false, with no pixels, for a damaged or short
    // image or when memory runs out.
    bool LoadFromMemory(const uint8_t* data, size_t size) noexcept;

    // In the working and the base pixels, every pixel whose colour reference (its bytes in
    // memory order read as byte0 << 16 | byte1 << 8 | byte2) equals oldColour becomes newColour.
    void ReplaceColour(uint32_t oldColour, uint32_t newColour) noexcept;
    // Ignored outside -1 ... 1; else kept, and the working pixels rebuilt from the base pixels
    // with AdjustColour, so that changes never accumulate.
    void SetBrightness(double x) noexcept;
    // Per channel c: x > 0: 255 - trunc((255 - c) * (1 - x)); x <= 0: trunc(c * (1 + x)).
    // The top byte is kept.
    static uint32_t AdjustColour(uint32_t colour, double x) noexcept;

    bool Owned() const noexcept { return m_owned; }
    bool HasPixels() const noexcept { return !m_pixels.empty(); }
    uint8_t BitsPerPixel() const noexcept { return m_bitsPerPixel; }
    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    double Brightness() const noexcept { return m_brightness; }
    // Width * height words, or null before a successful load. Owned by the bitmap; stays in
    // place until the next load.
    const uint32_t* Pixels() const noexcept { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const uint32_t* BasePixels() const noexcept {
        return m_basePixels.empty() ? nullptr : m_basePixels.data();
    }

    static constexpr uint32_t kInfoHeaderSize = 40;
    static constexpr uint32_t kCoreHeaderSize = 12;
    static constexpr size_t kFileHeaderSize = 14;
    static constexpr uint32_t kCorePixelsPerMetre = 2953;

private:
    bool m_owned = false;
    bool m_noFileHeader = false; // always clear: every input starts with its file header
    uint8_t m_bitsPerPixel = 0;
    int32_t m_width = 3; // until an image is loaded
    int32_t m_height = 4;
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_basePixels;
    double m_brightness = 0.0;
};
