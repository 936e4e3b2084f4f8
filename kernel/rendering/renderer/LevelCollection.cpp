/*
 * Gathers the renderers of a frame, measures how much of the view their tiles cover, and works out
 * which tiles a renderer has to handle. Reset fixes the tile rectangle that Mark and IsCovered
 * both index by, so it has to precede them in a frame. The renderer methods bring view rectangles
 * from level 1 to their own level with ShiftToLevel and then cut them to the data's tile extent.
 */
#include "kernel/rendering/renderer/LevelCollection.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>

namespace {

constexpr int32_t kHighLevel = 5;

// With y growing upward, the smaller top and the larger bottom bound the overlap. Disjoint inputs
// give an inverted rectangle (left > right or bottom > top), not a normalised empty one.
RECT Intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

} // namespace

RECT ShiftToLevel(const RECT& rect, int32_t level) {
    // Level 3 shifts by 4 bits, so tile 37 becomes 2 and tile -1 stays -1. The level must be at
    // least 1, since a negative shift is undefined.
    const int32_t s = 2 * (level - 1);
    // >> on a negative int32 is an arithmetic shift in C++20: rounding toward minus infinity.
    return RECT{rect.left >> s, rect.top >> s, rect.right >> s, rect.bottom >> s};
}

CLevelCollection::CLevelCollection()
    : m_grid(static_cast<size_t>(kGridCells), 0), m_list(static_cast<size_t>(kListStep), nullptr) {}

void CLevelCollection::Reset(const RECT& viewTilesAtLevel1, int32_t level) {
    ClearGrid();
    // Old pointers remain in m_list; only indices below the count belong to the current frame.
    m_count = 0;
    m_rect = ShiftToLevel(viewTilesAtLevel1, level);
}

void CLevelCollection::ClearGrid() {
    std::fill(m_grid.begin(), m_grid.end(), uint8_t{0});
}

void CLevelCollection::Add(CMapBaseRenderer* renderer) {
    if (static_cast<size_t>(m_count) == m_list.size()) {
        m_list.resize(m_list.size() + kListStep, nullptr);
    }
    m_list[static_cast<size_t>(m_count++)] = renderer;
}

void CLevelCollection::Mark(int32_t x, int32_t y) {
    const int64_t w = static_cast<int64_t>(m_rect.right) - m_rect.left + 1;
    if (x < m_rect.left || x > m_rect.right || y < m_rect.bottom || y > m_rect.top) {
        return;
    }
    // Cells run row by row from the bottom left corner: with left 10, right 13 and bottom 5, tile
    // (12, 6) is cell 2 + 1 * 4 = 6. The 64-bit arithmetic keeps large rectangles from overflowing
    // before the grid check.
    const int64_t cell =
        (static_cast<int64_t>(x) - m_rect.left) + ((static_cast<int64_t>(y) - m_rect.bottom) * w);
    if (cell < kGridCells) {
        m_grid[static_cast<size_t>(cell)] = 1;
    }
}

bool CLevelCollection::IsCovered(uint8_t threshold) const {
    const int64_t w = static_cast<int64_t>(m_rect.right) - m_rect.left + 1;
    const int64_t h = static_cast<int64_t>(m_rect.top) - m_rect.bottom + 1;
    if (w <= 0 || h <= 0 || w * h > kGridCells) {
        return false;
    }
    int64_t marked = 0;
    for (int64_t i = 0; i < w * h; ++i) {
        marked += m_grid[static_cast<size_t>(i)] != 0 ? 1 : 0;
    }
    // The division rounds down: 10 of 12 tiles give 83, which meets a threshold of 83 but not 84.
    // A tile marked twice counts once.
    return static_cast<uint64_t>(marked) * 100U / static_cast<uint64_t>(w * h) >= threshold;
}

void CLevelCollection::SortCoarseFirst(int32_t currentLevel, int32_t referenceLevel) {
    if (currentLevel >= referenceLevel || m_count < 2) {
        return;
    }
    // Sorts just the used part, because the comparison dereferences its pointers and the spare
    // slots may be null. Renderers of equal level keep the order in which they were added.
    std::stable_sort(m_list.begin(), m_list.begin() + m_count,
                     [](const CMapBaseRenderer* a, const CMapBaseRenderer* b) {
                         return a->Level() > b->Level();
                     });
}

bool CMapBaseRenderer::IntersectsView() const {
    if (m_config == nullptr) {
        return false;
    }
    const RECT& view = m_config->GetMapRect();
    return view.left <= m_extent.right && m_extent.left <= view.right &&
           view.top >= m_extent.bottom && m_extent.top >= view.bottom;
}

bool CMapBaseRenderer::ClipToView(bool labelMode1) {
    if (m_config == nullptr) {
        return false;
    }
    return ClipToRects(m_config->GetCellRect(), m_config->GetMapRectA(), m_config->GetMapRectB(),
                       m_config->GetShowStreetName(), labelMode1);
}

bool CMapBaseRenderer::ClipToRects(const RECT& cells, const RECT& cellsA, const RECT& cellsB,
                                   bool showStreetName, bool labelMode1) {
    const RECT view = ShiftToLevel(cells, m_level);
    const RECT& e = m_tileExtent;
    // Tile edges are inclusive, so sharing a single row or column counts as overlap. On a miss the
    // three rectangles keep their previous values.
    if (e.left > view.right || e.right < view.left || e.top < view.bottom || e.bottom > view.top) {
        return false;
    }
    m_visibleTiles = Intersection(e, view);
    m_labelTiles = Intersection(e, ShiftToLevel(cellsA, m_level));
    m_outerTiles = Intersection(e, ShiftToLevel(cellsB, m_level));
    if (!labelMode1) {
        return true;
    }
    // Widening happens after the cut, so these rectangles may reach past the data's tile extent. A
    // left edge of 10 becomes 8, while column 0 stays.
    if (m_labelTiles.left != 0) {
        m_labelTiles.left -= 2;
    }
    m_labelTiles.right += 1;
    m_labelTiles.top += 1;
    m_labelTiles.bottom -= 1;
    if (showStreetName) {
        // An outer edge level with the visible one moves two columns in total: both at 10 gives 8,
        // whereas an outer edge at 9 also gives 8.
        if (m_outerTiles.left == m_visibleTiles.left) {
            m_outerTiles.left -= 1;
        }
        m_outerTiles.left -= 1;
        m_outerTiles.right += 1;
        m_outerTiles.top += 1;
        m_outerTiles.bottom -= 1;
    } else {
        m_outerTiles = m_visibleTiles;
    }
    return true;
}

void CMapBaseRenderer::SetActiveLevelOffset(int32_t offset) {
    const int32_t configLevel = m_config != nullptr ? m_config->GetLevel() : 0;
    // A renderer off the active level still draws when m_level5 is set, so UpdateHighLevelFlag has
    // to run first for its result to count here.
    m_drawNow = configLevel + offset == m_level ? 1 : m_level5;
}

bool CMapBaseRenderer::UpdateHighLevelFlag(bool enable) {
    const bool townAbove = m_config != nullptr && m_config->Town().GetTownLevel() > kHighLevel;
    m_level5 = (enable && m_level == kHighLevel && townAbove && HasNoKind()) ? 1 : 0;
    return m_level5 != 0;
}
