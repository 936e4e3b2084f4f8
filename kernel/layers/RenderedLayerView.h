#pragma once
// CRenderedLayerView: the base of the kernel's own layer views (towns, streets, areas), which
// draw through the map view's map renderer. It sits between CLayerView and the concrete view
// and borrows, from the map view's _ICvn5, the renderer, the renderer's render configuration
// and the scale correction; the concrete view brings its settings into the configuration
// through its render set-up object and ApplyRenderConfiguration before each paint.
//
// put_MapView: a map view with _ICvn5 gives the renderer (its address is taken also while the
// renderer is not yet initialised, which happens only at the map view's first paint), the
// configuration and the scale correction; a map view without _ICvn5, or none, leaves renderer
// and configuration null and the correction 0.
// OnInitPaint (concrete views call it first, then fill in their priorities): the scale
// correction is read again (kDefaultScaleCorrection when the map view has no _ICvn5), the
// render set-up object updates, and ApplyRenderConfiguration runs when there is a
// configuration; S_OK. Refresh marks the render set-up object changed before anything else.
// Loading the settings reads the scale correction again.
//
// The render set-up object is made by the concrete view (usually when it receives its layer
// model) and owned by this view. Renderer and configuration are borrowed from the map view.
// Threads: as CLayerView.

#include "kernel/layers/LayerView.h"
#include "kernel/layers/MapRendererFacade.h"

#include <memory>

namespace layers {
// The scale correction read without a map view that tells one.
inline constexpr double kDefaultScaleCorrection = 4.809543;
} // namespace layers

// Brings a view's own settings into the render configuration before painting.
class CRenderSetup {
public:
    virtual ~CRenderSetup() = default;
    // The view's settings changed: the next Update brings them in.
    virtual void MarkChanged() = 0;
    // Brings the settings in when they changed; true when anything was done.
    virtual bool Update() = 0;
    // What the first Update does besides; nothing here.
    virtual void FirstUpdate() {}
};

class CRenderedLayerView : public CLayerView {
public:
    HRESULT put_MapView(IUnknown* mapView) override;
    HRESULT Refresh(RECT rect) override;
    // Takes the view's own drawing styles out of the render configuration (true) or brings
    // them back (false); the map view suppresses them when it removes the view. Views without
    // styles of their own ignore it.
    virtual void SetStylesSuppressed(bool /*suppressed*/) {}

protected:
    explicit CRenderedLayerView(const CLSID* classId);
    ~CRenderedLayerView() override;

    HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                        LONG* numPriorities) override;
    void LoadProperties() override;
    // Brings the concrete view's settings into the render configuration (present when called).
    virtual void ApplyRenderConfiguration() = 0;

    // Borrowed from the map view; null without one that offers a renderer.
    MapRendererFacade* MapRenderer() const noexcept { return m_renderer; }
    CRenderConfiguration* RenderConfiguration() const noexcept { return m_renderConfiguration; }
    double ScaleCorrection() const noexcept { return m_scaleCorrection; }
    // Replaces the render set-up object (null: none).
    void SetRenderSetup(std::unique_ptr<CRenderSetup> setup) noexcept;
    CRenderSetup* RenderSetup() const noexcept { return m_renderSetup.get(); }

private:
    // Reads the correction from the map view's _ICvn5; without one, the default.
    void RefreshScaleCorrection();

    MapRendererFacade* m_renderer = nullptr;               // borrowed from the map view
    CRenderConfiguration* m_renderConfiguration = nullptr; // borrowed from the renderer
    std::unique_ptr<CRenderSetup> m_renderSetup;
    double m_scaleCorrection = 0;
};
