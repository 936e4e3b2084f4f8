/*
 * Supplies the street search with its data source, levels, limits and coordinates by asking the
 * view anew on each call, so nothing here goes stale when the view changes. Where the view lacks a
 * part, most hooks fall back to a null recordset, a level of 0 or the base class's limit, but
 * ConvertPoints throws.
 */
#include "kernel/layers/streetview/StreetViewSearch.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/layers/streetview/StreetView.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <stdexcept>

void CStreetViewSearch::GetRecordset(IGeoRecordset** out) {
    *out = nullptr;
    ComPtr<IGeoConnection> connection;
    const ComPtr<ILayerModel>& model = m_view.LayerModel();
    if (!model || FAILED(model->QueryInterface(IID_IGeoConnection, connection.PutVoid())) ||
        !connection) {
        return;
    }
    ExtBSTR empty(u"");
    if (FAILED(connection->Execute(empty.Get(), nullptr, -1, out))) {
        *out = nullptr;
    }
}

uint8_t CStreetViewSearch::GetMaxCategory() {
    char selectable = 0;
    char exclusive = 0;
    char all = 0;
    m_view.get_State(lsSELECTABLE, &selectable);
    m_view.get_State(lsEXCLUSIVESELECTABLE, &exclusive);
    // Decided before the all-selectable state is read, so a view that is not selectable gives 0
    // even when that state is set.
    if (selectable == 0 && exclusive == 0) {
        return 0;
    }
    m_view.get_State(lsALLSELECTABLE, &all);
    if (all != 0) {
        return 255;
    }
    CRenderConfiguration* configuration = m_view.RenderConfiguration();
    const int32_t level = configuration != nullptr ? configuration->GetStreetLevel() : 0;
    // Clamped before the cast, which would otherwise wrap: level 300 gives 255, not 44.
    return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

int32_t CStreetViewSearch::GetMapLevel() {
    char all = 0;
    m_view.get_State(lsALLSELECTABLE, &all);
    if (all != 0) {
        return 0;
    }
    // Stays 0 when the detail, the map view or its navigation interface is unavailable, so the
    // level of category 0 is returned.
    LONG category = 0;
    ComPtr<IDetail> detail;
    ComPtr<INavigate> navigate;
    if (SUCCEEDED(m_view.get_Detail(detail.ReleaseAndGetAddressOf())) && detail &&
        m_view.MapView() &&
        SUCCEEDED(m_view.MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
        detail->get_ZoomPropertyByScale(0, navigate.Get(), &category);
    }
    return CStreetView::MapLevelOfCategory(category);
}

void CStreetViewSearch::GetSearchLimit(GeoRect* limit) {
    CRenderConfiguration* configuration = m_view.RenderConfiguration();
    if (configuration == nullptr) {
        CLayerGeoSearchImpl::GetSearchLimit(limit);
        return;
    }
    const RECT& total = configuration->GetTotalRect();
    POINT corners[2] = {{total.left, total.top}, {total.right, total.bottom}};
    for (POINT& corner : corners) {
        coord::ScaleToMercatorOrigin(corner);
    }
    *limit = GeoRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CStreetViewSearch::ConvertPoints(POINT* points, LONG* count) {
    ComPtr<ITransform> transform;
    if (!m_view.MapView() ||
        FAILED(m_view.MapView()->get_Transform(transform.ReleaseAndGetAddressOf())) || !transform) {
        // Going on without a transform would leave pixel values to be taken for Mercator points.
        throw std::runtime_error("ITransform not available");
    }
    transform->Trans(cfPIXEL, cfMERCATOR, points, *count);
}
