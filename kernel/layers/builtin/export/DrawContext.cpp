#include "kernel/layers/builtin/export/DrawContext.h"

DrawContext::DrawContext() noexcept : m_dc(nullptr) {}

DrawContext::DrawContext(HDC dc) noexcept : m_dc(dc) {}

// Defined here, not in the class, so that the server exports it.
DrawContext& DrawContext::operator=(const DrawContext& other) noexcept = default;
