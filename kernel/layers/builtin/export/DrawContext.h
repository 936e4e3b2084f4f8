#pragma once
// The device context carrier that the kernel server exports by its C++ symbols, for code
// linked against the kernel: a plain value that holds a device context without owning it
// (it never releases it). Default-constructed it holds null; copying copies the handle.
//
// The one class of the kernel that libcorvane.so exports besides its four entry points.

#include "platform/gdi/GdiTypes.h"

#define CARTAVION_KERNEL_EXPORT __attribute__((visibility("default")))

class CARTAVION_KERNEL_EXPORT DrawContext {
public:
    DrawContext() noexcept;
    explicit DrawContext(HDC dc) noexcept;
    DrawContext(const DrawContext& other) noexcept = default;
    DrawContext& operator=(const DrawContext& other) noexcept;
    ~DrawContext() = default;

    HDC Get() const noexcept { return m_dc; }

private:
    HDC m_dc;
};
