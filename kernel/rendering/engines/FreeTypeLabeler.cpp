/*
 * Turns label records into measuring and drawing calls on an engine object that exists from a
 * successful Initialize until Terminate. Registration writes the engine's index into the font
 * record and SelectFont reads it back, so a font has to be registered before it is selected.
 * DrawLabel runs the whole path: select the font, resolve the text length, measure if the extent
 * is still zero, work out the anchor point, draw. MeasureLabel and GetTextExtent select nothing;
 * they rely on the font and size left by the last SelectFont.
 */
#include "kernel/rendering/engines/FreeTypeLabeler.h"

#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <cmath>
#include <string>

namespace {

int32_t RoundAway(double v) {
    return static_cast<int32_t>(std::round(v));
}

// A length of 0 stands for the whole text, and the resolved count is written back to the record.
// For a text of 5 units, the lengths 0, -1 and 9 become 5, while 3 stays 3.
int32_t TextLength(LabelRecord& label) {
    if (label.length == 0)
        label.length = static_cast<int32_t>(label.text.size());
    // Never more units than the text holds.
    if (label.length < 0 || label.length > static_cast<int32_t>(label.text.size()))
        label.length = static_cast<int32_t>(label.text.size());
    return label.length;
}

} // namespace

CFreeTypeLabeler::~CFreeTypeLabeler() {
    Terminate();
}

void CFreeTypeLabeler::Terminate() {
    if (m_engine) {
        m_engine->Shutdown();
        m_engine.reset();
    }
}

double CFreeTypeLabeler::PointSize(int32_t size, double scale) {
    const double p = kPointsPerHeight * size * scale;
    return p <= 0 ? p - 0.5 : p + 0.5;
}

bool CFreeTypeLabeler::Initialize() {
    if (m_engine)
        return true;
    m_engine = std::make_unique<CFreeType>(m_manager);
    const char16_t* folder = m_manager != nullptr ? m_manager->GetFontFolder() : nullptr;
    if (m_engine->Initialize(folder) != 0) {
        // Without a working engine the labeler has none: it measures and draws nothing, and
        // a later Initialize tries again.
        Terminate();
        return false;
    }
    RegisterAllFonts();
    return true;
}

void CFreeTypeLabeler::RegisterRecord(FontRecord& record, int32_t slot) {
    int32_t index = 0;
    m_engine->RegisterFont(record.faceName.data(), slot, &index, record.weight == kBoldWeight,
                           record.italic != 0);
    record.freeTypeIndex = index;
}

void CFreeTypeLabeler::RegisterAllFonts() {
    if (!m_engine || m_fontMapper == nullptr)
        return;
    for (int32_t g = 0; g < m_fontMapper->GroupCount(); ++g) {
        FontGroup& group = m_fontMapper->Group(g);
        for (int32_t j = 0; j < group.Count(); ++j)
            RegisterRecord(group.At(j), j);
    }
}

void CFreeTypeLabeler::RegisterFont(int32_t fontIndex, int32_t styleIndex) {
    if (!m_engine || m_fontMapper == nullptr)
        return;
    FontGroup& group = m_fontMapper->Group(m_fontMapper->GetGroup(styleIndex));
    if (fontIndex < 0 || fontIndex >= group.Count())
        return;
    RegisterRecord(group.At(fontIndex), fontIndex);
}

void CFreeTypeLabeler::RescaleFonts() {
    if (m_engine && m_engine->ResetStrings(m_scale))
        RegisterAllFonts();
}

void CFreeTypeLabeler::FontGroupChanged() {
    if (m_engine)
        m_engine->FontGroupChanged();
}

void CFreeTypeLabeler::SelectFont(int32_t fontIndex, int32_t styleIndex) {
    if (fontIndex < 0 || m_fontMapper == nullptr)
        return;
    const int32_t group = m_fontMapper->GetGroup(styleIndex);
    bool changed = false;
    if (group != m_currentGroup) {
        // The first selection finds m_currentGroup at -1 and leaves the engine alone, so the fonts
        // registered by Initialize stay usable.
        if (m_currentGroup != -1 && m_engine) {
            m_engine->FontGroupChanged();
            changed = true;
        }
        m_currentGroup = group;
        // The engine dropped every registered font: the new group's fonts are registered
        // again, or its labels would find no font.
        if (changed) {
            FontGroup& fonts = m_fontMapper->Group(group);
            for (int32_t j = 0; j < fonts.Count(); ++j)
                RegisterRecord(fonts.At(j), j);
        }
    }
    if (fontIndex == m_currentFont && !changed)
        return;
    m_currentFont = fontIndex;
    FontRecord* record = nullptr;
    m_fontMapper->GetFont(fontIndex, styleIndex, &record);
    if (record == nullptr || !m_engine)
        return;
    const bool bold = record->weight == kBoldWeight;
    m_engine->SelectFont(record->freeTypeIndex, fontIndex, record->underline != 0,
                         record->halo != 0);
    const double points = PointSize(record->size, m_scale);
    m_engine->SetCharSize(points, kResolution, fontIndex);
    m_engine->SetGammaForSize(points, bold);
}

// Converts the label's reference point to the centred anchor the engine draws with. Codes 17, 33
// and 65 add half the width, 18, 34 and 66 keep x, and 20, 36 and 68 subtract about half. With
// width 40, height 10, offset 3 and code 17, the point (100, 50) becomes (120, 43).
RasterPoint CFreeTypeLabeler::Place(int32_t x, int32_t y, const LabelRecord& label) const {
    const int32_t w = label.extent.width;
    const int32_t h = label.extent.height;
    const int32_t o = label.verticalOffset;
    // These two kinds ignore alignment and vertical offset. With y 100, height 12 and scale 2 the
    // result is 90; when printing, the scale cancels out and it is 88.
    if (label.labelKind == 3 || label.labelKind == 4) {
        int32_t py = y + RoundAway(m_scale) - h;
        if (m_print != 0)
            py -= RoundAway(m_scale);
        return {x + RoundAway(w / 2.0), py};
    }
    // Truncation makes this half one pixel shorter than the rounded one: width 40 gives -19 here
    // against +20 for the other side.
    const auto halfRight = static_cast<int32_t>(std::trunc(0.5 - w / 2.0));
    switch (label.alignment) {
    case 17:
        return {x + RoundAway(w / 2.0), y + o - h};
    case 18:
        return {x, y + o - h};
    case 20:
        return {x + halfRight, y + o - h};
    case 33:
        return {x + RoundAway(w / 2.0), y + o - RoundAway(h / 2.0)};
    case 34:
        return {x, y + o - RoundAway(h / 2.0)};
    case 36:
        return {x - static_cast<int32_t>(std::trunc(w / 2.0 - 0.5)), y + o - RoundAway(h / 2.0)};
    case 65:
        return {x + RoundAway(w / 2.0), y + o};
    case 66:
        return {x, y + o};
    case 68:
        return {x + halfRight, y + o};
    default:
        return {x, y};
    }
}

void CFreeTypeLabeler::DrawLabel(int32_t x, int32_t y, LabelRecord* label) {
    if (label == nullptr)
        return;
    SelectFont(label->fontIndex, label->styleIndex);
    const int32_t length = TextLength(*label);
    if (!m_engine)
        return;
    m_engine->SetColors(label->textColour, label->backgroundColour);
    // A zero extent means the label has not been measured. The call is made for its side effect:
    // it stores the extent that Place reads, so w and h are dropped.
    if (label->extent.width == 0 && label->extent.height == 0) {
        int32_t w = 0;
        int32_t h = 0;
        m_engine->MeasureText(label, label->text.c_str(), length, &w, &h);
    }
    const RasterPoint at = Place(x, y, *label);
    if (m_manager != nullptr)
        m_manager->SetRasterOp(ropCopy);
    m_engine->DrawText(label, label->text.c_str(), length, at.x, at.y);
}

void CFreeTypeLabeler::GetTextExtent(const char16_t* text, int32_t length, int32_t* width,
                                     int32_t* height, LabelRecord* /*label*/) {
    if (m_engine)
        m_engine->MeasureText(nullptr, text, length, width, height);
}

// Passing the label lets the engine keep the glyph layout in it for the next draw, which
// GetTextExtent, passing null, does not do. Either output pointer may be null.
void CFreeTypeLabeler::MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height) {
    if (label == nullptr || !m_engine)
        return;
    const int32_t length = TextLength(*label);
    int32_t w = 0;
    int32_t h = 0;
    m_engine->MeasureText(label, label->text.c_str(), length, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}
