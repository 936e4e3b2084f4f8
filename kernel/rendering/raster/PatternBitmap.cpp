#include "kernel/rendering/raster/PatternBitmap.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr uint16_t kSignature = 0x4D42; // "BM"
constexpr uint32_t kMaxSide = 0xFFFF;   // width and height are kept in 16 bits

// The colour reference of a pixel word: its bytes blue, green, red in memory order read as
// byte0 << 16 | byte1 << 8 | byte2.
uint32_t ColourReference(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// Little-endian fields read in order from the bytes given; a read past the end fails, and so
// does every read after it.
class FieldReader {
public:
    FieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Skip(size_t n) {
        if (!m_ok || n > m_size - m_offset) {
            m_ok = false;
            return false;
        }
        m_offset += n;
        return true;
    }
    template <typename T> bool Read(T& value) {
        const size_t n = sizeof(T);
        if (!m_ok || n > m_size - m_offset) {
            m_ok = false;
            return false;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= uint64_t{m_data[m_offset + i]} << (8 * i);
        }
        value = static_cast<T>(v);
        m_offset += n;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_ok = true;
};

} // namespace

bool PatternBitmap::LoadFromMemory(const uint8_t* data, size_t size) noexcept {
    m_owned = false;
    m_pixels.clear();
    m_basePixels.clear();
    if (data == nullptr) {
        return false;
    }
    FieldReader reader(data, size);
    uint16_t signature = 0;
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    if (!reader.Read(signature) || signature != kSignature || !reader.Skip(8) ||
        !reader.Read(pixelOffset) || !reader.Read(headerSize)) {
        return false;
    }
    int64_t width = 0;
    int64_t height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    if (headerSize == kInfoHeaderSize) {
        int32_t w = 0;
        int32_t h = 0;
        uint16_t planes = 0;
        if (!reader.Read(w) || !reader.Read(h) || !reader.Read(planes) || !reader.Read(bitCount) ||
            !reader.Read(compression) || !reader.Read(imageSize) || !reader.Skip(16)) {
            return false;
        }
        width = w;
        height = h;
    } else if (headerSize == kCoreHeaderSize) {
        // The core header holds 16-bit sizes; it stands for an info header with compression
        // 0, image size 0 and 2953 pixels per metre. Its colour table is not needed, since
        // colour tables are not applied.
        uint16_t w = 0;
        uint16_t h = 0;
        uint16_t planes = 0;
        if (!reader.Read(w) || !reader.Read(h) || !reader.Read(planes) || !reader.Read(bitCount)) {
            return false;
        }
        width = w;
        height = h;
    } else {
        return false;
    }
    m_bitsPerPixel = static_cast<uint8_t>(bitCount);
    // A top-down image (negative height) and sizes beyond 16 bits are not supported.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    const uint64_t rowSize = (uint64_t{bitCount} * static_cast<uint64_t>(width) + 31) / 32 * 4;
    const uint64_t computedSize = rowSize * static_cast<uint64_t>(height);
    uint64_t dataSize = imageSize;
    if (dataSize == 0 || compression == 0) {
        dataSize = computedSize;
    }
    // The pixels are read as 24-bit rows, whatever the bit count: both extents must lie in
    // the bytes given.
    const uint64_t row24 = (3 * static_cast<uint64_t>(width) - 1) / 4 * 4 + 4;
    const uint64_t read24 = row24 * static_cast<uint64_t>(height);
    if (pixelOffset > size || std::max(dataSize, read24) > size - pixelOffset) {
        return false;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
        m_pixels.assign(count, 0);
        m_basePixels.assign(count, 0);
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        m_basePixels.clear();
        return false;
    }
    const uint8_t* pixelData = data + pixelOffset;
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = pixelData + static_cast<size_t>(y) * row24;
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            const uint32_t word = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            const size_t index = static_cast<size_t>(y * width + x);
            m_pixels[index] = word;
            m_basePixels[index] = word;
        }
    }
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_noFileHeader = false;
    m_owned = true;
    return true;
}

void PatternBitmap::ReplaceColour(uint32_t oldColour, uint32_t newColour) noexcept {
    const uint32_t replacement = ColourReference(newColour); // the swap is its own inverse
    for (std::vector<uint32_t>* buffer : {&m_pixels, &m_basePixels}) {
        for (uint32_t& pixel : *buffer) {
            if (ColourReference(pixel) == (oldColour & 0x00FFFFFFu)) {
                pixel = (pixel & 0xFF000000u) | replacement;
            }
        }
    }
}

void PatternBitmap::SetBrightness(double x) noexcept {
    if (!(x >= -1.0 && x <= 1.0)) {
        return;
    }
    m_brightness = x;
    for (size_t i = 0; i < m_pixels.size() && i < m_basePixels.size(); ++i) {
        m_pixels[i] = AdjustColour(m_basePixels[i], x);
    }
}

uint32_t PatternBitmap::AdjustColour(uint32_t colour, double x) noexcept {
    uint32_t result = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double c = static_cast<double>((colour >> shift) & 0xFFu);
        const double v =
            x > 0 ? 255.0 - std::trunc((255.0 - c) * (1.0 - x)) : std::trunc(c * (1.0 + x));
        result |= static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)) << shift;
    }
    return result;
}
