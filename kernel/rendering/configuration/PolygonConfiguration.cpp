/*
 * Keeps the drawing settings of area types, such as colours, hatching, patterns, transparency,
 * thresholds and line widths, and derives from them the values that depend on dimming and map
 * scale. Read, Reset and assignment go mostly through the same setters as outside callers: a
 * setter stores into a per-type or per-category array, marks the configuration changed and, where
 * derived values depend on the setting, raises a flag. UpdateForScale works these flags off in a
 * fixed order, so derived values are generally current after that call and not right after a
 * setter. An installed pattern also dictates the fill colour of its type. PolygonConfiguration is
 * a thin owner of one PolygonConfigurationImpl, which does the work.
 */
#include "kernel/rendering/configuration/PolygonConfiguration.h"

#include "common/ini/IniDocument.h"
#include "common/log/LogClient.h"
#include "common/os/PathHelpers.h"
#include "common/os/PlatformWrappers.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/ConfigurationLists.h"
#include "kernel/rendering/engines/ImageLoading.h"

#include <algorithm>

namespace {

// Colours carry red in the low byte, as the SwapRedBlue in BuildPatternRecord shows, so 255 is
// pure red. Fill and frame both start with it, and RecomputeFrameShown hides a frame that has the
// fill's colour, so a new configuration shows no frames until one of the two changes.
constexpr uint32_t kInitialColour = 255;
constexpr char kLogChannel[] = "renderlib";
// Percent to transparency byte and back: the doubles just above 2.55 and of 100 / 255.
constexpr double kPercentToByte = 2.5500000000000003;
constexpr double kByteToPercent = 0.39215686274509803;

// What a setter did: nothing, every entry, or the index of the entry stored.
constexpr int kStoredNothing = -2;
// The same -1 is what callers pass as the index to set every entry, so the result of Store can be
// handed straight on to MarkDimIfFactorSet.
constexpr int kStoredAll = -1;

// Writes one entry, or every entry for index -1, and reports what was stored so that a setter can
// skip its flags when nothing changed. An index past the end is compared with entry 0, the value
// EntryOrFirst would read there; a different value is appended and its real position returned.
// With {5, 7} and index 6, the value 5 stores nothing, while 9 gives {5, 7, 9} and returns 2.
// Filling with -1 is not compared and counts as a change even when the values were equal.
template <typename T> int Store(std::vector<T>& values, T value, int index) {
    if (index == kStoredAll) {
        std::fill(values.begin(), values.end(), value);
        return kStoredAll;
    }
    // Index -1 is dealt with above; the other negative indices have to stop here, because the cast
    // to size_t would turn them into huge positions and the value would be appended.
    if (index < 0) {
        return kStoredNothing;
    }
    const size_t at = static_cast<size_t>(index);
    if (!values.empty() && (at < values.size() ? values[at] : values[0]) == value) {
        return kStoredNothing;
    }
    if (at < values.size()) {
        values[at] = value;
        return index;
    }
    values.push_back(value);
    return static_cast<int>(values.size() - 1);
}

// Entry 0 stands in for a type past the end, so a short array still answers for every type. With
// {5, 7}, index 1 gives 7, index 6 gives 5, and a negative index or an empty array gives the
// fallback.
template <typename T> T EntryOrFirst(const std::vector<T>& values, int index, T fallback) {
    if (values.empty() || index < 0) {
        return fallback;
    }
    const size_t at = static_cast<size_t>(index);
    return at < values.size() ? values[at] : values[0];
}

// The strict variant for the derived arrays: nothing stands in for an entry past the end. Those
// arrays are empty until they are first computed, and until then the fallback is the answer.
template <typename T> T EntryOr(const std::vector<T>& values, int index, T fallback) {
    if (index < 0 || static_cast<size_t>(index) >= values.size()) {
        return fallback;
    }
    return values[static_cast<size_t>(index)];
}

// Percent is expected in 0 to 100: 50 gives 127.5 and, rounded away from zero, 128; 100 gives 255.
// The mask keeps just the low byte, so a larger percent wraps instead of saturating: 101 gives 258
// and then 2.
uint8_t PercentToByte(int32_t percent) {
    return static_cast<uint8_t>(MapProjection::RoundHalfAway(percent * kPercentToByte) & 0xFF);
}

// Undoes PercentToByte for 0 to 100 percent: the rounding there is off by at most half a byte
// step, about 0.2 percent, so 128 gives 50.2 and then 50 again.
int32_t ByteToPercent(uint8_t value) {
    return MapProjection::RoundHalfAway(value * kByteToPercent);
}

AnsiString Key(int number) {
    return AnsiString(static_cast<int32_t>(number));
}

} // namespace

// The flags decide which optional groups of arrays exist. An array of a group that is switched off
// stays empty, which is what lets the getters built on EntryOrFirst answer with their fallback and
// the loops over these arrays run zero times.
PolygonConfigurationImpl::PolygonConfigurationImpl(IOutputScaleSource* owner, bool* changed,
                                                   int types, int categories, bool frames,
                                                   bool hatching, bool patterns,
                                                   bool nameThresholdByCategory, bool names,
                                                   bool thresholdByCategory)
    : BaseConfiguration(changed, types), m_owner(owner), m_categories(categories),
      m_hasFrames(frames), m_hasHatching(hatching), m_hasPatterns(patterns),
      m_hasNameThresholdByCategory(nameThresholdByCategory), m_hasNames(names),
      m_hasThresholdByCategory(thresholdByCategory) {
    // A negative count becomes 0 before the cast, which would otherwise ask for an enormous array.
    const size_t n = types > 0 ? static_cast<size_t>(types) : 0;
    const size_t c = categories > 0 ? static_cast<size_t>(categories) : 0;
    m_color.assign(n, kInitialColour);
    m_alpha.assign(n, 0);
    m_visible.assign(n, 0);
    m_nameVisible.assign(n, 0);
    m_lineStyle.assign(n, 0);
    if (frames) {
        m_frameColor.assign(n, kInitialColour);
    }
    if (hatching) {
        m_hatchColor.assign(n, kInitialColour);
        m_hatchStyle.assign(n, 0);
        m_hatchAlpha.assign(n, 0);
        // One empty slot per type: style 0 has no brush, and MaintainHatchBrush makes one when a
        // style is set.
        m_hatchBrush.resize(n);
    }
    if (patterns) {
        m_pattern.resize(n);
        m_patternInfo.resize(n);
    }
    if (names) {
        m_nameThreshold.assign(n, 0);
    }
    if (thresholdByCategory) {
        m_thresholdByCategory.assign(c, 0);
    }
    if (nameThresholdByCategory) {
        m_nameThresholdByCategory.assign(c, 0);
    }
}

PolygonConfigurationImpl::~PolygonConfigurationImpl() = default;

// A changed colour needs a new dimming pass just where a factor is in force; with factor 0 the
// setter's own flag is enough. For -1 one non-zero factor among the types will do, since
// UpdateForScale handles all types together.
void PolygonConfigurationImpl::MarkDimIfFactorSet(int type) {
    if (type == kStoredAll) {
        if (std::any_of(m_dim.begin(), m_dim.end(), [](double f) { return f != 0; })) {
            m_dimChanged = true;
        }
    } else if (GetDim(type) != 0) {
        m_dimChanged = true;
    }
}

void PolygonConfigurationImpl::SetColor(uint32_t colour, int type) {
    const int stored = Store(m_color, colour, type);
    if (stored == kStoredNothing) {
        return;
    }
    MarkChanged();
    m_colorsChanged = true;
    // Whether a frame is shown depends on the fill and frame colours being different, so a new
    // fill colour can switch a frame on or off as well.
    m_frameChanged = true;
    MarkDimIfFactorSet(stored);
}

void PolygonConfigurationImpl::SetFrameColor(uint32_t colour, int type) {
    if (!m_hasFrames) {
        return;
    }
    const int stored = Store(m_frameColor, colour, type);
    if (stored == kStoredNothing) {
        return;
    }
    MarkChanged();
    m_frameColorsChanged = true;
    m_frameChanged = true;
    MarkDimIfFactorSet(stored);
}

void PolygonConfigurationImpl::SetHatchColor(uint32_t colour, int type) {
    if (!m_hasHatching) {
        return;
    }
    const int stored = Store(m_hatchColor, colour, type);
    if (stored == kStoredNothing) {
        return;
    }
    MarkChanged();
    m_hatchChanged = true;
    MarkDimIfFactorSet(stored);
}

// Keeps a brush for a style other than 0 and none for style 0. An existing brush just gets the new
// kind here; its colours follow in RefreshHatchBrushes, for which SetHatchStyle raises the flag.
// The type has to be a valid index into m_hatchStyle.
void PolygonConfigurationImpl::MaintainHatchBrush(size_t type) {
    // Store can append to m_hatchStyle, so the brush array is grown to the same length before it
    // is indexed.
    if (m_hatchBrush.size() < m_hatchStyle.size()) {
        m_hatchBrush.resize(m_hatchStyle.size());
    }
    const int32_t style = m_hatchStyle[type];
    std::unique_ptr<HatchPattern>& brush = m_hatchBrush[type];
    if (brush != nullptr) {
        if (style == 0) {
            brush.reset();
        } else {
            brush->SetKind(style);
        }
    } else if (style != 0) {
        const int t = static_cast<int>(type);
        brush = std::make_unique<HatchPattern>(style, EntryOrFirst(m_color, t, kInitialColour),
                                               EntryOrFirst(m_hatchColor, t, kInitialColour));
        brush->SetBrightness(GetDim(t));
    }
}

void PolygonConfigurationImpl::SetHatchStyle(int32_t style, int type) {
    if (!m_hasHatching) {
        return;
    }
    const int stored = Store(m_hatchStyle, style, type);
    if (stored == kStoredNothing) {
        return;
    }
    if (stored == kStoredAll) {
        for (size_t i = 0; i < m_hatchStyle.size(); ++i) {
            MaintainHatchBrush(i);
        }
    } else {
        MaintainHatchBrush(static_cast<size_t>(stored));
    }
    MarkChanged();
    m_hatchChanged = true;
    MarkDimIfFactorSet(stored);
}

void PolygonConfigurationImpl::SetAlpha(int32_t percent, int type) {
    if (Store(m_alpha, PercentToByte(percent), type) == kStoredNothing) {
        return;
    }
    MarkChanged();
    // The fill's transparency takes part in the choice RefreshHatchBrushes makes about the
    // transparent colour, so the brushes have to be refreshed although no hatch setting changed.
    m_hatchChanged = true;
}

void PolygonConfigurationImpl::SetHatchAlpha(int32_t percent, int type) {
    if (!m_hasHatching) {
        return;
    }
    // Values below 1 are cut to 0 because the byte conversion would wrap them: -1 gives -2.55,
    // rounded -3, and the low byte of that is 253, nearly the maximum.
    const uint8_t value = percent < 1 ? 0 : PercentToByte(percent);
    if (Store(m_hatchAlpha, value, type) == kStoredNothing) {
        return;
    }
    MarkChanged();
    m_hatchChanged = true;
}

// The two summary flags are worked out from the whole arrays again on each change, because
// switching one type off does not tell whether another is still on.
void PolygonConfigurationImpl::RecomputeAnyVisible() {
    m_anyVisible = std::any_of(m_visible.begin(), m_visible.end(), [](uint8_t v) { return v; });
    m_anyNameVisible =
        std::any_of(m_nameVisible.begin(), m_nameVisible.end(), [](uint8_t v) { return v; });
}

void PolygonConfigurationImpl::SetVisible(bool visible, int type) {
    if (Store(m_visible, static_cast<uint8_t>(visible), type) == kStoredNothing) {
        return;
    }
    MarkChanged();
    RecomputeAnyVisible();
}

void PolygonConfigurationImpl::SetNameVisible(bool visible, int type) {
    if (Store(m_nameVisible, static_cast<uint8_t>(visible), type) == kStoredNothing) {
        return;
    }
    MarkChanged();
    RecomputeAnyVisible();
}

void PolygonConfigurationImpl::SetNameThreshold(double threshold, int type) {
    if (m_hasNames && Store(m_nameThreshold, threshold, type) != kStoredNothing) {
        MarkChanged();
    }
}

void PolygonConfigurationImpl::SetThresholdByCategory(double threshold, int category) {
    if (m_hasThresholdByCategory &&
        Store(m_thresholdByCategory, threshold, category) != kStoredNothing) {
        MarkChanged();
    }
}

void PolygonConfigurationImpl::SetNameThresholdByCategory(double threshold, int category) {
    if (m_hasNameThresholdByCategory &&
        Store(m_nameThresholdByCategory, threshold, category) != kStoredNothing) {
        MarkChanged();
    }
}

void PolygonConfigurationImpl::SetLineStyle(int32_t style, int type) {
    // Index -1 is refused here, unlike in the colour setters, so a line style is set for one type
    // at a time.
    if (type >= 0 && Store(m_lineStyle, style, type) != kStoredNothing) {
        MarkChanged();
    }
}

void PolygonConfigurationImpl::SetFont(int32_t font) {
    if (font < 0) {
        return;
    }
    m_font = font;
    MarkChanged();
}

void PolygonConfigurationImpl::SetBuildingFrameSize(int16_t size) {
    if (size < 0 || size == m_buildingFrameSize) {
        return;
    }
    m_buildingFrameSize = size;
    // A frame size below 1 hides every frame, so crossing that limit changes the result of
    // RecomputeFrameShown.
    m_frameChanged = true;
    MarkChanged();
}

void PolygonConfigurationImpl::SetFilterTextArea(double percent) {
    m_filterTextArea = percent;
    MarkChanged();
}

void PolygonConfigurationImpl::SetBorderWidthFactor(double factor) {
    if (factor < 0) {
        return;
    }
    m_borderWidthFactor = factor;
    MarkChanged();
}

// Width tables exist for kLineTypeCount consecutive types starting at kFirstLineType, and the
// array index is the distance from that first type. Other types give null, which the callers turn
// into 0, an empty span or no action.
WidthTable* PolygonConfigurationImpl::Table(int type) {
    if (type < kFirstLineType || type >= kFirstLineType + kLineTypeCount) {
        return nullptr;
    }
    return &m_widthTable[static_cast<size_t>(type - kFirstLineType)];
}

const WidthTable* PolygonConfigurationImpl::Table(int type) const {
    // Casting the const away lets both variants share one range test; the pointer goes back out as
    // const, and the called function writes nothing.
    return const_cast<PolygonConfigurationImpl*>(this)->Table(type);
}

int32_t PolygonConfigurationImpl::GetWidthRegionCount(int type) const {
    const WidthTable* table = Table(type);
    return table != nullptr ? table->count : 0;
}

void PolygonConfigurationImpl::SetWidthRegionCount(int type, int32_t count) {
    // The mark comes before the checks, so even a call that is refused or repeats the present
    // count marks the configuration changed. The two setters that follow do the same.
    MarkChanged();
    WidthTable* table = Table(type);
    if (table == nullptr || count < 0 || count > kMaxWidthRegions || count == table->count) {
        return;
    }
    // New arrays start at 0, so a count without its bounds and widths draws with width 0
    // rather than with whatever the memory held.
    table->count = count;
    // The bounds separate neighbouring regions, so there is one fewer than widths: a count of 3
    // gives 2 bounds and 3 widths. Count 0 is tested apart, since count - 1 would be negative.
    table->bounds.assign(count > 0 ? static_cast<size_t>(count - 1) : 0, 0.0);
    table->widths.assign(static_cast<size_t>(count), 0);
}

// SetWidthRegionCount has to run first, because it gives the arrays their size and nothing grows
// here. Surplus values are ignored, and with too few the remaining bounds keep what they held;
// SetWidths works the same way.
void PolygonConfigurationImpl::SetWidthRegions(int type, std::span<const double> bounds) {
    MarkChanged();
    if (WidthTable* table = Table(type)) {
        std::copy_n(bounds.begin(), std::min(bounds.size(), table->bounds.size()),
                    table->bounds.begin());
    }
}

void PolygonConfigurationImpl::SetWidths(int type, std::span<const int32_t> widths) {
    MarkChanged();
    if (WidthTable* table = Table(type)) {
        std::copy_n(widths.begin(), std::min(widths.size(), table->widths.size()),
                    table->widths.begin());
    }
}

std::span<const double> PolygonConfigurationImpl::GetWidthRegions(int type) const {
    const WidthTable* table = Table(type);
    return table != nullptr ? std::span<const double>(table->bounds) : std::span<const double>();
}

std::span<const int32_t> PolygonConfigurationImpl::GetWidths(int type) const {
    const WidthTable* table = Table(type);
    return table != nullptr ? std::span<const int32_t>(table->widths) : std::span<const int32_t>();
}

// The first bound that is not below the scale picks the width, so a bound belongs to the region
// beneath it and the bounds have to ascend. With bounds {1, 5} and widths {6, 4, 2}, scale 1 gives
// 6, scale 3 gives 4 and scale 9 gives 2, the last width, which has no upper bound.
int32_t PolygonConfigurationImpl::GetWidthAtScale(int type, double scale) const {
    const WidthTable* table = Table(type);
    if (table == nullptr || table->widths.empty()) {
        return 0;
    }
    for (size_t k = 0; k < table->bounds.size() && k < table->widths.size(); ++k) {
        if (scale <= table->bounds[k]) {
            return table->widths[k];
        }
    }
    return table->widths.back();
}

void PolygonConfigurationImpl::RemovePattern(int type) {
    if (type < 0 || static_cast<size_t>(type) >= m_pattern.size()) {
        return;
    }
    // The record holds a pointer to the bitmap's pixels, so it goes first; in the other order it
    // would point at freed memory for a moment.
    m_patternInfo[static_cast<size_t>(type)].reset();
    m_pattern[static_cast<size_t>(type)].reset();
}

// Describes the bitmap of the type for drawing and makes its first pixel the fill colour, which
// replaces a colour set earlier. The pixel 0x00112233 becomes the colour 0x00332211. The bitmap
// must exist and have pixels, which both callers check. The record borrows the pixels and is valid
// just as long as the bitmap keeps that buffer.
void PolygonConfigurationImpl::BuildPatternRecord(size_t type) {
    const Bitmap24& bitmap = *m_pattern[type];
    const uint32_t first = bitmap.GetPixels()[0]; // 0x00RRGGBB: blue, green, red in memory
    const uint32_t colour = RasterCore::SwapRedBlue(first);
    SetColor(colour, static_cast<int>(type));
    auto record = std::make_unique<FillPattern>();
    record->kind = 0;
    record->lineColour = 0;
    record->backgroundColour = first;
    record->pixels = bitmap.GetPixels();
    record->width = bitmap.GetWidth();
    record->height = bitmap.GetHeight();
    record->transparent = nullptr;
    m_patternInfo[type] = std::move(record);
}

// The common end of the pattern setters; takes ownership of the bitmap. The old pattern is gone in
// any case once the type passes the range check, so a null bitmap or one without pixels, as from a
// failed load, leaves the type without a pattern. The fill colour that an earlier pattern has set
// stays.
void PolygonConfigurationImpl::InstallPattern(int type, std::unique_ptr<Bitmap24> bitmap) {
    if (!m_hasPatterns || type < 0 || static_cast<size_t>(type) >= m_pattern.size()) {
        return;
    }
    const size_t at = static_cast<size_t>(type);
    m_patternInfo[at].reset();
    m_pattern[at] = std::move(bitmap);
    // With a factor in force, the next UpdateForScale runs RedimPatterns and so applies that
    // factor to the new bitmap.
    if (GetDim(type) != 0) {
        m_dimChanged = true;
    }
    MarkChanged();
    if (m_pattern[at] == nullptr || m_pattern[at]->GetPixels() == nullptr) {
        RemovePattern(type);
        return;
    }
    BuildPatternRecord(at);
}

void PolygonConfigurationImpl::SetPatternFile(int type, const WideString& path) {
    InstallPattern(type, LoadImage24(path, nullptr));
}

void PolygonConfigurationImpl::SetPatternBase64(int type, const AnsiString& text) {
    InstallPattern(type, LoadImage24FromBase64(text));
}

void PolygonConfigurationImpl::SetPatternBmp(int type, std::span<const uint8_t> image) {
    // An empty image is what a text that does not decode gives.
    InstallPattern(type, image.empty() ? nullptr : LoadImage24FromBitmapMemory(image));
}

void PolygonConfigurationImpl::RecomputeDimmedColors() {
    m_dimmedColor.resize(m_color.size());
    for (size_t i = 0; i < m_color.size(); ++i) {
        m_dimmedColor[i] = DimColor(m_color[i], GetDim(static_cast<int>(i)));
    }
}

void PolygonConfigurationImpl::RecomputeDimmedFrameColors() {
    m_dimmedFrameColor.resize(m_frameColor.size());
    for (size_t i = 0; i < m_frameColor.size(); ++i) {
        m_dimmedFrameColor[i] = DimColor(m_frameColor[i], GetDim(static_cast<int>(i)));
    }
}

// A frame in the colour of its area could not be seen, so it counts as not shown, and neither does
// any frame with a configured size below 1. The fill is read through EntryOrFirst because the
// frame array can be the longer one.
void PolygonConfigurationImpl::RecomputeFrameShown() {
    m_frameShown.resize(m_frameColor.size());
    for (size_t i = 0; i < m_frameColor.size(); ++i) {
        m_frameShown[i] =
            m_buildingFrameSize >= 1 &&
            EntryOrFirst(m_color, static_cast<int>(i), kInitialColour) != m_frameColor[i];
    }
}

// Brings the existing brushes up to the current colours, transparency and dim factors; making and
// deleting them is left to MaintainHatchBrush. The order counts: the colours are set before the
// kind, which rebuilds the pattern from them, and the transparent colour after it, since the
// rebuild would drop it.
void PolygonConfigurationImpl::RefreshHatchBrushes() {
    for (size_t i = 0; i < m_hatchBrush.size() && i < m_hatchStyle.size(); ++i) {
        HatchPattern* brush = m_hatchBrush[i].get();
        if (brush == nullptr || m_hatchStyle[i] == 0) {
            continue;
        }
        const int t = static_cast<int>(i);
        const uint32_t colour = EntryOrFirst(m_color, t, kInitialColour);
        brush->SetBackgroundColour(colour);
        brush->SetLineColour(EntryOrFirst(m_hatchColor, t, kInitialColour));
        // Setting the kind rebuilds the pattern from its colours, which also drops an earlier
        // link to the fill colour.
        brush->SetKind(m_hatchStyle[i]);
        const uint8_t alpha = EntryOrFirst(m_alpha, t, uint8_t{0});
        // The fill colour is made transparent in the brush when the fill is blended with a value
        // of its own. Fill 128 with hatch 0 sets it; 128 with 128, or a fill value of 0, does not.
        if (alpha != 0 && alpha != EntryOrFirst(m_hatchAlpha, t, uint8_t{0})) {
            brush->SetTransparentColour(colour);
        }
        brush->SetBrightness(GetDim(t));
    }
}

// Applies the current factors to the bitmaps. The record is made anew each time because the
// brightness changes the first pixel, from which both the record's background and the fill colour
// come.
void PolygonConfigurationImpl::RedimPatterns() {
    for (size_t i = 0; i < m_pattern.size(); ++i) {
        Bitmap24* bitmap = m_pattern[i].get();
        if (bitmap == nullptr || bitmap->GetPixels() == nullptr) {
            continue;
        }
        bitmap->SetBrightness(GetDim(static_cast<int>(i)));
        m_patternInfo[i].reset();
        BuildPatternRecord(i);
    }
}

// Index -1 writes the factors directly, and the derived values are then recomputed at once,
// without waiting for UpdateForScale. RedimPatterns can set new fill colours after the dimmed ones
// were computed; SetColor flags these, so their dimmed values follow with the next UpdateForScale.
void PolygonConfigurationImpl::SetDim(double factor, int type) {
    if (type == kStoredAll) {
        std::fill(m_dim.begin(), m_dim.end(), factor);
        MarkChanged();
        m_dimChanged = true;
    } else {
        BaseConfiguration::SetDim(factor, type);
        if (type < 0 || factor == 0) {
            return;
        }
    }
    RecomputeDimmedColors();
    RecomputeDimmedFrameColors();
    RefreshHatchBrushes();
    RedimPatterns();
}

// Has to run after setters and before the derived getters are read. The frame size and the
// threshold switches are computed on each call, because the scale and the owner's output scale can
// change without any flag here; colours, frames, brushes and patterns are redone just when
// flagged.
void PolygonConfigurationImpl::UpdateForScale(double scale) {
    const double outputScale = m_owner != nullptr ? m_owner->GetOutputScale() : 1.0;
    // The configured size stays untouched and the scaled one is kept beside it, so repeated calls
    // do not add up. Size 1 at output scale 1.5 gives 1.5, rounded away from zero to 2.
    m_frameSize =
        static_cast<int16_t>(MapProjection::RoundHalfAway(outputScale * m_buildingFrameSize));
    m_shownByCategory.resize(m_thresholdByCategory.size());
    for (size_t c = 0; c < m_thresholdByCategory.size(); ++c) {
        // A threshold is the largest scale at which something is still shown, with the limit
        // included: 8 shows at scale 8 and hides at 8.1. The initial threshold 0 hides at every
        // positive scale.
        m_shownByCategory[c] = scale <= m_thresholdByCategory[c];
    }
    m_nameShownByCategory.resize(m_nameThresholdByCategory.size());
    for (size_t c = 0; c < m_nameThresholdByCategory.size(); ++c) {
        m_nameShownByCategory[c] = scale <= m_nameThresholdByCategory[c];
    }
    m_nameShown.resize(m_nameThreshold.size());
    for (size_t i = 0; i < m_nameThreshold.size(); ++i) {
        m_nameShown[i] = scale <= m_nameThreshold[i];
    }
    if (m_dimChanged) {
        // Re-dimming a pattern makes its dimmed first pixel the fill colour, so it comes
        // before the colours are derived; every derived colour and brush follows the factors.
        RedimPatterns();
        m_colorsChanged = true;
        m_frameColorsChanged = true;
        m_hatchChanged = true;
        // Cleared after RedimPatterns and not before it, because that step sets fill colours
        // through SetColor, which raises this flag again where a factor is in force. Cleared
        // earlier, it would stay up and the patterns would be dimmed again on every call.
        m_dimChanged = false;
    }
    if (m_colorsChanged) {
        RecomputeDimmedColors();
        m_colorsChanged = false;
    }
    if (m_frameColorsChanged) {
        RecomputeDimmedFrameColors();
        m_frameColorsChanged = false;
    }
    if (m_frameChanged) {
        RecomputeFrameShown();
        m_frameChanged = false;
    }
    if (m_hatchChanged) {
        RefreshHatchBrushes();
        m_hatchChanged = false;
    }
}

// The getters for configured values read a type past the end as entry 0, so with three entries
// GetColor(7) equals GetColor(0). A negative type gives the fallback.
uint32_t PolygonConfigurationImpl::GetColor(int type) const {
    return EntryOrFirst(m_color, type, kInitialColour);
}
// A configuration without frames or hatching answers 0, not the initial colour of an array it
// does not have.
uint32_t PolygonConfigurationImpl::GetFrameColor(int type) const {
    return m_hasFrames ? EntryOrFirst(m_frameColor, type, kInitialColour) : 0;
}
uint32_t PolygonConfigurationImpl::GetHatchColor(int type) const {
    return m_hasHatching ? EntryOrFirst(m_hatchColor, type, kInitialColour) : 0;
}
int32_t PolygonConfigurationImpl::GetHatchStyle(int type) const {
    return EntryOrFirst(m_hatchStyle, type, 0);
}
uint8_t PolygonConfigurationImpl::GetAlpha(int type) const {
    return EntryOrFirst(m_alpha, type, uint8_t{0});
}
uint8_t PolygonConfigurationImpl::GetHatchAlpha(int type) const {
    return EntryOrFirst(m_hatchAlpha, type, uint8_t{0});
}
bool PolygonConfigurationImpl::IsVisible(int type) const {
    return EntryOrFirst(m_visible, type, uint8_t{0}) != 0;
}
bool PolygonConfigurationImpl::IsNameVisible(int type) const {
    return EntryOrFirst(m_nameVisible, type, uint8_t{0}) != 0;
}
double PolygonConfigurationImpl::GetNameThreshold(int type) const {
    return EntryOrFirst(m_nameThreshold, type, 0.0);
}
double PolygonConfigurationImpl::GetThresholdByCategory(int category) const {
    return EntryOrFirst(m_thresholdByCategory, category, 0.0);
}
double PolygonConfigurationImpl::GetNameThresholdByCategory(int category) const {
    return EntryOrFirst(m_nameThresholdByCategory, category, 0.0);
}
int32_t PolygonConfigurationImpl::GetLineStyle(int type) const {
    return EntryOrFirst(m_lineStyle, type, 0);
}

const Bitmap24* PolygonConfigurationImpl::GetPattern(int type) const {
    return type >= 0 && static_cast<size_t>(type) < m_pattern.size()
               ? m_pattern[static_cast<size_t>(type)].get()
               : nullptr;
}
// The record is replaced whenever the pattern is re-dimmed, which UpdateForScale and SetDim can
// do, so the pointer should be fetched again after either and not kept.
const FillPattern* PolygonConfigurationImpl::GetPatternInfo(int type) const {
    return type >= 0 && static_cast<size_t>(type) < m_patternInfo.size()
               ? m_patternInfo[static_cast<size_t>(type)].get()
               : nullptr;
}
const HatchPattern* PolygonConfigurationImpl::GetHatchBrush(int type) const {
    return type >= 0 && static_cast<size_t>(type) < m_hatchBrush.size()
               ? m_hatchBrush[static_cast<size_t>(type)].get()
               : nullptr;
}

// The getters from here on give the derived values. They answer 0 or false before the first
// computation and for a type past the end, where the getters for configured values would use entry
// 0.
uint32_t PolygonConfigurationImpl::GetDimmedColor(int type) const {
    return EntryOr(m_dimmedColor, type, 0u);
}
uint32_t PolygonConfigurationImpl::GetDimmedFrameColor(int type) const {
    return EntryOr(m_dimmedFrameColor, type, 0u);
}
bool PolygonConfigurationImpl::IsFrameShown(int type) const {
    return EntryOr(m_frameShown, type, uint8_t{0}) != 0;
}
bool PolygonConfigurationImpl::IsNameShown(int type) const {
    return EntryOr(m_nameShown, type, uint8_t{0}) != 0;
}
bool PolygonConfigurationImpl::IsShownByCategory(int category) const {
    return EntryOr(m_shownByCategory, category, uint8_t{0}) != 0;
}
bool PolygonConfigurationImpl::IsNameShownByCategory(int category) const {
    return EntryOr(m_nameShownByCategory, category, uint8_t{0}) != 0;
}

// Copies through the setters, so that brushes, pattern records and flags are built for this object
// instead of being shared with the source. The borrowed owner is not assigned here, so the output
// scale still comes from this object's own.
PolygonConfigurationImpl&
PolygonConfigurationImpl::operator=(const PolygonConfigurationImpl& other) {
    // Assigning to itself must stop here, because the patterns and brushes are cleared below
    // before the source is read.
    if (this == &other) {
        return *this;
    }
    BaseConfiguration::operator=(other);
    for (auto& brush : m_hatchBrush) {
        brush.reset();
    }
    m_hatchBrush.clear();
    m_pattern.clear();
    m_patternInfo.clear();
    // Without brushes the styles start at 0, so that the style setter below makes a brush for
    // every copied style, also one this configuration had already.
    m_hatchStyle.assign(m_hatchStyle.size(), 0);
    m_hatchBrush.resize(m_hatchStyle.size());
    if (m_hasPatterns) {
        m_pattern.resize(static_cast<size_t>(std::max<int>(m_typeCount, 0)));
        m_patternInfo.resize(m_pattern.size());
    }

    const int types = static_cast<int>(other.m_color.size());
    for (int i = 0; i < types; ++i) {
        // The frame, hatch and threshold setters test this object's own flags, which still have
        // their earlier values in these loops; the source's flags are taken over further down.
        SetColor(other.m_color[static_cast<size_t>(i)], i);
        SetFrameColor(other.m_hasFrames ? other.GetFrameColor(i) : 0, i);
        SetHatchColor(other.m_hasHatching ? other.GetHatchColor(i) : 0, i);
        // Comes after both colours, because MaintainHatchBrush builds the new brush from the fill
        // and hatch colour stored at that moment.
        SetHatchStyle(other.m_hasHatching ? other.GetHatchStyle(i) : 0, i);
    }
    SetFont(other.m_font);
    // The configured frame width: the effective one follows from it and the output scale.
    SetBuildingFrameSize(other.m_buildingFrameSize);
    m_frameChanged = true;
    m_categories = other.m_categories;
    for (int i = 0; i < types; ++i) {
        SetNameThreshold(other.m_hasNames ? other.GetNameThreshold(i) : 0, i);
    }
    for (int c = 0; c < m_categories; ++c) {
        SetThresholdByCategory(other.m_hasThresholdByCategory ? other.GetThresholdByCategory(c) : 0,
                               c);
        SetNameThresholdByCategory(
            other.m_hasNameThresholdByCategory ? other.GetNameThresholdByCategory(c) : 0, c);
    }
    for (int i = 0; i < types; ++i) {
        // The setters take percent, so the stored byte is converted back first. A byte that came
        // from 0 to 100 percent survives the round trip: 128 gives 50, which gives 128 again.
        SetAlpha(ByteToPercent(other.GetAlpha(i)), i);
        SetHatchAlpha(other.m_hasHatching ? ByteToPercent(other.GetHatchAlpha(i)) : 0, i);
        SetNameVisible(other.IsNameVisible(i), i);
        SetVisible(other.IsVisible(i), i);
    }
    // Patterns come after the colours, since installing one puts its first pixel into the fill
    // colour. Encoding and loading the picture again gives this object a bitmap of its own, so
    // neither configuration depends on the other's lifetime.
    for (size_t i = 0; i < other.m_pattern.size(); ++i) {
        const Bitmap24* source = other.m_pattern[i].get();
        if (source == nullptr || source->GetPixels() == nullptr || !m_hasPatterns ||
            static_cast<int>(i) >= m_typeCount) {
            continue;
        }
        // The picture as loaded: the copy is dimmed with its own factor.
        const std::vector<uint8_t> image =
            EncodeBmp24(source->GetOriginalPixels(), source->GetWidth(), source->GetHeight());
        InstallPattern(static_cast<int>(i), LoadImage24FromBitmapMemory(image));
    }
    m_hasFrames = other.m_hasFrames;
    m_hasHatching = other.m_hasHatching;
    m_hasPatterns = other.m_hasPatterns;
    m_hasNameThresholdByCategory = other.m_hasNameThresholdByCategory;
    m_hasNames = other.m_hasNames;
    m_hasThresholdByCategory = other.m_hasThresholdByCategory;
    m_patternsAsBase64 = other.m_patternsAsBase64;
    m_lineStyleScale = other.m_lineStyleScale;
    m_lineStyleUpper = other.m_lineStyleUpper;
    for (int i = 0; i < static_cast<int>(other.m_lineStyle.size()); ++i) {
        SetLineStyle(other.m_lineStyle[static_cast<size_t>(i)], i);
    }
    // The tables are copied whole, so each count keeps matching the lengths of its bounds and
    // widths.
    m_widthTable = other.m_widthTable;
    MarkChanged();
    return *this;
}

// Sets defaults for part of the settings: the font, the width tables, the text area filter and the
// colours of types not named below are not assigned here. Patterns stay installed too and are just
// re-dimmed with factor 0 by SetDim, which can set the fill colour of their types.
void PolygonConfigurationImpl::Reset() {
    SetBuildingFrameSize(1);
    SetDimMode(0);
    SetDim(0.0, -1);
    SetHatchColor(0, -1);
    // Style 0 deletes all hatch brushes through MaintainHatchBrush.
    SetHatchStyle(0, -1);
    SetAlpha(0, -1);
    SetHatchAlpha(0, -1);
    for (int type : {0, 1, 8}) {
        // Fill and frame get different colours, red and blue, so with the frame size 1 set above
        // the frames of these types are shown.
        SetColor(kInitialColour, type);
        SetFrameColor(0xFF0000, type);
    }
    // Names get lower thresholds than their areas and so vanish first when the scale grows: at
    // scale 4 category 1 is still shown, but its name, with threshold 1, is not.
    SetThresholdByCategory(2.0, 0);
    SetNameThresholdByCategory(0.5, 0);
    for (int category : {1, 12}) {
        SetThresholdByCategory(8.0, category);
        SetNameThresholdByCategory(1.0, category);
    }
    SetVisible(true, -1);
    SetNameVisible(true, -1);
    if (m_lineStyle.size() > static_cast<size_t>(kRailType)) {
        m_lineStyle[kRailType] = kLineStyleThinDashed;
    } else {
        m_lineStyle.push_back(kLineStyleThinDashed);
    }
    m_lineStyleScale = 9.0;
    m_lineStyleUpper = 2;
    m_borderWidthFactor = 1.0;
}

// Each type takes its pattern from a file named under its number or, when no file is named, from
// numbered base64 lines. A type with neither loses the pattern it had, except type 1, and a
// missing section counts as neither for every type.
void PolygonConfigurationImpl::ReadPatterns(const IniDocument& document, const WideString& folder,
                                            const AnsiString& section) {
    const bool present = document.FindSection(section) != nullptr;
    for (int i = 0; i < m_typeCount; ++i) {
        bool configured = false;
        const AnsiString file = present ? document.GetString(Key(i), section, "") : AnsiString();
        if (file.Length() > 0) {
            WideString path;
            // A relative name is resolved against the given folder. When the named file does not
            // exist, the base64 lines are not tried instead; the type counts as not configured and
            // a pattern it had is removed below, except for type 1.
            if (MakeAbsolutePath(WideString(file), folder, path, false) && FileExists(path)) {
                MarkChanged();
                RemovePattern(i);
                SetPatternFile(i, path);
                configured = true;
            } else {
                LogFormat(kLogChannel, loglevel::Warning,
                          "[%s] %d: pattern file %s not found; the area type has no pattern",
                          section.CStr(), i, file.CStr());
            }
        } else {
            AnsiString text;
            // The text is split over keys such as 3-b64-0, 3-b64-1 and so on for type 3. The first
            // missing or empty key ends it, so lines after a gap are not read.
            for (int j = 0; present; ++j) {
                const AnsiString line =
                    document.GetString(AnsiString::FormatNew("%d-b64-%d", i, j), section, "");
                if (line.Length() == 0) {
                    break;
                }
                text.Append(line.CStr());
                text.Append("\n");
            }
            if (text.Length() > 0) {
                MarkChanged();
                RemovePattern(i);
                SetPatternBase64(i, text);
                configured = true;
            }
        }
        // Configured means that a source was found, not that it loaded: InstallPattern leaves no
        // pattern when the picture cannot be read, and that case is reported here.
        if (configured && GetPattern(i) == nullptr) {
            LogFormat(kLogChannel, loglevel::Warning,
                      "[%s] %d: the pattern is not a readable picture; the area type has no "
                      "pattern",
                      section.CStr(), i);
        }
        // Type 1 keeps the built-in woodland pattern.
        if (!configured && i != 1 && GetPattern(i) != nullptr) {
            MarkChanged();
            RemovePattern(i);
        }
    }
}

// Lays the document over the present settings: in general a key that is not there leaves its value
// alone, which is how a configuration that starts as a copy keeps what its own sections do not
// mention. Hatch styles and patterns differ, as a missing entry clears them, apart from the
// pattern of type 1.
void PolygonConfigurationImpl::Read(const IniDocument& document, const WideString& folder,
                                    const AnsiString& name, const AnsiString& suffix) {
    const AnsiString base = AnsiString("config.") + name.CStr();
    // With the name "area" and the suffix ".49", the infix ".dim" gives "config.area.dim.49". An
    // empty suffix reads the plain sections.
    auto section = [&](const char* infix) { return base + infix + suffix.CStr(); };
    auto readLong = [&document](int32_t& value, const AnsiString& key, const AnsiString& s) {
        return document.GetLong(value, key, s, 0);
    };
    auto readDouble = [&document](double& value, const AnsiString& key, const AnsiString& s) {
        return document.GetDouble(value, key, s, 0);
    };
    // Most files leave most of these sections out: their keys are not looked up (nor their
    // names formatted) one by one.
    auto present = [&document](const AnsiString& s) { return document.FindSection(s) != nullptr; };
    const int types = static_cast<int>(m_color.size());

    AnsiString s = section(".dim");
    bool has = present(s);
    for (int i = 0; i < static_cast<int>(m_dim.size()); ++i) {
        double factor = 0;
        if (has && readDouble(factor, Key(i), s)) {
            // The factors are read before the colours, so the colour setters below already see
            // them when they decide whether dimming has to be redone.
            SetDim(factor, i);
        }
    }
    s = section(".colorbytype");
    has = present(s);
    for (int i = 0; i < types; ++i) {
        int32_t colour = 0;
        if (has && readLong(colour, Key(i), s)) {
            SetColor(static_cast<uint32_t>(colour), i);
        }
    }
    if (m_hasFrames) {
        // The infix has no leading dot, so it runs into the name: "area" gives
        // "config.areaframe.colorbytype".
        s = section("frame.colorbytype");
        has = present(s);
        for (int i = 0; i < static_cast<int>(m_frameColor.size()); ++i) {
            int32_t colour = 0;
            // The rail's inner colour comes from the line style section.
            if (has && i != kRailType && readLong(colour, Key(i), s)) {
                SetFrameColor(static_cast<uint32_t>(colour), i);
            }
        }
    }
    if (m_hasHatching) {
        s = section(".hatchcolor");
        has = present(s);
        for (int i = 0; i < static_cast<int>(m_hatchColor.size()); ++i) {
            int32_t colour = 0;
            if (has && readLong(colour, Key(i), s)) {
                SetHatchColor(static_cast<uint32_t>(colour), i);
            }
        }
        s = section(".hatch");
        has = present(s);
        for (int i = 0; i < static_cast<int>(m_hatchStyle.size()); ++i) {
            int32_t style = 0;
            if (has) {
                readLong(style, Key(i), s);
            }
            // Called even when nothing was read, so a missing section or key sets style 0 and
            // removes a hatching that was there. The hatch colours are read before this, so that a
            // new brush starts with the right one.
            SetHatchStyle(style, i);
        }
        s = section(".hatch.alphablending");
        has = present(s);
        for (int i = 0; i < static_cast<int>(m_hatchAlpha.size()); ++i) {
            int32_t percent = 0;
            if (has && readLong(percent, Key(i), s)) {
                SetHatchAlpha(percent, i);
            }
        }
    }
    if (m_hasPatterns) {
        // Read after the colours because an installed pattern sets the fill colour of its type;
        // the pattern therefore wins over an entry in the colour section.
        ReadPatterns(document, folder, section(".patternbytype"));
    }
    s = section(".alphablending");
    has = present(s);
    for (int i = 0; i < static_cast<int>(m_alpha.size()); ++i) {
        int32_t percent = 0;
        if (has && readLong(percent, Key(i), s)) {
            SetAlpha(percent, i);
        }
    }
    // A second section for the same values as the hatch section above. It is read later and wins
    // where both have a key: 30 there and 60 here gives 60.
    s = section(".alphablending.hatch");
    has = present(s);
    for (int i = 0; i < static_cast<int>(m_hatchAlpha.size()); ++i) {
        int32_t percent = 0;
        if (has && readLong(percent, Key(i), s)) {
            SetHatchAlpha(percent, i);
        }
    }
    if (m_hasThresholdByCategory) {
        s = section(".thresholdbycategory");
        has = present(s);
        for (int c = 0; c < m_categories; ++c) {
            double value = 0;
            if (has && readDouble(value, Key(c), s)) {
                SetThresholdByCategory(value, c);
            }
        }
    }
    s = section(".threshold");
    has = present(s);
    for (int i = 0; i < static_cast<int>(m_visible.size()); ++i) {
        bool visible = false;
        // Despite the section's name the entries are read as yes or no, and one entry switches
        // both the area and its name.
        if (has && document.GetBool(visible, Key(i), s, false)) {
            SetVisible(visible, i);
            SetNameVisible(visible, i);
        }
    }
    if (m_hasNameThresholdByCategory) {
        s = section(".namethresholdbycategory");
        has = present(s);
        for (int c = 0; c < m_categories; ++c) {
            double value = 0;
            if (has && readDouble(value, Key(c), s)) {
                SetNameThresholdByCategory(value, c);
            }
        }
    }
    if (m_hasNames) {
        s = section(".namethreshold");
        has = present(s);
        for (int i = 0; i < static_cast<int>(m_nameThreshold.size()); ++i) {
            double value = 0;
            if (has && readDouble(value, Key(i), s)) {
                SetNameThreshold(value, i);
            }
        }
    }
    s = section("");
    int32_t number = 0;
    if (m_hasNames && readLong(number, "font", s) && number >= 0) {
        SetFont(number);
    }
    double factor = 0;
    if (readDouble(factor, "borderwidthfactor", s) && factor >= 0) {
        SetBorderWidthFactor(factor);
    }
    if (m_hasFrames && readLong(number, "buildingframesize", s)) {
        const auto size = static_cast<int16_t>(number);
        if (size >= 0 && size != m_buildingFrameSize) {
            SetBuildingFrameSize(size);
        }
        MarkChanged();
    }

    s = section(".linestyle");
    const AnsiString rail = Key(kRailType);
    // The rail's style is read before the style for the upper scale, because the choice below asks
    // GetLineStyle whether the rail is solid.
    if (readLong(number, AnsiString("LineStyle") + rail.CStr(), s)) {
        SetLineStyle(number, kRailType);
    }
    if (readLong(number, AnsiString("LineStyleKindUpperScale") + rail.CStr(), s)) {
        // Dashed above the scale is drawn as solid, and so is everything when the rail itself
        // is solid.
        m_lineStyleUpper =
            (number == kLineStyleDashed || GetLineStyle(kRailType) == kLineStyleSolid)
                ? kLineStyleSolid
                : number;
        MarkChanged();
    }
    double scale = 0;
    if (readDouble(scale, AnsiString("LineStyleScale") + rail.CStr(), s)) {
        m_lineStyleScale = scale;
        MarkChanged();
    }
    // The rail's inner colour is kept as the frame colour of the rail type, so it has an effect
    // just in a configuration with frames.
    if (readLong(number, AnsiString("LineStyleColor") + rail.CStr(), s)) {
        SetFrameColor(static_cast<uint32_t>(number), kRailType);
    }
}

PolygonConfiguration::PolygonConfiguration(IOutputScaleSource* owner, bool* changed, int types,
                                           int categories, bool frames, bool hatching,
                                           bool patterns, bool nameThresholdByCategory, bool names,
                                           bool thresholdByCategory)
    : m_impl(std::make_unique<PolygonConfigurationImpl>(owner, changed, types, categories, frames,
                                                        hatching, patterns, nameThresholdByCategory,
                                                        names, thresholdByCategory)) {}

// Copies into the existing implementation object instead of replacing it, so pointers to it stay
// valid.
PolygonConfiguration& PolygonConfiguration::operator=(const PolygonConfiguration& other) {
    if (this != &other) {
        *m_impl = *other.m_impl;
    }
    return *this;
}

// Replaces the pattern of one type from base64 text. Null counts as empty text, and the old
// pattern is removed first, so text that gives no picture leaves the type without one.
void PolygonConfiguration::SetPattern(int type, const char* base64) {
    if (!m_impl->HasPatterns() || type < 0 || type >= m_impl->GetTypeCount()) {
        return;
    }
    m_impl->RemovePattern(type);
    m_impl->SetPatternBase64(type, base64 != nullptr ? AnsiString(base64) : AnsiString());
}
