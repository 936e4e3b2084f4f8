/*
 * Copies the town view's settings into the render configuration's town part. Update makes the four
 * fonts on its first run and then, if something was marked changed, writes sizes, colours and
 * visibility and clears the mark. The font indexes gained there are the shared state: FirstUpdate
 * and AssignFontsByClass work from them, so both do nothing useful before an Update.
 */
#include "kernel/layers/townview/TownRenderSetup.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <string>

namespace {

// The font mapper keeps face names as single-byte text and widens them unit by unit; a
// character beyond that range has no narrow form and becomes "?".
std::string NarrowFaceName(const LOGFONTW& font) {
    std::string name;
    // The bound on LF_FACESIZE stops the loop for a name that fills the field without a
    // terminating zero. 0xE4 is kept as one byte, while 0x141 becomes "?".
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) {
        const char16_t unit = font.lfFaceName[i];
        name.push_back(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    }
    return name;
}

// The render font of a view's font description: the height cut to its low byte, frame and
// smoothing on, not rotatable, option 0.
RenderFont ToRenderFont(const LOGFONTW& font, const std::string& name) {
    RenderFont result;
    result.name = name.c_str();
    // Going through unsigned and back keeps the sign of small heights: -12 has the low byte 0xF4,
    // which is -12 again. Heights from -128 to 127 survive unchanged.
    result.height = static_cast<int8_t>(static_cast<uint32_t>(font.lfHeight) & 0xFFU);
    result.weight = font.lfWeight;
    result.underline = font.lfUnderline != 0;
    result.strikeout = font.lfStrikeOut != 0;
    result.italic = font.lfItalic != 0;
    result.option = 0;
    result.frame = true;
    result.rotatable = false;
    result.smoothed = true;
    return result;
}

} // namespace

CTownRenderSetup::CTownRenderSetup(CRenderConfiguration* configuration,
                                   const ITownViewSettings* view)
    : m_configuration(configuration), m_view(view) {}

void CTownRenderSetup::CreateFonts() {
    if (!m_fontIndexes.empty() || m_configuration == nullptr || m_view == nullptr) {
        return;
    }
    for (int i = 0; i < ITownViewSettings::kFonts; ++i) {
        const LOGFONTW font = m_view->GetFont(i);
        const std::string name = NarrowFaceName(font);
        // The index is stored whatever it is, so that position i in m_fontIndexes stays font i of
        // the view.
        m_fontIndexes.push_back(m_configuration->AddFont(ToRenderFont(font, name), false, 0));
    }
}

bool CTownRenderSetup::Update() {
    // Comes before the change test and before FirstUpdate, which loops over the indexes made here.
    CreateFonts();
    if (!m_changed || m_configuration == nullptr || m_view == nullptr) {
        return false;
    }
    m_changed = false;
    m_configuration->SetDimMode(0);
    if (m_firstUpdatePending) {
        FirstUpdate();
        m_firstUpdatePending = false;
    }
    TownConfiguration& town = m_configuration->Town();
    town.SetDimFactor(m_view->GetDimFactor());
    town.SetNamesVisible(m_view->IsVisible());
    town.SetSymbolSizeMin(m_view->GetSymbolSizeMin());
    town.SetSymbolSizeMax(m_view->GetSymbolSizeMax());
    const int32_t kind = m_view->GetSymbolKind();
    // A kind outside 0 to 4 leaves the configuration's previous kind in place; the remaining
    // settings are still written.
    if (kind >= 0 && kind <= kMaxSymbolKind) {
        town.SetSymbolKind(kind);
    }
    constexpr uint32_t kWhite = 16777215;
    town.SetSymbolColor(kind == kWhiteSymbolKind ? kWhite : m_view->GetSymbolColor());
    const uint32_t nameColour = m_view->GetNameColor();
    for (int k = 0; k < TownConfiguration::kClasses; ++k) {
        for (int r = 0; r < town.GetRegionCount(); ++r) {
            town.SetFontColor(k, r, nameColour);
        }
    }
    return true;
}

void CTownRenderSetup::FirstUpdate() {
    if (m_configuration == nullptr || m_view == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_fontIndexes.size(); ++i) {
        const LOGFONTW font = m_view->GetFont(static_cast<int>(i));
        const std::string name = NarrowFaceName(font);
        m_configuration->SetGroupFont(0, m_fontIndexes[i], ToRenderFont(font, name));
    }
}

void CTownRenderSetup::AssignFontsByClass(int32_t a, int32_t b, int32_t c) {
    if (m_fontIndexes.size() < static_cast<size_t>(ITownViewSettings::kFonts) ||
        m_configuration == nullptr) {
        return;
    }
    TownConfiguration& town = m_configuration->Town();
    for (int i = 0; i < TownConfiguration::kClasses; ++i) {
        // The tests run in order, so a wins over b and b over c. With a = 3, b = 6, c = 10,
        // classes 0 to 3 get font 0, 4 to 6 font 1, 7 to 10 font 2 and 11 upwards font 3.
        size_t font = 2;
        if (i <= a) {
            font = 0;
        } else if (i <= b) {
            font = 1;
        } else if (i > c) {
            font = 3;
        }
        const int32_t index = m_fontIndexes[font];
        if (index < 0) {
            continue;
        }
        for (int r = 0; r < town.GetRegionCount(); ++r) {
            town.SetFont(i, r, static_cast<int16_t>(index));
        }
    }
}
