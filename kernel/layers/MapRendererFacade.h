#pragma once
// The map renderer as the kernel's layer views borrow it from their map view. The map view
// owns the renderer and hands out, through _ICvn5::get_MapRenderer, the address of this
// facade; the address stays valid as long as the map view keeps its renderer, and the receiver
// never frees it.
//
// Threads: the render configuration is read without a lock; drawing through the renderer runs
// on the map view's paint thread.

#include <cstdint>

class CMapRenderer;
class CRenderConfiguration;

class MapRendererFacade {
public:
    // The renderer's render configuration, borrowed: it lives as long as the renderer.
    virtual CRenderConfiguration* GetRenderConfiguration() = 0;
    // Draws the map content of the renderer layers from ... to into the frame in progress (a
    // band call: fast, begin and finish false); false when nothing was drawn. A facade that
    // draws no bands keeps this default, which draws nothing.
    virtual bool RenderMap(bool /*fast*/, bool /*begin*/, bool /*finish*/, uint32_t /*from*/,
                           uint32_t /*to*/) {
        return false;
    }
    // The renderer's current scale factor; 0 for a facade that keeps none.
    virtual double GetScaleFactor() const { return 0.0; }
    // The renderer whose passes the kernel's layer views draw, borrowed as the configuration;
    // null when the facade offers none.
    virtual CMapRenderer* GetMapRenderer() { return nullptr; }

protected:
    ~MapRendererFacade() = default;
};
