#include "platform/gdi/OleColor.h"

#include "platform/gdi/Gdi.h"

namespace {

constexpr uint32_t kRgbForm = 0x00;
constexpr uint32_t kPaletteIndexForm = 0x01;
constexpr uint32_t kPaletteRgbForm = 0x02;
constexpr uint32_t kSystemForm = 0x80;
// The system display elements GetSysColor knows.
constexpr uint32_t kSystemColorCount = 31;

} // namespace

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out) {
    COLORREF result = 0;
    switch (color >> 24) {
    case kRgbForm:
    case kPaletteRgbForm:
        result = color;
        break;
    case kPaletteIndexForm:
        if ((color & 0x00FF0000U) != 0) {
            return E_INVALIDARG;
        }
        if (palette != nullptr && (color & 0xFFFFU) >= GetPaletteEntries(palette, 0, 0, nullptr)) {
            return E_INVALIDARG;
        }
        result = color;
        break;
    case kSystemForm:
        if ((color & 0x00FFFFFFU) >= kSystemColorCount) {
            return E_INVALIDARG;
        }
        result = GetSysColor(static_cast<int>(color & 0xFFFFU));
        break;
    default:
        return E_INVALIDARG;
    }
    if (out != nullptr) {
        *out = result;
    }
    return S_OK;
}
