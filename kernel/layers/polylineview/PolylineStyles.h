#pragma once
// The area styles that a polyline view owns in the render configuration, and what decides them.
//
// A polyline view shows one area sub-layer. Its kind comes from the layer model's name (trimmed,
// any case): EMISSIONZONE, RAIL, BRIDGE, TUNNEL, HEIGHT, OTHER, WATER, WOODLAND, BORDER or SEA.
// The kind picks the entries of the render configuration the view keeps (its style
// synchronizer), the draw style, and whether the view is shown by default.
//
//   kind                synchronizer                          entries
//   EMISSIONZONE ...    category table: pairs {area style     one per run of equal type codes
//   SEA, OTHER          index, area type code}
//   HEIGHT              16 bands over the height style set    16
//   BRIDGE, TUNNEL      display limit and colour              1
//
// A synchronizer loads its values from the render configuration (Load), hands them out and takes
// them as an AreaPropertySet (Get, Put; Put marks it dirty) and writes them back with the view's
// visibility and dim factor (Apply, only while dirty; it clears the flag). The area styles are
// kept per country: Load reads the first country's set (the default one) and Apply writes into
// every country's set.
//
// Colours are colour references (0x00BBGGRR). Hatch codes are 0 for none and 1 ... 6 for the
// hatch styles 0 ... 5; the property set carries the style (-1 for none). Transparency is kept in
// percent; the property set carries alphablending (1.0 opaque ... 0.0 transparent).
//
// Threads: none of their own; the owning view runs them on its apartment's thread.

#include "interfaces/map/PolylineViewInterfaces.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CRenderConfiguration;

namespace polylineview {

enum class PolylineKind : int32_t {
    None = 0,
    EmissionZone = 1,
    Rail = 2,
    Bridge = 3,
    Tunnel = 4,
    Height = 5,
    Other = 6,
    Water = 7,
    Woodland = 8,
    Border = 9,
    Sea = 10,
};

// How the renderer draws the view's areas: the published EDrawStyle.
using ::EDrawStyle;

// The kind named by a model name, compared trimmed of blanks and upper-cased; previous when no
// kind matches.
PolylineKind KindOfModelName(std::u16string_view name, PolylineKind previous) noexcept;
EDrawStyle DrawStyleOf(PolylineKind kind) noexcept;
// The layer state a view loads without a stored one: 16 (quick info only) for EMISSIONZONE,
// else 19 (visible, selectable, quick info).
int32_t DefaultStateOf(PolylineKind kind) noexcept;

// One entry of an area property set.
struct AreaEntry {
    uint8_t type = 0;
    uint32_t penColor = 0;
    uint32_t brushColor = 0;
    int32_t hatchStyle = -1;
    uint32_t hatchLineColor = 0;
    double alphablending = 1.0;
};

// The entries a view hands out or takes; colorsOnly: only type and the two colours count.
struct AreaPropertySet {
    bool colorsOnly = false;
    std::vector<AreaEntry> entries;
};

class AreaStyleSync {
public:
    virtual ~AreaStyleSync() = default;
    AreaStyleSync(const AreaStyleSync&) = delete;
    AreaStyleSync& operator=(const AreaStyleSync&) = delete;

    virtual void Load(CRenderConfiguration& configuration) = 0;
    // Writes the values when dirty; visible is the view's visibility (suppressed counts as
    // hidden), dim its dim factor.
    void Apply(CRenderConfiguration& configuration, bool visible, double dim);
    virtual AreaPropertySet Get(bool colorsOnly) const = 0;
    virtual void Put(const AreaPropertySet& set) = 0;

    int32_t EntryCount() const noexcept { return m_entryCount; }
    bool IsDirty() const noexcept { return m_dirty; }
    void MarkDirty() noexcept { m_dirty = true; }
    bool IsSuppressed() const noexcept { return m_suppressed; }
    // Stores a changed flag and marks the synchronizer dirty; false when unchanged.
    bool SetSuppressed(bool suppressed) noexcept;

protected:
    explicit AreaStyleSync(int32_t entryCount) noexcept : m_entryCount(entryCount) {}
    virtual void Write(CRenderConfiguration& configuration, bool visible, double dim) = 0;

private:
    int32_t m_entryCount;
    bool m_dirty = true;
    bool m_suppressed = false;
};

// The synchronizer of a kind; null for PolylineKind::None.
std::unique_ptr<AreaStyleSync> MakeStyleSync(PolylineKind kind);

// The {area style index, area type code} pairs of a kind's table; empty for the kinds without one.
struct StylePair {
    uint8_t index;
    uint8_t type;
};
std::vector<StylePair> CategoryTableOf(PolylineKind kind);

// Whether the view asks for its label priority at the scale.
bool ShowsLabels(EDrawStyle style, double scale, double textRange) noexcept;

// The renderer's rank range of the view's first (areas) or second (area names) priority;
// {0, -1} for any other.
struct RankRange {
    int32_t first;
    int32_t last;
};
RankRange RankRangeOfPriority(size_t priorityIndex) noexcept;

// Per paint: the label scale limits of the kinds OTHER, WATER, WOODLAND and SEA
// (10,000,000 while scale <= textRange, else 0).
void ApplyLabelLimits(CRenderConfiguration& configuration, PolylineKind kind, double scale,
                      double textRange);
// The border widths: the first n widths of area style 34 become width and those of 35 become
// 2 * width / 3, n the width count of 35; in every country's set.
void ApplyBorderWidths(CRenderConfiguration& configuration, int32_t width);

} // namespace polylineview
