#pragma once
// The raster engine object: one raster core and one surface, handed to a device context as a
// finished picture. BufferRasterEngine keeps the surface in a plain owned buffer that no
// device context sees (the cover grids count cells in it). DibRasterEngine keeps the pixels in a
// 32-bit bottom-up DIB section selected into a memory device context, so the core draws straight
// into the DIB's bits (buffer row 0 is the bottom line of the picture) and a paint is one
// BitBlt. GDI text and bitmaps drawn on GetMemoryDC() land in the same pixels.
//
// Return codes of Initialize, CreateSurface and Resize: 0 success, kNoHeaderMemory (-2),
// kDibSectionFailed (-3), kBitmapQueryFailed (-4), kMemoryDcFailed (-5); a failed Resize
// leaves the engine without a surface and its previous placement. Paint answers false when
// the blit fails and true without a target.
//
// Ownership: the engine owns its core, DIB section, memory context and backup buffer; the
// target HDC pointers are borrowed for the call. Callers call Terminate before destruction.
//
// Threads: one painting thread per engine, serialised by the renderer's lock.

#include "kernel/rendering/raster/RasterCore.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

class RasterEngine {
public:
    static constexpr int kNoHeaderMemory = -2;
    static constexpr int kDibSectionFailed = -3;
    static constexpr int kBitmapQueryFailed = -4;
    static constexpr int kMemoryDcFailed = -5;

    RasterEngine();
    virtual ~RasterEngine();
    RasterEngine(const RasterEngine&) = delete;
    RasterEngine& operator=(const RasterEngine&) = delete;

    // Stores the placement, creates the surface and, on success, makes it current in the
    // core; the backup flag is cleared. A second call first releases the surface it has.
    virtual int Initialize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void Terminate();
    virtual bool Paint(HDC* target);
    virtual int CreateSurface(HDC* target);
    virtual int DestroySurface();
    virtual HDC GetMemoryDC() const { return nullptr; }

    // Replaces the surface by one of the new size; the drawing state starts afresh except for
    // the fill colour.
    int Resize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height);
    void SetBackup(bool flag);
    bool HasBackup() const { return m_backup; }
    void RestoreBackup();

    RasterCore& Core() { return *m_core; }
    RasterSurfaceRecord& Surface() { return m_record; }
    uint32_t* Pixels() const { return m_pixels; }
    int32_t X() const { return m_x; }
    int32_t Y() const { return m_y; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

protected:
    RasterSurfaceRecord m_record;
    uint32_t* m_pixels = nullptr; // the surface's bits, owned by the concrete form
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_backupPixels;
    bool m_backup = false;
    std::unique_ptr<RasterCore> m_core;
};

class DibRasterEngine final : public RasterEngine {
public:
    DibRasterEngine() = default;
    ~DibRasterEngine() override;

    int Initialize(HDC* target, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Paint(HDC* target) override;
    int CreateSurface(HDC* target) override;
    int DestroySurface() override;
    HDC GetMemoryDC() const override { return m_memoryDc; }

    // The DIB's description (bmWidth, bmHeight, bmBits ...), zero without a surface.
    const BITMAP& GetBitmap() const { return m_bitmap; }

    // Copies between the surface and a device context at the engine's placement, as Paint
    // does, without touching the drawing state: LoadFrom takes the context's picture into the
    // surface, StoreTo hands the surface's picture to the context. False without a surface or
    // context, or when the copy fails (the surface or context is then left as it was).
    bool LoadFrom(HDC source);
    bool StoreTo(HDC target);

private:
    HDC m_memoryDc = nullptr;
    HBITMAP m_dib = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    BITMAP m_bitmap{};
};

// A surface of width * height words in a buffer the engine owns, zeroed on creation; nothing is
// painted anywhere. CreateSurface answers kNoHeaderMemory when the buffer cannot be allocated.
class BufferRasterEngine final : public RasterEngine {
public:
    BufferRasterEngine() = default;
    ~BufferRasterEngine() override;

    int CreateSurface(HDC* target) override;
    int DestroySurface() override;

private:
    std::vector<uint32_t> m_buffer;
};
