/*
 * Reads a font description, a comma-separated list of thirteen numbers and a face name, into a
 * TextFontRecord and turns such a record into a LOGFONTW. ParseTextFont passes each number through
 * FieldNumber and the name through NarrowFaceName, which limits its length in bytes. Malformed
 * input is not reported: unreadable or absent numbers become 0 and an absent name becomes Arial.
 */
#include "mapeditor/view/TextFont.h"

#include "platform/com/TextConvert.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace meview {
namespace {

// A field read as the leading integer of its text (blanks before it allowed); 0 when it is not
// a number.
int32_t FieldNumber(std::u16string_view field) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    // It stops at the first non-digit, so "12pt" gives 12; a number beyond 32 bits is an error and
    // gives 0.
    std::string narrow = com::ToUtf8(field);
    const size_t start = narrow.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    const char* first = narrow.data() + start;
    if (*first == '+') {
        ++first;
    }
    int32_t value = 0;
    const auto [last, error] = std::from_chars(first, narrow.data() + narrow.size(), value);
    return error == std::errc() ? value : 0;
}

} // namespace

// Each number and the face name must agree exactly; no value acts as a wildcard.
bool TextFontRecord::SameAs(const TextFontRecord& other) const {
    return height == other.height && width == other.width && escapement == other.escapement &&
           orientation == other.orientation && weight == other.weight && italic == other.italic &&
           underline == other.underline && strikeOut == other.strikeOut &&
           charSet == other.charSet && outPrecision == other.outPrecision &&
           clipPrecision == other.clipPrecision && quality == other.quality &&
           pitchAndFamily == other.pitchAndFamily && face == other.face;
}

LOGFONTW TextFontRecord::ToLogFont() const {
    LOGFONTW font;
    // The height goes over unscaled, since the text scale is applied later by
    // ObjectSurface::PushFont.
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    font.lfCharSet = charSet;
    font.lfOutPrecision = outPrecision;
    font.lfClipPrecision = clipPrecision;
    font.lfQuality = quality;
    font.lfPitchAndFamily = pitchAndFamily;
    const std::u16string wide = com::ToUtf16(face);
    const size_t count = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
    std::copy_n(wide.begin(), count, font.lfFaceName);
    return font;
}

std::string NarrowFaceName(std::u16string_view face) {
    std::string narrow = com::ToUtf8(face);
    if (narrow.size() <= TextFontRecord::kMaxFaceLength) {
        return narrow;
    }
    // The limit counts bytes, and narrow[cut] is the first byte to be dropped. If a character
    // straddles the limit, the cut moves back to its first byte and the whole character goes.
    size_t cut = TextFontRecord::kMaxFaceLength;
    // Back off over continuation bytes so the cut falls before a character's first byte.
    while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    narrow.resize(cut);
    return narrow;
}

TextFontRecord ParseTextFont(std::u16string_view description, const TextFontRecord& fallback) {
    if (description.empty()) {
        return fallback;
    }
    // Starting from zeros matters: fields after an early stop keep 0 and are not taken from
    // fallback, which serves only an empty description.
    std::array<int32_t, 13> numbers{};
    std::u16string_view rest = description;
    bool more = true;
    for (size_t i = 0; i < numbers.size() && more; ++i) {
        const size_t comma = rest.find(u',');
        const std::u16string_view field = rest.substr(0, comma);
        // An empty field ends the list: "-12,,5" gives height -12, zeros for the rest and Arial. A
        // field of blanks is not empty; it reads as 0 and parsing goes on.
        if (field.empty()) {
            more = false;
            break;
        }
        numbers[i] = FieldNumber(field);
        if (comma == std::u16string_view::npos) {
            more = false;
        } else {
            rest.remove_prefix(comma + 1);
        }
    }
    TextFontRecord font;
    font.height = numbers[0];
    font.width = numbers[1];
    font.escapement = numbers[2];
    font.orientation = numbers[3];
    font.weight = numbers[4];
    // The narrowing keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    font.italic = static_cast<uint8_t>(numbers[5]);
    font.underline = static_cast<uint8_t>(numbers[6]);
    font.strikeOut = static_cast<uint8_t>(numbers[7]);
    font.charSet = static_cast<uint8_t>(numbers[8]);
    font.outPrecision = static_cast<uint8_t>(numbers[9]);
    font.clipPrecision = static_cast<uint8_t>(numbers[10]);
    font.quality = static_cast<uint8_t>(numbers[11]);
    font.pitchAndFamily = static_cast<uint8_t>(numbers[12]);
    // The face name is the fourteenth field, when all thirteen numbers stand before it.
    font.face = more ? NarrowFaceName(rest.substr(0, rest.find(u','))) : std::string("Arial");
    // Reached with an empty name when the thirteenth comma ends the text or another comma follows
    // it directly.
    if (font.face.empty()) {
        font.face = "Arial";
    }
    return font;
}

} // namespace meview
