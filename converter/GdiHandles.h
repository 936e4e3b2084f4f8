#pragma once
// Owners of the drawing and memory resources the converter creates for the length of one
// call: the screen's context, memory contexts, drawing objects, selections and locks of
// global memory blocks. Each releases its resource when it goes, so every way out of a
// routine leaves no context, bitmap, palette or lock behind. Handles given to a holder are
// owned by it unless Release() hands them on.
//
// Threads: a holder belongs to the thread that made it, as the resource does.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GlobalMemory.h"

#include <cstddef>
#include <cstdint>

namespace converter {

// The screen's device context, released when the holder goes.
class ScreenDc {
public:
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (m_dc) {
            ReleaseDC(nullptr, m_dc);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// A memory context compatible with a context (the screen when null), deleted when it goes.
class MemoryDc {
public:
    explicit MemoryDc(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDc() {
        if (m_dc) {
            DeleteDC(m_dc);
        }
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// A drawing object (bitmap, palette, brush), deleted when it goes unless released.
template <typename Handle> class GdiOwned {
public:
    GdiOwned() = default;
    explicit GdiOwned(Handle handle) : m_handle(handle) {}
    ~GdiOwned() { Reset(); }
    GdiOwned(const GdiOwned&) = delete;
    GdiOwned& operator=(const GdiOwned&) = delete;
    Handle Get() const { return m_handle; }
    Handle Release() {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void Reset(Handle handle = nullptr) {
        if (m_handle) {
            DeleteObject(m_handle);
        }
        m_handle = handle;
    }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    Handle m_handle = nullptr;
};
using OwnedBitmap = GdiOwned<HBITMAP>;
using OwnedPalette = GdiOwned<HPALETTE>;
using OwnedBrush = GdiOwned<HBRUSH>;

// An object selected into a context; the previous object is selected back when it goes.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object)
        : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~Selection() {
        if (m_previous) {
            SelectObject(m_dc, m_previous);
        }
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool Selected() const { return m_previous != nullptr; }
    // Keeps the object selected after the holder goes.
    void Keep() { m_previous = nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A palette selected (foreground) and realized in a context; the previous palette is
// selected back when it goes. No palette does nothing.
class PaletteSelection {
public:
    PaletteSelection(HDC dc, HPALETTE palette)
        : m_dc(dc), m_previous(dc && palette ? SelectPalette(dc, palette, FALSE) : nullptr) {
        if (m_previous) {
            RealizePalette(dc);
        }
    }
    ~PaletteSelection() {
        if (m_previous) {
            SelectPalette(m_dc, m_previous, FALSE);
        }
    }
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;

private:
    HDC m_dc;
    HPALETTE m_previous;
};

// The address and size of a global memory block for as long as the holder lives. Null data
// for a handle that names no block.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block)
        : m_block(block), m_data(block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr),
          m_size(m_data ? GlobalSize(block) : 0) {}
    ~LockedBlock() {
        if (m_data) {
            GlobalUnlock(m_block);
        }
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    HGLOBAL m_block;
    uint8_t* m_data;
    size_t m_size;
};

// A global memory block, freed when the holder goes unless released.
class OwnedBlock {
public:
    OwnedBlock() = default;
    explicit OwnedBlock(HGLOBAL block) : m_block(block) {}
    ~OwnedBlock() {
        if (m_block) {
            GlobalFree(m_block);
        }
    }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    HGLOBAL Get() const { return m_block; }
    HGLOBAL Release() {
        HGLOBAL block = m_block;
        m_block = nullptr;
        return block;
    }
    void Reset(HGLOBAL block = nullptr) {
        if (m_block && m_block != block) {
            GlobalFree(m_block);
        }
        m_block = block;
    }
    explicit operator bool() const { return m_block != nullptr; }

private:
    HGLOBAL m_block = nullptr;
};

} // namespace converter
