// The per-view state: what the renderer, the level renderer and the layers read while they
// draw one view, derived from the settings before every render pass.

#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Derives what one view needs from the settings and a scale, and answers questions about it while
// drawing. SetViewport is the entry: it turns the pixel rectangle into map units and cells through
// the graphic engine, picks level and regions, then fills the per-type fonts, colours, widths and
// visibility flags. The query methods only read those results, so they reflect the last pass that
// derived them. The output setters at the end change modes and scale that the next SetViewport
// takes into account.
constexpr int32_t kCellUnits = 254;
// Background area type whose colour becomes the dim base when it is shown.
constexpr int kDimBaseType = 8;

// Converts with saturation, because casting a double outside the target range is undefined in C++.
// Fractions are cut toward zero, so -2.7 gives -2; NaN fails the first comparison and gives the
// lowest value.
LONG TruncToLong(double x) {
    if (!(x > static_cast<double>(INT32_MIN))) { // also NaN
        return INT32_MIN;
    }
    return x >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<LONG>(std::trunc(x));
}

// Integer division cuts toward zero: 500 lies in cell 1, while 100 and -100 both give cell 0.
RECT CellsOf(const RECT& map) {
    return {map.left / kCellUnits, map.top / kCellUnits, map.right / kCellUnits,
            map.bottom / kCellUnits};
}

} // namespace

// Transforms all four corners and takes their extremes, since in a turned view any corner may be
// the outermost one. In the result top is the larger y and bottom the smaller, the reverse of
// pixel rectangles.
RECT CRenderConfiguration::PixelToMapRect(const RECT& pixelRect) const {
    const DoublePoint corners[4] = {
        {static_cast<double>(pixelRect.left), static_cast<double>(pixelRect.top)},
        {static_cast<double>(pixelRect.left), static_cast<double>(pixelRect.bottom)},
        {static_cast<double>(pixelRect.right), static_cast<double>(pixelRect.bottom)},
        {static_cast<double>(pixelRect.right), static_cast<double>(pixelRect.top)}};
    DoublePoint map[4] = {};
    m_ge->InverseTransformPointsF(corners, map, 4);
    // Starts inside out, so that the first corner replaces the sides and later ones can only
    // extend them.
    RECT result{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    // Each side is widened by one unit outward before truncation, so the rectangle covers
    // every point the pixels show.
    for (const DoublePoint& p : map) {
        if (p.x < result.left) {
            result.left = p.x > 0 ? TruncToLong(p.x - 1) : TruncToLong(p.x + 1);
        }
        if (p.x > result.right) {
            result.right = p.x > 0 ? TruncToLong(p.x + 1) : TruncToLong(p.x - 1);
        }
        if (p.y < result.bottom) {
            result.bottom = p.y > 0 ? TruncToLong(p.y - 1) : TruncToLong(p.y + 1);
        }
        if (p.y > result.top) {
            result.top = p.y > 0 ? TruncToLong(p.y + 1) : TruncToLong(p.y - 1);
        }
    }
    return result;
}

// Repeats the cell calculation for the stored pixel rectangle with the engine's present
// transformation; m_mapRect is not updated.
void CRenderConfiguration::RefreshCellRect() {
    m_cellRect = CellsOf(PixelToMapRect(m_pixelRect));
}

// The values up to the cell rectangle are refreshed on every call, the rest only if the early
// return is not taken. The derivation steps build on each other, so their order matters.
void CRenderConfiguration::SetViewport(bool quickPass, const RECT& pixelRect, double scale) {
    m_pixelRect = pixelRect;
    m_pixelRectCopy = pixelRect;
    m_quickPass = quickPass;
    // Subtracting in 64 bits avoids overflow for extreme rectangles. The shift halves and rounds
    // down: a width of 101 gives 50.
    m_halfWidth = static_cast<int32_t>(
        (static_cast<int64_t>(pixelRect.right) - static_cast<int64_t>(pixelRect.left)) >> 1);
    m_halfHeight = static_cast<int32_t>(
        (static_cast<int64_t>(pixelRect.bottom) - static_cast<int64_t>(pixelRect.top)) >> 1);
    m_engineValue = m_ge->GetMapScale();
    // Needs the previous scale, so it has to stand before the assignment below.
    if (scale != m_scale) {
        m_marks = {255, 0, 255, 0};
    }
    m_scale = scale;
    m_counters.fill(0);
    m_currentHouseNumberDistance =
        m_fixedLevelOutput
            ? static_cast<int16_t>(std::clamp<int32_t>(
                  MapProjection::RoundHalfAway(m_houseNumberDistance * m_outputScale), INT16_MIN,
                  INT16_MAX))
            : m_houseNumberDistance;
    m_mapRect = PixelToMapRect(pixelRect);
    m_cellRect = CellsOf(m_mapRect);
    // Printed and fixed-level output keep the level, flags, fonts and widths of the last view.
    if (m_viewDone && (m_printing || m_fixedLevelOutput)) {
        return;
    }

    m_townTextAlways = m_town->GetSymbolTextAlways() > scale;
    m_townSymbolNeedsName = m_town->GetSymbolOnlyIfName() <= scale;
    m_townSymbolsOff = scale > m_town->GetSymbolsNever() && m_town->GetNamesVisible();
    m_townAdditionalSpace = m_town->AdditionalSpace(scale);
    m_townCheckSpace = m_town->CheckSpace(scale);

    m_base->UpdateForScale(scale, m_labelMode == 1);
    m_ge->SetMinSegmentLength(m_base->GetLevel());

    if (!m_fixedLevelOutput) {
        // The first level whose half-open range holds the scale wins. If none does, m_level keeps
        // its previous value.
        for (int i = 0; i < kLevels; ++i) {
            if (m_levelFrom[static_cast<size_t>(i)] <= scale &&
                scale < m_levelTo[static_cast<size_t>(i)]) {
                m_level = i;
                break;
            }
        }
    }
    DeriveStreetLevel(scale);
    m_town->UpdateLevel(scale, m_level);

    // Takes the first region whose bound lies above the scale, or the last region if none does.
    // With bounds 10, 20 and 30, a scale of 15 selects region 1.
    int region = m_streetRegionCount - 1;
    for (int r = 0; r < m_streetRegionCount; ++r) {
        if (m_streetRegionBound[static_cast<size_t>(r)] > scale) {
            region = r;
            break;
        }
    }
    for (int i = 0; i < kNameTypes; ++i) {
        m_currentStreetFont[static_cast<size_t>(i)] =
            static_cast<uint8_t>(static_cast<uint16_t>(GetStreetFont(i, region)) & 0xFFU);
        m_currentStreetNameColor[static_cast<size_t>(i)] = GetDimmedStreetNameColor(i, region);
    }

    // These bounds descend, so the test is reversed. With 30, 20 and 10, a scale of 25 selects
    // region 1, and a scale of 5 falls through to the last region.
    int widthRegion = m_widthRegionCount - 1;
    for (int r = 0; r < m_widthRegionCount; ++r) {
        if (m_widthRegionBound[static_cast<size_t>(r)] < scale) {
            widthRegion = r;
            break;
        }
    }
    for (int k = 0; k < kWidthTypes; ++k) {
        // The output scale is applied and truncated first, then the street factor is applied and
        // rounded. Width 7 at output scale 2 gives 14, and a factor of 1.5 makes it 21.
        const double scaled = std::trunc(m_outputScale * GetStreetWidth(k, widthRegion));
        uint8_t width = static_cast<uint8_t>(static_cast<uint32_t>(TruncToLong(scaled)) & 0xFFU);
        if (m_streetWidthFactor != 1) {
            width = static_cast<uint8_t>(
                static_cast<uint32_t>(MapProjection::RoundHalfAway(m_streetWidthFactor * width)) &
                0xFFU);
        }
        m_currentStreetWidth[static_cast<size_t>(k)] = width;
    }

    for (size_t i = 0; i < kNameTypes; ++i) {
        m_streetNameVisible[i] = static_cast<uint8_t>(scale < m_streetNameThreshold[i]);
    }
    m_town->UpdateView(scale, m_quickPass);
    for (size_t i = 0; i < kNameTypes; ++i) {
        m_onewayVisible[i] = static_cast<uint8_t>(scale < m_onewayThreshold[i]);
    }
    // Has to follow the width loop and DeriveStreetLevel, because it corrects the widths and reads
    // the street level.
    DeriveStreetVisibility(scale);
    for (size_t j = 0; j < kSignTypes; ++j) {
        m_signVisible[j] = static_cast<uint8_t>(scale < m_signThreshold[j]);
    }
    // The symbol limit itself still shows symbols, while house numbers disappear as soon as the
    // scale reaches theirs.
    m_streetSymbolsVisible = scale <= m_streetSymbolLimit;
    m_houseNumbersVisible = scale < m_houseNumberScale;

    DeriveHeights(scale);
    m_viewDone = true;
}

// Finds the highest name type whose threshold lies above the scale and shifts it by the street
// detail to get m_streetLevel. A positive detail also selects a data level of its own; a negative
// one uses m_level, and 0 means no street data.
void CRenderConfiguration::DeriveStreetLevel(double scale) {
    if (m_streetDetail == 0) {
        m_streetDataLevel = kNoDataLevel;
        return;
    }
    m_streetDataLevel = m_level;
    int s = kNameTypes - 1;
    for (int i = kNameTypes - 1; i >= 0; --i) {
        if (scale < m_streetThreshold[static_cast<size_t>(i)]) {
            s = i;
            break;
        }
    }
    m_streetLevel = static_cast<int16_t>(std::clamp(s + m_streetDetail, 0, kNameTypes - 1));
    if (m_streetDetail > 0) {
        // Entry 0 is not read: street level 0 keeps m_level as its data level, and levels from 6
        // up use 1.
        constexpr int32_t kDataLevelOfStreetLevel[6] = {0, 5, 4, 3, 3, 2};
        if (m_streetLevel >= 6) {
            m_streetDataLevel = 1;
        } else if (m_streetLevel >= 1) {
            m_streetDataLevel = kDataLevelOfStreetLevel[m_streetLevel];
        }
        // Limits the data level to m_level at most and m_streetMaxDeltaLevel below it at least.
        // Street level 4 gives 3; with m_level 5 and a maximum delta of 1 it is raised to 4.
        m_streetDataLevel = std::min(m_streetDataLevel, m_level);
        m_streetDataLevel = std::max(m_streetDataLevel, m_level - m_streetMaxDeltaLevel);
        if (m_streetDataLevel == 1 && m_level > 3) {
            m_streetDataLevel = 2;
        }
    }
}

void CRenderConfiguration::DeriveStreetVisibility(double scale) {
    for (size_t i = 0; i < kNameTypes; ++i) {
        m_streetVisible[i] = static_cast<uint8_t>(scale < m_streetThreshold[i]);
    }
    // The thresholds decide first. A non-zero detail then replaces them by the street level,
    // except in a quick pass with positive detail, which keeps the threshold result.
    if (m_streetDetail != 0 && (!m_quickPass || m_streetDetail < 0)) {
        for (int i = 0; i < kNameTypes; ++i) {
            m_streetVisible[static_cast<size_t>(i)] = static_cast<uint8_t>(i <= m_streetLevel);
        }
        if (m_streetDataLevel != kNoDataLevel) {
            for (uint8_t& width : m_currentStreetWidth) {
                // No width stays at 0 here, so types made visible by the detail setting still have
                // a width to draw with.
                width = width == 0 ? 1 : width;
            }
        }
    }
}

// Updates background and heights for the scale before reading their colours and visibility, then
// derives the dim base and the parallel switch and colour tables, one entry per height colour.
void CRenderConfiguration::DeriveHeights(double scale) {
    m_background->UpdateForScale(scale);
    m_heights->Impl().UpdateForScale(scale);
    PolygonConfigurationImpl& fallback = m_background->Get(0)->Impl();
    const int type = fallback.GetColorCount() > kDimBaseType ? kDimBaseType : 0;
    // The area colour counts only from the lower bound of level 6 upward and only if that area
    // type is visible; otherwise the plain background colour is the dim base.
    const bool fromArea = !(scale < m_levelFrom[6] || !fallback.IsVisible(type));
    m_dimBase = fromArea ? fallback.GetColor(type) : m_backgroundColor;

    const PolygonConfigurationImpl& heights = m_heights->Impl();
    const size_t count = static_cast<size_t>(heights.GetColorCount());
    m_heightSwitches.resize(count);
    m_heightColors.resize(count);
    bool anyOff = false;
    for (size_t i = 0; i < count; ++i) {
        m_heightSwitches[i] = static_cast<uint8_t>(heights.IsVisible(static_cast<int>(i)));
        m_heightColors[i] = heights.GetColor(static_cast<int>(i));
        anyOff = anyOff || m_heightSwitches[i] == 0;
    }
    // Heights that are switched off are painted in the background colour instead of being left
    // out, so every switch ends up on. Without the area colour, the switches stay as read.
    if (fromArea && anyOff) {
        for (size_t i = 0; i < count; ++i) {
            if (m_heightSwitches[i] == 0) {
                m_heightColors[i] = m_backgroundColor;
            }
            m_heightSwitches[i] = 1;
        }
    }
}

void CRenderConfiguration::ComputeMapRectA(const RECT& pixelRect, int which) {
    // Any value of which other than 1 reuses the cell rectangle of the current view and ignores
    // pixelRect.
    m_mapRectA = which == 1 ? CellsOf(PixelToMapRect(pixelRect)) : m_cellRect;
}

void CRenderConfiguration::ComputeMapRectB(const RECT& pixelRect, int which) {
    m_mapRectB = which == 1 ? CellsOf(PixelToMapRect(pixelRect)) : m_cellRect;
}

// Searches from the highest type down for a threshold above the scale, and goes one type lower
// once the scale reaches the upper bound of level 5: type 4 then becomes 3. Type 0 is the result
// when nothing matches.
int32_t CRenderConfiguration::StreetNameTypeOfScale(double scale) const {
    for (int c = kNameTypes - 1; c >= 1; --c) {
        if (scale < m_streetNameThreshold[static_cast<size_t>(c)]) {
            return scale >= m_levelTo[5] ? c - 1 : c;
        }
    }
    return 0;
}

// A type outside the table counts as not visible, so callers may pass unchecked numbers. The
// queries below follow the same rule and return 0 for fonts, colours and widths.
bool CRenderConfiguration::IsStreetVisible(int nameType) const {
    return nameType >= 0 && nameType < kNameTypes &&
           m_streetVisible[static_cast<size_t>(nameType)] != 0;
}
bool CRenderConfiguration::IsStreetNameVisible(int nameType) const {
    return nameType >= 0 && nameType < kNameTypes &&
           m_streetNameVisible[static_cast<size_t>(nameType)] != 0;
}
bool CRenderConfiguration::IsOnewayVisible(int nameType) const {
    return nameType >= 0 && nameType < kNameTypes &&
           m_onewayVisible[static_cast<size_t>(nameType)] != 0;
}
bool CRenderConfiguration::IsSignVisible(int signType) const {
    return signType >= 0 && signType < kSignTypes &&
           m_signVisible[static_cast<size_t>(signType)] != 0;
}
uint8_t CRenderConfiguration::GetCurrentStreetFont(int nameType) const {
    return nameType >= 0 && nameType < kNameTypes
               ? m_currentStreetFont[static_cast<size_t>(nameType)]
               : 0;
}
uint32_t CRenderConfiguration::GetCurrentStreetNameColor(int nameType) const {
    return nameType >= 0 && nameType < kNameTypes
               ? m_currentStreetNameColor[static_cast<size_t>(nameType)]
               : 0;
}
uint8_t CRenderConfiguration::GetCurrentStreetWidth(int widthType) const {
    return widthType >= 0 && widthType < kWidthTypes
               ? m_currentStreetWidth[static_cast<size_t>(widthType)]
               : 0;
}

// ---- Output ----

void CRenderConfiguration::SetOutputScale(double scale) {
    m_outputScale = scale;
    m_fontMapper->SetScale(scale);
    m_ge->SetScaleFactor(scale);
    MarkChanged();
}

// Switches to the GDI labeler for printing and back afterwards. A saved kind equal to kGdiLabeler
// means that nothing is waiting to be restored. Repeated calls in the same mode change nothing, so
// the saved kind is not overwritten.
void CRenderConfiguration::SwitchLabelerForPrinting() {
    const int32_t active = m_ge->GetLabelerKind();
    int32_t target = -1;
    if (m_printing && active != CGraphicEngineManager::kGdiLabeler) {
        m_savedLabelerKind = active;
        target = CGraphicEngineManager::kGdiLabeler;
    } else if (!m_printing && m_savedLabelerKind != CGraphicEngineManager::kGdiLabeler &&
               active == CGraphicEngineManager::kGdiLabeler) {
        target = m_savedLabelerKind;
        m_savedLabelerKind = CGraphicEngineManager::kGdiLabeler;
    }
    if (target < 0) {
        return;
    }
    // A FreeType labeler is remembered by the stored kind 0; any kind but 1 makes it again.
    SetLabeler(target == 0 ? 2 : target);
    // The labeler in force after the switch is given the current scale and output flags again.
    if (CLabeler* labeler = m_ge->GetLabeler(); labeler != nullptr) {
        labeler->SetScale(m_outputScale);
        labeler->SetPrintFlag(m_printing ? 1 : 0);
        labeler->SetDirectDeviceFlag(m_fixedLevelOutput ? 1 : 0);
    }
}

void CRenderConfiguration::SetPrinting(bool on) {
    if (!m_ge) {
        return;
    }
    // Set before the labeler switch, which reads m_printing to decide the direction.
    m_printing = on;
    SwitchLabelerForPrinting();
    m_fontMapper->SetPrintFlag(on ? 1 : 0);
    m_ge->SetPrintMode(on);
    MarkChanged();
}

void CRenderConfiguration::SetFixedLevelOutput(bool on) {
    if (!m_ge) {
        return;
    }
    // SetViewport reads this flag to scale the house number distance and to keep the level. Unlike
    // SetPrinting, this setter does not change the labeler.
    m_fixedLevelOutput = on;
    m_fontMapper->SetDirectDeviceFlag(on ? 1 : 0);
    m_ge->SetDirectDeviceMode(on);
    MarkChanged();
}
