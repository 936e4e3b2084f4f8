#pragma once
// CPolylineModel, the component class PolylineModel: the layer model of one area sub-layer of a
// map (water, sea, woodland, heights, borders, railway lines, ...). Its geo connection opens the
// sub-layer's folder and answers the geo query language with polyline recordsets
// (PolylineRecordset.h). The model holds no drawing state; its name is the last part of its
// path ("Water"), from which the polyline view takes its kind.
//
// Interfaces: ILayerModel (the identity), ILayerModel2, ILayerModelManager, IPropertyBag,
// IGeoConnection, ISupportErrorInfo (S_OK for IGeoConnection and IGeoRecordset only).
//
// Results: get_TotalRect answers the connection's total rectangle, the empty rectangle
// {INT_MAX, INT_MIN, INT_MIN, INT_MAX} until it is open; get_Categories 0 and 255. A recordset
// that cannot be made answers E_OUTOFMEMORY with "IGeoConnection::Execute(): RecordSet object
// could not be created". A null out pointer answers E_POINTER. The last release closes the
// connection.
//
// The object can be aggregated. Any thread may call; the connection lock of the base
// serialises the connection.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/LayerModel.h"
#include "kernel/layers/builtin/LayerRecordsets.h"

namespace builtinlayers {

// For tests only: the search source the polyline models give their recordsets in place of the
// map data's areas (an empty factory restores those). Not to be changed while models are open.
void SetPolylineSearchSourceFactoryForTesting(SearchSourceFactory factory);

class CPolylineModel : public CLayerModel<CPolylineModel, layers::GeoConnectionPart<CPolylineModel>,
                                          ISupportErrorInfo>,
                       public layers::CLayerGeoConnection {
public:
    static constexpr bool kAggregatable = true;

    CPolylineModel();
    ~CPolylineModel() override;
    CPolylineModel(const CPolylineModel&) = delete;
    CPolylineModel& operator=(const CPolylineModel&) = delete;

    // ILayerModel
    HRESULT get_TotalRect(RECT* out) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override;
    IGeoConnection* Self() noexcept override { return this; }
};

} // namespace builtinlayers
