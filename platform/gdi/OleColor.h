#pragma once
// OleTranslateColor: an OLE colour (OLE_COLOR) into a COLORREF.
//   0x00bbggrr  a plain RGB colour, given back unchanged;
//   0x800000nn  the system colour nn (0 to 30), translated through GetSysColor;
//   0x01000nnn  a palette index: only with a palette, which the headless desktop has none
//               of, so it is refused;
//   0x02bbggrr  a palette-relative RGB colour: the RGB part.
// Anything else is refused with E_INVALIDARG and *result left alone. result may be null to
// test a colour only. The palette is accepted for the platform's signature; the
// headless desktop maps none.

#include "platform/com/Hresult.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>

using OLE_COLOR = uint32_t;

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);
