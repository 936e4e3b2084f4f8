/*
 * Copies the street view's display settings into the render configuration when they are marked
 * changed. Update looks up the target, takes the marks down, and writes the fonts, the dimming,
 * the visibility, the spaces and then the colours and dash patterns by street category. The fonts
 * have a mark of their own, so a change of colour does not write them again.
 */
#include "kernel/layers/streetview/StreetRenderSetup.h"

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <string>

namespace {

// The configuration keeps face names as single-byte text.
std::string FaceOf(const LOGFONTW& font) {
    const size_t length = std::char_traits<char16_t>::length(font.lfFaceName);
    const std::u16string face(font.lfFaceName, std::min<size_t>(length, LF_FACESIZE - 1));
    const AnsiString narrow(WideString(face.c_str()));
    // A std::string cannot be built from a null pointer, so a null text becomes an empty name.
    return std::string(narrow.CStr() != nullptr ? narrow.CStr() : "");
}

// The street fonts are framed, rotatable and smoothed; the others as the flags say.
struct FontFlags {
    bool frame;
    bool rotatable;
    bool smoothed;
};

void SetFont(CRenderConfiguration& configuration, int32_t index, const LOGFONTW& font,
             FontFlags flags) {
    // A negative index names no font to set, and the configuration stays as it is.
    if (index < 0) {
        return;
    }
    const std::string face = FaceOf(font);
    RenderFont target;
    target.name = face.c_str();
    // The target keeps the height in one signed byte. Without the limits a height of -200 would
    // wrap to 56; with them it becomes -128.
    target.height = static_cast<int8_t>(std::clamp(font.lfHeight, -128, 127));
    target.weight = font.lfWeight;
    target.italic = font.lfItalic != 0;
    target.underline = font.lfUnderline != 0;
    target.strikeout = font.lfStrikeOut != 0;
    target.frame = flags.frame;
    target.rotatable = flags.rotatable;
    target.smoothed = flags.smoothed;
    configuration.SetGroupFont(0, index, target);
}

} // namespace

CStreetRenderSetup::CStreetRenderSetup(CStreetView& view, CRenderConfiguration* configuration)
    : m_view(view), m_configuration(configuration) {}

int32_t CStreetRenderSetup::CategoryOfEntry(size_t entry) {
    if (entry >= 1 && entry <= 7) {
        return static_cast<int32_t>(entry);
    }
    if (entry == 9 || entry == 10) {
        return static_cast<int32_t>(entry) - 1;
    }
    return 0;
}

// Each pair reads as a bit mask and its length in bits: 0xF0FFF over 24 bits is 12 set, 4 clear, 4
// set and 4 clear, which makes a dash and a dot.
CRenderConfiguration::LinePattern CStreetRenderSetup::PatternOfPenStyle(int32_t penStyle) {
    switch (penStyle) {
    case 1:
        return {0xFFF, 16};
    case 2:
        return {0xF, 8};
    case 3:
        return {0xF0FFF, 24};
    case 4:
        return {0xF0F0FFF, 32};
    default:
        return {};
    }
}

CRenderConfiguration* CStreetRenderSetup::Configuration() const {
    return m_configuration != nullptr ? m_configuration : m_view.RenderConfiguration();
}

bool CStreetRenderSetup::Update() {
    CRenderConfiguration* target = Configuration();
    // Without a configuration the mark stays up, so the settings are still brought in once there
    // is one.
    if (!m_changed || target == nullptr) {
        return false;
    }
    m_changed = false;
    target->SetChanged(false);
    CRenderConfiguration& configuration = *target;
    if (m_fontsChanged) {
        ApplyFonts(configuration);
        m_fontsChanged = false;
    }
    double dim = 1.0;
    m_view.get_DimmFactor(&dim);
    configuration.SetStreetDimFactor(dim);
    configuration.SetShowStreetLine(m_view.IsVisibleNow());
    configuration.SetSignTextAdditionalSpace(m_view.SignTextAdditionalSpace());
    configuration.SetSignTextCheckSpace(m_view.SignTextCheckSpace());
    // One space serves both directions, so the larger distance is taken: 10 across and 25 down
    // give 25.
    configuration.SetStreetNameAdditionalSpace(std::max(m_view.CityTextMinimalHorizontalDistance(),
                                                        m_view.CityTextMinimalVerticalDistance()));
    configuration.SetStreetNameCheckSpace(0);
    const SegmentPalette& inner = m_view.InnerPalette();
    const SegmentPalette& outer = m_view.OuterPalette();
    for (int32_t i = 1; i < m_view.SegmentColourCount(); ++i) {
        const auto entry = static_cast<size_t>(i);
        const int32_t category = CategoryOfEntry(entry);
        if (category == 0) {
            continue;
        }
        // The colour count and the palettes' sizes are separate values; an entry beyond a
        // palette's end reads as colour 0 and pen style 0, which is solid.
        const uint32_t innerColour =
            entry < inner.entries.size() ? inner.entries[entry].penColour : 0;
        const uint32_t outerColour =
            entry < outer.entries.size() ? outer.entries[entry].penColour : 0;
        configuration.SetStreetInnerColor(category, innerColour);
        configuration.SetStreetFrameColor(category, outerColour);
        const int32_t penStyle = entry < inner.entries.size() ? inner.entries[entry].penStyle : 0;
        configuration.SetStreetLinePattern(category, PatternOfPenStyle(penStyle));
    }
    return true;
}

// The configuration says which font index each use has, and the view supplies the font record. The
// sign font is the only one of the four that is not smoothed.
void CStreetRenderSetup::ApplyFonts(CRenderConfiguration& configuration) {
    SetFont(configuration, configuration.GetHouseNumberFont(), m_view.Font(tfHOUSENUMBER),
            {false, false, true});
    SetFont(configuration, configuration.GetSignFont(), m_view.Font(tfSIGN), {false, false, false});
    SetFont(configuration, configuration.GetStreetFont(1, 0), m_view.Font(tfBIGCITYSTREET),
            {true, true, true});
    SetFont(configuration, configuration.GetStreetFont(8, 0), m_view.Font(tfSMALLCITYSTREET),
            {true, true, true});
}
