#pragma once
// CTownModel, the component class TownModel: the layer model of a map's town layer. Its geo
// connection (with the map folder's address search engine, CLocatingEngineConnection) answers
// the geo query language with town recordsets (TownGeoRecordset.h); it describes a position by
// its nearest town and street (TownLocation.h) through the linked street model, and it is the
// entry of the address searches that the geocoder runs.
//
// Interfaces: ILayerModel (the identity), ILayerModel2, ILayerModelManager, IPropertyBag,
// IGeoConnection, IGeoParameter (its Attributes are the town search attributes: only the bits
// of 0x2F are accepted, E_INVALIDARG otherwise), IGeoResultLimit, _ILocatingEngineProvider,
// _ILocatingEngineProfileProvider, ITownModel, ITownModel2, ISupportErrorInfo (S_OK for
// ILayerCommando and IGeoConnection only), ILayerGeoSearch, ILayerCommando and
// ILayerGeoSearchDispatch (LayerGeoSearch.h: categories 0 to 255, nearest radius 1000).
//
// executeSearch and Geocode run on the locating-engine recordset that the address search
// supplies through SetLocatingRecordsetMaker; without one they answer S_FALSE with the error
// info "... LocatingEngineRecordSet object could not be created". A search that failed (a
// refused data set, a damaged index file, results that cannot be placed on the map) answers
// E_FAIL, with the text the search left as error info, instead of an empty recordset; so does
// executeSearch when its recordset cannot be filled at all (no open connection, no address
// search engine). Geocode answers its recordset in that case, closed, with that error info. Text
// predicates of the town recordsets search with the map folder's address search engine when it
// offers the town layer's search interface (AddressSearchEngine.h); without one the text condition
// is missing, as any predicate the layer cannot make, and the query opens empty (S_FALSE from
// Open).
//
// Distances of the location description come from the coordinate library's straight-line
// distance that the kernel's start-up hands over (SetStraightDistance). Without it a position
// that has a town or a street to describe fails (E_FAIL, error info with the text handed over
// that names what is missing) rather than be described at distance 0.
//
// The object can be aggregated. Any thread may call; the street model link is set and read
// without a lock on the host's thread.

#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/kernel/LocatingEngineInterfaces.h"
#include "kernel/layers/LayerModel.h"
#include "kernel/layers/LocatingEngineConnection.h"
#include "kernel/layers/builtin/LayerGeoSearch.h"
#include "kernel/layers/builtin/LayerRecordsets.h"
#include "kernel/layers/builtin/ModelParameter.h"
#include "kernel/layers/builtin/TownLocation.h"

#include <mutex>

namespace builtinlayers {

// The native address fields of a Geocode request.
struct NativeAddress {
    BSTR countryCode = nullptr;
    BSTR postCode = nullptr;
    BSTR town = nullptr;
    BSTR townpart = nullptr;
    BSTR street = nullptr;
    BSTR houseNumber = nullptr;
    BSTR profilePath = nullptr;
    LONG countryCodeType = 0;
};

// Makes the locating-engine recordsets of the address search: bound to the town model's
// connection and filled by one search. Null when none can be made; a search that fails leaves
// its recordset closed with the search's error info.
class LocatingRecordsetMaker {
public:
    virtual ~LocatingRecordsetMaker() = default;
    virtual ComPtr<IGeoRecordset> ExecuteSearch(IGeoConnection& connection, ITownModel& model,
                                                LONG baseProfile, const VARIANT& searchInfo,
                                                LONG resultLimit) = 0;
    virtual ComPtr<IGeoRecordset> Geocode(IGeoConnection& connection, ITownModel& model,
                                          const NativeAddress& address, LONG resultLimit) = 0;
};

// The maker the town models of the process use (borrowed; it must outlive them); null, the
// start value, for none.
void SetLocatingRecordsetMaker(LocatingRecordsetMaker* maker) noexcept;
// The straight-line distance of the coordinate library; null for none, with why it is missing.
// The text is copied (at most 1023 bytes); null for none.
void SetStraightDistance(StraightDistanceFn distance, const char* missing = nullptr) noexcept;

class CTownModel
    : public CLayerModel<CTownModel, layers::GeoConnectionPart<CTownModel>,
                         ModelParameterPart<CTownModel>, layers::GeoResultLimitPart<CTownModel>,
                         LayerCommandoPart<CTownModel>, LayerGeoSearchDispatchPart<CTownModel>,
                         _ILocatingEngineProvider, _ILocatingEngineProfileProvider, ITownModel2,
                         ISupportErrorInfo>,
      public layers::CLocatingEngineConnection {
public:
    static constexpr bool kAggregatable = true;

    CTownModel();
    ~CTownModel() override;
    CTownModel(const CTownModel&) = delete;
    CTownModel& operator=(const CTownModel&) = delete;

    // ILayerModel
    HRESULT get_TotalRect(RECT* out) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;
    // _ILocatingEngineProvider
    HRESULT executeSearch(LONG baseProfile, VARIANT searchInfo, IGeoRecordset** result) override;
    HRESULT parseAddress(BSTR address, LONG shortcutType, LONG* countryCode, BSTR* postalCode,
                         BSTR* location, BSTR* district, BSTR* street, BSTR* houseNo) override;
    // _ILocatingEngineProfileProvider
    HRESULT Geocode(BSTR countryCode, BSTR postCode, BSTR town, BSTR townpart, BSTR street,
                    BSTR houseNumber, BSTR profilePath, LONG countryCodeType,
                    IGeoRecordset** result) override;
    // ITownModel
    HRESULT put_StreetModel(ILayerModel* pVal) override;
    HRESULT get_StreetModel(ILayerModel** pVal) override;
    // ITownModel2
    HRESULT get_LocationDescription(POINT searchPt, LONG DetailLevelTown, LONG DetailLevelStreet,
                                    LONG* pDistanceTown, ECompassDirection* pDirectionTown,
                                    BSTR* pPostCode, BSTR* pMainLocation, BSTR* pSubLocation,
                                    BSTR* pCountryIDTown, POINT* pRefTownPt, LONG* pDistanceStreet,
                                    ECompassDirection* pDirectionStreet, BSTR* pStreet,
                                    BSTR* pCountryIDStreet, POINT* pRefStreetPt) override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // IGeoParameter::Attributes: the town search attributes.
    HRESULT GetParameterAttributes(LONG* out);
    HRESULT PutParameterAttributes(LONG value);

    // An unopened recordset of the model's own connection; null when it cannot be made.
    ComPtr<IGeoRecordset> EmptyRecordset();

    // The layer's geo searches and commands (LayerGeoSearch.h).
    CLayerGeoSearchImpl& LayerSearch() noexcept { return m_search; }

protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override;
    IGeoConnection* Self() noexcept override { return this; }

private:
    // The searches run on unopened recordsets of the model's own connection.
    class Search final : public CLayerGeoSearchImpl {
    public:
        explicit Search(CTownModel& model) noexcept
            : CLayerGeoSearchImpl(GeoSearchKind::Town), m_model(model) {}

    protected:
        void GetRecordset(IGeoRecordset** out) override {
            *out = m_model.EmptyRecordset().Detach();
        }

    private:
        CTownModel& m_model;
    };

    Search m_search{*this};
    ComPtr<IStreetModel> m_streetModel;
    int32_t m_queryAttributes = tqaNONE;
    std::mutex m_dataLock;   // around reading the town data
    std::mutex m_searchLock; // one address search of the layer at a time
};

} // namespace builtinlayers
