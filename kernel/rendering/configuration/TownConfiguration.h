#pragma once
// The town settings of the render configuration: name thresholds per town class (0 = the most
// important towns ... 15), town regions (scale bands) with a font index and a name colour per
// class and region, the town symbol style, label spacing by scale and the town detail offset;
// and the per-view state derived from them (town level, town data level, visible classes,
// current fonts and colours).
//
// Colours are colour references (0x00BBGGRR); every dimmed copy is DimColor(colour, dim
// factor) with this object's own dim mode, so town colours dim towards white or black.
// Setters ignore indexes outside class 0 ... 15 or region 0 ... count - 1; getters answer 0
// there. Every setter sets the render configuration's change flag (borrowed; may be null).
//
// Errors: none are reported: absent or empty keys leave the settings as they are and text
// that is not a number reads as 0. Only the allocator throws. Threads: none of its own; the
// render configuration serialises the access.

#include "kernel/rendering/configuration/BaseConfiguration.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IniDocument;

class TownConfiguration : public BaseConfiguration {
public:
    static constexpr int kClasses = 16;
    // The town data level that restricts nothing.
    static constexpr int32_t kNoDataLevel = 8;
    // The town level without a detail offset.
    static constexpr int16_t kNoTownLevel = 16;

    TownConfiguration(bool* changed, int types);

    // The table defaults; regions, fonts and font colours are left to the font reset.
    virtual void SetDefaults();
    // Applies "config.townregions", "config.townfonts", "config.townfontscolor",
    // "config.town.namethreshold", "config.town.symbols" and "config.town.visible".
    void ReadConfig(const IniDocument& document);

    // Ignored for n <= 0 or n <= count; otherwise new arrays with every font and colour 0.
    void SetRegionCount(int32_t n);
    // Sets the count without touching the arrays, so that the next SetRegionCount rebuilds.
    void ForceRegionCount(int16_t n) { m_regionCount = n; }
    int16_t GetRegionCount() const { return m_regionCount; }
    // For 0 <= i < count - 1 (the last region is open).
    void SetRegionBound(int i, double value);
    double GetRegionBound(int i) const;
    // The first region whose bound is above the scale, else count - 1; -1 without regions.
    int16_t RegionOfScale(double scale) const;

    void SetFont(int townClass, int region, int16_t font);
    int16_t GetFont(int townClass, int region) const;
    void SetFontColor(int townClass, int region, uint32_t colour);
    uint32_t GetFontColor(int townClass, int region) const;
    uint32_t GetDimmedFontColor(int townClass, int region) const;

    void SetDimFactor(double factor);
    double GetDimFactor() const { return m_dimFactor; }

    // The largest class whose name threshold is above the scale, plus the detail offset,
    // clamped to 0 ... 15.
    int16_t TownLevel(double scale) const;
    // The level step (run by the street level step) and the view step of the derivation.
    void UpdateLevel(double scale, int32_t viewLevel);
    void UpdateView(double scale, bool quickPass);

    // Label spacing at the scale; 0 for a negative scale or an empty list.
    int32_t AdditionalSpace(double scale) const;
    int32_t CheckSpace(double scale) const;

    void SetSymbolKind(int32_t kind);
    int32_t GetSymbolKind() const { return m_symbolKind; }
    void SetSymbolColor(uint32_t colour);
    uint32_t GetSymbolColor() const { return m_symbolColor; }
    uint32_t GetDimmedSymbolColor() const { return m_dimmedSymbolColor; }
    void SetSymbolFrameColor(uint32_t colour);
    uint32_t GetSymbolFrameColor() const { return m_symbolFrameColor; }
    uint32_t GetDimmedSymbolFrameColor() const { return m_dimmedSymbolFrameColor; }
    void SetSymbolSizeMin(int32_t size);
    void SetSymbolSizeMax(int32_t size);
    int32_t GetSymbolSizeMin() const { return m_symbolSizeMin; }
    int32_t GetSymbolSizeMax() const { return m_symbolSizeMax; }
    int32_t GetSymbolSize(int townClass) const;
    void SetSymbolsNever(double scale);
    double GetSymbolsNever() const { return m_symbolsNever; }
    // No change when equal.
    void SetSymbolOnlyIfName(double scale);
    double GetSymbolOnlyIfName() const { return m_symbolOnlyIfName; }
    void SetSymbolTextNever(double scale);
    double GetSymbolTextNever() const { return m_symbolTextNever; }
    void SetSymbolTextAlways(double scale);
    double GetSymbolTextAlways() const { return m_symbolTextAlways; }
    void SetShowPostcode(bool on);
    bool GetShowPostcode() const { return m_showPostcode; }
    void SetMinimumCharacters(int16_t count);
    int16_t GetMinimumCharacters() const { return m_minimumCharacters; }
    void SetMaxDeltaLevel(int16_t delta);
    int16_t GetMaxDeltaLevel() const { return m_maxDeltaLevel; }
    void SetDetail(int8_t detail);
    int8_t GetDetail() const { return m_detail; }
    void SetNamesVisible(bool on);
    bool GetNamesVisible() const { return m_namesVisible; }
    void SetNameThreshold(int townClass, double scale);
    double GetNameThreshold(int townClass) const;
    // Each replaces its list only when the new one has an entry and differs; a stored spacing
    // list of one entry empties the reservation ranges.
    void SetReservationRanges(const std::vector<double>& ranges);
    void SetAdditionalSpaces(const std::vector<int32_t>& spaces);
    void SetCheckSpaces(const std::vector<int32_t>& spaces);
    const std::vector<double>& GetReservationRanges() const { return m_reservationRanges; }
    const std::vector<int32_t>& GetAdditionalSpaces() const { return m_additionalSpaces; }
    const std::vector<int32_t>& GetCheckSpaces() const { return m_checkSpaces; }

    // Per-view state.
    int16_t GetTownLevel() const { return m_townLevel; }
    int32_t GetTownDataLevel() const { return m_townDataLevel; }
    bool IsClassVisible(int townClass) const;
    void SetClassVisible(int townClass, bool on);
    uint8_t GetCurrentFont(int townClass) const;
    void SetCurrentFont(int townClass, uint8_t font);
    uint32_t GetCurrentColor(int townClass) const;
    void SetCurrentColor(int townClass, uint32_t colour);

private:
    static bool ValidClass(int townClass) { return townClass >= 0 && townClass < kClasses; }
    bool ValidRegion(int region) const { return region >= 0 && region < m_regionCount; }
    size_t At(int townClass, int region) const {
        return static_cast<size_t>(townClass) * static_cast<size_t>(m_regionCount) +
               static_cast<size_t>(region);
    }
    void RecomputeSymbolSizes();
    void RedimColours();
    // A spacing key: the absolute values of fields 0 ... n (n = range count), padded with the
    // last value to n + 1 entries; empty when the key gives nothing.
    std::vector<int32_t> ReadSpacingList(const IniDocument& document, const char* key) const;

    bool m_namesVisible = true;
    int32_t m_symbolSizeMin = 2;
    int32_t m_symbolSizeMax = 8;
    std::array<int32_t, kClasses> m_symbolSize{};
    uint32_t m_symbolColor = 16777215;
    uint32_t m_dimmedSymbolColor = 16777215;
    uint32_t m_symbolFrameColor = 0;
    uint32_t m_dimmedSymbolFrameColor = 0;
    int16_t m_minimumCharacters = 5;
    double m_symbolsNever = 20;
    int32_t m_symbolKind = 4;
    double m_symbolOnlyIfName = 0;
    std::vector<double> m_reservationRanges;
    std::vector<int32_t> m_additionalSpaces;
    std::vector<int32_t> m_checkSpaces;
    // Class-major tables of 16 x m_regionCount entries.
    std::vector<int16_t> m_fonts;
    std::vector<uint32_t> m_fontColors;
    std::vector<uint32_t> m_dimmedFontColors;
    std::vector<double> m_regionBound;
    int16_t m_regionCount = 0;
    double m_dimFactor = 0;
    double m_symbolTextNever = 50000;
    double m_symbolTextAlways = 0;
    bool m_showPostcode = false;
    int8_t m_detail = 0;
    int16_t m_maxDeltaLevel = 15;
    std::array<double, kClasses> m_nameThreshold{};

    int16_t m_townLevel = kNoTownLevel;
    int32_t m_townDataLevel = kNoDataLevel;
    std::array<uint8_t, kClasses> m_classVisible{};
    std::array<uint8_t, kClasses> m_currentFont{};
    std::array<uint32_t, kClasses> m_currentColor{};
};
