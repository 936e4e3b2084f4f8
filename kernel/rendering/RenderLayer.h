#pragma once
// RenderLayer: a layer as the map renderer draws it (added with CMapRenderer::AddLayer). Its
// drawing members are declared with the renderer's passes.

class RenderLayer {
public:
    virtual ~RenderLayer() = default;

protected:
    RenderLayer() = default;
    RenderLayer(const RenderLayer&) = default;
    RenderLayer& operator=(const RenderLayer&) = default;
};
