#pragma once
// OLE colours: the colour values that component properties carry. The high byte tells the
// form: 0x00 an RGB colour reference, 0x01 a palette index (low word), 0x02 a palette-relative
// RGB colour, 0x80 a system display element (low word, as GetSysColor takes it).
//
// OleTranslateColor turns one into a colour reference: an RGB or palette-relative value as it
// stands, a palette index as the palette-index reference (checked against the palette's size
// when one is given), a system colour as the element's fixed colour of the headless desktop.
// A system index outside the table, a palette index beyond the given palette, or any other
// high byte answers E_INVALIDARG. out may be null when only the check is wanted. Any thread.

#include "platform/com/Hresult.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

using OLE_COLOR = uint32_t;

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* out);
