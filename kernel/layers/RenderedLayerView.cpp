/*
 * Ties a layer view to the renderer that its map view offers through _ICvn5. Attaching a map view
 * fetches the renderer, its configuration and the scale correction, and each paint start then
 * reads the correction again, updates the set-up object and applies the view's settings, in that
 * order. Refresh only marks the set-up object, so the work itself waits for the next paint.
 */
#include "kernel/layers/RenderedLayerView.h"

#include "platform/com/Guard.h"

namespace layers {
namespace {

const com::ErrorSource kRenderedSource{IID_ILayerView, u"CRenderedLayerView", E_FAIL};

ComPtr<_ICvn5> RenderingSide(IUnknown* mapView) {
    ComPtr<_ICvn5> side;
    if (mapView != nullptr) {
        mapView->QueryInterface(IID__ICvn5, side.PutVoid());
    }
    return side;
}

} // namespace
} // namespace layers

CRenderedLayerView::CRenderedLayerView(const CLSID* classId) : CLayerView(classId) {}

CRenderedLayerView::~CRenderedLayerView() = default;

HRESULT CRenderedLayerView::put_MapView(IUnknown* mapView) {
    const HRESULT hr = CLayerView::put_MapView(mapView);
    if (FAILED(hr)) {
        return hr;
    }
    return com::Guarded(layers::kRenderedSource, [&] {
        // The base has already accepted the new map view here, so pointers borrowed from the
        // previous one are dropped before the query; otherwise a map view without _ICvn5 would
        // leave them dangling.
        m_renderer = nullptr;
        m_renderConfiguration = nullptr;
        m_scaleCorrection = 0;
        const ComPtr<_ICvn5> side = layers::RenderingSide(mapView);
        if (!side) {
            return S_OK;
        }
        // The answer tells whether the renderer is initialised yet; the address is valid either
        // way, and views are attached before the map view's first paint initialises it.
        intptr_t address = 0;
        side->get_MapRenderer(&address);
        m_renderer = reinterpret_cast<MapRendererFacade*>(address);
        if (m_renderer != nullptr) {
            m_renderConfiguration = m_renderer->GetRenderConfiguration();
        }
        double correction = 0;
        if (SUCCEEDED(side->ScaleCorrection(&correction))) {
            m_scaleCorrection = correction;
        }
        return S_OK;
    });
}

HRESULT CRenderedLayerView::Refresh(RECT rect) {
    // Marked before the base call, so that a paint which that call might bring on finds the
    // change.
    if (m_renderSetup) {
        m_renderSetup->MarkChanged();
    }
    return CLayerView::Refresh(rect);
}

void CRenderedLayerView::RefreshScaleCorrection() {
    const ComPtr<_ICvn5> side = layers::RenderingSide(MapView().Get());
    if (!side) {
        m_scaleCorrection = layers::kDefaultScaleCorrection;
        return;
    }
    double correction = 0;
    // A failed read keeps the last correction; only a missing _ICvn5 brings the default.
    if (SUCCEEDED(side->ScaleCorrection(&correction))) {
        m_scaleCorrection = correction;
    }
}

HRESULT CRenderedLayerView::OnInitPaint(LONG, LONG, RECT, ULONG*, LONG*) {
    // Comes first because the set-up object and ApplyRenderConfiguration may use the correction.
    RefreshScaleCorrection();
    if (m_renderSetup) {
        m_renderSetup->Update();
    }
    if (m_renderConfiguration != nullptr) {
        ApplyRenderConfiguration();
    }
    return S_OK;
}

void CRenderedLayerView::LoadProperties() {
    CLayerView::LoadProperties();
    RefreshScaleCorrection();
}

void CRenderedLayerView::SetRenderSetup(std::unique_ptr<CRenderSetup> setup) noexcept {
    m_renderSetup = std::move(setup);
}
