#pragma once
// The levels of a frame: CMapBaseRenderer is the base of every renderer of one map data set
// and level (the map level renderers and the building renderers); CLevelCollection lists the
// renderers chosen for a frame, coarse levels filling the gaps of finer ones, with a coverage
// grid over the view in tiles in which the chosen renderers mark the tiles their data covers.
//
// Level n is four times coarser than level n - 1 in each direction: its tile coordinates are
// those of level 1 shifted right (arithmetically) by 2 * (n - 1) bits. Tile rectangles have y
// growing upward (top >= bottom).
//
// The grid holds kGridCells cells; marks beyond it are ignored, so a tile rectangle with more
// cells never counts as covered.
//
// Ownership: the collection and the renderers borrow the configuration, the renderers and the
// label collector; their owners keep them alive while a frame is drawn.
// Threads: used only under the renderer's render lock.

#include "platform/base/Rect.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class CRenderConfiguration;
class CLabelCollector;
class CMapBaseRenderer;

// The tile rectangle of a renderer that has none yet.
constexpr RECT kEmptyTileRect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

// The level-1 rectangle at `level` (each edge shifted right by 2 * (level - 1) bits).
RECT ShiftToLevel(const RECT& rect, int32_t level);

class CLevelCollection {
public:
    static constexpr int32_t kGridCells = 4096;
    static constexpr int32_t kListStep = 64;

    CLevelCollection();

    // Zeroes grid and list and keeps the view's tile rectangle at `level`.
    void Reset(const RECT& viewTilesAtLevel1, int32_t level);
    void ClearGrid();
    void Add(CMapBaseRenderer* renderer);
    int32_t Count() const { return m_count; }
    CMapBaseRenderer* Get(int32_t index) const { return m_list[static_cast<size_t>(index)]; }
    int32_t ListCapacity() const { return static_cast<int32_t>(m_list.size()); }
    // Marks the tile (x, y) of the current rectangle as covered; tiles outside it or beyond the
    // grid are ignored.
    void Mark(int32_t x, int32_t y);
    // Whether at least `threshold` percent of the current rectangle's tiles are marked.
    bool IsCovered(uint8_t threshold) const;
    // With currentLevel < referenceLevel, the coarsest renderers first.
    void SortCoarseFirst(int32_t currentLevel, int32_t referenceLevel);
    const RECT& TileRect() const { return m_rect; }

private:
    std::vector<uint8_t> m_grid;
    RECT m_rect{0, 0, -1, -1};
    std::vector<CMapBaseRenderer*> m_list; // borrowed
    int32_t m_count = 0;
};

class CMapBaseRenderer {
public:
    CMapBaseRenderer() = default;
    virtual ~CMapBaseRenderer() = default;
    CMapBaseRenderer(const CMapBaseRenderer&) = delete;
    CMapBaseRenderer& operator=(const CMapBaseRenderer&) = delete;

    // Draws the objects of one priority pass, from lower to upper.
    virtual void Draw(int32_t /*lower*/, int32_t /*upper*/) {}
    // Whether the data extent overlaps the configuration's view (borders included).
    virtual bool IntersectsView() const;
    // Whether the renderer takes part in the frame.
    virtual bool Prepare(bool /*quickPass*/, const RECT& /*tiles*/, const RECT& /*labelTiles*/,
                         CLevelCollection* /*coverage*/, int32_t /*levelOffset*/) {
        return false;
    }
    // Whether the renderer draws after the area polygons.
    virtual bool DrawsLate() const { return false; }
    // Whether the renderer supplies the frame's towns (streets) although it is not of the
    // frame's level; recomputed once per frame when the renderers are selected.
    virtual bool UpdateTownSource() { return false; }
    virtual bool UpdateStreetSource() { return false; }

    // Computes the visible, label and outer tile rectangles from the configuration's view;
    // false when the data does not reach the view.
    bool ClipToView(bool labelMode1);
    // The same from the given rectangles (level-1 tiles).
    bool ClipToRects(const RECT& cells, const RECT& cellsA, const RECT& cellsB, bool showStreetName,
                     bool labelMode1);
    void SetActiveLevelOffset(int32_t offset);
    bool UpdateHighLevelFlag(bool enable);
    bool HasNoKind() const { return m_seaLevel == 0 && m_ferryLevel == 0 && m_heightLevel == 0; }

    uint8_t IsSeaLevel() const { return m_seaLevel; }
    uint8_t IsFerryLevel() const { return m_ferryLevel; }
    uint8_t IsHeightLevel() const { return m_heightLevel; }
    const RECT& VisibleTiles() const { return m_visibleTiles; }
    const RECT& LabelTiles() const { return m_labelTiles; }
    const RECT& OuterTiles() const { return m_outerTiles; }
    int32_t Level() const { return m_level; }
    uint8_t DrawNow() const { return m_drawNow; }
    void SetLabelCollector(CLabelCollector* collector) { m_labelCollector = collector; }
    void SetCancel(uint8_t cancel) { m_cancel.store(cancel); }
    // The owner's cancel flag, read with the renderer's own (borrowed; null for none).
    void SetCancelSource(const std::atomic<bool>* source) { m_cancelSource = source; }
    bool Cancelled() const {
        return m_cancel.load() != 0 || (m_cancelSource != nullptr && m_cancelSource->load());
    }

    // Set by the derived initialisation.
    int32_t m_level = 1;
    int32_t m_rank = 0;
    int32_t m_category = 0;
    RECT m_extent{0, 0, 0, 0};                // map units, y upward
    CRenderConfiguration* m_config = nullptr; // borrowed
    uint8_t m_drawNow = 0;
    uint8_t m_level5 = 0;
    RECT m_visibleTiles = kEmptyTileRect;
    uint8_t m_open = 0;
    RECT m_labelTiles = kEmptyTileRect;
    RECT m_outerTiles = kEmptyTileRect;
    RECT m_tileExtent{0, 0, 0, 0}; // tiles at the renderer's level
    uint8_t m_seaLevel = 0;
    uint8_t m_ferryLevel = 0;
    uint8_t m_heightLevel = 0;
    CLabelCollector* m_labelCollector = nullptr; // borrowed
    // Written by the thread that interrupts a frame, read by the painting thread.
    std::atomic<uint8_t> m_cancel{0};
    const std::atomic<bool>* m_cancelSource = nullptr;
};
