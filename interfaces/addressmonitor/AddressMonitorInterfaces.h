#pragma once
// The address monitor's published interfaces: the classes AMModel and AMSchema, the model's
// own interfaces, its graphical filter manager and geocoder interface, the schema object's two
// interfaces, the two geocoding event interfaces the model fires, and the interfaces of the
// presenter and view (IAMErrorEvents, IAMPresenter to IAMPresenter4, IAMView to IAMView4).
// Slot order is a binary contract: never reorder.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/Dispatch.h"

#include <cstdint>

class IHandleSet2;

inline constexpr CLSID CLSID_AMModel = MakeGuid("3A4F6E89-D1B7-4765-A719-A39BDEB2C721");
inline constexpr CLSID CLSID_AMSchema = MakeGuid("598E7616-C531-460F-BCFC-44A6BF9EDF96");
inline constexpr CLSID CLSID_AMPresenter = MakeGuid("6D6C13F9-BC89-4768-9D2F-62F6B8C2BD62");
inline constexpr CLSID CLSID_AMView = MakeGuid("A5D82858-677E-4519-B1EA-665E22A98787");

inline constexpr IID IID_IAMModel = MakeGuid("FEB3A0F8-7910-4EBD-9F94-2971B324FBE4");
inline constexpr IID IID_IAMModel2 = MakeGuid("FB8135B8-0EFE-4E49-BE0A-320854EBA936");
inline constexpr IID IID_IAMModel3 = MakeGuid("7F2EBB49-CC5D-4DE4-B2D9-D6A1BE593D88");
inline constexpr IID IID_IAMModel4 = MakeGuid("B37DD4B6-F9EF-4477-A9CC-B719D8126A17");
inline constexpr IID IID_IAMModel5 = MakeGuid("874645C1-9E54-47F1-BE79-AEA2EC2E4A5F");
inline constexpr IID IID_IAMGraphicalFilterManager =
    MakeGuid("A764C15A-BE17-4E95-97F6-4E32E79C6078");
inline constexpr IID IID_IAMGeocoder = MakeGuid("1CE135DF-814D-451E-837B-FD1C93D8B09F");
inline constexpr IID IID_IAMSchema_5_5_0_10 = MakeGuid("DAAFB1B5-E5F2-46B0-A5EF-9920551BACF9");
inline constexpr IID IID_IAMSchema = MakeGuid("EA9C3837-6672-46B5-B369-604BA08B6418");
inline constexpr IID IID_IAMErrorEvents = MakeGuid("047698A8-136D-4580-8BB3-986971848E93");
inline constexpr IID IID_IAMView = MakeGuid("4DAAE515-3E13-4D05-B3D0-7DB150483D86");
inline constexpr IID IID_IAMView2 = MakeGuid("04045AEE-73DF-433E-843E-B48B2B85BFF9");
inline constexpr IID IID_IAMView3 = MakeGuid("594AFCB4-1F9C-4041-9F81-D6A9D4C35C7A");
inline constexpr IID IID_IAMView4 = MakeGuid("7DC2A459-83A1-45D3-98EB-3C83C74FE5AA");
inline constexpr IID IID_IAMPresenter = MakeGuid("0D0019A7-F613-4F50-91D0-787E580338A3");
inline constexpr IID IID_IAMPresenter2 = MakeGuid("AB7EB564-24B6-41D7-BE25-78FA25ECB142");
inline constexpr IID IID_IAMPresenter3 = MakeGuid("1E1F477D-760D-4824-9FE6-45F6B708A20B");
inline constexpr IID IID_IAMPresenter4 = MakeGuid("9FECD4D0-9108-4735-BCDE-8ED81D783F1D");
// The two outgoing interfaces of the model.
inline constexpr IID IID_IAMGeocodingProgressEvent =
    MakeGuid("5E8A3C21-7B4D-4F1E-9A62-3D0C8B7E41A5");
inline constexpr IID IID_IAMGeocodingUserRequestEvent =
    MakeGuid("9C2F6B14-0D3A-4E87-B5C9-61A7E2D38F06");

// The model's two dispatch interfaces of the geocoder binding: their members are reached
// through IDispatch::Invoke only. _IAMGeocoderProfile: property ProfilePath (dispid 1, a
// text) and method ResetProfilePath (dispid 2). _IAMGeocoderAdditionalFlags: the indexed
// property AdditionalFlag (dispid 1), indexed by a flag (EAdditionalFlags), of a one-byte state.
inline constexpr IID IID__IAMGeocoderProfile = MakeGuid("4F091B80-35EF-49A6-A04B-F625390E6747");
inline constexpr IID IID__IAMGeocoderAdditionalFlags =
    MakeGuid("E44BC7FD-DBD5-4EB4-8031-4C1E9455CEC1");
inline constexpr DISPID kDispidProfilePath = 1;
inline constexpr DISPID kDispidResetProfilePath = 2;
inline constexpr DISPID kDispidAdditionalFlag = 1;

class IAMSchema;
class IAMView;

class _IAMGeocoderProfile : public IDispatch {
public:
    static constexpr const IID& kIid = IID__IAMGeocoderProfile;
    using Base = IDispatch;

protected:
    ~_IAMGeocoderProfile() = default;
};

class _IAMGeocoderAdditionalFlags : public IDispatch {
public:
    static constexpr const IID& kIid = IID__IAMGeocoderAdditionalFlags;
    using Base = IDispatch;

protected:
    ~_IAMGeocoderAdditionalFlags() = default;
};

// Column data types at the schema object's interface.
enum MSDataTypeEnum : int32_t {
    msdText = 1,
    msdChar = 2,
    msdShort = 3,
    msdLong = 4,
    msdFloat = 5,
    msdDate = 6,
    msdTime = 7,
    msdBool = 8,
    msdMemo = 9,
    msdPicture = 10,
    msdMultimedia = 11,
    msdInternet = 12,
    msdGUID = 13,
};

class IAMModel : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMModel;
    using Base = IUnknown;

    virtual HRESULT Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword,
                         LONG lOptions) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT InsertGeoRecord(VARIANT* pvarColumns) = 0;
    virtual HRESULT UpdateGeoRecord(VARIANT* pvarColumns) = 0;
    virtual HRESULT DeleteGeoRecord(VARIANT varRecordID) = 0;
    virtual HRESULT DeleteAllGeoRecords() = 0;
    // A disconnected recordset (an ADO _Recordset) of the query, owned by the caller.
    virtual HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) = 0;
    virtual HRESULT SearchAddress(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                  BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                  BSTR bstrDescription1, BSTR bstrDescription2,
                                  BSTR bstrDescription3, VARIANT* pvarResult) = 0;
    virtual HRESULT IDExists(VARIANT varID, SHORT* nExist) = 0;
    virtual HRESULT AutoMove(LONG lDistance) = 0;
    virtual HRESULT get_Schema(IAMSchema** ppiAMSchema) = 0;
    virtual HRESULT CorridorSearch(RECT boundingRect, VARIANT* vResult) = 0;
    virtual HRESULT put_SpecialMode(LONG lMode) = 0;
    virtual HRESULT get_SpecialMode(LONG* plMode) = 0;
    virtual HRESULT get_References(VARIANT* pvarReferences) = 0;

protected:
    ~IAMModel() = default;
};

class IAMModel2 : public IAMModel {
public:
    static constexpr const IID& kIid = IID_IAMModel2;
    using Base = IAMModel;

    virtual HRESULT get_GeoIndexName(BSTR* bstrInternalName, BSTR* bstrExternalName,
                                     BSTR* bstrPath) = 0;

protected:
    ~IAMModel2() = default;
};

class IAMModel3 : public IAMModel2 {
public:
    static constexpr const IID& kIid = IID_IAMModel3;
    using Base = IAMModel2;

    virtual HRESULT CorridorSearchExt(VARIANT* pvarBoundingRects, VARIANT* pvarResult) = 0;
    virtual HRESULT get_ImagePath(BSTR* bstrImagePath) = 0;
    virtual HRESULT get_InternalIDs(VARIANT* pvarExternalIDs, IHandleSet2** pInternalIDs) = 0;
    virtual HRESULT SearchAddressExt(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                     BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                     BSTR bstrDescription1, BSTR bstrDescription2,
                                     BSTR bstrDescription3, VARIANT* pvarResult) = 0;
    virtual HRESULT GetGeoflags(LONG lIDHigh, LONG lIDLow, LONG* lGeoFlags) = 0;

protected:
    ~IAMModel3() = default;
};

class IAMModel4 : public IAMModel3 {
public:
    static constexpr const IID& kIid = IID_IAMModel4;
    using Base = IAMModel3;

    virtual HRESULT SetDBPasswords(VARIANT* pvarDBPasswords) = 0;

protected:
    ~IAMModel4() = default;
};

class IAMModel5 : public IAMModel4 {
public:
    static constexpr const IID& kIid = IID_IAMModel5;
    using Base = IAMModel4;

    virtual HRESULT SearchAddress2(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode,
                                   BSTR bstrTown, BSTR bstrTownpart, BSTR bstrStreet,
                                   BSTR bstrDescription1, BSTR bstrDescription2,
                                   BSTR bstrDescription3, VARIANT* pvarResult) = 0;

protected:
    ~IAMModel5() = default;
};

// The named graphical filters of a geo index. Conditions come in as fields x conditions and
// go out as rows x 10; property sets come in as fields x sets and go out as rows x 9.
class IAMGraphicalFilterManager : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMGraphicalFilterManager;
    using Base = IUnknown;

    virtual HRESULT DefineFilter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                                 VARIANT* pvarFilterProperties, INT nDoRefresh) = 0;
    virtual HRESULT RemoveFilter(BSTR bstrFilterName) = 0;
    virtual HRESULT get_FilterNames(BSTR* pbstrFilterNames) = 0;
    virtual HRESULT get_Filter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                               VARIANT* pvarFilterProperties) = 0;

protected:
    ~IAMGraphicalFilterManager() = default;
};

// How the geocoder goes on with a kind of result (the geocoder's furtherResultProcessing).
using AMResultProcessing = int32_t;

class IAMGeocoder : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMGeocoder;
    using Base = IUnknown;

    virtual HRESULT GetSubset(LONG lGeoFlags, VARIANT* pvarAMIDs) = 0;
    virtual HRESULT SetGeocoder(BSTR bstrGeocoderCLSID) = 0;
    virtual HRESULT AddReferenceTable(BSTR bstrRefTableName, IUnknown* piTable) = 0;
    virtual HRESULT GetReferenceTables(VARIANT* pvarReferenceTableList) = 0;
    virtual HRESULT Geocode(VARIANT varRefTables, VARIANT* varAMIDs, LONG lInfoDistributionMask,
                            AMResultProcessing rprEmpty, AMResultProcessing rprUnique,
                            AMResultProcessing rprAmbiguous, AMResultProcessing rprPhonetic,
                            AMResultProcessing rprCorrected) = 0;
    virtual HRESULT UserRequestResponse(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                        BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2,
                                        BSTR bstrStreet, LONG lGeoFlags, BOOL pbProceed,
                                        LONG lProceedWith) = 0;
    virtual HRESULT GeocodeByClientData(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                        BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2,
                                        BSTR bstrStreet, LONG lGeoFlags) = 0;
    virtual HRESULT GetGeoflags(VARIANT varID, LONG* lGeoFlags) = 0;

protected:
    ~IAMGeocoder() = default;
};

// The schema object: columns and references of a geo index, its creation, change, deletion
// and reorganisation. Column arrays: see the schema object's header.
class IAMSchema_5_5_0_10 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMSchema_5_5_0_10;
    using Base = IUnknown;

    virtual HRESULT CreateDefaultSchema(VARIANT* pvarDefaultSchema) = 0;
    virtual HRESULT put_SchemaName(BSTR bstrInternalName, BSTR bstrExternalName, BSTR bstrPath) = 0;
    virtual HRESULT get_SchemaName(BSTR* bstrInternalName, BSTR* bstrExternalName,
                                   BSTR* bstrPath) = 0;
    virtual HRESULT put_Columns(VARIANT* pvarSchemaFields) = 0;
    virtual HRESULT get_Columns(VARIANT* pvarSchemaFields) = 0;
    virtual HRESULT put_References(VARIANT* pvarReferences) = 0;
    virtual HRESULT get_References(VARIANT* pvarReferences) = 0;
    virtual HRESULT CreateGeoIndex(BSTR* bstrRootPath) = 0;
    virtual HRESULT UpdateGeoIndex(BSTR bstrGIName, VARIANT* pvarSchemaFields) = 0;
    virtual HRESULT DeleteGeoIndex(BSTR bstrGIName) = 0;
    virtual HRESULT ReorgGeoIndex(BSTR bstrGIName) = 0;
    virtual HRESULT put_ActiveDatabase(BSTR bstrConnectionString, BSTR bstrUserID,
                                       BSTR bstrPassword) = 0;

protected:
    ~IAMSchema_5_5_0_10() = default;
};

class IAMSchema : public IAMSchema_5_5_0_10 {
public:
    static constexpr const IID& kIid = IID_IAMSchema;
    using Base = IAMSchema_5_5_0_10;

    virtual HRESULT ReloadSchemaFromDB() = 0;

protected:
    ~IAMSchema() = default;
};

// Outgoing: the progress of a table geocoding run. Sinks are dual; the model calls them through
// their vtable. Dispatch id of OnNotifyProgress: 1.
class IAMGeocodingProgressEvent : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IAMGeocodingProgressEvent;
    using Base = IDispatch;

    virtual HRESULT OnNotifyProgress(LONG treatedDataCount, LONG geocodedDataCount,
                                     VARIANT varGeocodedData, VARIANT_BOOL* pbProceed) = 0;

protected:
    ~IAMGeocodingProgressEvent() = default;
};

// Outgoing: a record for which the host decides. Dispatch id of OnUserRequest: 1.
class IAMGeocodingUserRequestEvent : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IAMGeocodingUserRequestEvent;
    using Base = IDispatch;

    virtual HRESULT OnUserRequest(VARIANT varID, BSTR* pbstrLKZ, BSTR* pbstrPLZ, BSTR* pbstrTown,
                                  BSTR* pbstrTown2, BSTR* pbstrStreet, VARIANT* pvarResultSet,
                                  VARIANT_BOOL bFirstData, VARIANT_BOOL bLastData,
                                  VARIANT_BOOL* pbRefuseRespond) = 0;

protected:
    ~IAMGeocodingUserRequestEvent() = default;
};

// The presenter's error events, which the model raises through its presenter.
class IAMErrorEvents : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMErrorEvents;
    using Base = IUnknown;

    virtual HRESULT OnADOError(BSTR AMSource, BSTR ADOSource, LONG ADOErrorCode, BSTR ADOErrorText,
                               BSTR Statement, IAMModel* AMModel) = 0;
    virtual HRESULT OnAMError(BSTR AMSource, BSTR Description, IAMModel* AMModel,
                              IAMView* AMView) = 0;

protected:
    ~IAMErrorEvents() = default;
};

// The address monitor presenter's layer paths: put_ExtraPath adds (lMode > 0: 2 binds the
// layers to the map of the presenter's map path, any other value inserts them into every map
// model) or removes (lMode <= 0: -1 from the map of the map path only, -2 also models another
// presenter located) the layers a layer path names. *pLayerModel receives the last layer's
// model with one reference, or null; a null pLayerModel answers E_INVALIDARG.
class IAMPresenter : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMPresenter;
    using Base = IUnknown;

    virtual HRESULT put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                                  ILayerModel** pLayerModel) = 0;

protected:
    ~IAMPresenter() = default;
};

class IAMPresenter2 : public IAMPresenter {
public:
    static constexpr const IID& kIid = IID_IAMPresenter2;
    using Base = IAMPresenter;

    // put_ExtraPath with bstrConnection + ";LAYERS=" + bstrAdrLayer.
    virtual HRESULT put_ExtraPath2(IMapPresenter* MapPresenter, BSTR bstrConnection,
                                   BSTR bstrAdrLayer, LONG lMode, ILayerModel** pLayerModel) = 0;

protected:
    ~IAMPresenter2() = default;
};

// The limit of the process-wide shared database connections (50 until set; below 1 gives 1).
class IAMPresenter3 : public IAMPresenter2 {
public:
    static constexpr const IID& kIid = IID_IAMPresenter3;
    using Base = IAMPresenter2;

    virtual HRESULT put_MaxConnections(LONG lMaxConnections) = 0;
    virtual HRESULT get_MaxConnections(LONG* plMaxConnections) = 0;
    virtual HRESULT ActualConnectionCount(LONG* plConnectionCount) = 0;

protected:
    ~IAMPresenter3() = default;
};

// A password that Access geo indexes are tried with (kept in the order of addition).
class IAMPresenter4 : public IAMPresenter3 {
public:
    static constexpr const IID& kIid = IID_IAMPresenter4;
    using Base = IAMPresenter3;

    virtual HRESULT AddDBPassword(BSTR bstrDBPassword) = 0;

protected:
    ~IAMPresenter4() = default;
};

// The address monitor view. Font arguments are the LOGFONTW fields in their order, then the
// face name.
class IAMView : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IAMView;
    using Base = IUnknown;

    virtual HRESULT get_BigFont(LONG* height, LONG* width, LONG* escapement, LONG* orientation,
                                LONG* weight, BYTE* italic, BYTE* underline, BYTE* strikeOut,
                                BYTE* charSet, BYTE* outPrecision, BYTE* clipPrecision,
                                BYTE* quality, BYTE* pitchAndFamily, BSTR* faceName) = 0;
    virtual HRESULT put_BigFont(LONG height, LONG width, LONG escapement, LONG orientation,
                                LONG weight, BYTE italic, BYTE underline, BYTE strikeOut,
                                BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                                BYTE pitchAndFamily, BSTR faceName) = 0;
    virtual HRESULT get_SmallFont(LONG* height, LONG* width, LONG* escapement, LONG* orientation,
                                  LONG* weight, BYTE* italic, BYTE* underline, BYTE* strikeOut,
                                  BYTE* charSet, BYTE* outPrecision, BYTE* clipPrecision,
                                  BYTE* quality, BYTE* pitchAndFamily, BSTR* faceName) = 0;
    virtual HRESULT put_SmallFont(LONG height, LONG width, LONG escapement, LONG orientation,
                                  LONG weight, BYTE italic, BYTE underline, BYTE strikeOut,
                                  BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                                  BYTE pitchAndFamily, BSTR faceName) = 0;
    virtual HRESULT get_CurrentFilter(BSTR* pbstrFilterName) = 0;
    virtual HRESULT put_CurrentFilter(BSTR bstrFilterName) = 0;
    // The model's data changed: the view reloads its current filter.
    virtual HRESULT DataChanged(LONG lParam1, LONG lParam2, BSTR bstrParam3) = 0;
    virtual HRESULT ResetSpiderSearch() = 0;
    virtual HRESULT SpiderSearch(POINT ptReference, LONG lMaxRadius, LONG lMaxResult, SHORT iMode,
                                 VARIANT* pvarResult) = 0;

protected:
    ~IAMView() = default;
};

class IAMView2 : public IAMView {
public:
    static constexpr const IID& kIid = IID_IAMView2;
    using Base = IAMView;

    virtual HRESULT put_PaintMode(LONG lPaintMode) = 0;
    // The objects the last paint passes drew: a 6 x n array (key high half, key, empty,
    // text, x, y per object).
    virtual HRESULT get_VisibleObjects(VARIANT* vResult) = 0;
    virtual HRESULT put_AdditionalSpiderIDs(VARIANT* pvarIDs, signed char fRefresh) = 0;
    virtual HRESULT ResetPaintFilter() = 0;

protected:
    ~IAMView2() = default;
};

class IAMView3 : public IAMView2 {
public:
    static constexpr const IID& kIid = IID_IAMView3;
    using Base = IAMView2;

    virtual HRESULT put_ShowNumbers(VARIANT_BOOL bShowNumbers) = 0;
    virtual HRESULT get_ShowNumbers(VARIANT_BOOL* pbShowNumbers) = 0;
    virtual HRESULT put_ColorObjectText(LONG clrObjectText) = 0;
    virtual HRESULT get_ColorObjectText(LONG* pclrObjectText) = 0;
    virtual HRESULT put_ColorObjectTextBK(LONG clrObjectTextBK) = 0;
    virtual HRESULT get_ColorObjectTextBK(LONG* pclrObjectTextBK) = 0;

protected:
    ~IAMView3() = default;
};

class IAMView4 : public IAMView3 {
public:
    static constexpr const IID& kIid = IID_IAMView4;
    using Base = IAMView3;

    virtual HRESULT put_TransparentColor(LONG clrTransBmp) = 0;
    virtual HRESULT get_TransparentColor(LONG* pclrTransBmp) = 0;

protected:
    ~IAMView4() = default;
};
