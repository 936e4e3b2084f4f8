#include "kernel/rendering/raster/RasterEngine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr WORD kSurfaceBitCount = 32;
constexpr size_t kColourTableEntries = 256;

// A screen DC taken for the call, released on every way out.
class TargetDc {
public:
    explicit TargetDc(HDC* target)
        : m_dc(target != nullptr && *target != nullptr ? *target : GetDC(nullptr)),
          m_screen(target == nullptr || *target == nullptr) {}
    ~TargetDc() {
        if (m_screen && m_dc != nullptr) {
            ReleaseDC(nullptr, m_dc);
        }
    }
    TargetDc(const TargetDc&) = delete;
    TargetDc& operator=(const TargetDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    bool m_screen;
};

} // namespace

RasterEngine::RasterEngine() : m_core(std::make_unique<RasterCore>()) {}

RasterEngine::~RasterEngine() = default;

int RasterEngine::Initialize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A second initialisation releases the first surface rather than leaking it.
    if (m_record.attached) {
        DestroySurface();
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    const int result = CreateSurface(target);
    if (result == 0) {
        m_core->ActivateSurface(m_record);
    }
    m_backupPixels.clear();
    m_backup = false;
    return result;
}

void RasterEngine::Terminate() {
    DestroySurface();
    m_backupPixels.clear();
    m_backupPixels.shrink_to_fit();
    m_backup = false;
}

bool RasterEngine::Paint(HDC* /*target*/) {
    return true;
}

int RasterEngine::CreateSurface(HDC* /*target*/) {
    return 0;
}

int RasterEngine::DestroySurface() {
    if (m_record.attached) {
        m_core->DetachSurface(m_record);
    }
    return 0;
}

int RasterEngine::Resize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height) {
    const uint32_t previousFill = m_core->SetFillColour(0);
    DestroySurface();
    if (m_backup) {
        m_backupPixels.clear();
        m_backupPixels.shrink_to_fit();
    }
    m_backup = false;
    const int32_t oldX = m_x;
    const int32_t oldY = m_y;
    const int32_t oldWidth = m_width;
    const int32_t oldHeight = m_height;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    const int result = CreateSurface(target);
    if (result != 0) {
        m_x = oldX;
        m_y = oldY;
        m_width = oldWidth;
        m_height = oldHeight;
        return result;
    }
    m_core->ActivateSurface(m_record);
    m_core->SetFillColour(previousFill);
    return 0;
}

void RasterEngine::SetBackup(bool flag) {
    if (flag) {
        const size_t count =
            static_cast<size_t>(std::max(0, m_width)) * static_cast<size_t>(std::max(0, m_height));
        if (m_backupPixels.size() != count) {
            m_backupPixels.assign(count, 0);
        }
        if (m_pixels != nullptr && count != 0) {
            std::memcpy(m_backupPixels.data(), m_pixels, count * sizeof(uint32_t));
        }
    } else {
        m_backupPixels.clear();
        m_backupPixels.shrink_to_fit();
    }
    m_backup = flag;
}

void RasterEngine::RestoreBackup() {
    const size_t count =
        static_cast<size_t>(std::max(0, m_width)) * static_cast<size_t>(std::max(0, m_height));
    if (m_backup && m_pixels != nullptr && !m_backupPixels.empty() &&
        m_backupPixels.size() == count) {
        std::memcpy(m_pixels, m_backupPixels.data(), count * sizeof(uint32_t));
    }
}

DibRasterEngine::~DibRasterEngine() {
    // Callers terminate first; a forgotten surface is still given back.
    DestroySurface();
}

int DibRasterEngine::Initialize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (m_record.attached) {
        DestroySurface();
    }
    m_memoryDc = nullptr;
    m_dib = nullptr;
    m_pixels = nullptr;
    return RasterEngine::Initialize(target, x, y, width, height);
}

int DibRasterEngine::CreateSurface(HDC* target) {
    TargetDc dc(target);
    // Header and room for 256 colours, as the DIB functions expect of a full block.
    std::vector<uint8_t> block;
    try {
        block.assign(sizeof(BITMAPINFOHEADER) + kColourTableEntries * sizeof(RGBQUAD), 0);
    } catch (const std::bad_alloc&) {
        return kNoHeaderMemory;
    }
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = kInfoHeaderSize;
    info->bmiHeader.biWidth = m_width;
    info->bmiHeader.biHeight = m_height; // positive: bottom-up, buffer row 0 is the bottom line
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = kSurfaceBitCount;
    info->bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc.Get(), info, DIB_RGB_COLORS, &bits, nullptr, 0);
    block.clear();
    if (dib == nullptr || bits == nullptr) {
        if (dib != nullptr) {
            DeleteObject(dib);
        }
        return kDibSectionFailed;
    }
    BITMAP bitmap{};
    if (GetObjectW(dib, sizeof(BITMAP), &bitmap) == 0) {
        DeleteObject(dib);
        return kBitmapQueryFailed;
    }
    HDC memory = CreateCompatibleDC(dc.Get());
    if (memory == nullptr) {
        DeleteObject(dib);
        return kMemoryDcFailed;
    }
    m_previousBitmap = SelectObject(memory, dib);
    m_dib = dib;
    m_memoryDc = memory;
    m_bitmap = bitmap;
    m_pixels = static_cast<uint32_t*>(bits);
    m_core->AttachSurface(m_record, m_pixels, bitmap.bmWidth, bitmap.bmHeight);
    return 0;
}

bool DibRasterEngine::Paint(HDC* target) {
    m_core->ResetDashPhase();
    if (target == nullptr || *target == nullptr) {
        return true;
    }
    return BitBlt(*target, m_x, m_y, m_bitmap.bmWidth, m_bitmap.bmHeight, m_memoryDc, 0, 0,
                  SRCCOPY) == TRUE;
}

bool DibRasterEngine::LoadFrom(HDC source) {
    if (source == nullptr || m_memoryDc == nullptr) {
        return false;
    }
    return BitBlt(m_memoryDc, 0, 0, m_bitmap.bmWidth, m_bitmap.bmHeight, source, m_x, m_y,
                  SRCCOPY) == TRUE;
}

bool DibRasterEngine::StoreTo(HDC target) {
    if (target == nullptr || m_memoryDc == nullptr) {
        return false;
    }
    return BitBlt(target, m_x, m_y, m_bitmap.bmWidth, m_bitmap.bmHeight, m_memoryDc, 0, 0,
                  SRCCOPY) == TRUE;
}

int DibRasterEngine::DestroySurface() {
    const int result = RasterEngine::DestroySurface();
    if (m_memoryDc != nullptr) {
        SelectObject(m_memoryDc, m_previousBitmap);
        DeleteDC(m_memoryDc);
        m_memoryDc = nullptr;
    }
    m_previousBitmap = nullptr;
    m_pixels = nullptr;
    if (m_dib != nullptr) {
        DeleteObject(m_dib);
        m_dib = nullptr;
    }
    m_bitmap = BITMAP{};
    return result;
}

BufferRasterEngine::~BufferRasterEngine() {
    BufferRasterEngine::DestroySurface();
}

int BufferRasterEngine::CreateSurface(HDC* /*target*/) {
    if (m_width <= 0 || m_height <= 0) {
        return kNoHeaderMemory;
    }
    try {
        m_buffer.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
        m_core->AttachSurface(m_record, m_buffer.data(), m_width, m_height);
    } catch (const std::bad_alloc&) {
        m_buffer.clear();
        return kNoHeaderMemory;
    }
    m_pixels = m_buffer.data();
    return 0;
}

int BufferRasterEngine::DestroySurface() {
    RasterEngine::DestroySurface();
    m_pixels = nullptr;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return 0;
}
