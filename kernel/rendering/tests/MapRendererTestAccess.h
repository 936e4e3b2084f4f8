#pragma once
// The tests' access to the map renderer's implementation: the facade's implementation object
// and renderers without a data file appended to its list. Only the test programs define this
// class; the shipped library offers neither.

#include "kernel/rendering/renderer/MapRenderer.h"
#include "kernel/rendering/renderer/MapRendererImpl.h"

#include <memory>
#include <utility>

class MapRendererTestAccess {
public:
    static CMapRendererImpl& Impl(CMapRenderer& renderer) { return *renderer.m_impl; }
    // Appends a renderer without a data file (for checks of the ordering and of the pass).
    static void AddRenderer(CMapRendererImpl& impl, std::unique_ptr<CMapBaseRenderer> renderer) {
        renderer->SetCancelSource(&impl.m_cancel);
        impl.m_maplevel.push_back(std::move(renderer));
        impl.m_levelAccess.push_back(nullptr);
        impl.m_levelMasks.push_back(1);
    }
};

// The implementation behind a facade.
inline CMapRendererImpl& ImplOf(CMapRenderer& renderer) {
    return MapRendererTestAccess::Impl(renderer);
}
