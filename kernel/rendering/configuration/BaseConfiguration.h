#pragma once
// The common base of the render configuration's per-type settings, and the street grid
// settings (street generalisation levels and the road number grid by scale).
//
// BaseConfiguration keeps one dim factor per type (-1 ... 1), the dim mode and the colour
// towards which mode 1 blends; it turns a colour and a factor into the dimmed colour. Every
// change sets the render configuration's shared change flag (borrowed; null means none) and
// marks the dim settings changed for the derived classes, which clear the mark once their
// derived colours are up to date.
//
// StreetGridConfiguration reads "config.street.generalization" and "config.roadnumbergrid"
// and gives, per scale, the generalisation value for the graphic engine and the cell size of
// the road number grid. Absent keys keep the settings; lists that yield no value change
// nothing; text that is not a number reads as 0.
//
// Colours are colour references (0x00BBGGRR). Errors: none are reported; only the allocator
// throws. Threads: none of their own; the render configuration serialises the access.

#include "kernel/rendering/configuration/ScaleRegionTable.h"

#include <cstdint>
#include <vector>

class IniDocument;

class BaseConfiguration {
public:
    // Dim mode that blends towards the dim base colour; any other mode lightens or darkens.
    static constexpr int32_t kDimModeBlend = 1;

    BaseConfiguration(bool* changed, int types);
    virtual ~BaseConfiguration() = default;
    BaseConfiguration(const BaseConfiguration&) = delete;
    // Takes the type count, dim mode, dim base, change flag and, through SetDim, the dim
    // factors of the source (its entry 0 for types past its end); sets both marks.
    BaseConfiguration& operator=(const BaseConfiguration& other);

    // Stores the factor at the type, or appends it when the type is at or past the end.
    virtual void SetDim(double factor, int type);
    void SetDimMode(int32_t mode);
    // Without marks: the background colour of the map, handed to every configuration.
    void SetDimBase(uint32_t colour) { m_dimBase = colour; }

    int32_t GetDimMode() const { return m_dimMode; }
    uint32_t GetDimBase() const { return m_dimBase; }
    // The type's factor; 0 for a type past the end.
    double GetDim(int type) const;
    int16_t GetTypeCount() const { return m_typeCount; }
    bool IsDimChanged() const { return m_dimChanged; }

    // Factor 0: unchanged; outside -1 ... 1: black; mode 1 blends towards the dim base by
    // |trunc(factor * 255)| / 255 whatever the sign; other modes lighten (factor > 0) or
    // darken as the graphic engines do.
    uint32_t DimColor(uint32_t colour, double factor) const;

    // Sets the render configuration's change flag.
    void MarkChanged() {
        if (m_changed != nullptr) {
            *m_changed = true;
        }
    }

protected:
    bool* m_changed; // the render configuration's flag; borrowed
    std::vector<double> m_dim;
    uint32_t m_dimBase = 0;
    int32_t m_dimMode = 0;
    bool m_dimChanged = true;
    int16_t m_typeCount;
};

class StreetGridConfiguration : public BaseConfiguration {
public:
    StreetGridConfiguration(bool* changed, int types);

    // Levels 0 ... 4 up to scales 70, 120, 300, 400 and above with the values 0, 2, 3, 4, 5;
    // the road number grid's regions and factors; unless keepCells, cells of 100 x 100.
    virtual void SetDefaults(bool keepCells);
    // With keepCells the keys "cellwidth" and "cellheight" are not read.
    void Read(const IniDocument& document, bool keepCells);
    // Recomputes the level and the cell size for the scale; applyFactors (stable label mode)
    // scales the cell by the band's factors. Returns the cell height.
    int32_t UpdateForScale(double scale, bool applyFactors);

    int16_t GetLevel() const { return m_level; }
    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetCellHeight() const { return m_cellHeight; }
    const CScaleRegionTable& GetLevelTable() const { return m_levels; }

private:
    CScaleRegionTable m_levels;
    int16_t m_level = 0;
    std::vector<double> m_regions;
    std::vector<double> m_widthFactors;
    std::vector<double> m_heightFactors;
    std::vector<int32_t> m_cellWidths;
    std::vector<int32_t> m_cellHeights;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
};
