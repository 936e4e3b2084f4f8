/*
 * Maps a polyline kind to the area styles it owns and moves their values between the render
 * configuration and the view's property set. MakeStyleSync picks a synchronizer; Load copies the
 * configuration's values into it, Get and Put exchange them as entries, and Apply passes them to
 * the class's Write while the dirty flag is set. Load has to come first: a new synchronizer is
 * already dirty, and an early Apply would write its zero-initialised values. ApplyLabelLimits and
 * ApplyBorderWidths use neither synchronizer nor flag and write straight into every country's set.
 */
#include "kernel/layers/polylineview/PolylineStyles.h"

#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace polylineview {

namespace {

// Size of each array in StyleArrays, so a style index used with them must lie in 0 ... 35; the two
// border indexes are the last ones.
constexpr int kStyleCount = 36;
constexpr uint32_t kBorderBrush = 0x6060FF;
constexpr double kLabelLimit = 10000000.0;
constexpr int kBorderIndex = 34;
constexpr int kInnerBorderIndex = 35;

// The height style index where band k starts; band k ends before kBandStart[k + 1].
constexpr std::array<int, 17> kBandStart = {0,  2,  4,  6,  8,  10, 12, 14, 16,
                                            17, 20, 22, 24, 26, 28, 30, 32};
// One less than kBandStart has elements, because its last value, 32, only ends band 15. Bands
// differ in size: band 8 is index 16 alone, band 9 is 17 to 19.
constexpr int kBands = 16;

struct KindName {
    std::u16string_view name;
    PolylineKind kind;
};
// Names must be upper case here, since they are compared exactly with an upper-cased input.
constexpr KindName kKindNames[] = {
    {u"EMISSIONZONE", PolylineKind::EmissionZone},
    {u"RAIL", PolylineKind::Rail},
    {u"BRIDGE", PolylineKind::Bridge},
    {u"TUNNEL", PolylineKind::Tunnel},
    {u"HEIGHT", PolylineKind::Height},
    {u"OTHER", PolylineKind::Other},
    {u"WATER", PolylineKind::Water},
    {u"WOODLAND", PolylineKind::Woodland},
    {u"BORDER", PolylineKind::Border},
    {u"SEA", PolylineKind::Sea},
};

// Only spaces and tabs are trimmed and only a to z are raised, independent of the locale. The copy
// allocates and may throw, which KindOfModelName catches.
std::u16string TrimmedUpper(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    std::u16string upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return upper;
}

// Every country's area style set, the default one first.
std::vector<PolygonConfigurationImpl*> AreaSets(CRenderConfiguration& configuration) {
    // The pointers refer into the configuration and own nothing. Codes without a background are
    // skipped, so the list can be empty and its front is the first set that exists.
    std::vector<PolygonConfigurationImpl*> sets;
    CountryBackgroundConfigurations& backgrounds = configuration.Backgrounds();
    for (const int32_t code : backgrounds.GetCodes()) {
        if (BackgroundConfiguration* set = backgrounds.Get(code)) {
            sets.push_back(&set->Impl());
        }
    }
    return sets;
}

// Scales a stored byte to a rounded percent: 255 gives 100, 51 gives 20, and 128 (50.2) gives 50.
int32_t TransparencyPercent(uint8_t stored) {
    return static_cast<int32_t>(std::lround(stored * 100.0 / 255.0));
}

// The five values of each style index of one style set.
struct StyleArrays {
    std::array<int32_t, kStyleCount> brush{};
    std::array<int32_t, kStyleCount> pen{};
    std::array<int32_t, kStyleCount> hatch{};
    std::array<int32_t, kStyleCount> hatchColor{};
    std::array<int32_t, kStyleCount> transparency{};

    // A set without frames or hatching is not asked for those values; they become 0, and hatch
    // code 0 turns into style -1 in Entry.
    void Read(const PolygonConfigurationImpl& set) {
        for (int i = 0; i < kStyleCount; ++i) {
            brush[i] = static_cast<int32_t>(set.GetColor(i));
            pen[i] = set.HasFrames() ? static_cast<int32_t>(set.GetFrameColor(i)) : 0;
            hatch[i] = set.HasHatching() ? set.GetHatchStyle(i) : 0;
            hatchColor[i] = set.HasHatching() ? static_cast<int32_t>(set.GetHatchColor(i)) : 0;
            transparency[i] = TransparencyPercent(set.GetAlpha(i));
        }
    }

    // With colorsOnly the hatch and alphablending fields keep the AreaEntry defaults. Otherwise
    // hatch code 3 becomes style 2, and 20 percent transparency becomes alphablending 0.8.
    AreaEntry Entry(uint8_t type, int i, bool colorsOnly) const {
        AreaEntry entry;
        entry.type = type;
        entry.penColor = static_cast<uint32_t>(pen[i]);
        entry.brushColor = static_cast<uint32_t>(brush[i]);
        if (!colorsOnly) {
            entry.hatchStyle = hatch[i] - 1;
            entry.hatchLineColor = static_cast<uint32_t>(hatchColor[i]);
            entry.alphablending = 1.0 - transparency[i] / 100.0;
        }
        return entry;
    }

    // The reverse of Entry. With colorsOnly the stored hatch and transparency survive, so the
    // defaults in such an entry never overwrite them.
    void Take(const AreaEntry& entry, int i, bool colorsOnly) {
        brush[i] = static_cast<int32_t>(entry.brushColor);
        pen[i] = static_cast<int32_t>(entry.penColor);
        if (colorsOnly) {
            return;
        }
        // Added in 64 bits because the largest int32_t plus 1 would overflow. Style -1 gives code
        // 0 and 5 gives 6; style 6 would give 7 and is stored as 0, no hatching.
        const int64_t code = int64_t{entry.hatchStyle} + 1;
        hatch[i] = code < 0 || code > 6 ? 0 : static_cast<int32_t>(code);
        hatchColor[i] = static_cast<int32_t>(entry.hatchLineColor);
        // Alphablending comes from callers and settings files: a value outside 1 (opaque) ...
        // 0 (transparent) takes the nearest end, and one that is not a number changes nothing.
        const double percent = std::round((1.0 - entry.alphablending) * 100.0);
        // The clamp has to precede the cast, as converting a double outside the int32_t range is
        // undefined. Alphablending 1.2 gives -20 and is kept as 0.
        if (!std::isnan(percent)) {
            transparency[i] = static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
        }
    }

    void Write(PolygonConfigurationImpl& set, int i, bool visible) const {
        set.SetVisible(visible, i);
        set.SetColor(static_cast<uint32_t>(brush[i]), i);
        set.SetFrameColor(static_cast<uint32_t>(pen[i]), i);
        set.SetHatchStyle(hatch[i], i);
        set.SetHatchColor(static_cast<uint32_t>(hatchColor[i]), i);
        set.SetAlpha(transparency[i], i);
    }
};

// The runs of a table: the position of each run's first pair.
std::vector<size_t> RunStarts(const std::vector<StylePair>& table) {
    // Only neighbours are compared: {7, 60}, {32, 60} is one run starting at 0, while three
    // different types give 0, 1, 2.
    std::vector<size_t> starts;
    for (size_t p = 0; p < table.size(); ++p) {
        if (p == 0 || table[p].type != table[p - 1].type) {
            starts.push_back(p);
        }
    }
    return starts;
}

class CategoryTableStyleSync final : public AreaStyleSync {
public:
    // The base is initialised before the members, so its entry count is taken from the parameter
    // before that is moved away. m_runs is built from m_table and therefore has to stay declared
    // after it.
    explicit CategoryTableStyleSync(std::vector<StylePair> table)
        : AreaStyleSync(static_cast<int32_t>(RunStarts(table).size())), m_table(std::move(table)),
          m_runs(RunStarts(m_table)) {}

    void Load(CRenderConfiguration& configuration) override {
        const std::vector<PolygonConfigurationImpl*> sets = AreaSets(configuration);
        // With no country set the values stay as they were.
        if (!sets.empty()) {
            m_values.Read(*sets.front());
        }
        // The border brushes are fixed, whatever the configuration holds. Only the BORDER table
        // contains these two indexes, so for other kinds the values are never written back.
        m_values.brush[kBorderIndex] = kBorderBrush;
        m_values.brush[kInnerBorderIndex] = kBorderBrush;
    }

    AreaPropertySet Get(bool colorsOnly) const override {
        AreaPropertySet set;
        set.colorsOnly = colorsOnly;
        // A run is represented by its first pair: WATER reports the values of index 7 and not
        // those of 32.
        for (const size_t start : m_runs) {
            const StylePair& pair = m_table[start];
            set.entries.push_back(m_values.Entry(pair.type, pair.index, colorsOnly));
        }
        return set;
    }

    void Put(const AreaPropertySet& set) override {
        for (const AreaEntry& entry : set.entries) {
            const auto run = std::find_if(m_runs.begin(), m_runs.end(), [&](size_t start) {
                return m_table[start].type == entry.type;
            });
            // Entries of a type that the table lacks are ignored.
            if (run == m_runs.end()) {
                continue;
            }
            // The entry is spread over the whole run found, so a WATER entry of type 60 sets
            // indexes 7 and 32 alike.
            for (size_t p = *run; p < m_table.size() && m_table[p].type == entry.type; ++p) {
                m_values.Take(entry, m_table[p].index, set.colorsOnly);
            }
        }
        MarkDirty();
    }

protected:
    // Touches only the indexes in this kind's table, leaving the other styles of the shared sets
    // as they are.
    void Write(CRenderConfiguration& configuration, bool visible, double dim) override {
        for (PolygonConfigurationImpl* set : AreaSets(configuration)) {
            for (const StylePair& pair : m_table) {
                set->SetDim(dim, pair.index);
                set->SetNameVisible(visible, pair.index);
                m_values.Write(*set, pair.index, visible);
            }
        }
    }

private:
    std::vector<StylePair> m_table;
    std::vector<size_t> m_runs;
    StyleArrays m_values;
};

// Type codes skip 10: bands 0 to 8 give 1 to 9, and bands 9 to 15 give 11 to 17.
int BandTypeCode(int band) {
    return band <= 8 ? band + 1 : band + 2;
}

class HeightStyleSync final : public AreaStyleSync {
public:
    HeightStyleSync() : AreaStyleSync(kBands) {}

    // Heights have a single style set in the configuration, not one per country.
    void Load(CRenderConfiguration& configuration) override {
        m_values.Read(configuration.Heights().Impl());
    }

    AreaPropertySet Get(bool colorsOnly) const override {
        AreaPropertySet set;
        set.colorsOnly = colorsOnly;
        for (int k = 0; k < kBands; ++k) {
            set.entries.push_back(m_values.Entry(static_cast<uint8_t>(BandTypeCode(k)),
                                                 kBandStart[static_cast<size_t>(k)], colorsOnly));
        }
        return set;
    }

    void Put(const AreaPropertySet& set) override {
        for (const AreaEntry& entry : set.entries) {
            const int code = entry.type;
            // Keeps the band computed below within 0 ... 15, so that band + 1 is still a valid
            // position in kBandStart.
            if (code < 1 || code > 17) {
                continue;
            }
            // Inverts BandTypeCode: 9 gives band 8, 11 gives 9 and 17 gives 15. Code 10, which Get
            // never hands out, also lands on band 9.
            const auto band = static_cast<size_t>(code <= 10 ? code - 1 : code - 2);
            for (int i = kBandStart[band]; i < kBandStart[band + 1]; ++i) {
                m_values.Take(entry, i, set.colorsOnly);
            }
        }
        MarkDirty();
    }

protected:
    // The dim factor is set at the first index of each band, the other values at all 36. Indexes
    // 32 to 35 lie in no band, so Put cannot change them and they go back as loaded.
    void Write(CRenderConfiguration& configuration, bool visible, double dim) override {
        PolygonConfigurationImpl& set = configuration.Heights().Impl();
        for (int k = 0; k < kBands; ++k) {
            set.SetDim(dim, kBandStart[static_cast<size_t>(k)]);
        }
        for (int i = 0; i < kStyleCount; ++i) {
            m_values.Write(set, i, visible);
        }
    }

private:
    StyleArrays m_values;
};

class BridgeTunnelStyleSync final : public AreaStyleSync {
public:
    explicit BridgeTunnelStyleSync(bool tunnel) : AreaStyleSync(1), m_tunnel(tunnel) {}

    void Load(CRenderConfiguration& configuration) override {
        m_limit = m_tunnel ? configuration.GetTunnelDisplayLimit()
                           : configuration.GetBridgeDisplayLimit();
        m_color = m_tunnel ? configuration.GetTunnelColor() : configuration.GetBridgeColor();
    }

    // One colour serves as both pen and brush. Hatch and alphablending keep their defaults even
    // when colorsOnly is false.
    AreaPropertySet Get(bool colorsOnly) const override {
        AreaEntry entry;
        entry.type = m_tunnel ? 66 : 67;
        entry.penColor = m_color;
        entry.brushColor = m_color;
        return AreaPropertySet{colorsOnly, {entry}};
    }

    // Only the brush colour of the first entry counts; its type is not checked and its pen colour
    // is ignored. An empty set keeps the colour but still marks the synchronizer dirty.
    void Put(const AreaPropertySet& set) override {
        if (!set.entries.empty()) {
            m_color = set.entries.front().brushColor;
        }
        MarkDirty();
    }

protected:
    void Write(CRenderConfiguration& configuration, bool visible, double /*dim*/) override {
        // Hiding is done by a display limit of 0. m_limit itself is left alone, so a later visible
        // Apply writes the loaded limit again.
        const double limit = visible ? m_limit : 0.0;
        if (m_tunnel) {
            configuration.SetTunnelDisplayLimit(limit);
            configuration.SetTunnelColor(m_color);
        } else {
            configuration.SetBridgeDisplayLimit(limit);
            configuration.SetBridgeColor(m_color);
        }
    }

private:
    bool m_tunnel;
    double m_limit = 0;
    uint32_t m_color = 0;
};

} // namespace

// A name such as " rail" with a trailing tab matches RAIL; an empty one matches nothing and yields
// previous.
PolylineKind KindOfModelName(std::u16string_view name, PolylineKind previous) noexcept {
    try {
        const std::u16string wanted = TrimmedUpper(name);
        for (const KindName& known : kKindNames) {
            if (wanted == known.name) {
                return known.kind;
            }
        }
    } catch (...) {
        // Out of memory: the kind stays.
    }
    return previous;
}

// The result also decides labels: ShowsLabels refuses the railway, transparent and border styles.
EDrawStyle DrawStyleOf(PolylineKind kind) noexcept {
    switch (kind) {
    case PolylineKind::Rail:
        return dsRAILWAY;
    case PolylineKind::Bridge:
    case PolylineKind::Tunnel:
        return dsTRANSPARENT;
    case PolylineKind::Woodland:
        return dsBITMAP;
    case PolylineKind::Border:
        return dsBORDER;
    default:
        return dsAREA;
    }
}

int32_t DefaultStateOf(PolylineKind kind) noexcept {
    return kind == PolylineKind::EmissionZone ? 16 : 19;
}

// A change of visible or dim alone does not set the flag, so the caller must also call MarkDirty
// for it to reach the configuration.
void AreaStyleSync::Apply(CRenderConfiguration& configuration, bool visible, double dim) {
    if (!m_dirty) {
        return;
    }
    m_dirty = false;
    Write(configuration, visible && !m_suppressed, dim);
}

// The new flag takes effect at the next Apply, which treats a suppressed view as hidden whatever
// visibility it is given.
bool AreaStyleSync::SetSuppressed(bool suppressed) noexcept {
    if (suppressed == m_suppressed) {
        return false;
    }
    m_suppressed = suppressed;
    m_dirty = true;
    return true;
}

// The first number of a pair indexes StyleArrays and must stay below 36; the second is the type
// code seen in entries. Neighbouring pairs of equal type share one entry.
std::vector<StylePair> CategoryTableOf(PolylineKind kind) {
    switch (kind) {
    case PolylineKind::EmissionZone:
        return {{29, 250}, {30, 251}, {31, 252}};
    case PolylineKind::Rail:
        return {{33, 80}};
    case PolylineKind::Water:
        return {{7, 60}, {32, 60}};
    case PolylineKind::Woodland:
        return {{1, 19}};
    case PolylineKind::Border:
        return {{34, 70}, {35, 70}};
    case PolylineKind::Sea:
        return {{8, 60}};
    // These 25 pairs give 24 entries, as {25, 52} and {26, 52} are the only neighbours with the
    // same type.
    case PolylineKind::Other:
        return {{6, 20},  {20, 30}, {3, 35},  {4, 40},  {9, 41},   {17, 45}, {10, 50},
                {21, 21}, {5, 37},  {15, 52}, {2, 248}, {11, 22},  {12, 32}, {13, 29},
                {14, 43}, {16, 91}, {18, 31}, {19, 89}, {22, 246}, {24, 19}, {23, 247},
                {25, 52}, {26, 52}, {27, 45}, {28, 22}};
    default:
        return {};
    }
}

// PolylineKind::None yields no object, so callers have to test the result before use.
std::unique_ptr<AreaStyleSync> MakeStyleSync(PolylineKind kind) {
    switch (kind) {
    case PolylineKind::None:
        return nullptr;
    case PolylineKind::Height:
        return std::make_unique<HeightStyleSync>();
    case PolylineKind::Bridge:
        return std::make_unique<BridgeTunnelStyleSync>(false);
    case PolylineKind::Tunnel:
        return std::make_unique<BridgeTunnelStyleSync>(true);
    default:
        return std::make_unique<CategoryTableStyleSync>(CategoryTableOf(kind));
    }
}

bool ShowsLabels(EDrawStyle style, double scale, double textRange) noexcept {
    if (style == dsBORDER || style == dsTRANSPARENT || style == dsRAILWAY) {
        return false;
    }
    // A scale equal to the range still shows labels, the same comparison that ApplyLabelLimits
    // makes.
    return scale <= textRange;
}

RankRange RankRangeOfPriority(size_t priorityIndex) noexcept {
    switch (priorityIndex) {
    case 0:
        return {10, 80};
    case 1:
        return {517, 549};
    default:
        // The last rank lies below the first, which makes the range empty.
        return {0, -1};
    }
}

void ApplyLabelLimits(CRenderConfiguration& configuration, PolylineKind kind, double scale,
                      double textRange) {
    // Kinds outside these four return before anything is written, so their name thresholds stay
    // untouched.
    if (kind != PolylineKind::Other && kind != PolylineKind::Water &&
        kind != PolylineKind::Woodland && kind != PolylineKind::Sea) {
        return;
    }
    const double limit = scale <= textRange ? kLabelLimit : 0.0;
    const std::vector<StylePair> table = CategoryTableOf(kind);
    for (PolygonConfigurationImpl* set : AreaSets(configuration)) {
        for (const StylePair& pair : table) {
            set->SetNameThreshold(limit, pair.index);
        }
    }
}

void ApplyBorderWidths(CRenderConfiguration& configuration, int32_t width) {
    for (PolygonConfigurationImpl* set : AreaSets(configuration)) {
        // Taken once from style 35, before either fill, and used as the limit for both styles.
        const size_t n = set->GetWidths(kInnerBorderIndex).size();
        const auto fill = [&](int type, int32_t value) {
            // Copied because the span only views the current widths; SetWidths then gets a list of
            // its own with the same length.
            const std::span<const int32_t> current = set->GetWidths(type);
            std::vector<int32_t> widths(current.begin(), current.end());
            // The smaller count keeps the fill inside the list. With n = 3, five widths in style
            // 34 and width 6, its first three become 6, its last two stay, and style 35 gets 4
            // throughout.
            std::fill_n(widths.begin(), std::min(n, widths.size()), value);
            set->SetWidths(type, widths);
        };
        fill(kBorderIndex, width);
        // Widened: twice the largest width does not fit in 32 bits, two thirds of it does.
        fill(kInnerBorderIndex, static_cast<int32_t>(2 * int64_t{width} / 3));
    }
}

} // namespace polylineview
