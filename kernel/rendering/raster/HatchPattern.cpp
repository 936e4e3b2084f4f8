/*
 * Decodes a built-in BMP into a PatternBitmap and keeps a FillPattern whose pixel pointer looks
 * into it. Rebuild stores the two together, so a setter that finds a descriptor can use the bitmap
 * without testing it. The line and background setters replace the old colour by value before they
 * store the new one, so the stored colours have to match the base pixels. Without a descriptor
 * they just store the colour for the next rebuild.
 */
#include "kernel/rendering/raster/HatchPattern.h"

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"

HatchPattern::HatchPattern(int32_t kind, uint32_t backgroundColour, uint32_t lineColour)
    : m_kind(kind >= 0 && kind < kKindCount ? kind : 0), m_backgroundColour(backgroundColour),
      m_lineColour(lineColour) {
    Rebuild();
}

void HatchPattern::SetKind(int32_t kind) {
    if (kind < 0 || kind >= kKindCount) {
        return;
    }
    m_kind = kind;
    Rebuild();
}

// Both members are cleared first, so each early return leaves a null descriptor, which means a
// solid fill.
void HatchPattern::Rebuild() {
    m_descriptor.reset();
    m_bitmap.reset();
    const char* text = BuiltInText(m_kind);
    if (text == nullptr) {
        return;
    }
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t length = 0;
    if (!Base64Decode(AnsiString(text), bytes, length) || length == 0) {
        return;
    }
    auto bitmap = std::make_unique<PatternBitmap>(bytes.get(), length);
    bytes.reset();
    if (!bitmap->HasPixels()) {
        return;
    }
    auto descriptor = std::make_unique<FillPattern>();
    descriptor->kind = m_kind;
    descriptor->lineColour = m_lineColour;
    descriptor->backgroundColour = RasterCore::SwapRedBlue(m_backgroundColour);
    // This points into the bitmap's own vector. Recolouring edits that vector in place and moving
    // the unique_ptr does not move the bitmap, so the pointer stays valid.
    descriptor->pixels = bitmap->Pixels();
    descriptor->width = bitmap->Width();
    descriptor->height = bitmap->Height();
    descriptor->transparent = nullptr;
    if (m_backgroundColour != kWhite) {
        bitmap->ReplaceColour(kWhite, m_backgroundColour);
    }
    if (m_lineColour != kBlack) {
        bitmap->ReplaceColour(kBlack, m_lineColour);
    }
    m_bitmap = std::move(bitmap);
    m_descriptor = std::move(descriptor);
}

void HatchPattern::SetLineColour(uint32_t colour) noexcept {
    if (m_descriptor != nullptr) {
        m_descriptor->lineColour = colour;
        m_bitmap->ReplaceColour(m_lineColour, colour);
    }
    m_lineColour = colour;
}

void HatchPattern::SetBackgroundColour(uint32_t colour) noexcept {
    if (m_descriptor != nullptr) {
        m_descriptor->backgroundColour = RasterCore::SwapRedBlue(colour);
        m_bitmap->ReplaceColour(m_backgroundColour, colour);
    }
    m_backgroundColour = colour;
}

void HatchPattern::SetTransparentColour(uint32_t colour) noexcept {
    m_transparentColour = colour;
    // Red comes first: 0x00332211 is stored as 0x11, 0x22, 0x33. The descriptor points at this
    // member array.
    m_transparentRgb = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                        static_cast<uint8_t>(colour >> 16)};
    if (m_descriptor != nullptr) {
        m_descriptor->transparent = m_transparentRgb.data();
    }
}

void HatchPattern::SetBrightness(double x) noexcept {
    if (m_descriptor == nullptr) {
        return;
    }
    m_bitmap->SetBrightness(x);
    m_descriptor->pixels = m_bitmap->Pixels();
}
