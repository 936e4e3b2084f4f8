#pragma once
// The label collector: level renderers and layers hand their names, signs and symbols to it
// while a frame is drawn; it keeps them as label records, ranks them, thins out duplicates,
// places them on a cover grid so that they do not overlap, and outputs them band by band.
//
// CLabelCollector is the base of CPixelLabelCollector (label mode 0) and CMapLabelCollector
// (label mode 1, positions in map units x 256). Ranks come from the caller's draw priority
// through the rank map (RankOf). Texts arrive as UTF-8; a text that is not valid UTF-8 is
// dropped silently.
//
// Ownership: the configuration is borrowed and must outlive the collector; the cover grid is
// shared with the renderer. Threads: only under CMapRenderer::GlobalLock(); SetCancel may be
// called from any thread and is read between the steps of OutputBand.

#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/LineRecord.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/rendering/labels/LabelList.h"
#include "kernel/rendering/labels/RoadNumberGrid.h"
#include "kernel/rendering/labels/SignShape.h"
#include "platform/gdi/Gdi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class CRenderConfiguration;

enum ELabelClass : int32_t {
    lclTownSymbol = 0,
    lclOneWay = 1,
    lclIconGroup = 2,
    lclRoadSign = 3,
    lclJunction = 4,
    lclTownName = 5,
    lclStreetName = 6,
    lclSymbolText = 8,
    lclAreaName = 10,
};

// Placement positions around an anchor (pixel y grows upward).
enum EPlacement : int32_t { plcCentre = 0, plcRight = 1, plcAbove = 2, plcLeft = 3, plcBelow = 4 };

// What the add operations take beyond their own arguments.
struct LabelStyle {
    int32_t font = 0;
    uint32_t textColour = 0;
    uint32_t frameColour = 0;
    uint32_t backgroundColour = LabelRecord::kDefaultBackground;
    int32_t countryValue = 0;
};

class CLabelCollector {
public:
    static constexpr int32_t kHorizontalSpacing = 4;
    static constexpr int32_t kVerticalSpacing = 5;
    static constexpr int32_t kStreetNameMinimumFactor = 20;
    // The configuration's label colours (GetLabelColor): the junction sign's fill and frame
    // and the one-way arrow's fill and outline are drawn in their copies dimmed with the
    // streets; the icon callout's fill and frame as they are.
    static constexpr int kJunctionFillColour = 0;
    static constexpr int kJunctionFrameColour = 1;
    static constexpr int kOneWayFillColour = 2;
    static constexpr int kOneWayOutlineColour = 3;
    static constexpr int kCalloutFillColour = 4;
    static constexpr int kCalloutFrameColour = 5;
    static constexpr uint32_t kIconTransparent = 16711935;

    CLabelCollector(CRenderConfiguration& configuration, std::shared_ptr<CCoverGrid> grid);
    virtual ~CLabelCollector();
    CLabelCollector(const CLabelCollector&) = delete;
    CLabelCollector& operator=(const CLabelCollector&) = delete;

    // ---- Slots ----
    virtual void SetSection(const RECT& /*rect*/) {}
    virtual void BeginFrame();
    virtual bool AddTextLabel(const POINT* points, int32_t count, bool centred,
                              std::string_view text, const LabelStyle& style, int32_t priority,
                              int32_t labelClass, int32_t key);
    virtual void AddSymbolLabel(std::string_view /*text*/, POINT /*position*/, int32_t /*font*/,
                                uint32_t /*colour*/, int32_t /*priority*/, int32_t /*style*/) {}
    virtual void AddHouseNumbers(const LineRecord& /*segment*/, int32_t /*first*/, int32_t /*last*/,
                                 int32_t /*shift*/) {}
    virtual bool PlaceLabel(LabelRecord& /*record*/, int32_t /*size*/, int32_t /*kind*/,
                            int32_t /*margin*/, int32_t /*extraMargin*/, bool /*testOnly*/) {
        return false;
    }
    virtual bool PlaceSymbol(LabelRecord& /*record*/, LabelExtent /*size*/) { return false; }
    virtual bool PlaceTextBlock(LabelRecord& /*record*/) { return false; }
    virtual RECT TownViewRect() const;
    virtual RECT StreetViewRect() const;
    virtual RECT OuterRect() const;
    virtual bool AnchorOfLine(const POINT* points, int32_t count, bool centred, POINT& anchor,
                              LabelExtent& size);
    virtual bool InPixelRect(POINT p, int32_t margin) const;
    virtual bool InMapRect(POINT p, int32_t margin) const;
    virtual bool FilterHouseNumberEnds(bool& /*first*/, bool& /*last*/, POINT /*point*/) {
        return true;
    }
    virtual void CleanUp() {}
    virtual void ResolveAreaNames() {}
    virtual bool ClipSegment(POINT& /*a*/, POINT& /*b*/) { return true; }
    virtual std::vector<int32_t> GetPlacementPositions() const { return {plcCentre}; }

    // ---- Adding ----
    // Whether AddLineLabel keeps a street name on the segment a-b (map points) by its place
    // alone: not in a quick pass, and the segment's part inside the view long enough. A caller
    // reads the name only then.
    bool TakesStreetName(POINT a, POINT b);
    // The same for the segment's two ends already taken to pixels by the engine's projection.
    bool TakesStreetNameAt(POINT first, POINT second);
    void AddLineLabel(std::string_view text, POINT a, POINT b, const LabelStyle& style,
                      int32_t labelClass, int32_t priority, int32_t key, int32_t nameType);
    void AddTownLabel(std::string_view text, POINT point, int32_t townClass, bool name, bool symbol,
                      const LabelStyle& style);
    // Classes 1, 3 and 4; flag and value give a sign its rank when sign priority is on.
    void AddPointLabel(int32_t labelClass, std::string_view text, POINT a, POINT b,
                       const LabelStyle& style, int32_t priority, uint8_t flag, int16_t value,
                       int32_t signKind);
    void AddTextLabelAt(std::string_view text, POINT anchor, LabelExtent size,
                        const LabelStyle& style, int32_t priority, int32_t labelClass, int32_t key);
    void AddIconGroup(const std::vector<int32_t>& icons, POINT pixel, int32_t priority,
                      bool framed);

    void OutputBand(HDC target, const RECT& rect, int32_t from, int32_t to);
    void Flush();
    void SetCancel(bool on) { m_cancel.store(on); }
    // The owner's cancel flag, read with the collector's own (borrowed; null for none).
    void SetCancelSource(const std::atomic<bool>* source) { m_cancelSource = source; }
    bool Cancelled() const {
        return m_cancel.load() || (m_cancelSource != nullptr && m_cancelSource->load());
    }

    static uint32_t RankOf(int32_t priority);
    // The split of a town name at blanks and "-" (see the source).
    static std::vector<std::u16string> SplitName(std::u16string_view text, int32_t minimum);
    // Columns and rows of an icon group of n icons.
    static void IconGrid(int32_t n, int32_t& columns, int32_t& rows);

    CLabelList& Labels() { return m_labels; }
    CRoadNumberGrid& RoadNumberGrid() { return m_roadNumbers; }
    int32_t AddedCount() const { return m_added; }
    int32_t HalfSymbolSize() const { return m_halfSymbol; }

protected:
    // ---- Placement geometry ----
    RECT LabelRectAt(LabelRecord& record, int32_t position, LabelExtent size) const;
    void LayOutBlock(LabelRecord& record, int32_t position) const;
    bool PlaceTownName(LabelRecord& record);
    void ComputePosition(LabelRecord& record) const;
    void SuppressTownDuplicates();
    void ThinStreetNames(int32_t limit);
    bool Add(const LabelRecord& record);
    POINT ToPixels(POINT map) const;
    int32_t FontSize(const LabelRecord& record) const;

    // ---- Output (through the engine manager; tests watch these) ----
    virtual void OutputText(LabelRecord& record, POINT at);
    virtual void OutputIcon(int32_t index, POINT centre);
    void DrawTownSymbol(LabelRecord& record);
    void DrawOneWay(LabelRecord& record);
    void DrawIconGroup(LabelRecord& record);
    void DrawSignLabel(LabelRecord& record);
    void DrawSign(POINT centre, uint32_t fill, uint32_t frame, LabelExtent text);

    CRenderConfiguration& m_configuration; // borrowed
    std::shared_ptr<CCoverGrid> m_grid;
    CRoadNumberGrid m_roadNumbers;
    RECT m_section{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    int32_t m_first = 0;
    int32_t m_last = -1;
    bool m_dirty = false;
    CLabelList m_labels;
    int32_t m_halfSymbol = 0;
    std::vector<int32_t> m_positions;
    CSignShape m_shield1{1};
    CSignShape m_shield0{0};
    int32_t m_added = 0;
    int32_t m_addedAt = 0;
    std::atomic<bool> m_cancel{false};
    const std::atomic<bool>* m_cancelSource = nullptr;
};
