/*
 * The top byte alone picks how a colour is translated, and every refusal returns before the result
 * is stored.
 */
#include "platform/gdi/OleColor.h"

#include "platform/gdi/Gdi.h"

namespace {

constexpr uint32_t kSystemColour = 0x80000000U;
constexpr uint32_t kPaletteRgb = 0x02000000U;
constexpr uint32_t kLastSystemColour = 30;

} // namespace

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE /*palette*/, COLORREF* result) {
    const uint32_t kind = color & 0xFF000000U;
    COLORREF translated = 0;
    if (kind == 0) {
        translated = color;
    } else if (kind == kSystemColour) {
        const uint32_t index = color & 0x00FFFFFFU;
        // The index is unsigned, so an upper limit is enough: 0x8000001E is index 30 and passes,
        // 0x8000001F is refused.
        if (index > kLastSystemColour) {
            return E_INVALIDARG;
        }
        translated = GetSysColor(static_cast<int>(index));
    } else if (kind == kPaletteRgb) {
        translated = color & 0x00FFFFFFU;
    } else {
        return E_INVALIDARG;
    }
    if (result != nullptr) {
        *result = translated;
    }
    return S_OK;
}
