/*
 * Measures and draws label text with GDI on the device context kept by the base class, so SetDC
 * comes before the other calls have any effect. Measuring selects the label's font, takes the
 * width from GDI and works out the height from the font's metrics, weight and size, then stores
 * both in the label. Drawing reuses that extent to move the anchor, turns y over, selects or
 * builds a font and puts out the halo passes before the text itself.
 */
#include "kernel/rendering/engines/GdiLabeler.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <string>

namespace {

constexpr char kLogChannel[] = "renderlib";
constexpr int32_t kPlacedKindA = 3;
constexpr int32_t kPlacedKindB = 4;
constexpr int32_t kBaselineKind = 5;
constexpr int32_t kTiltedKind = 6;
// Sizes are negative here, so >= -9 means a magnitude of 9 or less, and < -12 a magnitude above
// 12.
constexpr int8_t kSmallBoldSize = -9;
constexpr int8_t kLargeSize = -12;

// Toward zero, held at the ends of the 32-bit range; a value that is not a number gives 0.
int32_t Truncate(double v) {
    // NaN is the one value unequal to itself. It has to be caught before the clamp, whose
    // comparisons would let it through to a cast with no defined result.
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
int32_t RoundHalfAway(double v) {
    // 2.5 gives 3 and -2.5 gives -3; 0 takes the minus branch, and -0.5 is cut back to 0.
    return Truncate(v > 0 ? v + 0.5 : v - 0.5);
}

// Selects a font for the scope of one label and deletes it afterwards.
class ScopedFont {
public:
    ScopedFont(HDC dc, HFONT font) : m_dc(dc), m_font(font) {
        if (m_font != nullptr) {
            m_previous = SelectObject(dc, m_font);
        }
    }
    ~ScopedFont() {
        if (m_font != nullptr) {
            // The earlier font goes back first, since GDI does not delete a font that is still
            // selected in a device context.
            SelectObject(m_dc, m_previous);
            DeleteObject(m_font);
        }
    }
    // A copy would delete the same font handle twice.
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_previous = nullptr;
};

} // namespace

void CGDILabeler::SetDC(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The base resets the current font to -1, so the next SelectFont does not take the new context
    // for one that already has its font.
    CLabeler::SetDC(dc, left, top, right, bottom);
    if (dc != nullptr) {
        SetBkMode(dc, TRANSPARENT);
        ::SetTextAlign(dc, TA_BOTTOM | TA_CENTER);
    }
}

void CGDILabeler::SelectFont(int32_t fontIndex, int32_t styleIndex) {
    if (fontIndex < 0 || m_dc == nullptr || m_fontMapper == nullptr) {
        return;
    }
    const int32_t group = m_fontMapper->GetGroup(styleIndex);
    // Styles of one group count as the same font, so going from one to another selects nothing.
    if (fontIndex == m_currentFont && group == m_currentGroup) {
        return;
    }
    m_currentFont = fontIndex;
    m_currentGroup = group;
    FontRecord* record = nullptr;
    m_fontMapper->GetFont(fontIndex, styleIndex, &record);
    if (record != nullptr && record->font != nullptr) {
        SelectObject(m_dc, record->font);
    }
}

int32_t CGDILabeler::HalfDescent() const {
    TEXTMETRICW metrics{};
    if (m_dc == nullptr || GetTextMetricsW(m_dc, &metrics) == FALSE) {
        return 0;
    }
    // A descent of 3 gives 1.5, rounded to 2.
    return RoundHalfAway(metrics.tmDescent / 2.0);
}

// The metrics belong to the font selected in m_dc, weight and size to the record, so both must
// describe one font. With height 16, descent 3 and internal leading 2, bold at -9 gives 13,
// regular at -13 gives 14, and other sizes give 16 - 2 = 14.
int32_t CGDILabeler::TextHeight(const FontRecord& record) const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(m_dc, &metrics);
    const bool bold = record.weight == kBoldWeight;
    if (bold && record.size >= kSmallBoldSize) {
        return metrics.tmHeight - metrics.tmDescent;
    }
    if (!bold && record.size < kLargeSize) {
        return metrics.tmHeight - metrics.tmInternalLeading;
    }
    return metrics.tmHeight - HalfDescent();
}

// Common end of both GetTextExtent overloads. On failure the last width and height keep the values
// of the last successful measurement. Without a font record the width still counts, but the height
// is 0.
void CGDILabeler::StoreExtent(bool ok, int32_t cx, int32_t* width, int32_t* height) {
    int32_t w = kFailedWidth;
    int32_t h = kFailedHeight;
    if (ok) {
        w = cx;
        FontRecord* record = nullptr;
        if (m_fontMapper != nullptr) {
            m_fontMapper->GetFont(m_currentFont, 0, &record);
        }
        m_bold = record != nullptr && record->weight == kBoldWeight;
        h = record != nullptr ? TextHeight(*record) : 0;
        m_lastWidth = w;
        m_lastHeight = h;
    } else {
        LogFormat(kLogChannel, loglevel::Always,
                  "CGDILabeler::GetTextExtent fails with the result 0, GetLastError returns %d",
                  static_cast<int>(GetLastError()));
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
}

void CGDILabeler::GetTextExtent(const char* text, int32_t length, int32_t* width, int32_t* height,
                                LabelRecord* /*label*/) {
    // Length 0 stands for a text ending in a zero character, which is counted here; other lengths
    // are passed on unchanged.
    if (text != nullptr && length == 0) {
        length = static_cast<int32_t>(std::char_traits<char>::length(text));
    }
    SIZE size{};
    const bool ok = m_dc != nullptr && text != nullptr &&
                    GetTextExtentPoint32A(m_dc, text, length, &size) != FALSE;
    StoreExtent(ok, size.cx, width, height);
}

void CGDILabeler::GetTextExtent(const char16_t* text, int32_t length, int32_t* width,
                                int32_t* height, LabelRecord* /*label*/) {
    if (text != nullptr && length == 0) {
        // Counts UTF-16 units, so a character outside the basic plane counts as two.
        length = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
    }
    SIZE size{};
    const bool ok = m_dc != nullptr && text != nullptr &&
                    GetTextExtentPoint32W(m_dc, text, length, &size) != FALSE;
    StoreExtent(ok, size.cx, width, height);
}

void CGDILabeler::MeasureLabel(LabelRecord* label, int32_t* width, int32_t* height) {
    if (label == nullptr) {
        return;
    }
    // GDI measures with whatever font is selected, so this must come before GetTextExtent.
    SelectFont(label->fontIndex, 0);
    int32_t w = 0;
    int32_t h = 0;
    GetTextExtent(label->text.c_str(), label->length, &w, &h, label);
    // The extent just answered: the measured size, or the failure extent when measuring
    // failed. The last stored size would be that of the label measured before this one.
    label->extent = {w, h};
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
}

// The low four bits move x, the whole code moves y. For a text of 11 x 13 with half descent 2, c
// is 6, r is 5 and m is 6: code 17 moves the anchor by +6 and +11, code 36 by -5 and +4, and code
// 66 only by -2 in y.
POINT CGDILabeler::Place(POINT anchor, int32_t width, int32_t height, uint8_t alignment) const {
    const int32_t c = Truncate(width / 2.0 + 0.5);
    const int32_t r = Truncate(width / 2.0 - 0.5);
    const int32_t m = height / 2;
    const int32_t d = HalfDescent();
    POINT p = anchor;
    switch (alignment & 0x0F) {
    case 1:
        p.x += c;
        break;
    case 4:
        p.x -= r;
        break;
    default:
        break;
    }
    switch (alignment) {
    case 17:
    case 18:
    case 20:
        p.y += height - d;
        break;
    case 33:
    case 34:
    case 36:
        p.y += m - d;
        break;
    case 65:
    case 66:
    case 68:
        p.y -= d;
        break;
    default:
        // A shift of x made by the first switch is dropped here too.
        return anchor; // other codes leave the anchor where it is
    }
    return p;
}

int32_t CGDILabeler::Escapement(double angle) {
    const int32_t t = Truncate(angle * 10);
    if (t < 0) {
        return -1;
    }
    if (t == 0) {
        return 0;
    }
    // Directions half a turn apart fall together, which keeps text from standing upside down:
    // results lie in 0 to 899 or 2700 to 3599. 45 degrees gives 8550 % 1800 = 1350, then 450; 135
    // degrees gives 450, then 3150. The sum is 64-bit because t can be the largest 32-bit value.
    int32_t e = static_cast<int32_t>((int64_t{t} + 8100) % 1800);
    e = e > 899 ? e - 900 : e + 2700;
    // Exact axes are nudged off them.
    if (e == 0) {
        return 2;
    }
    if (e == 900) {
        return 898;
    }
    if (e == 2700) {
        return 2698;
    }
    return e;
}

void CGDILabeler::OutputText(HDC dc, int32_t x, int32_t y, const char16_t* text, int32_t length) {
    TextOutW(dc, x, y, text, length);
}

void CGDILabeler::DrawLabel(int32_t x, int32_t y, LabelRecord* label) {
    if (m_dc == nullptr || label == nullptr || m_fontMapper == nullptr) {
        return;
    }
    // The engines' y grows upwards; device rows grow downwards.
    const int32_t rows =
        m_directDevice != 0 ? m_clip.bottom + m_clip.top : m_clip.bottom - m_clip.top;
    // With a clip from 20 to 120, rows is 140 in direct output and 100 otherwise, so y = 30
    // becomes 110 or 70.
    POINT anchor{x, rows - y};
    FontRecord* record = nullptr;
    m_fontMapper->GetFont(label->fontIndex, label->styleIndex, &record);
    m_currentFont = label->fontIndex;
    m_bold = record != nullptr && record->weight == kBoldWeight;

    int32_t length = label->length != 0 ? label->length : static_cast<int32_t>(label->text.size());
    length =
        std::clamp(length, 0, std::min(kMaxTextUnits, static_cast<int32_t>(label->text.size())));
    const std::u16string text = label->text.substr(0, static_cast<size_t>(length));

    // An extent of 0 x 0 means not yet measured. Measuring may select another font, so it is done
    // before the drawing font is chosen below.
    if (label->extent.width == 0 && label->extent.height == 0) {
        int32_t w = 0;
        int32_t h = 0;
        MeasureLabel(label, &w, &h);
    }
    if (label->labelKind == kTiltedKind && label->angle == 0) {
        // The change stays in the label. With frame flag 1 it also keeps the label from being
        // moved by Place.
        label->angle = 1;
    }
    HFONT made = nullptr;
    // A ready font handle is used as it is, without regard to the angle; only a font built from
    // logFont is turned.
    if (record != nullptr && record->font != nullptr) {
        SelectObject(m_dc, record->font);
    } else if (record != nullptr && record->logFont) {
        const int32_t escapement = Escapement(label->angle);
        if (escapement >= 0) {
            LOGFONTW turned = *record->logFont;
            turned.lfEscapement = escapement;
            turned.lfOrientation = escapement;
            made = CreateFontIndirectW(&turned);
        }
    }
    // Has to live until the last OutputText, and comes before Place, which reads the descent of
    // the selected font.
    ScopedFont scoped(m_dc, made);

    if (label->labelKind != kBaselineKind &&
        (m_frame == 0 || (m_frame == 1 && label->angle == 0))) {
        anchor = Place(anchor, label->extent.width, label->extent.height, label->alignment);
    }
    const double s = m_scale;
    if (label->labelKind == kPlacedKindA || label->labelKind == kPlacedKindB) {
        // A scale of 1.5 moves x by +2 but y by only -1; in direct output the 2 is taken off x
        // again.
        const int32_t rounded = RoundHalfAway(s);
        if (m_print == 0) {
            anchor.x += rounded;
            anchor.y -= Truncate(s);
        }
        if (m_directDevice != 0) {
            anchor.x -= rounded;
        }
    }
    if (label->labelKind == kBaselineKind) {
        anchor.y += label->extent.height - 2 * HalfDescent();
        ::SetTextAlign(m_dc, TA_BASELINE);
    } else {
        ::SetTextAlign(m_dc, TA_BASELINE | TA_CENTER);
    }
    if (record != nullptr && record->halo != 0) {
        SetTextColor(m_dc, kHaloColour);
        // The passes go to the four diagonals. Cutting toward zero makes them uneven for broken
        // scales: anchor 10 with scale 1.5 gives 11 and 8.
        const double offsets[4][2] = {{s, -s}, {s, s}, {-s, s}, {-s, -s}};
        for (const auto& o : offsets) {
            OutputText(m_dc, Truncate(anchor.x + o[0]), Truncate(anchor.y + o[1]), text.c_str(),
                       length);
        }
    }
    SetTextColor(m_dc, label->textColour);
    OutputText(m_dc, anchor.x, anchor.y, text.c_str(), length);
}
