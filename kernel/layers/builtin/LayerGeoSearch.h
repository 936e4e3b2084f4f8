#pragma once
// The geo searches and object commands of the street and town layers, shared by their models
// and views. Every search is one query of the geo query language on a fresh recordset of the
// layer's connection:
//
//   - an axis-parallel rectangle (four points whose edges are each horizontal or vertical) and
//     an axis-parallel ellipse go to the query engine as RECTANGLE or ELLIPSE queries, and the
//     answer is the recordset's two-field table (IDHIGH, IDLOW);
//   - any other polygon, a rotated ellipse (replaced by the circle of its vertical half axis)
//     and every cut line run a candidate query over the shape's bounding rectangle and keep the
//     rows whose points pass the shape's test; the answer is the three-field filtered table
//     (IDHIGH and IDLOW as VT_I4, IDLOW again as VT_UI4), VT_EMPTY when no row is kept;
//   - the nearest search reads the packed records of "SELECT *" in blocks of |maxResults| and
//     answers the four-field table (IDHIGH, IDLOW, distance, IDLOW as VT_UI4), S_FALSE when
//     nothing was found. A block that brings no record ends the reading.
//
// Tables are two-dimensional arrays of VARIANT indexed (field, row).
//
// Results: no recordset from the layer: E_FAIL, vResult untouched. A rectangle or ellipse
// query that finds nothing answers the recordset's failure and leaves vResult as it was; a
// candidate query that finds nothing answers E_FAIL with vResult cleared. IntersectionSearch
// with one point: E_INVALIDARG. The dispatch searches refuse a table that is not n x 2 with
// n > 3 (E_INVALIDARG). Any exception inside a search: E_FAIL.
//
// The commands name an object by the halves of its handle and ask DESCRIPTION, REFERENCEPOINT
// or MBR of it; an object that does not exist yields nothing (a null description, the point
// unchanged, the union unchanged). TextSearch answers E_NOTIMPL.
//
// Each object supplies five hooks: the recordset, the category bound and map level of its
// queries, the limit of the nearest search and the conversion of the caller's points to map
// units. The defaults are a model's: 255, level 0, unbounded, no conversion.
//
// Threads: the caller's; no lock of its own, one recordset per call.

#include "common/coord/GeoRect.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DualInterface.h"

#include <cstdint>
#include <span>
#include <vector>

namespace builtinlayers {

enum class GeoSearchKind { Street, Town };

class CLayerGeoSearchImpl {
public:
    explicit CLayerGeoSearchImpl(GeoSearchKind kind) noexcept;
    virtual ~CLayerGeoSearchImpl() = default;
    CLayerGeoSearchImpl(const CLayerGeoSearchImpl&) = delete;
    CLayerGeoSearchImpl& operator=(const CLayerGeoSearchImpl&) = delete;

    // ILayerGeoSearch
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult);
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult);
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult);
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult);
    // ILayerCommando
    HRESULT TextSearch(LONG type, BSTR searchText, VARIANT* vResult);
    HRESULT GetDescription(LONG idHigh, LONG idLow, LONG mode, BSTR* description);
    HRESULT GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint);
    HRESULT GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect);
    // ILayerGeoSearchDispatch: the points of an n x 2 table handed to the search.
    HRESULT DispatchPolygonSearch(const VARIANT& varPolyPoints, VARIANT* vResult);
    HRESULT DispatchIntersectionSearch(const VARIANT& varPolyPoints, VARIANT* vResult);

    // The point of a "x,y" text; a missing or empty field reads as 0.
    static POINT ParsePointText(BSTR text);
    // The filtered table of the candidate rows that are not dropped (ascending row numbers);
    // VT_EMPTY when every row is dropped. result is overwritten without being cleared.
    static void BuildIdTable(VARIANT& candidates, const std::vector<int32_t>& dropped,
                             VARIANT& result);

    int32_t NearestRadius() const noexcept { return m_nearestRadius; }
    int32_t MinCategory() const noexcept { return m_minCategory; }

protected:
    // A new, unopened recordset of the layer's connection; null when none can be had.
    virtual void GetRecordset(IGeoRecordset** out) = 0;
    virtual uint8_t GetMaxCategory() { return 255; }
    virtual int32_t GetMapLevel() { return 0; }
    virtual void GetSearchLimit(GeoRect* limit);
    // Turns the caller's points into map units in place.
    virtual void ConvertPoints(POINT* points, LONG* count);

private:
    // The keep test of one candidate: its points (pairs) or, with none, its reference point.
    using KeepTest = bool (*)(const void* shape, std::span<const POINT> points, bool reference);
    HRESULT FilterCandidates(IGeoRecordset& recordset, const GeoRect& bounds, KeepTest keep,
                             const void* shape, VARIANT* vResult);
    HRESULT DirectQuery(IGeoRecordset& recordset, const BSTR query, VARIANT* vResult);
    HRESULT FilteredPolygon(IGeoRecordset& recordset, std::span<const POINT> polygon,
                            VARIANT* vResult);
    // The value of the single field the object query selects; false when the object yields
    // nothing (no such object, or a query that failed).
    static bool ObjectValue(IGeoRecordset& recordset, const char16_t* select, LONG idHigh,
                            LONG idLow, VARIANT& value);

    int32_t m_nearestRadius;
    int32_t m_minCategory;
    GeoSearchKind m_kind;
};

// Dispatch names of ILayerGeoSearchDispatch: PolygonSearch 1, IntersectionSearch 2.
std::span<const DispatchName> LayerGeoSearchDispatchNames() noexcept;
// Calls the dispatch search of the identifier with the arguments of an Invoke (the point
// table, then the result by reference).
HRESULT InvokeLayerGeoSearch(CLayerGeoSearchImpl& search, DISPID id, DISPPARAMS& params,
                             VARIANT* result);

// The interface parts a component object lists to expose a search object that its
// LayerSearch() member hands out (CLayerGeoSearchImpl&).
template <class Derived> class LayerCommandoPart : public ILayerCommando {
public:
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override {
        return Search().PolygonSearch(polyPoints, numPoints, vResult);
    }
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override {
        return Search().EllipseSearch(boundingRect, vResult);
    }
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override {
        return Search().NearestSearch(referencePoint, maxResults, vResult);
    }
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override {
        return Search().IntersectionSearch(polyPoints, numPoints, vResult);
    }
    HRESULT TextSearch(LONG type, BSTR searchText, VARIANT* vResult) override {
        return Search().TextSearch(type, searchText, vResult);
    }
    HRESULT GetDescription(LONG idHigh, LONG idLow, LONG mode, BSTR* description) override {
        return Search().GetDescription(idHigh, idLow, mode, description);
    }
    HRESULT GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint) override {
        return Search().GetReferencePoint(idHigh, idLow, referencePoint);
    }
    HRESULT GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) override {
        return Search().GetMinimalBoundingRect(objectIDs, boundingRect);
    }

protected:
    LayerCommandoPart() = default;
    ~LayerCommandoPart() = default;

private:
    CLayerGeoSearchImpl& Search() { return static_cast<Derived&>(*this).LayerSearch(); }
};

template <class Derived>
class LayerGeoSearchDispatchPart : public DualInterface<ILayerGeoSearchDispatch> {
public:
    HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) override {
        return Search().DispatchPolygonSearch(varPolyPoints, vResult);
    }
    HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) override {
        return Search().DispatchIntersectionSearch(varPolyPoints, vResult);
    }

protected:
    LayerGeoSearchDispatchPart() = default;
    ~LayerGeoSearchDispatchPart() = default;

    std::span<const DispatchName>
    DispatchNames(const ILayerGeoSearchDispatch* /*tag*/) const noexcept override {
        return LayerGeoSearchDispatchNames();
    }
    HRESULT DispatchInvoke(const ILayerGeoSearchDispatch* /*tag*/, DISPID id, WORD /*flags*/,
                           DISPPARAMS& params, VARIANT* result, UINT* /*argErr*/) override {
        return InvokeLayerGeoSearch(Search(), id, params, result);
    }

private:
    CLayerGeoSearchImpl& Search() { return static_cast<Derived&>(*this).LayerSearch(); }
};

} // namespace builtinlayers
