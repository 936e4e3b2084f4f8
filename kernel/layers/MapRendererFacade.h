#pragma once
// The map renderer as the kernel's layer views borrow it from their map view. The map view
// owns the renderer and hands out, through _ICvn5::get_MapRenderer, the address of this
// facade; the address stays valid as long as the map view keeps its renderer, and the receiver
// never frees it.
//
// Threads: the render configuration is read without a lock; drawing through the renderer runs
// on the map view's paint thread.

class CMapRenderer;
class CRenderConfiguration;

class MapRendererFacade {
public:
    // The renderer's render configuration, borrowed: it lives as long as the renderer.
    virtual CRenderConfiguration* GetRenderConfiguration() = 0;
    // The renderer whose passes the kernel's layer views draw, borrowed as the configuration;
    // null when the facade offers none.
    virtual CMapRenderer* GetMapRenderer() { return nullptr; }

protected:
    ~MapRendererFacade() = default;
};
