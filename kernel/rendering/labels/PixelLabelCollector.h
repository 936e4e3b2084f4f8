#pragma once
// The label collectors of the two label modes. CPixelLabelCollector (label mode 0) places
// labels in pixels on a CCoverGridInPixel, trying the positions right, above, left and below;
// CMapLabelCollector (label mode 1) keeps positions in map units x 256 on a CCoverGridInMap, so
// that labels keep their place while the view moves, and tries only the position right.
// House numbers are laid out in pixels in both modes (the pixel collector's construction); the
// map collector judges a short segment by its map length divided by the scale and tests each
// number on its grid at the map point under its pixel, so numbers on one spot do not overlap.
// Contracts as CLabelCollector (LabelCollector.h).

#include "kernel/rendering/labels/LabelCollector.h"

class CPixelLabelCollector : public CLabelCollector {
public:
    // Symbol labels further outside the view than this are dropped.
    static constexpr int32_t kSymbolViewMargin = 20;
    static constexpr int32_t kHouseNumberPriority = 11000;
    static constexpr int32_t kShortSegment = 70;

    using CLabelCollector::CLabelCollector;

    void SetSection(const RECT& rect) override;
    void BeginFrame() override;
    void AddSymbolLabel(std::string_view text, POINT position, int32_t font, uint32_t colour,
                        int32_t priority, int32_t style) override;
    // The numbers of a street segment beside its ends (only the first end on a short
    // segment). The last end shows only numbers the first end does not; when the first end
    // shows nothing (its point lies on a tile border), the last end shows the first numbers
    // where its own are the same or missing, so no segment loses its numbers.
    void AddHouseNumbers(const LineRecord& segment, int32_t first, int32_t last,
                         int32_t shift) override;
    bool PlaceLabel(LabelRecord& record, int32_t size, int32_t kind, int32_t margin,
                    int32_t extraMargin, bool testOnly) override;
    bool PlaceSymbol(LabelRecord& record, LabelExtent size) override;
    bool PlaceTextBlock(LabelRecord& record) override;
    bool AnchorOfLine(const POINT* points, int32_t count, bool centred, POINT& anchor,
                      LabelExtent& size) override;
    bool FilterHouseNumberEnds(bool& first, bool& last, POINT point) override;
    void CleanUp() override;
    void ResolveAreaNames() override;
    bool ClipSegment(POINT& a, POINT& b) override;
    std::vector<int32_t> GetPlacementPositions() const override;

protected:
    // The length of a street segment for the short-segment rule of the house numbers: in this
    // collector its ends' octagonal pixel distance divided by the scale, in the map collector
    // their octagonal map distance divided by the scale.
    virtual int64_t SegmentLength(POINT mapFirst, POINT mapLast, POINT pixelFirst,
                                  POINT pixelLast) const;
    LabelExtent Measure(LabelRecord& record) const;
    LabelExtent BlockSize(const LabelRecord& record) const;
};

class CMapLabelCollector : public CPixelLabelCollector {
public:
    using CPixelLabelCollector::CPixelLabelCollector;

    bool AddTextLabel(const POINT* points, int32_t count, bool centred, std::string_view text,
                      const LabelStyle& style, int32_t priority, int32_t labelClass,
                      int32_t key) override;
    void AddSymbolLabel(std::string_view text, POINT position, int32_t font, uint32_t colour,
                        int32_t priority, int32_t style) override;
    bool PlaceLabel(LabelRecord& record, int32_t size, int32_t kind, int32_t margin,
                    int32_t extraMargin, bool testOnly) override;
    bool PlaceSymbol(LabelRecord& record, LabelExtent size) override;
    bool PlaceTextBlock(LabelRecord& record) override;
    // The view rectangles of the town and street labels read for the frame: the pixel view
    // widened by the label fonts' size (and, for streets, at least the street grid's cells), so
    // that a name whose point lies just outside the view is still collected and keeps its place
    // on the map while the view moves.
    RECT TownViewRect() const override;
    RECT StreetViewRect() const override;
    bool InPixelRect(POINT /*p*/, int32_t /*margin*/) const override { return true; }
    bool InMapRect(POINT /*p*/, int32_t /*margin*/) const override { return true; }
    bool FilterHouseNumberEnds(bool& first, bool& last, POINT /*point*/) override {
        return first || last;
    }
    void CleanUp() override;
    void ResolveAreaNames() override;
    bool ClipSegment(POINT& a, POINT& b) override;
    std::vector<int32_t> GetPlacementPositions() const override;

protected:
    int64_t SegmentLength(POINT mapFirst, POINT mapLast, POINT pixelFirst,
                          POINT pixelLast) const override;

private:
    int32_t FontHeight(int32_t fontIndex) const;
    FixedPoint MapPosition(const LabelRecord& record, int32_t position, LabelExtent size) const;
    bool PlaceBox(LabelRecord& record, LabelExtent size);
};
