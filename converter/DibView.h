#pragma once
// A checked view of a locked DIB block: the header read field by field, the colour table and
// the pixel rows, opened only when the block holds all of them. Drawing calls take the
// block's own bytes as the header and colour table they expect.

#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"

#include <cstdlib>

namespace converter {

class DibView {
public:
    // True when the block holds a 40-byte header, N colour entries and every row of an
    // uncompressed DIB (or the header's image size of a compressed one).
    bool Open(const LockedBlock& block) noexcept {
        if (!ReadDibHeader({block.Data(), block.Size()}, m_header) ||
            m_header.biSize != kDibHeaderSize || m_header.biWidth <= 0 || m_header.biHeight == 0) {
            return false;
        }
        m_colours = DIBColorCount(m_header);
        if (m_colours > 256) {
            return false;
        }
        const uint64_t offset = kDibHeaderSize + uint64_t{m_colours} * 4;
        const uint64_t rows =
            m_header.biCompression == BI_RGB
                ? DibRowBytes(m_header.biWidth, m_header.biBitCount) *
                      static_cast<uint64_t>(std::llabs(static_cast<int64_t>(m_header.biHeight)))
                : m_header.biSizeImage;
        if (offset + rows > block.Size()) {
            return false;
        }
        m_base = block.Data();
        m_pixelBytes = block.Size() - static_cast<size_t>(offset);
        return true;
    }

    const BITMAPINFOHEADER& Header() const { return m_header; }
    uint32_t Colours() const { return m_colours; }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_base); }
    const uint8_t* Table() const { return m_base + kDibHeaderSize; }
    uint8_t* Pixels() const { return m_base + kDibHeaderSize + size_t{m_colours} * 4; }
    size_t PixelBytes() const { return m_pixelBytes; }
    size_t RowBytes() const {
        return static_cast<size_t>(DibRowBytes(m_header.biWidth, m_header.biBitCount));
    }
    int Width() const { return m_header.biWidth; }
    int Height() const { return static_cast<int>(std::llabs(m_header.biHeight)); }

private:
    BITMAPINFOHEADER m_header{};
    uint32_t m_colours = 0;
    uint8_t* m_base = nullptr;
    size_t m_pixelBytes = 0;
};

} // namespace converter
