#pragma once
// What the street view asks of the map renderer: drawing passes, the two segment callbacks
// of the road-attribute display (sign collector and line chooser), the road-attribute tile
// list, queued sign bitmaps and the road-attribute renderer layer. MapRendererPasses serves it
// from a CMapRenderer; tests give the view a recording stand-in.
//
// The renderer is borrowed from the map view and outlives the object. Threads: the map view's
// paint thread.

#include "kernel/rendering/SegmentHooks.h"

#include <cstdint>
#include <vector>

class CLayer;
class CMapRenderer;

class StreetRenderer {
public:
    virtual ~StreetRenderer() = default;
    // Draws the renderer's passes first ... last.
    virtual void RenderPasses(uint32_t first, uint32_t last) = 0;
    // The map-to-pixel scale factor (0 before the renderer is initialised).
    virtual double ScaleFactor() const = 0;
    // A null function clears the callback.
    virtual void SetSignCallback(SegmentHook1 hook, void* context) = 0;
    virtual void SetLineCallback(SegmentHook2 hook, void* context) = 0;
    // An empty list clears the tiles.
    virtual void SetRoadAttributeTiles(const std::vector<SegmentCollectRequest>& tiles) = 0;
    virtual void AddSignBitmaps(const std::vector<int32_t>& bitmaps, POINT pixel, int32_t pass,
                                bool framed) = 0;
    // Where a map point of the frame lies in pixels.
    virtual POINT ToPixel(POINT map) const = 0;
    // A non-zero handle when the layer was added.
    virtual int32_t AddLayer(CLayer* layer) = 0;
    virtual void RemoveLayer(int32_t handle) = 0;
    // The renderer itself, for the road-attribute layer; null for stand-ins.
    virtual CMapRenderer* Renderer() const = 0;
};

class MapRendererPasses final : public StreetRenderer {
public:
    explicit MapRendererPasses(CMapRenderer* renderer) : m_renderer(renderer) {}
    void RenderPasses(uint32_t first, uint32_t last) override;
    double ScaleFactor() const override;
    void SetSignCallback(SegmentHook1 hook, void* context) override;
    void SetLineCallback(SegmentHook2 hook, void* context) override;
    void SetRoadAttributeTiles(const std::vector<SegmentCollectRequest>& tiles) override;
    void AddSignBitmaps(const std::vector<int32_t>& bitmaps, POINT pixel, int32_t pass,
                        bool framed) override;
    POINT ToPixel(POINT map) const override;
    int32_t AddLayer(CLayer* layer) override;
    void RemoveLayer(int32_t handle) override;
    CMapRenderer* Renderer() const override { return m_renderer; }

private:
    CMapRenderer* m_renderer; // borrowed from the map view
    std::vector<SegmentCollectRequest> m_tiles;
};
