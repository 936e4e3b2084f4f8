#pragma once
// Area settings of the render configuration: how the areal and linear background objects
// (woodland, water, built-up land, parks, rivers, rails, borders ...) and the height areas
// are drawn. Per area type: fill colour, frame colour, hatching, transparency, an optional
// pattern bitmap, visibility switches and name thresholds; for the line types 32 ... 35 a
// width by scale; for the rail (33) a dashed line style.
//
// PolygonConfigurationImpl holds the data and the logic. Setters only store and mark work;
// UpdateForScale brings the derived per-scale state (dimmed colours, frame switches, name
// visibility, hatch brushes, dimmed patterns) up to date once per render pass.
// PolygonConfiguration is the handle that owns one implementation and copies by copying it;
// BackgroundConfiguration (per country) and HeightConfiguration specialise it.
//
// Setters take the value first and an index second; index -1 stands for every entry. A
// single index is compared with the current entry (entry 0 when the index is past the end)
// and an equal value changes nothing; otherwise the value is stored, or appended when the
// index is at or past the end. Setters of switched-off features do nothing.
//
// Colours are colour references (0x00BBGGRR). Transparencies are given in percent and kept
// as bytes (0 opaque ... 255). Errors: none are reported: absent or empty keys leave settings
// as they are, text that is not a number reads as 0, and a pattern that cannot be loaded
// leaves its type without one. A width table count above kMaxWidthRegions is ignored like a
// negative one: such a count in a file would have the table allocate gigabytes (and die) for
// a list nobody writes. Only the allocator throws.
//
// Ownership: the implementation owns every array, pattern bitmap, pattern record and hatch
// brush; the owner (for the output scale) and the change flag are borrowed from the render
// configuration and may be null. Pointers handed out stay valid until the next change of
// that type's pattern or hatch style. Threads: none of their own; the render configuration
// serialises the access.

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "kernel/rendering/OutputScaleSource.h"
#include "kernel/rendering/configuration/BaseConfiguration.h"
#include "kernel/rendering/raster/Bitmap24.h"
#include "kernel/rendering/raster/HatchPattern.h"
#include "kernel/rendering/raster/RasterCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class IniDocument;

// The width of a line type by scale: widths[k] for the first k with scale <= bounds[k], else
// the last width. count - 1 bounds and count widths; entries start at 0.
struct WidthTable {
    int32_t count = 0;
    std::vector<double> bounds;
    std::vector<int32_t> widths;
};

class PolygonConfigurationImpl : public BaseConfiguration {
public:
    static constexpr int kFirstLineType = 32;
    static constexpr int kLineTypeCount = 4;
    // The most scale bands a line type's width table takes (the defaults use 30).
    static constexpr int32_t kMaxWidthRegions = 1000;
    static constexpr int kRailType = 33;
    static constexpr int kLineStyleSolid = 0;
    static constexpr int kLineStyleDashed = 1;
    static constexpr int kLineStyleThinDashed = 2;

    PolygonConfigurationImpl(IOutputScaleSource* owner, bool* changed, int types, int categories,
                             bool frames, bool hatching, bool patterns,
                             bool nameThresholdByCategory, bool names, bool thresholdByCategory);
    ~PolygonConfigurationImpl() override;
    PolygonConfigurationImpl(const PolygonConfigurationImpl&) = delete;
    // Copies every setting through the setters (see the source for what is not copied); the
    // pattern bitmaps are copied as they were loaded, before dimming.
    PolygonConfigurationImpl& operator=(const PolygonConfigurationImpl& other);

    // Also recomputes the derived colours, hatch brushes and patterns at once for -1 and for
    // a factor that is not 0.
    void SetDim(double factor, int type) override;
    // Reads the sections "config." + name + infix + suffix; folder resolves relative pattern
    // file names.
    virtual void Read(const IniDocument& document, const WideString& folder, const AnsiString& name,
                      const AnsiString& suffix);
    // Writes the sections of the reader with their comments; names[i] comments key i.
    virtual void Write(IniDocument& document, const AnsiString& name,
                       const std::vector<AnsiString>& names, const AnsiString& suffix) const;
    // Neutral values through the setters.
    virtual void Reset();

    void SetColor(uint32_t colour, int type);
    void SetFrameColor(uint32_t colour, int type);
    void SetHatchColor(uint32_t colour, int type);
    void SetHatchStyle(int32_t style, int type);
    void SetAlpha(int32_t percent, int type);
    void SetHatchAlpha(int32_t percent, int type);
    void SetVisible(bool visible, int type);
    void SetNameVisible(bool visible, int type);
    void SetNameThreshold(double threshold, int type);
    void SetThresholdByCategory(double threshold, int category);
    void SetNameThresholdByCategory(double threshold, int category);
    // Single types only.
    void SetLineStyle(int32_t style, int type);
    // Ignored when negative.
    void SetFont(int32_t font);
    // Ignored when negative or unchanged.
    void SetBuildingFrameSize(int16_t size);
    void SetFilterTextArea(double percent);
    void SetBorderWidthFactor(double factor);
    void SetLineStyleScale(double scale) { m_lineStyleScale = scale; }
    void SetLineStyleUpper(int32_t style) { m_lineStyleUpper = style; }

    // Width tables of the line types 32 ... 35; other types have none (0, empty).
    int32_t GetWidthRegionCount(int type) const;
    // A new count makes new arrays whose entries are 0; a negative or equal count keeps them.
    void SetWidthRegionCount(int type, int32_t count);
    // Copy the first count - 1 bounds, respectively count widths, of the values given.
    void SetWidthRegions(int type, std::span<const double> bounds);
    void SetWidths(int type, std::span<const int32_t> widths);
    std::span<const double> GetWidthRegions(int type) const;
    std::span<const int32_t> GetWidths(int type) const;
    // The width at the scale; 0 for a type without a table or a table of count 0.
    int32_t GetWidthAtScale(int type, double scale) const;

    // A picture file of any kind the image loading reads; type 0 ... count - 1 only.
    void SetPatternFile(int type, const WideString& path);
    // The Base64 text of a BMP image.
    void SetPatternBase64(int type, const AnsiString& text);
    // A BMP file image in memory (the bytes are copied).
    void SetPatternBmp(int type, std::span<const uint8_t> image);
    void RemovePattern(int type);

    void UpdateForScale(double scale);

    // Entries; the first entry (or the constructor value) for an index past the end.
    uint32_t GetColor(int type) const;
    uint32_t GetFrameColor(int type) const;
    uint32_t GetHatchColor(int type) const;
    int32_t GetHatchStyle(int type) const;
    uint8_t GetAlpha(int type) const;
    uint8_t GetHatchAlpha(int type) const;
    bool IsVisible(int type) const;
    bool IsNameVisible(int type) const;
    double GetNameThreshold(int type) const;
    double GetThresholdByCategory(int category) const;
    double GetNameThresholdByCategory(int category) const;
    int32_t GetLineStyle(int type) const;
    int32_t GetColorCount() const { return static_cast<int32_t>(m_color.size()); }
    int32_t GetCategoryCount() const { return m_categories; }

    // Null when the type has none; owned by the configuration.
    const Bitmap24* GetPattern(int type) const;
    const FillPattern* GetPatternInfo(int type) const;
    const HatchPattern* GetHatchBrush(int type) const;

    int32_t GetFont() const { return m_font; }
    int16_t GetBuildingFrameSize() const { return m_buildingFrameSize; }
    int16_t GetFrameSize() const { return m_frameSize; }
    double GetBorderWidthFactor() const { return m_borderWidthFactor; }
    double GetFilterTextArea() const { return m_filterTextArea; }
    double GetLineStyleScale() const { return m_lineStyleScale; }
    int32_t GetLineStyleUpper() const { return m_lineStyleUpper; }

    bool HasFrames() const { return m_hasFrames; }
    bool HasHatching() const { return m_hasHatching; }
    bool HasPatterns() const { return m_hasPatterns; }
    bool HasNames() const { return m_hasNames; }

    // Derived per-scale state, as of the last UpdateForScale (false or the colour reference 0
    // past the end).
    uint32_t GetDimmedColor(int type) const;
    uint32_t GetDimmedFrameColor(int type) const;
    bool IsFrameShown(int type) const;
    bool IsNameShown(int type) const;
    bool IsShownByCategory(int category) const;
    bool IsNameShownByCategory(int category) const;
    bool IsAnyVisible() const { return m_anyVisible; }
    bool IsAnyNameVisible() const { return m_anyNameVisible; }

protected:
    void MarkDimIfFactorSet(int type);

private:
    WidthTable* Table(int type);
    const WidthTable* Table(int type) const;
    void RecomputeDimmedColors();
    void RecomputeDimmedFrameColors();
    void RecomputeFrameShown();
    void RefreshHatchBrushes();
    void RedimPatterns();
    void RecomputeAnyVisible();
    void MaintainHatchBrush(size_t type);
    void InstallPattern(int type, std::unique_ptr<Bitmap24> bitmap);
    void BuildPatternRecord(size_t type);
    void ReadPatterns(const IniDocument& document, const WideString& folder,
                      const AnsiString& section);
    void WritePatterns(IniDocument& document, const std::vector<AnsiString>& names,
                       const AnsiString& section) const;

    IOutputScaleSource* m_owner; // the render configuration; borrowed, may be null
    int32_t m_categories;
    bool m_hasFrames;
    bool m_hasHatching;
    bool m_hasPatterns;
    bool m_hasNameThresholdByCategory;
    bool m_hasNames;
    bool m_hasThresholdByCategory;
    bool m_patternsAsBase64 = false;

    std::vector<uint32_t> m_color;
    std::vector<uint32_t> m_frameColor;
    std::vector<uint32_t> m_hatchColor;
    std::vector<int32_t> m_hatchStyle;
    std::vector<uint8_t> m_alpha;
    std::vector<uint8_t> m_hatchAlpha;
    std::vector<uint8_t> m_visible;
    std::vector<uint8_t> m_nameVisible;
    std::vector<double> m_nameThreshold;
    std::vector<int32_t> m_lineStyle;
    std::vector<double> m_thresholdByCategory;
    std::vector<double> m_nameThresholdByCategory;
    std::vector<std::unique_ptr<Bitmap24>> m_pattern;
    std::vector<std::unique_ptr<FillPattern>> m_patternInfo;
    std::vector<std::unique_ptr<HatchPattern>> m_hatchBrush;

    int32_t m_font = 0;
    int16_t m_buildingFrameSize = 1;
    int16_t m_frameSize = 1;
    double m_borderWidthFactor = 1.0;
    double m_filterTextArea = 10.0;
    double m_lineStyleScale = 9.0;
    int32_t m_lineStyleUpper = 2;
    std::array<WidthTable, kLineTypeCount> m_widthTable;

    bool m_colorsChanged = false;
    bool m_frameColorsChanged = false;
    bool m_frameChanged = false;
    bool m_hatchChanged = false;

    std::vector<uint32_t> m_dimmedColor;
    std::vector<uint32_t> m_dimmedFrameColor;
    std::vector<uint8_t> m_frameShown;
    std::vector<uint8_t> m_nameShown;
    std::vector<uint8_t> m_shownByCategory;
    std::vector<uint8_t> m_nameShownByCategory;
    bool m_anyVisible = false;
    bool m_anyNameVisible = false;
};

// Owns one implementation and hands every operation to it; copying copies the settings.
class PolygonConfiguration {
public:
    PolygonConfiguration(IOutputScaleSource* owner, bool* changed, int types, int categories,
                         bool frames, bool hatching, bool patterns, bool nameThresholdByCategory,
                         bool names, bool thresholdByCategory);
    virtual ~PolygonConfiguration() = default;
    PolygonConfiguration(const PolygonConfiguration&) = delete;
    PolygonConfiguration& operator=(const PolygonConfiguration& other);

    PolygonConfigurationImpl* operator->() { return m_impl.get(); }
    const PolygonConfigurationImpl* operator->() const { return m_impl.get(); }
    PolygonConfigurationImpl& Impl() { return *m_impl; }
    const PolygonConfigurationImpl& Impl() const { return *m_impl; }

    // Only with patterns and a type in 0 ... count - 1: removes the type's pattern and, with a
    // text, loads the Base64 BMP image.
    void SetPattern(int type, const char* base64);

private:
    std::unique_ptr<PolygonConfigurationImpl> m_impl;
};

// The background settings of one country (or the default ones): 36 types, 9 categories,
// frames, hatching, patterns and names.
class BackgroundConfiguration : public PolygonConfiguration {
public:
    static constexpr int kTypes = 36;
    static constexpr int kCategories = 9;

    BackgroundConfiguration(IOutputScaleSource* owner, bool* changed);
    // Copies the area settings only; "scaleareasort" and "OnlyLevelBuildings" stay.
    BackgroundConfiguration& operator=(const BackgroundConfiguration& other);

    virtual void SetDefaults();
    // The area settings, then "config." + name + suffix and
    // "config.background.region.width" + suffix.
    virtual void Read(const IniDocument& document, const WideString& folder, const AnsiString& name,
                      const AnsiString& suffix);
    // countryName is empty for the default configuration.
    virtual void Write(IniDocument& document, const AnsiString& name, const AnsiString& suffix,
                       const AnsiString& countryName) const;

    double GetScaleAreaSort() const { return m_scaleAreaSort; }
    bool GetOnlyLevelBuildings() const { return m_onlyLevelBuildings; }

    // The names of the 36 area types, which comment the keys of the written sections.
    static const std::vector<AnsiString>& TypeNames();

private:
    double m_scaleAreaSort = 50.0;
    bool m_onlyLevelBuildings = false;
};

// The height area settings: 36 types, 9 categories, hatching only.
class HeightConfiguration : public PolygonConfiguration {
public:
    HeightConfiguration(IOutputScaleSource* owner, bool* changed);

    virtual void SetDefaults();
    // The area settings of the section family name; then the colours of the section spelled
    // misspelledName (when it exists) override those of the correct spelling.
    void Read(const IniDocument& document, const WideString& folder, const AnsiString& name,
              const AnsiString& misspelledName);
};
