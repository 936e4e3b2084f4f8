#include "kernel/layers/streetview/StreetRenderer.h"

#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/MapRenderer.h"

#include <mutex>

void MapRendererPasses::RenderPasses(uint32_t first, uint32_t last) {
    m_renderer->RenderMap(false, false, false, first, last);
}

double MapRendererPasses::ScaleFactor() const {
    return m_renderer->GetScaleFactor();
}

void MapRendererPasses::SetSignCallback(SegmentHook1 hook, void* context) {
    m_renderer->SetSegmentHook1(hook, hook != nullptr ? context : nullptr);
}

void MapRendererPasses::SetLineCallback(SegmentHook2 hook, void* context) {
    m_renderer->SetSegmentHook2(hook, hook != nullptr ? context : nullptr);
}

void MapRendererPasses::SetRoadAttributeTiles(const std::vector<SegmentCollectRequest>& tiles) {
    // The renderer reads the list during the frame: keep the copy alive until the next one.
    m_tiles = tiles;
    m_renderer->CollectSegments(static_cast<int32_t>(m_tiles.size()),
                                m_tiles.empty() ? nullptr : m_tiles.data());
}

POINT MapRendererPasses::ToPixel(POINT map) const {
    CGraphicEngineManager* ge =
        m_renderer != nullptr ? m_renderer->GetGraphicEngineManager() : nullptr;
    if (ge == nullptr) {
        return map;
    }
    POINT pixel{};
    ge->TransformPoints(&map, &pixel, 1);
    return pixel;
}

void MapRendererPasses::AddSignBitmaps(const std::vector<int32_t>& bitmaps, POINT pixel,
                                       int32_t pass, bool framed) {
    m_renderer->AddIconGroup(bitmaps, pixel, pass, framed);
}

// The view adds and removes its layer on the host's thread while the map view's paint thread
// may render: the renderer's layer list and priority bounds change under its rendering lock.
int32_t MapRendererPasses::AddLayer(CLayer* layer) {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return m_renderer->AddLayer(layer);
}

void MapRendererPasses::RemoveLayer(int32_t handle) {
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    m_renderer->RemoveLayer(handle);
}
