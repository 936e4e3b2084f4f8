#pragma once
// CAMModel, the component class AMModel: the model of one address monitor layer. It owns the
// layer's geo-index database (null until Open) and answers for its records: record editing and
// the host's own queries, the named graphical filters, the relocation of records that share a
// position, and the schema object.
//
// Results: every method catches every failure and answers an HRESULT (E_POINTER for a null
// out pointer). Failures reach the host twice: as error info on IAMModel (logged on "CVN.AM")
// and as an event of the presenter's IAMErrorEvents, whose source text is "AMModel '" + the
// model's name + "'::" + the method. Without a presenter only the error info is set.
//
// Hosts' queries (GetRecordSetByQuery) run read-only: one statement that reads and nothing
// else; a writing or second statement is refused before it runs, and one that runs longer than
// the layer's time limit (the connection key "QUERYTIMEOUT=", 60 seconds by default) ends with
// E_FAIL and a text that says so. Record IDs are bound as parameters of the ID column's type,
// never pasted into a statement; an ID longer than a text ID column is refused, never cut.
//
// AutoMove spreads geocoded records that share a position on a square spiral around it; the
// first record of the table order keeps its place even when it stands at (0, 0) (counting
// from a start position of (0, 0) would move it as if it shared a place with nothing), and a
// step of 0 or below is refused with E_INVALIDARG.
//
// The model can be aggregated; its creation fails (E_FAIL, error info) when the database
// access version is below 2.1.
//
// Threads: apartment-threaded; the host calls on one thread. Statements hold the shared
// connection's use lock while they run; events are fired under the model's own lock, so a sink
// may call back into the model on the same thread.

#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/model/AMGeocoder.h"
#include "addressmonitor/model/AMGuard.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "kernel/layers/LayerModel.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ErrorInfo.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace addressmonitor {

class CAMSchema;

// The even-odd test of a point against the closed polygon of count points: a point on a left
// or lower edge is inside, one on a right or upper edge outside.
bool PointInPolygon(const POINT* points, LONG count, int64_t px, int64_t py);
// The 2 x n search result of record IDs in out (overwritten): row 0 holds the high, row 1 the
// low 32 bits of each ID, as VT_I4.
void StoreResultIds(VARIANT& out, const std::vector<int64_t>& ids);

// The model's log channel.
inline constexpr char kAMLogChannel[] = "CVN.AM";

// For tests only: replaces the database access version that creation checks (nullopt: the
// installed version). An unreadable text counts as no version.
void SetAdoVersionTextForTesting(std::optional<std::u16string> text);

// A host query with the index table's name in place of each "%IndexTab%": the character in
// front of the placeholder gives way to a blank, and a blank follows the name.
std::u16string ReplaceIndexPlaceholder(std::u16string query, const std::u16string& table);
// The n-th position (from 1) of the relocation spiral around a centre with the given step.
POINT AutoMoveSpiralPosition(int64_t n, int64_t distance, POINT centre);

class CAMModel
    : public CLayerModel<CAMModel, ILayerCommando, DualInterface<ILayerGeoSearchDispatch>,
                         IAMModel5, IAMGraphicalFilterManager, IAMGeocoder, ISupportErrorInfo,
                         IConnectionPointContainer, DualInterface<_IAMGeocoderProfile>,
                         DualInterface<_IAMGeocoderAdditionalFlags>> {
public:
    static constexpr bool kAggregatable = true;

    CAMModel();
    ~CAMModel() override;

    // Fails with E_FAIL and error info when the database access version is below 2.1.
    HRESULT FinalConstruct();

    // ILayerModel
    HRESULT put_Path(BSTR newVal) override;
    HRESULT get_Name(BSTR* pVal) override;
    HRESULT get_TotalRect(RECT* pVal) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // IAMModel
    HRESULT Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword,
                 LONG lOptions) override;
    HRESULT Close() override;
    HRESULT InsertGeoRecord(VARIANT* pvarColumns) override;
    HRESULT UpdateGeoRecord(VARIANT* pvarColumns) override;
    HRESULT DeleteGeoRecord(VARIANT varRecordID) override;
    HRESULT DeleteAllGeoRecords() override;
    HRESULT GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) override;
    HRESULT SearchAddress(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode, BSTR bstrTown,
                          BSTR bstrTownpart, BSTR bstrStreet, BSTR bstrDescription1,
                          BSTR bstrDescription2, BSTR bstrDescription3,
                          VARIANT* pvarResult) override;
    HRESULT IDExists(VARIANT varID, SHORT* nExist) override;
    HRESULT AutoMove(LONG lDistance) override;
    HRESULT get_Schema(IAMSchema** ppiAMSchema) override;
    HRESULT CorridorSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT put_SpecialMode(LONG lMode) override;
    HRESULT get_SpecialMode(LONG* plMode) override;
    HRESULT get_References(VARIANT* pvarReferences) override;
    // IAMModel2
    HRESULT get_GeoIndexName(BSTR* bstrInternalName, BSTR* bstrExternalName,
                             BSTR* bstrPath) override;
    // IAMModel3
    HRESULT CorridorSearchExt(VARIANT* pvarBoundingRects, VARIANT* pvarResult) override;
    HRESULT get_ImagePath(BSTR* bstrImagePath) override;
    HRESULT get_InternalIDs(VARIANT* pvarExternalIDs, IHandleSet2** pInternalIDs) override;
    HRESULT SearchAddressExt(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode, BSTR bstrTown,
                             BSTR bstrTownpart, BSTR bstrStreet, BSTR bstrDescription1,
                             BSTR bstrDescription2, BSTR bstrDescription3,
                             VARIANT* pvarResult) override;
    HRESULT GetGeoflags(LONG lIDHigh, LONG lIDLow, LONG* lGeoFlags) override;
    // IAMModel4
    HRESULT SetDBPasswords(VARIANT* pvarDBPasswords) override;
    // IAMModel5
    HRESULT SearchAddress2(LONGLONG llGeoIndexID, BSTR bstrID, BSTR bstrPostalCode, BSTR bstrTown,
                           BSTR bstrTownpart, BSTR bstrStreet, BSTR bstrDescription1,
                           BSTR bstrDescription2, BSTR bstrDescription3,
                           VARIANT* pvarResult) override;

    // IAMGraphicalFilterManager
    HRESULT DefineFilter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                         VARIANT* pvarFilterProperties, INT nDoRefresh) override;
    HRESULT RemoveFilter(BSTR bstrFilterName) override;
    HRESULT get_FilterNames(BSTR* pbstrFilterNames) override;
    HRESULT get_Filter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                       VARIANT* pvarFilterProperties) override;

    // IAMGeocoder: the geocoder binding (AMGeocoder.h) under the model's error convention.
    HRESULT GetSubset(LONG lGeoFlags, VARIANT* pvarAMIDs) override;
    HRESULT SetGeocoder(BSTR bstrGeocoderCLSID) override;
    HRESULT AddReferenceTable(BSTR bstrRefTableName, IUnknown* piTable) override;
    HRESULT GetReferenceTables(VARIANT* pvarReferenceTableList) override;
    HRESULT Geocode(VARIANT varRefTables, VARIANT* varAMIDs, LONG lInfoDistributionMask,
                    AMResultProcessing rprEmpty, AMResultProcessing rprUnique,
                    AMResultProcessing rprAmbiguous, AMResultProcessing rprPhonetic,
                    AMResultProcessing rprCorrected) override;
    HRESULT UserRequestResponse(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2, BSTR bstrStreet,
                                LONG lGeoFlags, BOOL pbProceed, LONG lProceedWith) override;
    HRESULT GeocodeByClientData(VARIANT varID, LONG lXCoord, LONG lYCoord, BSTR bstrLKZ,
                                BSTR bstrPLZ, BSTR bstrTown, BSTR bstrTown2, BSTR bstrStreet,
                                LONG lGeoFlags) override;
    HRESULT GetGeoflags(VARIANT varID, LONG* lGeoFlags) override;

    // _IAMGeocoderProfile and _IAMGeocoderAdditionalFlags, reached through their dispatch
    // tables: the geocoder's profile path and geocoding flags.
    HRESULT put_ProfilePath(BSTR path);
    HRESULT get_ProfilePath(BSTR* path);
    HRESULT ResetProfilePath();
    HRESULT put_AdditionalFlag(LONG flag, BYTE state);
    HRESULT get_AdditionalFlag(LONG flag, BYTE* state);
    std::span<const DispatchName>
    DispatchNames(const _IAMGeocoderProfile* tag) const noexcept override;
    HRESULT DispatchInvoke(const _IAMGeocoderProfile* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;
    std::span<const DispatchName>
    DispatchNames(const _IAMGeocoderAdditionalFlags* tag) const noexcept override;
    HRESULT DispatchInvoke(const _IAMGeocoderAdditionalFlags* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;

    // ILayerGeoSearch, ILayerCommando
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT TextSearch(LONG type, BSTR searchText, VARIANT* vResult) override;
    HRESULT GetDescription(LONG idHigh, LONG idLow, LONG mode, BSTR* description) override;
    HRESULT GetReferencePoint(LONG idHigh, LONG idLow, POINT* referencePoint) override;
    HRESULT GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) override;
    // ILayerGeoSearchDispatch: the point array (at least 4 x exactly 2; else E_INVALIDARG)
    // handed to the ILayerGeoSearch method of the same name.
    HRESULT PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    HRESULT IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) override;
    std::span<const DispatchName>
    DispatchNames(const ILayerGeoSearchDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const ILayerGeoSearchDispatch* tag, DISPID id, WORD flags,
                           DISPPARAMS& params, VARIANT* result, UINT* argErr) override;

    // --- services for the schema object and the geocoding run ---
    // Reads the column schema and the reference columns again; the latter's result.
    bool ReloadGeoIndexSchema();
    // OnNotifyProgress on every sink (the last sink's result; S_OK without sinks).
    HRESULT Fire_OnNotifyProgress(LONG treatedDataCount, LONG geocodedDataCount,
                                  VARIANT varGeocodedData, VARIANT_BOOL* pbProceed);
    HRESULT Fire_OnUserRequest(VARIANT varID, BSTR* pbstrLKZ, BSTR* pbstrPLZ, BSTR* pbstrTown,
                               BSTR* pbstrTown2, BSTR* pbstrStreet, VARIANT* pvarResultSet,
                               VARIANT_BOOL bFirstData, VARIANT_BOOL bLastData,
                               VARIANT_BOOL* pbRefuseRespond);

    // Whether a host listens on the user-request point.
    bool HasUserRequestSinks() const { return !m_userRequestPoint.Sinks().empty(); }
    // The geocoder binding.
    CAMGeocoder& Geocoder() noexcept { return *m_geocoder; }

    // The geo-index database (null before Open), the kept passwords.
    GeoIndexDB* Database() const noexcept { return m_db.get(); }
    const std::vector<std::u16string>& Passwords() const noexcept { return m_passwords; }

    // How the index table's statements write a column: the column as the table spells it
    // (the name compared without regard to letter case), quoted by the provider's rules. None
    // before Open, for a column the index table lacks, or for a name that cannot be quoted.
    std::optional<std::u16string> IndexColumnName(const std::u16string& name);

    // The error reports every method uses.
    void ReportModelError(const std::u16string& text, const std::u16string& method);
    void ReportDatabaseError(const std::u16string& method, const std::u16string& errorSource,
                             HRESULT code, const std::u16string& description,
                             const std::u16string& statement);
    // The database's last error, with "GeoIndexDB::" + its context as statement.
    void ReportLastDatabaseError(const std::u16string& method);
    static void ReportComError(const std::u16string& text);
    // The text of a caught provider error: its description, the system's text for its code,
    // "IDispatch error #n" or "Unknown error 0x…".
    static std::u16string ComErrorText(HRESULT code, const std::u16string& description);
    // The boundary of an exported method that tells its failures by the model's error events:
    // body's result. A failure answers E_FAIL; a failed database call goes to database when that
    // is set, any other failure is raised as unknown for method.
    template <class Body>
    HRESULT ModelGuarded(const char16_t* method, const char16_t* unknown, Body&& body,
                         const std::function<void(const _com_error&)>& database = {}) noexcept;

private:
    // Database operation returned failure: both reports, E_FAIL.
    HRESULT DatabaseFailure(const std::u16string& method);
    // Hands a recordset statement's failure on: both reports with the statement, E_FAIL.
    HRESULT StatementFailure(const std::u16string& method, const _com_error& error,
                             const std::u16string& statement, bool errorInfo);
    std::u16string SourceText(const std::u16string& method);
    // A lookup's database failure: both reports with the statement, E_FAIL.
    HRESULT LookupFailure(const std::u16string& method, const _com_error& error,
                          const std::u16string& statement);
    // A record of the corridor searches.
    struct CorridorRecordRow {
        int64_t key = 0;
        int32_t distance = 0;
        std::u16string description;
        int32_t x = 0;
        int32_t y = 0;
        std::shared_ptr<ado::OwnedVariant> id; // null without an ID column
    };
    std::u16string CorridorColumns(bool keyFirst);
    // The records of the rectangle into rows; a database error is reported and ends the read
    // with the rows read until then.
    HRESULT ReadCorridorRecords(const std::u16string& method, const RECT& rect, bool keyFirst,
                                std::vector<CorridorRecordRow>& rows);
    // The 7 x n result (handle halves, distance, description, x, y, ID) of the picked rows (all
    // rows without a pick list).
    static void StoreCorridorRows(VARIANT& out, const std::vector<CorridorRecordRow>& rows,
                                  const std::vector<size_t>* pick);
    // The visible-object list a view passes in vResult (row 1 of a result-shaped array; used
    // says whether an array came); vResult is cleared. False: an empty list, nothing to find.
    bool GetVisibleObjects(std::vector<uint32_t>& list, bool& used, VARIANT* vResult);
    // The records of the rectangle whose point lies inside the polygon (and whose low ID half is
    // in visible, when given) into vResult; a database error keeps the IDs found until then.
    HRESULT RunShapeSearch(const std::u16string& method, const GeoRect& rect, const POINT* polygon,
                           LONG count, VARIANT* vResult, const std::vector<uint32_t>* visible);
    // The address searches: kind 0 all values (14 columns), 1 all values (17 columns), 2 any
    // address value; values are ID, postal code, town, town part, street, descriptions 1-3.
    HRESULT RunAddressSearch(int32_t kind, LONGLONG geoIndexId,
                             std::span<const std::u16string, 8> values, VARIANT* pvarResult);
    // RunAddressSearch's work inside its guard: the statement built, run and read into the
    // result table; `method` names the search in error reports.
    HRESULT SearchAddresses(int32_t kind, const std::u16string& method, LONGLONG geoIndexId,
                            std::span<const std::u16string, 8> values, VARIANT* pvarResult);
    // The internal name ("" before Open).
    std::u16string InternalName();
    void RefreshViews();

    ConnectionPoint m_progressPoint;
    ConnectionPoint m_userRequestPoint;
    ConnectionPoints m_points;
    std::recursive_mutex m_lock; // held while events are fired
    std::unique_ptr<GeoIndexDB> m_db;
    LONG m_specialMode = 0;
    ComPtr<IAMSchema> m_schema;
    CAMSchema* m_schemaObject = nullptr; // the held schema's object, for its owner link
    std::vector<std::u16string> m_passwords;
    std::unique_ptr<CAMGeocoder> m_geocoder;
};

template <class Body>
HRESULT CAMModel::ModelGuarded(const char16_t* method, const char16_t* unknown, Body&& body,
                               const std::function<void(const _com_error&)>& database) noexcept {
    const auto report = [&](const std::exception_ptr& failure) {
        if (database) {
            try {
                std::rethrow_exception(failure);
            } catch (const _com_error& e) {
                database(e);
                return;
            } catch (...) {
                // Told as unknown below.
            }
        }
        ReportModelError(unknown, method);
    };
    return AMGuarded(report, std::forward<Body>(body));
}

} // namespace addressmonitor
