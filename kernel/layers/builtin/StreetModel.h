#pragma once
// CStreetModel, the component class StreetModel: the layer model of a map's street layer. Its
// geo connection opens the map's road data and answers the geo query language with street
// recordsets (LayerRecordsets.h); it links the layer to the road editor (RoadEditorLink.h) and
// gives the end points of a segment (SegmentCoordinates.h).
//
// Interfaces: ILayerModel (the identity), ILayerModel2, ILayerModelManager, IPropertyBag,
// IGeoConnection, IGeoParameter, IGeoResultLimit, IStreetModel, ISegmentProvider,
// ILayerGeoSearch, ILayerCommando, ILayerGeoSearchDispatch (LayerGeoSearch.h: categories 1 to
// 255, nearest radius 30), ISupportErrorInfo (S_OK for IStreetModel and IGeoConnection only).
//
// Results: Open answers the connection's failure code or S_OK; a recordset that cannot be made
// answers E_OUTOFMEMORY with "IGeoConnection::Execute: Could not create a new RecordSet object".
// put_RoadEditorEnabled and put_NetState as RoadEditorLink; GetRelativePoint E_NOTIMPL; a null
// out pointer E_POINTER. The last release unlinks the road editor and closes the connection.
//
// The object can be aggregated. Any thread may call; the connection lock of the base
// serialises the connection, and the road-editor link is used from the host's thread.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/LayerModel.h"
#include "kernel/layers/builtin/LayerGeoSearch.h"
#include "kernel/layers/builtin/LayerRecordsets.h"
#include "kernel/layers/builtin/ModelParameter.h"
#include "kernel/layers/builtin/RoadEditorLink.h"

namespace builtinlayers {

// The search source the street and town models give their recordsets: the map data's unless a
// test set another.
SearchSourceFactory LayerSearchSourceFactory(bool townLayer);
// For tests only: replaces the search source of the street and town models (null restores the
// map data's). Not to be changed while models are open.
void SetLayerSearchSourceFactoryForTesting(SearchSourceFactory factory);

class CStreetModel
    : public CLayerModel<CStreetModel, layers::GeoConnectionPart<CStreetModel>,
                         ModelParameterPart<CStreetModel>, layers::GeoResultLimitPart<CStreetModel>,
                         LayerCommandoPart<CStreetModel>, LayerGeoSearchDispatchPart<CStreetModel>,
                         IStreetModel, ISegmentProvider, ISupportErrorInfo>,
      public layers::CLayerGeoConnection {
public:
    static constexpr bool kAggregatable = true;

    CStreetModel();
    ~CStreetModel() override;
    CStreetModel(const CStreetModel&) = delete;
    CStreetModel& operator=(const CStreetModel&) = delete;

    // ILayerModel
    HRESULT get_TotalRect(RECT* out) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;
    // IStreetModel
    HRESULT get_NetState(INetState** pVal) override;
    HRESULT put_NetState(IUnknown* newVal) override;
    HRESULT get_RoadEditorEnabled(BOOL* pVal) override;
    HRESULT put_RoadEditorEnabled(BOOL newVal) override;
    HRESULT GetRelativePoint(LONG lHighSegmentID, LONG lLowSegmentID, LONG lPromille, LONG lFlags,
                             POINT* point) override;
    // ISegmentProvider
    HRESULT GetSegmentCoordinates(LONG segmentIDHi, LONG segmentIDLo, POINT* fromCoord,
                                  POINT* toCoord) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The connection: success codes of the base's Open become S_OK; Close also clears the
    // model's state flags.
    HRESULT OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                           LONG options) noexcept override;
    HRESULT CloseConnection() noexcept override;

    // The map model the street presenter attaches; handed to the road editor. Null detaches.
    void AttachMapModel(IUnknown* mapModel);
    // An unopened recordset of the model's own connection; null when it cannot be made.
    ComPtr<IGeoRecordset> EmptyRecordset();

    HRESULT GetParameterAttributes(LONG*) { return E_NOTIMPL; }
    HRESULT PutParameterAttributes(LONG) { return E_NOTIMPL; }

    // The layer's geo searches and commands (LayerGeoSearch.h).
    CLayerGeoSearchImpl& LayerSearch() noexcept { return m_search; }

protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override;
    IGeoConnection* Self() noexcept override { return this; }

private:
    // The searches run on unopened recordsets of the model's own connection.
    class Search final : public CLayerGeoSearchImpl {
    public:
        explicit Search(CStreetModel& model) noexcept
            : CLayerGeoSearchImpl(GeoSearchKind::Street), m_model(model) {}

    protected:
        void GetRecordset(IGeoRecordset** out) override {
            *out = m_model.EmptyRecordset().Detach();
        }

    private:
        CStreetModel& m_model;
    };

    Search m_search{*this};
    RoadEditorLink m_roadEditor;
    ComPtr<IUnknown> m_mapModel;
    bool m_stateFlags[2] = {false, false};
};

} // namespace builtinlayers
