#pragma once
// The map-wide geo searches. CMapCommando serves IMapCommando for an object that is a map model
// (it reaches IMapModel through its owner): each search runs over every layer model that
// answers ILayerCommando, with the caller's points converted into each layer's coordinate
// format by a Transform object; the object commands go to the layer model named. CMapGeoSearch
// serves IMapGeoSearch for an object that is a map view (IMapView, IMapViewManager through its
// owner): each search runs over the visible, selectable layer views that answer
// ILayerGeoSearch, with the caller's points as they are; a visible, exclusively selectable view
// is searched alone (the first one in the view's order).
//
// Result layout: see interfaces/map/MapSearchInterfaces.h. A layer contributes a record only
// when its search answers exactly S_OK with a two-dimensional array of VARIANT of at least one
// record and the fields its kind accepts: the map model takes at least 2 fields (3 or 4 for a
// nearest search), so a layer's three-field filtered answer to a free polygon or a cut line
// (IDLOW once more) counts by its two handle fields; taking exactly 2 would drop every hit of
// the street and town layers for any shape but an axis-parallel rectangle. The map view takes
// at least 2 (at least 3 for a nearest search). The hits of one
// layer go into a handle set in record order, a handle that is there already not twice; in a
// nearest search the distance of a handle is that of its last record.
//
// Results: S_OK with hits, S_FALSE without (an array of no records); CMapCommando refuses the
// pixel format with E_INVALIDARG before any layer is asked, and answers E_FAIL when no
// Transform can be made. A layer that fails is skipped without a report.
//
// The owner is borrowed and must outlive the object. No state between calls; the caller's
// thread; no lock of its own.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"

namespace maps {

class CMapCommando {
public:
    explicit CMapCommando(IUnknown& owner) noexcept : m_owner(owner) {}

    HRESULT PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints, VARIANT* vResult);
    HRESULT EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult);
    HRESULT NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults, VARIANT* vResult);
    HRESULT IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                               VARIANT* vResult);
    HRESULT TextSearch(LONG mode, BSTR searchText, VARIANT* vResult);
    // S_OK whatever the layer answers; E_FAIL for a null layer or one without ILayerCommando.
    HRESULT GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                           BSTR* description);
    HRESULT GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                              POINT* referencePoint);
    // The union of the layers' rectangles of the records (IDHIGH, IDLOW, layer model); the
    // empty rectangle {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX} without usable records.
    HRESULT GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect);

private:
    HRESULT Search(int mode, ECoordFormat cf, const POINT* points, LONG count, LONG maxResults,
                   VARIANT* vResult);

    IUnknown& m_owner;
};

class CMapGeoSearch {
public:
    explicit CMapGeoSearch(IUnknown& owner) noexcept : m_owner(owner) {}

    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult);
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult);
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult);
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult);

private:
    HRESULT Search(int mode, const POINT* points, LONG count, LONG maxResults, VARIANT* vResult);

    IUnknown& m_owner;
};

} // namespace maps
