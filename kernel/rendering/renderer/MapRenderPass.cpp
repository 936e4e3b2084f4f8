// The render pass of the map renderer: frame preparation, the band walk, the frame cache and
// the end of a frame.

#include "common/log/LogClient.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/renderer/MapBdgRenderer.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/MapRendererImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr char kChannel[] = "relib";
// Priorities the pass treats specially: the areas and the ferry lines.
constexpr uint32_t kAreaBandPriority = 80;
constexpr uint32_t kFerryPriority = 150;
// Area records of this type are border records.
constexpr uint8_t kBorderType = 33;
// The share of the view that must be covered before coarser levels are left out.
constexpr uint8_t kCoveredPercent = 90;
// The placement mode and flags the inset's copy carries.
constexpr int32_t kInsetPlacementMode = 3;
constexpr int32_t kInsetPlacementFlags = 17;
// The band walk looks at this many boundaries.
constexpr size_t kMaxBands = 120;

// One drawing call of the renderer into a raster engine that draws into an external device
// context: the surface takes the context's picture first and leaves its own there at the end,
// however the call ends. Nothing for a null manager or one without an external context.
class ExternalDrawing {
public:
    explicit ExternalDrawing(CGraphicEngineManager* ge)
        : m_ge(ge != nullptr && ge->GetExternalDC() != nullptr ? ge : nullptr) {
        if (m_ge != nullptr) {
            m_ge->BeginExternalDrawing();
        }
    }
    ~ExternalDrawing() {
        if (m_ge != nullptr) {
            m_ge->EndExternalDrawing();
        }
    }
    ExternalDrawing(const ExternalDrawing&) = delete;
    ExternalDrawing& operator=(const ExternalDrawing&) = delete;

private:
    CGraphicEngineManager* m_ge;
};

} // namespace

bool CMapRendererImpl::HasBuildings() const {
    return m_config->GetHasBuildings();
}

bool CMapRendererImpl::RenderMap(bool fast, bool begin, bool finish, uint32_t from, uint32_t to) {
    if (!m_initialized) {
        return false;
    }
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    m_config->Frame().level = CRenderConfiguration::kNoFrameLevel;
    // The inset's nested call draws on its own surface, inside the call that brackets it.
    const ExternalDrawing external(m_drawingOverview ? nullptr
                                                     : m_config->GetGraphicEngineManager());
    try {
        bool reused = false;
        if (!fast && begin && finish && !m_drawingOverview) {
            reused = TryReuseFrame();
        }
        CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
        if (!m_drawingOverview) {
            m_config->SectionGuard().Check();
            ge->SetBirdView(m_config->GetBirdView() ? 1 : 0);
        }
        // The inset goes onto the drawing with the call that finishes the frame, so that the
        // bands of a frame drawn in steps do not cover it.
        const bool inset = m_overview && !m_drawingOverview && !m_config->GetFixedLevelOutput() &&
                           m_overviewEngine != nullptr && finish;
        if (inset && !reused) {
            DrawOverview(fast);
        }
        const bool result = reused ? true : RenderBody(fast, begin, finish, from, to, inset);
        if (inset && m_overviewEngine->Pixels() != nullptr) {
            ge->CopySurface(&m_overviewEngine->Surface(), m_overviewPlacement);
            ++m_insetsDrawn;
            // The inset's labels went to its own surface: the labeler draws on the drawing
            // again, clipped to the section.
            if (CLabeler* labeler = ge->GetLabeler()) {
                labeler->SetDC(ge->GetHDC(), m_section.left, m_section.top, m_section.right,
                               m_section.bottom);
            }
        }
        return result;
    } catch (...) {
        LogText(kChannel, loglevel::Always, "CMapRendererImpl::RenderMap is failed!");
        return false;
    }
}

bool CMapRendererImpl::TryReuseFrame() {
    if (m_config->IsChanged()) {
        m_config->SetChanged(false);
        return false;
    }
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (!ge->HasSnapshot() || (m_overview && m_overviewSaved.empty())) {
        return false;
    }
    if (m_lastFast) {
        m_lastFast = false;
        return false;
    }
    ge->RestoreSnapshot();
    // The labeler draws on the restored drawing again, clipped to the section, as after the
    // preparation of a frame drawn anew (a print or export in between may have taken it).
    if (CLabeler* labeler = ge->GetLabeler()) {
        labeler->SetDC(ge->GetHDC(), m_section.left, m_section.top, m_section.right,
                       m_section.bottom);
    }
    if (m_overview && m_overviewEngine && m_overviewEngine->Pixels() != nullptr &&
        m_overviewSaved.size() == static_cast<size_t>(m_overviewEngine->Width()) *
                                      static_cast<size_t>(m_overviewEngine->Height())) {
        std::copy(m_overviewSaved.begin(), m_overviewSaved.end(), m_overviewEngine->Pixels());
    }
    // The layers' frame ends as a drawn one does; none of them drew, so none is timed.
    for (CLayerAdmin::Entry& entry : m_layerAdmin->Entries()) {
        entry.layer->NothingDrawn();
        entry.layer->EndDraw();
    }
    m_labels->Flush();
    ++m_reusedFrames;
    return true;
}

std::vector<std::pair<uint32_t, uint32_t>>
CMapRendererImpl::BandsOf(const std::vector<std::pair<int32_t, int32_t>>& bounds, uint32_t from,
                          uint32_t to) {
    // b0 is the first i with from < key(i + 1), b1 the first i with to <= key(i) (0 when none),
    // and keys past the table's pairs count as 0. The walk looks at no fewer than kMaxBands
    // keys, and at every pair in use of a larger table.
    auto key = [&bounds](size_t i) -> uint32_t {
        return i < bounds.size() ? static_cast<uint32_t>(bounds[i].first) : 0;
    };
    const size_t walked = std::max(kMaxBands, bounds.size() + 1);
    size_t b0 = 0;
    for (size_t i = 0; i + 1 < walked; ++i) {
        if (from < key(i + 1)) {
            b0 = i;
            break;
        }
    }
    size_t b1 = 0;
    for (size_t i = 0; i < walked; ++i) {
        if (to <= key(i)) {
            b1 = i;
            break;
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    for (size_t l = b0; l <= b1; ++l) {
        bands.emplace_back(std::max(from, key(l)), std::min(to, key(l + 1)));
    }
    return bands;
}

bool CMapRendererImpl::RenderBody(bool fast, bool begin, bool finish, uint32_t from, uint32_t to,
                                  bool inset) {
    if (m_noData) {
        return false;
    }
    if (begin) {
        PrepareFrame(fast, inset);
    }
    if (m_labels && finish && from == kFrameEnd) {
        if (to == kFrameEnd) {
            m_labels->Flush();
            return false;
        }
    }
    if (from == 0 && to == 0) {
        return true;
    }
    // The area detail switch is state of this pass, not a change of the settings: it must not
    // keep the next whole frame from being served from the saved copy.
    const bool changed = m_config->IsChanged();
    m_config->SetAreaDetailAllowed(!m_drawingOverview);
    m_config->SetChanged(changed);
    for (const auto& [lower, upper] : BandsOf(m_config->GetPriorityBounds(), from, to)) {
        if (m_cancel.load()) {
            break;
        }
        DrawBand(fast, lower, upper, inset);
    }
    if (!finish) {
        return true;
    }
    EndFrame(fast, inset, begin);
    return true;
}

void CMapRendererImpl::PrepareFrame(bool fast, bool /*inset*/) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (ge->GetMapScale() < m_config->GetMaxResolution()) {
        SetScaleFactor(m_config->GetMaxResolution());
    }
    const RECT pixels = PixelRect(m_drawingOverview);
    m_config->SetViewport(fast, pixels, ge->GetMapScale());
    SetUpLabelCollector(m_config->GetLabelMode());
    ApplySmoothing(fast);
    if (m_drawingOverview) {
        m_config->RecordFrame();
    }

    const int32_t level = m_config->GetLevel();
    m_levels.Reset(m_config->GetCellRect(), level);
    RECT tiles = m_levels.TileRect();
    const int32_t delta = m_config->GetDeltaLevelSupport();
    for (int32_t d = 0; d <= delta; ++d) {
        if (level + d <= 7 && !m_levels.IsCovered(kCoveredPercent)) {
            SelectLevelRenderers(fast, tiles, d);
        }
        tiles = {tiles.left / 4, tiles.top / 4, tiles.right / 4, tiles.bottom / 4};
    }
    m_labelGrid->Attach(m_config->GetLabelMode() == 1 ? LabelModeOneGridRect(pixels) : pixels,
                        *m_config);
    m_labels->BeginFrame();
    // The labeler starts its frame too (the FreeType labeler drops the layouts of the frame
    // before and takes the current output scale), then labels on the drawing in the frame's
    // pixel rectangle.
    if (CLabeler* labeler = ge->GetLabeler()) {
        labeler->RescaleFonts();
        labeler->SetDC(ge->GetHDC(), pixels.left, pixels.top, pixels.right, pixels.bottom);
    }

    std::vector<CMapLevelRenderer*> heights;
    std::vector<CMapLevelRenderer*> seas;
    for (int32_t i = 0; i < m_levels.Count(); ++i) {
        auto* renderer = dynamic_cast<CMapLevelRenderer*>(m_levels.Get(i));
        if (renderer == nullptr) {
            continue;
        }
        if (renderer->IsHeightLevel() != 0) {
            heights.push_back(renderer);
        } else if (renderer->IsSeaLevel() != 0) {
            seas.push_back(renderer);
        }
    }
    m_heightLayer->SetRenderers(std::move(heights));
    m_seaLayer->SetRenderers(std::move(seas));

    ge->SetFillColour(m_config->GetBackgroundColor());
    ge->SetPenColour(m_config->GetBackgroundColor());
    ge->SetTransparency(0);
    ge->SetRasterOp(0);
    ge->FillRect({pixels.left, pixels.top},
                 {pixels.right - pixels.left, pixels.bottom - pixels.top});
}

// Labels fixed to the map take their places on a grid over the view and the tiles that the
// chosen plain levels read around it for their labels and lines (in tiles, on each side, the
// most any of them reads), plus one tile on every side.
RECT CMapRendererImpl::LabelModeOneGridRect(const RECT& pixels) const {
    const auto empty = [](const RECT& r) { return r.left > r.right || r.bottom > r.top; };
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    for (int32_t i = 0; i < m_levels.Count(); ++i) {
        const CMapBaseRenderer* renderer = m_levels.Get(i);
        const RECT& visible = renderer->VisibleTiles();
        if (!renderer->HasNoKind() || empty(visible)) {
            continue;
        }
        for (const RECT* around : {&renderer->LabelTiles(), &renderer->OuterTiles()}) {
            if (empty(*around)) {
                continue;
            }
            left = std::max<int64_t>(left, int64_t{visible.left} - around->left);
            top = std::max<int64_t>(top, int64_t{around->top} - visible.top);
            right = std::max<int64_t>(right, int64_t{around->right} - visible.right);
            bottom = std::max<int64_t>(bottom, int64_t{visible.bottom} - around->bottom);
        }
    }
    const double scale = m_config->GetScale();
    const int64_t tile =
        scale > 0 ? std::llround(m_config->GetLevelCellSize(m_config->GetLevel()) / scale) : 0;
    const auto at = [](int64_t value) {
        return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    return {at(pixels.left - tile * (left + 1)), at(pixels.top - tile * (top + 1)),
            at(pixels.right + tile * (right + 1)), at(pixels.bottom + tile * (bottom + 1))};
}

void CMapRendererImpl::SelectLevelRenderers(bool fast, const RECT& tiles, int32_t offset) {
    const int32_t level = m_config->GetLevel();
    const bool levelFlag = m_initialized && (level == 6 || level == 7);
    const bool labelMode1 = m_config->GetLabelMode() == 1;
    const int which = labelMode1 ? 1 : 0;
    m_config->ComputeMapRectA(m_labels->TownViewRect(), which);
    m_config->ComputeMapRectB(m_labels->StreetViewRect(), which);
    for (auto& owned : m_maplevel) {
        CMapBaseRenderer* renderer = owned.get();
        if (m_newerData) {
            renderer->UpdateHighLevelFlag(levelFlag);
        }
        renderer->SetActiveLevelOffset(offset);
        // Both sources are recomputed: a level that supplies the streets or towns is drawn
        // whatever the frame's level.
        const bool townSource = renderer->UpdateTownSource();
        const bool streetSource = renderer->UpdateStreetSource();
        const bool intersects = renderer->IntersectsView();
        const bool prepared = renderer->Prepare(fast, tiles, tiles, &m_levels, offset);
        const bool chosen =
            (renderer->IsHeightLevel() != 0 && renderer->Level() == level) ||
            (renderer->Level() == level + offset && intersects && prepared) ||
            ((townSource || streetSource) && intersects) ||
            ((renderer->IsSeaLevel() != 0 || renderer->IsFerryLevel() != 0) && level < 6) ||
            (renderer->m_level5 != 0 && intersects) ||
            (dynamic_cast<MapBdgRenderer*>(renderer) != nullptr && intersects && prepared);
        if (chosen && renderer->ClipToView(labelMode1)) {
            m_levels.Add(renderer);
        }
    }
}

void CMapRendererImpl::DrawBand(bool fast, uint32_t lower, uint32_t upper, bool /*inset*/) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    const auto lo = static_cast<int32_t>(lower);
    const auto up = static_cast<int32_t>(upper);
    // The registered layers stay off the inset (EndFrame); its heights and seas are part of
    // the map it shows and are drawn from the inset's own renderer lists.
    const bool layers = !m_drawingOverview;
    // The height, sea and ferry lines are drawn unsmoothed.
    ge->SetAntiAliasing(0);
    if (!m_heightLayer->Renderers().empty()) {
        m_heightLayer->Draw(m_areaLevelHandles, lo, up, false);
    }
    if (!m_seaLayer->Renderers().empty()) {
        m_seaLayer->Draw(m_areaLevelHandles, lo, up, false);
    }
    const double scale = m_config->GetScale();
    const bool ferryLines = scale <= m_config->GetFerryInternationalLine();
    const bool ferryNames = scale <= m_config->GetFerryInternationalName();
    if (ferryLines && lower <= kFerryPriority && kFerryPriority <= upper) {
        for (int32_t i = m_levels.Count() - 1; i >= 0; --i) {
            CMapBaseRenderer* renderer = m_levels.Get(i);
            if (renderer->IsFerryLevel() == 0) {
                continue;
            }
            if (auto* level = dynamic_cast<CMapLevelRenderer*>(renderer)) {
                level->SetFerrySwitches(ferryLines, ferryNames);
            }
            renderer->Draw(lo, up);
        }
    }
    ApplySmoothing(fast);
    // Under an inset drawn at a coarser level the coarser data goes down first, so that it
    // never covers the finer.
    const int32_t frameLevel = m_config->Frame().level;
    if (frameLevel != CRenderConfiguration::kNoFrameLevel) {
        m_levels.SortCoarseFirst(m_config->GetLevel(), frameLevel);
    }
    m_areaPolygon->Clear();
    const bool nationalLines = scale <= m_config->GetFerryNationalLine();
    const bool nationalNames = scale <= m_config->GetFerryNationalName();
    for (int32_t i = 0; i < m_levels.Count(); ++i) {
        CMapBaseRenderer* renderer = m_levels.Get(i);
        if (!renderer->HasNoKind() || renderer->DrawsLate()) {
            continue;
        }
        if (auto* level = dynamic_cast<CMapLevelRenderer*>(renderer)) {
            level->SetFerrySwitches(nationalLines, nationalNames);
        }
        renderer->Draw(lo, up);
    }
    m_areaPolygon->SortByKey();
    m_config->SelectAreaConfiguration(false, m_config->GetLevel(), 0);
    const bool areaBand = lower < kAreaBandPriority && kAreaBandPriority <= upper;
    auto drawLate = [&] {
        for (int32_t i = 0; i < m_levels.Count(); ++i) {
            CMapBaseRenderer* renderer = m_levels.Get(i);
            if (renderer->HasNoKind() && renderer->DrawsLate()) {
                renderer->Draw(lo, up);
            }
        }
    };
    if (m_areaPolygon->Count() > 0 && areaBand) {
        const bool fine = m_config->GetFineAreas() && !m_config->GetQuickPass();
        if (fine) {
            m_areaPolygon->PrepareBorderOutlines([ge](const POINT* map, int32_t n, POINT* out) {
                ge->TransformPoints(map, out, n);
            });
        }
        const bool buildings = HasBuildings();
        // Each record is drawn with the area settings of its country (its drawing group): the
        // walk selects them whenever the country changes from one record to the next.
        const int32_t level = m_config->GetLevel();
        int32_t selected = 0;
        auto selectCountry = [&](const CAreaRecord& record) {
            if (record.drawingGroup != selected) {
                selected = record.drawingGroup;
                m_config->SelectAreaConfiguration(false, level, selected);
            }
        };
        bool firstBorder = true;
        for (int32_t p = 0; p < m_areaPolygon->Count(); ++p) {
            const CAreaRecord& record = m_areaPolygon->RecordAt(p);
            selectCountry(record);
            if (record.areaType != kBorderType) {
                m_areaPolygon->DrawArea(record);
            } else if (!buildings && (!fine || firstBorder)) {
                m_areaPolygon->DrawArea(record);
                firstBorder = false;
            }
        }
        drawLate();
        if (buildings) {
            // The building renderers select their own country's settings: the walk starts
            // from the default ones again.
            m_config->SelectAreaConfiguration(false, level, 0);
            selected = 0;
            for (int32_t p = 0; p < m_areaPolygon->Count(); ++p) {
                const CAreaRecord& record = m_areaPolygon->RecordAt(p);
                if (record.areaType == kBorderType) {
                    selectCountry(record);
                    m_areaPolygon->DrawArea(record);
                }
            }
        }
    } else if (HasBuildings() && areaBand && m_levels.Count() > 0) {
        drawLate();
    }
    if (layers) {
        for (CLayerAdmin::Entry& entry : m_layerAdmin->Entries()) {
            if (entry.layer->BeginDraw(lo, up)) {
                entry.layer->Draw(*entry.handles, lo, up, false);
            }
        }
    }
    m_labels->OutputBand(ge->GetHDC(), PixelRect(m_drawingOverview), lo, up);
}

void CMapRendererImpl::ApplySmoothing(bool fast) {
    const bool smooth = !fast && m_config->GetSmooth();
    m_config->GetGraphicEngineManager()->SetAntiAliasing(smooth ? 1 : 0);
    m_config->SetSmoothActive(smooth);
}

// The frame cache keeps a copy of the surface only for a whole frame that is not fast: a fast
// frame is never served again (the next whole frame is drawn anew), and a frame drawn in steps
// holds what the caller drew on the surface between them (the map view's other layers), which
// a later frame must not show as the renderer's picture. Neither is copied; an older copy goes.
void CMapRendererImpl::EndFrame(bool fast, bool inset, bool whole) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    if (m_frameCache && !m_config->GetPrinting() && !m_config->GetFixedLevelOutput() &&
        !m_drawingOverview) {
        ge->SaveSnapshot(whole && !fast);
    }
    if (inset && m_overviewEngine && m_overviewEngine->Pixels() != nullptr) {
        m_overviewSaved.assign(m_overviewEngine->Pixels(),
                               m_overviewEngine->Pixels() +
                                   static_cast<size_t>(m_overviewEngine->Width()) *
                                       static_cast<size_t>(m_overviewEngine->Height()));
    }
    // The inset draws no layer (DrawBand), so it ends none either: its nested frame runs before
    // the main frame's body, or inside the call that finishes it, and an EndDraw there would
    // take the layers' timing (and the road editor's frame state) from the inset.
    if (!m_drawingOverview) {
        for (CLayerAdmin::Entry& entry : m_layerAdmin->Entries()) {
            entry.layer->EndDraw();
        }
    }
    m_labels->Flush();
    m_lastFast = fast;
    if (!fast) {
        TrimBuffers();
    }
}

void CMapRendererImpl::TrimBuffers() {
    if (m_viewSegCache.capacity() >= static_cast<size_t>(kSegmentCapacity)) {
        m_viewSegCache = {};
        m_viewSegCache.reserve(kSegmentCapacity);
    }
    if (m_viewPointCache.capacity() >= static_cast<size_t>(kPointCapacity)) {
        m_viewPointCache = {};
        m_viewPointCache.reserve(kPointCapacity);
    }
    if (m_areaPolygon->Capacity() >= kAreaCapacity) {
        m_areaPolygon->Resize(kAreaCapacity);
    }
    for (CRectCollector* c : {m_coord2d.get(), m_pixR.get()}) {
        if (c->Capacity() > kSmallCapacity) {
            c->Resize(kSmallCapacity);
        }
    }
    if (m_pix->Capacity() > kSmallCapacity) {
        m_pix->Resize(kSmallCapacity);
    }
}

bool CMapRendererImpl::InitializeOverview() {
    if (m_overviewEngine) {
        LogText(kChannel, loglevel::Always, "CMapRendererImpl::InitializeOverview exists");
        return true;
    }
    const int32_t width = m_section.right - m_section.left;
    const int32_t height = m_section.bottom - m_section.top;
    m_overviewRect = {0, 0, m_section.left + std::max(width / 3, 80), m_section.top + height / 3};
    auto engine = std::make_unique<BufferRasterEngine>();
    if (engine->Initialize(nullptr, 0, 0, m_overviewRect.right, m_overviewRect.bottom) != 0) {
        engine.reset();
    }
    m_overviewEngine = std::move(engine);
    m_overviewSaved.clear();
    m_overviewPlacement = {kInsetPlacementMode,
                           kInsetPlacementFlags,
                           0,
                           0,
                           m_overviewRect.right - m_overviewRect.left,
                           m_overviewRect.bottom - m_overviewRect.top};
    LogFormat(kChannel, loglevel::Always,
              "CMapRendererImpl::InitializeOverview return (m_pOVQuilEngine != NULL) %s",
              m_overviewEngine ? "true" : "false");
    return m_overviewEngine != nullptr;
}

void CMapRendererImpl::DrawOverview(bool fast) {
    CGraphicEngineManager* ge = m_config->GetGraphicEngineManager();
    m_drawingOverview = true;
    ge->UseAlternateProjection(false);
    double cx = 0;
    double cy = 0;
    ge->GetMapCenter(cx, cy);
    const double factor = ge->GetMapScale();
    const double rotation = ge->GetRotation();
    const int32_t width = m_section.right - m_section.left;
    const int32_t height = m_section.bottom - m_section.top;
    POINT corners[4] = {{0, height}, {0, 0}, {width, 0}, {width, height}};
    POINT map[4]{};
    ge->InverseTransformPoints(corners, map, 4);

    const int32_t ovWidth = m_overviewEngine->Width();
    const double ovFactor =
        std::max(7.0, std::min(15.0 * factor, m_widestFactor * width / std::max(ovWidth, 1)));
    ge->PushRasterEngine(m_overviewEngine.get());
    ge->SetBirdView(0);
    // The inset has a projection of its own over its own device rectangle, so that the main
    // view's centre lies in the inset's middle (on the main projection it would lie where the
    // section's middle is, outside the small inset) and the main projection stays as it is.
    ge->UseAlternateProjection(true);
    if (MapProjection* projection = ge->GetProjection()) {
        projection->SetDeviceRect(m_overviewRect);
    }
    ge->SetView({cx, cy}, ovFactor, 0);
    m_config->SectionGuard().SetPixelRect(m_overviewRect);
    RenderMap(fast, true, true, 0, kLastMapPriority);
    m_config->SectionGuard().SetPixelRect(m_section);
    ge->ChangeBrightness(&m_overviewEngine->Surface(), -15);

    POINT pixels[4]{};
    ge->TransformPoints(map, pixels, 4);
    auto rp = [&pixels](int i) { return RasterPoint{pixels[i].x, pixels[i].y}; };
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr uint32_t kDark = 0x444444;
    ge->SetRasterOp(0);
    ge->SetTransparency(0);
    ge->SetPenWidth(2);
    ge->SetPenColour(kWhite);
    ge->Line(rp(0), rp(1));
    ge->SetPenColour(kDark);
    ge->Line(rp(1), rp(2));
    ge->Line(rp(2), rp(3));
    ge->SetPenColour(kWhite);
    ge->Line(rp(3), rp(0));
    ge->SetPenWidth(1);
    ge->SetPenColour(0x666666);
    const RasterPoint outline[4] = {rp(0), rp(1), rp(2), rp(3)};
    ge->PolygonOutline(outline, 4);
    const int32_t w = m_overviewEngine->Width();
    const int32_t h = m_overviewEngine->Height();
    ge->SetPenColour(0x888888);
    ge->RectangleOutline({0, 0}, {w - 1, h - 1});
    ge->SetPenColour(kWhite);
    ge->Line({1, 1}, {1, h - 2});
    ge->Line({1, h - 2}, {w - 2, h - 2});
    ge->SetPenColour(kDark);
    ge->Line({w - 2, h - 2}, {w - 2, 1});
    ge->Line({w - 2, 1}, {1, 1});

    ge->PopRasterEngine();
    ge->UseAlternateProjection(false);
    ge->SetView({cx, cy}, factor, rotation);
    m_config->SetViewport(false, m_section, factor);
    m_drawingOverview = false;
    if (m_config->GetBirdView()) {
        ge->SetBirdView(1);
    }
}
