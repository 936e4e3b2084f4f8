#pragma once
// The map-wide searches: IMapCommando of a map model (over its layer models, with the caller's
// coordinate format) and IMapGeoSearch of a map view (over its selectable layer views, in the
// view's pixels). Both answer a two-dimensional array of VARIANT indexed (field, record) from
// 0: one record per layer with hits, field 0 the layer model, field 1 a handle set
// (IHandleSet2) of the hits and, for a nearest search, field 2 the distances (an array of
// VARIANT, element j - 1 for the handle at position j). S_OK with hits, S_FALSE without.

#include "interfaces/map/MapInterfaces.h"

inline constexpr IID IID_IMapCommando = MakeGuid("138DF613-D25F-48E9-BE6A-24DFE58258BA");
inline constexpr IID IID_IMapGeoSearch = MakeGuid("F0707710-1108-4ACB-BC17-3DED05D890BD");

class IMapCommando : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapCommando;
    using Base = IUnknown;

    virtual HRESULT PolygonSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                  VARIANT* vResult) = 0;
    virtual HRESULT EllipseSearch(ECoordFormat cf, RECT boundingRect, VARIANT* vResult) = 0;
    virtual HRESULT NearestSearch(ECoordFormat cf, POINT referencePoint, LONG maxResults,
                                  VARIANT* vResult) = 0;
    virtual HRESULT IntersectionSearch(ECoordFormat cf, POINT* polyPoints, LONG numPoints,
                                       VARIANT* vResult) = 0;
    virtual HRESULT TextSearch(LONG mode, BSTR searchText, VARIANT* vResult) = 0;
    virtual HRESULT GetDescription(ILayerModel* layerModel, LONG idHigh, LONG idLow, LONG mode,
                                   BSTR* description) = 0;
    virtual HRESULT GetReferencePoint(ILayerModel* layerModel, LONG idHigh, LONG idLow,
                                      POINT* referencePoint) = 0;
    // The records name (IDHIGH, IDLOW, layer model) in fields 0 to 2.
    virtual HRESULT GetMinimalBoundingRect(VARIANT objects, RECT* boundingRect) = 0;

protected:
    ~IMapCommando() = default;
};

class IMapGeoSearch : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapGeoSearch;
    using Base = IUnknown;

    virtual HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) = 0;
    virtual HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) = 0;
    virtual HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) = 0;
    virtual HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) = 0;

protected:
    ~IMapGeoSearch() = default;
};
