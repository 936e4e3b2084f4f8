#pragma once
// The geo searches of the street view: the street layer's searches (LayerGeoSearch.h) with the
// view's answers to their hooks. The recordset comes from the view's layer model; the highest
// category is 0 while the view is not selectable, 255 while all is selectable, else the render
// configuration's current street level; the map level follows the category detail at the map
// view's scale; the search is limited to the configuration's total rectangle; the caller's
// pixel points are turned into map units by the map view's transform.
//
// The view owns the object and outlives it. Threads: the view's.

#include "kernel/layers/builtin/LayerGeoSearch.h"

class CStreetView;

class CStreetViewSearch final : public builtinlayers::CLayerGeoSearchImpl {
public:
    explicit CStreetViewSearch(CStreetView& view)
        : CLayerGeoSearchImpl(builtinlayers::GeoSearchKind::Street), m_view(view) {}

    void GetRecordset(IGeoRecordset** out) override;
    uint8_t GetMaxCategory() override;
    int32_t GetMapLevel() override;
    void GetSearchLimit(GeoRect* limit) override;
    void ConvertPoints(POINT* points, LONG* count) override;

private:
    CStreetView& m_view; // owns this object
};
