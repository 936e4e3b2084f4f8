#pragma once
// The views hand fonts over field by field: the LOGFONTW fields in their order (height, width,
// escapement, orientation, weight, italic, underline, strike-out, character set, output and
// clip precision, quality, pitch and family) followed by the face name as a text. These
// helpers let a page read or write a whole LOGFONTW through such a getter or setter, and a
// view's getter answer through its out-pointers.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Bstr.h"
#include "platform/gdi/GdiTypes.h"

#include <algorithm>
#include <string>

// Calls get(&height, …, &pitchAndFamily, &faceName); on success stores the fields and the
// face name (cut to LF_FACESIZE - 1 characters) into `font` and answers true. A failure
// leaves `font` as it was.
template <typename Getter> bool ReadLogFontFields(LOGFONTW& font, Getter&& get) {
    LOGFONTW read{};
    BSTR face = nullptr;
    const HRESULT hr = get(&read.lfHeight, &read.lfWidth, &read.lfEscapement, &read.lfOrientation,
                           &read.lfWeight, &read.lfItalic, &read.lfUnderline, &read.lfStrikeOut,
                           &read.lfCharSet, &read.lfOutPrecision, &read.lfClipPrecision,
                           &read.lfQuality, &read.lfPitchAndFamily, &face);
    const std::u16string name = com::TakeText(face);
    if (FAILED(hr)) {
        return false;
    }
    const size_t length = std::min<size_t>(name.size(), LF_FACESIZE - 1);
    std::copy_n(name.begin(), length, read.lfFaceName);
    read.lfFaceName[length] = u'\0';
    font = read;
    return true;
}

// Calls set(height, …, pitchAndFamily, faceName) with the fields of `font`; its answer.
template <typename Setter> HRESULT WriteLogFontFields(const LOGFONTW& font, Setter&& set) {
    const ExtBSTR face(font.lfFaceName);
    return set(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight,
               font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet,
               font.lfOutPrecision, font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily,
               face.Get());
}

// A font getter's answer: the fields of `font` and a copy of its face name through the
// out-pointers. E_POINTER when one of them is null and E_OUTOFMEMORY when the face name cannot
// be copied, both with nothing written; else S_OK.
inline HRESULT StoreLogFontFields(const LOGFONTW& font, LONG* height, LONG* width, LONG* escapement,
                                  LONG* orientation, LONG* weight, BYTE* italic, BYTE* underline,
                                  BYTE* strikeOut, BYTE* charSet, BYTE* outPrecision,
                                  BYTE* clipPrecision, BYTE* quality, BYTE* pitchAndFamily,
                                  BSTR* faceName) {
    if (height == nullptr || width == nullptr || escapement == nullptr || orientation == nullptr ||
        weight == nullptr || italic == nullptr || underline == nullptr || strikeOut == nullptr ||
        charSet == nullptr || outPrecision == nullptr || clipPrecision == nullptr ||
        quality == nullptr || pitchAndFamily == nullptr || faceName == nullptr) {
        return E_POINTER;
    }
    BSTR face = SysAllocString(font.lfFaceName);
    if (face == nullptr) {
        return E_OUTOFMEMORY;
    }
    *height = font.lfHeight;
    *width = font.lfWidth;
    *escapement = font.lfEscapement;
    *orientation = font.lfOrientation;
    *weight = font.lfWeight;
    *italic = font.lfItalic;
    *underline = font.lfUnderline;
    *strikeOut = font.lfStrikeOut;
    *charSet = font.lfCharSet;
    *outPrecision = font.lfOutPrecision;
    *clipPrecision = font.lfClipPrecision;
    *quality = font.lfQuality;
    *pitchAndFamily = font.lfPitchAndFamily;
    *faceName = face;
    return S_OK;
}
