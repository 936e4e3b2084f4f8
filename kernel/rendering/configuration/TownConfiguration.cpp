/*
 * Holds the settings for town names and symbols and derives from them, for the current view, the
 * font, colour and visibility of each town class. Settings start with SetDefaults; ReadConfig then
 * passes the ini values through the setters, so that dimmed colours, symbol sizes and the change
 * mark follow. For a view, UpdateLevel has to run before UpdateView, which reads the town level
 * and data level it leaves. Fonts and colours lie in tables by class and scale region, and raising
 * the region count makes these tables anew.
 */
#include "kernel/rendering/configuration/TownConfiguration.h"

#include "kernel/rendering/configuration/RenderIniValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Without a detail offset a class is shown while the scale is below its threshold: scale 60 shows
// classes 0 to 7, as 70 is above 60 and 50 is not.
constexpr double kDefaultNameThresholds[TownConfiguration::kClasses] = {
    50000, 4000, 1500, 500, 350, 200, 100, 70, 50, 30, 25, 22, 20, 19, 19, 18};
// Town levels 0 ... 7 and above: the town data level they need.
constexpr int32_t kDataLevelOfTownLevel[8] = {7, 7, 5, 4, 3, 2, 2, 1};
// The font the view step gives a town of font 0 when a detail offset is set.
constexpr uint8_t kDetailFont = 11;
constexpr uint8_t kByteMask = 0xFF;

const char kRegions[] = "config.townregions";
const char kFonts[] = "config.townfonts";
const char kFontColours[] = "config.townfontscolor";
const char kNameThresholds[] = "config.town.namethreshold";
const char kSymbols[] = "config.town.symbols";
const char kVisible[] = "config.town.visible";

// The absolute value, with the one integer that has none kept at the largest.
int32_t AbsoluteValue(int32_t value) {
    return value == INT32_MIN ? INT32_MAX : (value < 0 ? -value : value);
}

template <typename T> T EntryOrZero(const std::vector<T>& values, size_t at) {
    return at < values.size() ? values[at] : T{};
}

// Entry i applies below ranges[i] and the last entry from the last range on, so a full list has
// one entry more than the ranges. With ranges 1000 and 2000 and the list 5, 15, 10, scale 1500
// gives 15 and scale 2000 gives 10. A shorter list repeats its last entry.
int32_t SpacingAt(const std::vector<int32_t>& list, const std::vector<double>& ranges,
                  double scale) {
    if (scale < 0 || list.empty()) {
        return 0;
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (scale < ranges[i]) {
            return i < list.size() ? list[i] : list.back();
        }
    }
    return list.back();
}

} // namespace

TownConfiguration::TownConfiguration(bool* changed, int types) : BaseConfiguration(changed, types) {
    SetDefaults();
}

void TownConfiguration::SetDefaults() {
    std::copy(std::begin(kDefaultNameThresholds), std::end(kDefaultNameThresholds),
              m_nameThreshold.begin());
    m_namesVisible = true;
    m_symbolSizeMin = 2;
    m_symbolSizeMax = 8;
    m_symbolColor = 16777215;
    m_symbolFrameColor = 0;
    m_minimumCharacters = 5;
    m_symbolsNever = 20;
    m_symbolKind = 4;
    m_symbolOnlyIfName = 0;
    m_symbolTextNever = 50000;
    m_symbolTextAlways = 0;
    m_showPostcode = false;
    m_reservationRanges = {1000, 2000};
    m_additionalSpaces = {2, 5, 5};
    m_checkSpaces = {5, 15, 10};
    m_townDataLevel = kNoDataLevel;
    m_detail = 0;
    m_maxDeltaLevel = 15;
    // The dimmed colours and the size table are derived from the values above, so both calls come
    // after the assignments.
    SetDimFactor(0);
    RecomputeSymbolSizes();
    MarkChanged();
}

// The count can only grow here: a request at or below the present count, or above the 16-bit
// limit, is ignored. Growing zeroes all bounds, fonts and colours, so the count has to be set
// before the tables are filled.
void TownConfiguration::SetRegionCount(int32_t n) {
    if (n <= 0 || n <= m_regionCount || n > INT16_MAX) {
        return;
    }
    m_regionCount = static_cast<int16_t>(n);
    const size_t cells = static_cast<size_t>(kClasses) * static_cast<size_t>(n);
    m_regionBound.assign(static_cast<size_t>(n), 0.0);
    m_fonts.assign(cells, 0);
    m_fontColors.assign(cells, 0);
    m_dimmedFontColors.assign(cells, 0);
    MarkChanged();
}

// The last region has no upper bound: with 4 regions only bounds 0 to 2 can be stored.
void TownConfiguration::SetRegionBound(int i, double value) {
    if (i < 0 || i >= m_regionCount - 1) {
        return;
    }
    m_regionBound[static_cast<size_t>(i)] = value;
    MarkChanged();
}

double TownConfiguration::GetRegionBound(int i) const {
    return i >= 0 ? EntryOrZero(m_regionBound, static_cast<size_t>(i)) : 0.0;
}

// Takes the first region whose bound lies above the scale, so the bounds need ascending order and
// a scale equal to a bound belongs to the next region. With 3 regions and bounds 100 and 500,
// scale 99 gives 0, 100 gives 1 and 500 gives 2. A bound still at 0 is passed over for scales from
// 0 up.
int16_t TownConfiguration::RegionOfScale(double scale) const {
    for (int16_t r = 0; r < m_regionCount - 1; ++r) {
        if (m_regionBound[static_cast<size_t>(r)] > scale) {
            return r;
        }
    }
    return static_cast<int16_t>(m_regionCount - 1);
}

void TownConfiguration::SetFont(int townClass, int region, int16_t font) {
    if (!ValidClass(townClass) || !ValidRegion(region)) {
        return;
    }
    m_fonts[At(townClass, region)] = font;
    MarkChanged();
}

int16_t TownConfiguration::GetFont(int townClass, int region) const {
    if (!ValidClass(townClass) || !ValidRegion(region)) {
        return 0;
    }
    return m_fonts[At(townClass, region)];
}

void TownConfiguration::SetFontColor(int townClass, int region, uint32_t colour) {
    if (!ValidClass(townClass) || !ValidRegion(region)) {
        return;
    }
    // The plain and dimmed tables share one index and are written together, so no RedimColours is
    // needed after a single change.
    m_fontColors[At(townClass, region)] = colour;
    m_dimmedFontColors[At(townClass, region)] = DimColor(colour, m_dimFactor);
    MarkChanged();
}

uint32_t TownConfiguration::GetFontColor(int townClass, int region) const {
    return ValidClass(townClass) && ValidRegion(region) ? m_fontColors[At(townClass, region)] : 0;
}

uint32_t TownConfiguration::GetDimmedFontColor(int townClass, int region) const {
    return ValidClass(townClass) && ValidRegion(region) ? m_dimmedFontColors[At(townClass, region)]
                                                        : 0;
}

void TownConfiguration::SetDimFactor(double factor) {
    m_dimFactor = factor;
    RedimColours();
    MarkChanged();
}

// Each dimmed colour is computed from its plain one, not from the former dimmed one, so repeated
// changes of the factor do not add up.
void TownConfiguration::RedimColours() {
    m_dimmedSymbolColor = DimColor(m_symbolColor, m_dimFactor);
    m_dimmedSymbolFrameColor = DimColor(m_symbolFrameColor, m_dimFactor);
    for (size_t i = 0; i < m_fontColors.size(); ++i) {
        m_dimmedFontColors[i] = DimColor(m_fontColors[i], m_dimFactor);
    }
}

// Interpolates from the maximum size at class 0 towards the minimum size. With sizes 2 and 8 and
// 16 classes, class 8 gets 8 - 48 / 16 = 5 and class 15 gets 8 - 90 / 16 = 3, as the division cuts
// towards zero.
void TownConfiguration::RecomputeSymbolSizes() {
    for (int k = 0; k < kClasses; ++k) {
        // 64-bit arithmetic keeps the difference and its product with k from overflowing when the
        // sizes are extreme.
        const int64_t size =
            static_cast<int64_t>(m_symbolSizeMax) +
            (static_cast<int64_t>(m_symbolSizeMin) - m_symbolSizeMax) * k / kClasses;
        m_symbolSize[static_cast<size_t>(k)] = static_cast<int32_t>(std::llabs(size));
    }
}

int32_t TownConfiguration::GetSymbolSize(int townClass) const {
    return ValidClass(townClass) ? m_symbolSize[static_cast<size_t>(townClass)] : 0;
}

// Searches from the last class down for a threshold above the scale, then shifts the class found
// by the detail offset. With the default thresholds and detail 1, scale 60 finds class 7 and gives
// 8. At scale 60000 no threshold is higher and t stays -1; the clamp keeps the result a valid
// class even then, or with a negative offset.
int16_t TownConfiguration::TownLevel(double scale) const {
    int t = -1;
    for (int k = kClasses - 1; k >= 0; --k) {
        if (m_nameThreshold[static_cast<size_t>(k)] > scale) {
            t = k;
            break;
        }
    }
    return static_cast<int16_t>(std::clamp(t + m_detail, 0, kClasses - 1));
}

void TownConfiguration::UpdateLevel(double scale, int32_t viewLevel) {
    // Without a detail offset there is no town level, and UpdateView goes by the name thresholds
    // instead.
    if (m_detail == 0) {
        m_townDataLevel = kNoDataLevel;
        m_townLevel = kNoTownLevel;
        return;
    }
    m_townLevel = TownLevel(scale);
    // Town levels above 7 share the last entry, so level 8 asks for data level 1.
    m_townDataLevel = kDataLevelOfTownLevel[std::min<int>(m_townLevel, 7)];
    // Lets the data level lie at most m_maxDeltaLevel below the view level: data level 1 with
    // delta 15 rises to 3 at view level 18.
    if (m_townDataLevel + m_maxDeltaLevel < viewLevel) {
        m_townDataLevel = viewLevel - m_maxDeltaLevel;
    }
    // At view levels up to 5, a data level above 5 is replaced by the view level: 7 becomes 4 at
    // view level 4.
    if (viewLevel <= 5 && m_townDataLevel > 5) {
        m_townDataLevel = viewLevel;
    }
    if (viewLevel < 5) {
        return;
    }
    // Data level 1 is kept only for view levels below 5, which have returned above.
    if (m_townDataLevel == 1) {
        m_townDataLevel = 2;
    }
}

// Refills the current font, colour and visibility of each class, so values put in by
// SetCurrentFont, SetCurrentColor or SetClassVisible last only until the next call.
void TownConfiguration::UpdateView(double scale, bool quickPass) {
    const int region = RegionOfScale(scale);
    for (int k = 0; k < kClasses; ++k) {
        const auto at = static_cast<size_t>(k);
        // Only the low byte of the font number is kept, so 256 becomes 0 and is then treated like
        // a font that was not set.
        m_currentFont[at] = static_cast<uint8_t>(GetFont(k, region) & kByteMask);
        m_currentColor[at] = GetDimmedFontColor(k, region);
        if (m_detail != 0 && !quickPass && m_currentFont[at] == 0) {
            m_currentFont[at] = kDetailFont;
        }
        // The quick pass goes by the thresholds even when a data level is set. Otherwise the town
        // level decides: level 8 shows classes 0 to 8.
        const bool byThreshold = m_townDataLevel == kNoDataLevel || quickPass;
        m_classVisible[at] =
            static_cast<uint8_t>(byThreshold ? scale < m_nameThreshold[at] : m_townLevel >= k);
    }
}

int32_t TownConfiguration::AdditionalSpace(double scale) const {
    return SpacingAt(m_additionalSpaces, m_reservationRanges, scale);
}

int32_t TownConfiguration::CheckSpace(double scale) const {
    return SpacingAt(m_checkSpaces, m_reservationRanges, scale);
}

void TownConfiguration::SetSymbolKind(int32_t kind) {
    m_symbolKind = kind;
    MarkChanged();
}

void TownConfiguration::SetSymbolColor(uint32_t colour) {
    m_symbolColor = colour;
    m_dimmedSymbolColor = DimColor(colour, m_dimFactor);
    MarkChanged();
}

void TownConfiguration::SetSymbolFrameColor(uint32_t colour) {
    m_symbolFrameColor = colour;
    m_dimmedSymbolFrameColor = DimColor(colour, m_dimFactor);
    MarkChanged();
}

void TownConfiguration::SetSymbolSizeMin(int32_t size) {
    m_symbolSizeMin = size;
    RecomputeSymbolSizes();
    MarkChanged();
}

void TownConfiguration::SetSymbolSizeMax(int32_t size) {
    m_symbolSizeMax = size;
    RecomputeSymbolSizes();
    MarkChanged();
}

void TownConfiguration::SetSymbolsNever(double scale) {
    m_symbolsNever = scale;
    MarkChanged();
}

void TownConfiguration::SetSymbolOnlyIfName(double scale) {
    // An unchanged value returns early, so repeated calls with the same scale do not mark the
    // configuration as changed.
    if (scale == m_symbolOnlyIfName) {
        return;
    }
    m_symbolOnlyIfName = scale;
    MarkChanged();
}

void TownConfiguration::SetSymbolTextNever(double scale) {
    m_symbolTextNever = scale;
    MarkChanged();
}

void TownConfiguration::SetSymbolTextAlways(double scale) {
    m_symbolTextAlways = scale;
    MarkChanged();
}

void TownConfiguration::SetShowPostcode(bool on) {
    m_showPostcode = on;
    MarkChanged();
}

void TownConfiguration::SetMinimumCharacters(int16_t count) {
    m_minimumCharacters = count;
    MarkChanged();
}

void TownConfiguration::SetMaxDeltaLevel(int16_t delta) {
    m_maxDeltaLevel = delta;
    MarkChanged();
}

void TownConfiguration::SetDetail(int8_t detail) {
    m_detail = detail;
    MarkChanged();
}

void TownConfiguration::SetNamesVisible(bool on) {
    m_namesVisible = on;
    MarkChanged();
}

void TownConfiguration::SetNameThreshold(int townClass, double scale) {
    if (!ValidClass(townClass)) {
        return;
    }
    m_nameThreshold[static_cast<size_t>(townClass)] = scale;
    MarkChanged();
}

double TownConfiguration::GetNameThreshold(int townClass) const {
    return ValidClass(townClass) ? m_nameThreshold[static_cast<size_t>(townClass)] : 0.0;
}

void TownConfiguration::SetReservationRanges(const std::vector<double>& ranges) {
    // Empty ranges are refused here; the ranges become empty only when one of the two spacing
    // setters below takes a single entry.
    if (ranges.empty() || ranges == m_reservationRanges) {
        return;
    }
    m_reservationRanges = ranges;
    MarkChanged();
}

void TownConfiguration::SetAdditionalSpaces(const std::vector<int32_t>& spaces) {
    // An empty list counts as no new setting, which lets ReadConfig pass on the result of
    // ReadSpacingList untested.
    if (spaces.empty() || spaces == m_additionalSpaces) {
        return;
    }
    m_additionalSpaces = spaces;
    // A single spacing applies at each scale, so the ranges are dropped. The check spaces use the
    // same ranges: if they are still 5, 15, 10, CheckSpace then answers 10 at each scale from 0
    // up.
    if (m_additionalSpaces.size() == 1) {
        m_reservationRanges.clear();
    }
    MarkChanged();
}

void TownConfiguration::SetCheckSpaces(const std::vector<int32_t>& spaces) {
    if (spaces.empty() || spaces == m_checkSpaces) {
        return;
    }
    m_checkSpaces = spaces;
    // This also drops the ranges for the additional spaces, whose last entry then applies at each
    // scale from 0 up.
    if (m_checkSpaces.size() == 1) {
        m_reservationRanges.clear();
    }
    MarkChanged();
}

bool TownConfiguration::IsClassVisible(int townClass) const {
    return ValidClass(townClass) && m_classVisible[static_cast<size_t>(townClass)] != 0;
}

void TownConfiguration::SetClassVisible(int townClass, bool on) {
    if (ValidClass(townClass)) {
        m_classVisible[static_cast<size_t>(townClass)] = static_cast<uint8_t>(on);
        MarkChanged();
    }
}

uint8_t TownConfiguration::GetCurrentFont(int townClass) const {
    return ValidClass(townClass) ? m_currentFont[static_cast<size_t>(townClass)] : 0;
}

void TownConfiguration::SetCurrentFont(int townClass, uint8_t font) {
    if (ValidClass(townClass)) {
        m_currentFont[static_cast<size_t>(townClass)] = font;
        MarkChanged();
    }
}

uint32_t TownConfiguration::GetCurrentColor(int townClass) const {
    return ValidClass(townClass) ? m_currentColor[static_cast<size_t>(townClass)] : 0;
}

void TownConfiguration::SetCurrentColor(int townClass, uint32_t colour) {
    if (ValidClass(townClass)) {
        m_currentColor[static_cast<size_t>(townClass)] = colour;
        MarkChanged();
    }
}

// Builds one entry more than there are ranges, so the ranges have to be set first. Reading stops
// at the first empty field and the last value read fills the rest: with two ranges, "2,,5" gives
// 2, 2, 2. An absent key or an empty first field gives an empty list.
std::vector<int32_t> TownConfiguration::ReadSpacingList(const IniDocument& document,
                                                        const char* key) const {
    std::vector<std::string> fields;
    std::vector<int32_t> list;
    if (!renderini::Fields(document, kSymbols, key, fields)) {
        return list;
    }
    const size_t wanted = m_reservationRanges.size() + 1;
    for (size_t i = 0; i < wanted && i < fields.size() && !fields[i].empty(); ++i) {
        list.push_back(AbsoluteValue(configlists::ToInt(fields[i])));
    }
    if (!list.empty()) {
        list.resize(wanted, list.back());
    }
    return list;
}

void TownConfiguration::ReadConfig(const IniDocument& document) {
    int32_t number = 0;
    // The count has to come first: a larger one zeroes the tables that the loops below fill, and
    // the setters drop regions beyond the present count.
    if (renderini::Integer(document, kRegions, "number", number)) {
        SetRegionCount(number);
    }
    // NumberKey has texts for 0 to 15 only, hence the second loop; both stop before the last
    // region, which has no bound.
    for (int i = 0; i < m_regionCount - 1 && i < 16; ++i) {
        double bound = 0;
        if (renderini::Real(document, kRegions, renderini::NumberKey(i), bound)) {
            SetRegionBound(i, bound);
        }
    }
    // Region bounds past key 15 are read by their own key texts.
    for (int i = 16; i < m_regionCount - 1; ++i) {
        double bound = 0;
        if (renderini::Real(document, kRegions, std::to_string(i).c_str(), bound)) {
            SetRegionBound(i, bound);
        }
    }
    std::vector<std::string> fields;
    for (int k = 0; k < kClasses; ++k) {
        if (!renderini::Fields(document, kFonts, renderini::NumberKey(k), fields)) {
            continue;
        }
        for (int r = 0; r < m_regionCount && static_cast<size_t>(r) < fields.size(); ++r) {
            // An empty or missing field keeps the font already set: "3,,5" changes regions 0 and 2
            // only.
            if (!fields[static_cast<size_t>(r)].empty()) {
                SetFont(k, r,
                        static_cast<int16_t>(configlists::ToInt(fields[static_cast<size_t>(r)])));
            }
        }
    }
    for (int k = 0; k < kClasses; ++k) {
        if (!renderini::Fields(document, kFontColours, renderini::NumberKey(k), fields)) {
            continue;
        }
        // Unlike with the fonts, a missing or empty field stores colour 0: one colour for three
        // regions sets regions 1 and 2 to 0.
        for (int r = 0; r < m_regionCount; ++r) {
            SetFontColor(
                k, r, static_cast<uint32_t>(renderini::FieldInt(fields, static_cast<size_t>(r))));
        }
    }
    for (int k = 0; k < kClasses; ++k) {
        double threshold = 0;
        if (renderini::Real(document, kNameThresholds, renderini::NumberKey(k), threshold)) {
            SetNameThreshold(k, threshold);
        }
    }

    int32_t integer = 0;
    double real = 0;
    bool flag = false;
    if (renderini::Integer(document, kSymbols, "symbolkind", integer)) {
        SetSymbolKind(integer);
    }
    if (renderini::Integer(document, kSymbols, "symbolcolor", integer)) {
        SetSymbolColor(static_cast<uint32_t>(integer));
    }
    if (renderini::Integer(document, kSymbols, "symbolframecolor", integer)) {
        SetSymbolFrameColor(static_cast<uint32_t>(integer));
    }
    if (renderini::Integer(document, kSymbols, "symbolsizemin", integer)) {
        SetSymbolSizeMin(integer);
    }
    if (renderini::Integer(document, kSymbols, "symbolsizemax", integer)) {
        SetSymbolSizeMax(integer);
    }
    if (renderini::Real(document, kSymbols, "symboltextnever", real)) {
        SetSymbolTextNever(real);
    }
    if (renderini::Real(document, kSymbols, "symboltextalways", real)) {
        SetSymbolTextAlways(real);
    }
    if (renderini::Integer(document, kSymbols, "minimumcharacters", integer)) {
        // Keeps the low 16 bits instead of limiting the value, so 65541 is stored as 5.
        SetMinimumCharacters(static_cast<int16_t>(static_cast<uint32_t>(integer) & 0xFFFFU));
    }
    if (renderini::Bool(document, kSymbols, "showpostcode", flag)) {
        SetShowPostcode(flag);
    }
    if (renderini::Real(document, kSymbols, "townsymbolsnever", real)) {
        SetSymbolsNever(real);
    }
    if (renderini::Real(document, kSymbols, "townSymbolOnlyIfNameIsDrawn", real)) {
        SetSymbolOnlyIfName(real);
    }
    // The single-value keys are read before the list keys, so a list in the document replaces
    // them. Taking a single value also clears the reservation ranges, which the next step may set
    // again.
    if (renderini::Integer(document, kSymbols, "symboltextadditionalspace", integer)) {
        SetAdditionalSpaces({AbsoluteValue(integer)});
    }
    if (renderini::Integer(document, kSymbols, "symboltextcheckspace", integer)) {
        SetCheckSpaces({AbsoluteValue(integer)});
    }
    std::string text;
    // Read before the two lists below, because their length follows from the number of ranges: two
    // ranges make lists of three entries.
    if (renderini::Text(document, kSymbols, "TextReservationRanges", text)) {
        SetReservationRanges(configlists::LeadingDoubles(AnsiString(text.c_str())));
    }
    // A list of one entry comes back only when the ranges are already empty, so this call cannot
    // change the length that the next one uses.
    SetAdditionalSpaces(ReadSpacingList(document, "TextAdditionalSpaces"));
    SetCheckSpaces(ReadSpacingList(document, "TextCheckSpaces"));
    if (renderini::Bool(document, kVisible, "name", flag)) {
        SetNamesVisible(flag);
    }
}
