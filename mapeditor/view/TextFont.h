#pragma once
// The font record of the map editor view's texts, in the platform's narrow logical-font layout
// (face names of at most 31 characters), and the text form in which an object stores its text
// font: up to thirteen comma-separated numbers followed by the face name.

#include "platform/com/Bstr.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace meview {

struct TextFontRecord {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string face; // UTF-8, at most kMaxFaceLength bytes

    static constexpr size_t kMaxFaceLength = 31;

    // The numeric fields and the face names equal.
    bool SameAs(const TextFontRecord& other) const;
    // The wide logical font for the drawing context.
    LOGFONTW ToLogFont() const;
};

// A face name received as a wide text, in UTF-8 and cut to at most kMaxFaceLength bytes
// without splitting a character.
std::string NarrowFaceName(std::u16string_view face);

// An object's text font. An empty text gives `fallback`. Otherwise the fields between commas:
// fields 0 to 12 are read as integers (one that is not a number reads 0) until the first empty
// or missing field, the fields not read being 0; field 13 is the face name, "Arial" without it.
TextFontRecord ParseTextFont(std::u16string_view description, const TextFontRecord& fallback);

} // namespace meview
