#include "kernel/layers/builtin/export/DrawContext.h"

DrawContext::DrawContext() noexcept : m_dc(nullptr) {}

DrawContext::DrawContext(HDC dc) noexcept : m_dc(dc) {}

DrawContext& DrawContext::operator=(const DrawContext& other) noexcept {
    m_dc = other.m_dc;
    return *this;
}
