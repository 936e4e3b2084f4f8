#pragma once
// CRouteLister: the RouteLister component, the object a host creates to route. It keeps the
// host's routes, starts their calculations, matrices and network queries on the process-wide
// router (RouterPort) and turns the router's notifications into events: to the sinks of its
// connection points (IRouteListerEvents to IRouteListerEvents11, IProgressCtrl) or to the
// private receiver of a calculation started through _IRoutingWithReceiver. It is also the
// routing layer's model (CLayerModel).
//
// One request at a time: the call guard (RouterCall) marks the lister busy from the start of a
// request until its result has been processed; a second request meanwhile is refused with
// -2001 "RouteLister is busy!". The call state (busy, current route, pending command id,
// hand-over) is guarded by the call lock, a semaphore, because a listing handed to the
// listing thread takes it on the router's worker and gives it back on the listing thread.
//
// Threads. The platform has no apartments: the router's worker calls the lister's router
// client, and the worker and the lister's listing thread call the host's sinks, receivers and
// map views directly on their own threads. The synchronous calls wait pumping the calling
// thread's message queue, so the host's window messages keep being dispatched meanwhile.
// Lock order: call lock, router command lock, the engine lock of the map, the route's options
// lock (RouteLock), the route's data lock. No holder of the options lock waits for the engine
// lock; the route-list steps take all three (RouteListLocks), except on the listing thread,
// which reads the options inside the data lock while its route is marked in use (every
// RouteLock holder then gives the options lock back at once). The route-list lock, the refresh
// lock, the progress lock and the synchronous-slot lock are taken alone.
//
// Component methods never throw; failures are reported as the thread's error info, read as
// "ROUTELISTER.<location>: <message> (HRESULT: n)" (the fixed texts of a few methods begin
// "IRouteLister.<method>:"), and answered with their code.
//
// The lister answers no persistence interface (IPersistPropertyBag and the like): like every
// layer model here it keeps no persisted settings of its own. It writes none, and what it
// reads comes from the map folder's "Rtg.ini" when the host sets its path.

#include "common/bstr/ExtBSTR.h"
#include "common/sync/SyncObject.h"
#include "common/thread/GlobalInterfacePtr.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/EmissionInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/LayerModel.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"
#include "routing/engine/manager/RouterClient.h"
#include "routing/lister/core/ListerEmissionState.h"
#include "routing/lister/core/ListerTollState.h"
#include "routing/lister/core/ResultBlocks.h"
#include "routing/lister/core/RouteListSteps.h"
#include "routing/lister/core/RouterPort.h"
#include "routing/lister/results/Route.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rtg {

class RouteResultBlock;

// The results a waiting synchronous call gets.
struct SyncSlot {
    ComPtr<IRoute3> route;
    int32_t result = 0;
    ExtBSTR errorText;
    OwnedVariant distances;
    OwnedVariant durations;
};

class CRouteLister final
    : public CLayerModel<CRouteLister, IConnectionPointContainer, IRoadMatching2, IRouteLister15,
                         IConfigureToll, IConfigureRouter4, IExternalBreaks, IEmissionCalculation,
                         _ISyncCommands, _IKXObjects, IDistanceMatrix, IFerry, IIDMapping,
                         ISupportErrorInfo, IProgressCtrl, _IRoutingWithReceiver,
                         layers::GeoConnectionPart<CRouteLister>>,
      public layers::CGeoConnection {
public:
    CRouteLister();
    ~CRouteLister() override;
    CRouteLister(const CRouteLister&) = delete;
    CRouteLister& operator=(const CRouteLister&) = delete;

    // Registers with the router; E_FAIL without a router. The release of the last reference
    // unregisters, releases the routes and ends the listing thread before the members go.
    HRESULT FinalConstruct() noexcept override;
    // Each listed route holds two references of its lister (its options keep the lister's road
    // matching and toll configuration). When only those references are left, the routes let go of
    // the lister, so that the host's last release frees it. A last release made from inside one
    // of the lister's notifications, on that notification's thread (a host's sink that lets go
    // of the lister in an event), frees it when the outermost such notification ends there;
    // every other last release frees it before it returns.
    ULONG Release() override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // ILayerModel. put_Path also opens the lister's own geo connection (IGeoConnection) on the
    // path and answers the open's result. Execute on the connection opens a recordset of the
    // installed factory (ListerRecordsets.h) on the query text; without one it fails with
    // E_NOTIMPL.
    HRESULT put_Path(BSTR path) override;
    HRESULT get_VisibleName(BSTR* name) override;
    HRESULT put_VisibleName(BSTR name) override;
    // The routing layer has no map data of its own: an empty rectangle, categories 0 to 0.
    HRESULT get_TotalRect(RECT* rect) override;
    HRESULT get_Categories(LONG* min, LONG* max) override;

    // IRouteLister .. IRouteLister15
    HRESULT CreateNewRoute(IRoute** route) override;
    HRESULT CalcRouteSimple(IRoute* route) override;
    HRESULT CalcRouteExtended(IRoute* route, BOOL drawImmediately) override;
    HRESULT CalcNextAltRoute(IRoute* route, BOOL drawImmediately) override;
    HRESULT CancelRouteCalculation(IRoute* route) override;
    HRESULT ResetRoute(IRoute* route, BOOL complete, INT altRoute) override;
    HRESULT DestroyRoute(IRoute* route, BOOL complete, INT altRoute) override;
    HRESULT put_RouteStations(IRoute* route, VARIANT stations) override;
    HRESULT CalcTimeFactor(LONG costPerKm, LONG costPerHour) override;
    HRESULT OptimizeStationSequence(IRoute* route, VARIANT stations) override;
    HRESULT GetInitializedEntry(VARIANT* entry) override;
    HRESULT get_ModulePath(BSTR* modulePath) override;
    HRESULT ReleaseDependencies() override;
    HRESULT GetRoute(IRoute* route, LONG altRoute, LONG level, VARIANT_BOOL insertCorridorObjects,
                     VARIANT* routeVar) override;
    HRESULT GetEntry(IRoute* route, LONG altRoute, LONG* index, LONG* level, BSTR* entryId,
                     LONG* expandable, LONG levelDiffKm, VARIANT* entry) override;
    HRESULT put_RoadEditorInterface(IUnknown* roadEditor, INT combineModus) override;
    HRESULT put_StretchFactorForRoadeditorRect(DOUBLE, DOUBLE, DOUBLE) override { return S_OK; }
    HRESULT get_StretchFactorForRoadeditorRect(DOUBLE* x, DOUBLE* y, DOUBLE* z) override;
    HRESULT CheckIfNetIsWritable(BOOL* writable) override;
    HRESULT GetPolygon(IRoute* route, INT altRoute, VARIANT* polygon) override;
    // Route-list edits and section queries: answered by the route-list steps.
    HRESULT AddEntry(IRoute* route, INT altRoute, INT mode, BSTR entryId, VARIANT entry) override;
    HRESULT EditEntry(IRoute* route, INT altRoute, BSTR entryId, VARIANT entry,
                      BOOL adjust) override;
    HRESULT DeleteEntry(IRoute* route, INT altRoute, BSTR entryId, BOOL deleteSubLevels,
                        BOOL onlyFromRouteDescription) override;
    HRESULT DeleteEntries(IRoute* route, INT altRoute, BSTR startAfter, BSTR stopBefore,
                          BOOL onlyFromRouteDescription) override;
    HRESULT ClearRouteList(IRoute* route, BOOL complete, INT altRoute) override;
    HRESULT GetSectionInfo(IRoute* route, LONG altRoute, LONG section,
                           VARIANT* sectionInfo) override;
    HRESULT GetPauseInfo(IRoute* route, LONG altRoute, LONG* buffer, LONG* prescribed,
                         LONG* respite) override;
    HRESULT CheckConnection(IRoute* route, LONG objId, LONG x, LONG y, INT dir) override;
    HRESULT ReadSegment(LONG segIdHigh, LONG segIdLow, BOOL useRoadEditor) override;
    HRESULT NextNode(LONG x, LONG y) override;
    HRESULT SetNetStates(INetState* netState) override;
    HRESULT EvluateRouteForDrawing(IRoute* route, VARIANT_BOOL complete, LONG altRoute) override;
    HRESULT SaveRoute(BSTR path, LONG type, LONG mode, LONG altRoutesToSave, IRoute* route,
                      BSTR* name) override;
    HRESULT LoadRoute(BSTR path, LONG type, LONG mode, LONG altRoutesToLoad, BSTR name,
                      IRoute** route) override;
    HRESULT GetSaveNameOfRoute(IRoute* route, BSTR* name) override;
    HRESULT put_ActualLanguageID(USHORT newVal) override;
    HRESULT SetTrafficInformation(VARIANT trafficInformation) override;
    HRESULT GetSegmentIds64(IRoute* route, INT altRoute, VARIANT* segmentIds) override;
    HRESULT OptimizeStationSequenceExt(IRoute* route, VARIANT stationsExt,
                                       VARIANT optParams) override;
    HRESULT CalcDistanceMatrix(IRoute* route, VARIANT startCoords, VARIANT endCoords) override;
    HRESULT CalcIsochrons(IRoute* route, POINT center, LONG type, LONG filter, LONG* borders,
                          LONG borderCount) override;
    HRESULT PreloadArea(POINT, LONG) override { return E_NOTIMPL; }
    HRESULT GetDistLibVersion(BSTR* version) override;
    HRESULT CalcIsochrones(IRoute* route) override;
    HRESULT CheckConnectionEx(IRoute* route, LONG x, LONG y, INT dir, LONG linkType) override;
    HRESULT CalcRouteByIniFile(IRoute* route, BOOL drawImmediately, BSTR path) override;
    HRESULT CalcRouteExtendedSync(IRoute* route, BOOL drawImmediately, INT* distance, INT* duration,
                                  BSTR* errorText) override;
    HRESULT CalcNextAltRouteSync(IRoute* route, BOOL drawImmediately, INT* distance, INT* duration,
                                 BSTR* errorText) override;
    HRESULT put_DynamicDataPath(BSTR dataPath) override;
    HRESULT get_DynamicDataPath(BSTR* dataPath) override;
    HRESULT put_HeightDataPath(BSTR dataPath) override;
    HRESULT get_HeightDataPath(BSTR* dataPath) override;
    HRESULT ReadSegmentBatchBegin() override;
    HRESULT ReadSegmentBatchEnd() override;
    // The route's corridor object; S_FALSE (put) or E_FAIL (get) for a route of another lister.
    HRESULT put_CorridorObject(IRoute* route, ICorridorObject* corridorObject) override;
    HRESULT get_CorridorObject(IRoute* route, ICorridorObject** corridorObject) override;

    // IRouteLister2 country lists, IConfigureToll .. and IEmissionCalculation ..: answered by
    // the lister's extensions (ListerExtensions).
    HRESULT GetCountryListSumedUp(IRoute* route, LONG altRoute, VARIANT* countryList) override;
    HRESULT GetCountryListSingle(IRoute* route, LONG altRoute, VARIANT* countryList) override;
    HRESULT SetTollFactorTable(VARIANT table) override;
    HRESULT GetTollFactorTable(VARIANT* table) override;
    HRESULT ResetTollFactorTable() override;
    HRESULT put_CurrentScenario(LONG countryCode, LONG scenario) override;
    HRESULT get_CurrentScenario(LONG countryCode, LONG* scenario) override;
    HRESULT GetScenarioList(LONG countryCode, VARIANT* scenarios) override;
    HRESULT AutoSelectScenarioForAllCountries(DATE date) override;
    HRESULT put_AutoSelectScenarioOnRouting(VARIANT_BOOL value) override;
    HRESULT get_AutoSelectScenarioOnRouting(VARIANT_BOOL* value) override;
    HRESULT put_EmissionDataPath(BSTR dataPath) override;
    HRESULT get_EmissionDataPath(BSTR* dataPath) override;
    HRESULT put_Version(LONG version) override;
    HRESULT get_Version(LONG* version) override;
    // IGeoConnection's version text, which the emission version's name hides.
    HRESULT get_Version(BSTR* version) override {
        return layers::GeoConnectionPart<CRouteLister>::get_Version(version);
    }
    // IDispatch of IGeoConnection, the lister's only dual interface: each of its members by
    // name and id, answered by the connection's own method (ListerConnectionDispatch.cpp).
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;
    HRESULT GetTotalEmissions(IRoute* route, INT altRoute, VARIANT* list) override;
    HRESULT GetVehicleEmissions(IRoute* route, int16_t section, VARIANT* list) override;
    HRESULT GetTotalEmissionsByVersion(IRoute* route, INT altRoute, LONG version,
                                       IEmissionValues** values) override;
    HRESULT GetSectionEmissionsByVersion(IRoute* route, INT altRoute, int16_t section, LONG version,
                                         IEmissionValues** values) override;
    HRESULT GetVehicleEmissionsByVersion(IRoute* route, int16_t section, LONG version,
                                         IEmissionValues** values) override;
    HRESULT GetCENEmissionsFactors(LONG fuelType, int16_t bioRatio,
                                   IEmissionValues** factors) override;
    HRESULT GetEmissionsFactorsByVersion(LONG version, LONG fuelType, int16_t bioRatio,
                                         IEmissionValues** factors) override;

    // IConfigureRouter .. IConfigureRouter4
    HRESULT FreeCache() override { return S_OK; }
    HRESULT put_MaximumCache(LONG) override { return S_OK; }
    HRESULT get_MaximumCache(LONG* value) override;
    HRESULT PreloadNet(VARIANT_BOOL, RECT, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT PreloadNetSync(VARIANT_BOOL, RECT, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT PreloadDetailedNet(VARIANT_BOOL, RECT, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT put_OptionalFlagMode(EOptFlagMode mode) override;
    HRESULT get_OptionalFlagMode(EOptFlagMode* mode) override;

    // IRoadMatching
    HRESULT DoRoadMatching(IRoute* route, VARIANT trail) override;
    HRESULT MatchSegment(VARIANT points) override;
    HRESULT put_AllowDiscontinuity(BOOL) override { return S_OK; }
    HRESULT get_AllowDiscontinuity(BOOL*) override { return S_OK; }
    HRESULT put_MinMatchPointDist(LONG distance, LONG minAmount) override;
    HRESULT get_MinMatchPointDist(LONG* distance, LONG* minAmount) override;

    // IExternalBreaks
    HRESULT put_BreakCalculator(IUnknown* breakCalculator) override;

    // _ISyncCommands
    HRESULT put_ExternalNotificationReceiver(IUnknown* receiver) override;
    HRESULT CalcDistanceMatrixSync(IRoute* route, VARIANT startCoords, VARIANT destCoords,
                                   VARIANT* distances, VARIANT* durations,
                                   BSTR* errorText) override;

    // _IKXObjects
    HRESULT RegisterForRefresh(IUnknown* mapView) override;
    HRESULT get_LayerManagement(intptr_t* layerManagement) override;

    // IDistanceMatrix
    HRESULT put_Allow1To1CalculationOnError(BOOL allow) override;
    HRESULT get_Allow1To1CalculationOnError(BOOL* allow) override;
    HRESULT put_AllowPartialResults(BOOL allow) override;
    HRESULT get_AllowPartialResults(BOOL* allow) override;
    HRESULT put_SearchLimitByDistance(LONG limit) override;
    HRESULT get_SearchLimitByDistance(LONG* limit) override;
    HRESULT put_SearchLimitByTravelTime(LONG limit) override;
    HRESULT get_SearchLimitByTravelTime(LONG* limit) override;

    // IFerry, IIDMapping
    HRESULT FindFerries(LONG x, LONG y, LONG radius, VARIANT* ferries) override;
    HRESULT GetSegmentIDByProviderID(LONG countryCode, LONG providerId, LONG* segIdHigh,
                                     LONG* segIdLow) override;
    HRESULT GetProviderIDBySegmentID(LONG segIdHigh, LONG segIdLow, LONG* countryCode,
                                     LONG* providerId) override;

    // ISupportErrorInfo: S_OK for IRouteLister to IRouteLister8 and IRouteLister12 only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // IProgressCtrl: relays to the lister's own progress sinks.
    HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) override;

    // _IRoutingWithReceiver
    HRESULT CalcRouteExtendedAsync(IRoute* route, BOOL drawImmediately,
                                   _IEventNotification* receiver) override;
    HRESULT CalcMatrixAsync(IRoute* route, VARIANT startStations, VARIANT destStations,
                            _IEventNotification* receiver) override;

    // --- internal operations -----------------------------------------------------------------

    // The router client the lister registered (its notifications run on the router's worker).
    IRouterClient& RouterClient() noexcept { return m_client; }
    int32_t ClientId() const noexcept { return m_clientId; }
    RouterPort* Router() const noexcept { return m_router; }

    // The lister's route that IsRouteIdentical with route (borrowed), or null after the error
    // info "IRouteLister.FindRouteInList: Unknown Route object" with the null GUID.
    CRoute* FindRouteInList(IRoute* route);
    // The route that owns the result block; null (error info set) for none or a stranger.
    ComPtr<CRoute> FindRouteById(RouteResultBlock* block);
    ComPtr<CRoute> FindRouteByName(const ExtBSTR& name);
    // Removes the route from the list: S_OK, E_FAIL when it is not listed.
    HRESULT FindRouteAndDeleteFromList(CRoute* route);
    // The result block the router carries for a listed route (null for a stranger).
    RouteResultBlock* BlockOf(const CRoute* route);
    size_t RouteCount();
    // GetRoute's list of route's alternative at level (1-based, as GetRoute takes it) as the
    // routing recordset's rows, appended to rows; the list is built first when needed. S_OK,
    // S_FALSE for a route that is not the lister's, or the failure with its error info.
    HRESULT GetRouteRows(IRoute* route, LONG altRoute, LONG level, bool insertCorridorObjects,
                         std::vector<RouteRowValues>& rows);

    // The map presenter that the routing presenter attached (language, data access).
    void SetMapPresenter(IUnknown* presenter);
    ComPtr<IUnknown> MapPresenter();
    // The toll binding, country information and toll configuration state of the lister.
    ListerTollState& TollState() noexcept { return m_tollState; }
    // The emission configuration and calculators of the lister.
    ListerEmissionState& EmissionState() noexcept { return m_emissionState; }
    // The height data folder (put_HeightDataPath).
    ExtBSTR HeightDataPath() const { return m_heightDataPath; }
    // The map model whose version new routes take (none: "Map.ini" of the map folder).
    void SetMapModel(IMapModel* model);
    // The language of the geographic names of the attached presenter into language;
    // unchanged without one. A calculated route takes it for its names.
    void GetGeoLanguageId(int16_t& language);
    // The lister's language, that of its texts: refreshed from the user interface language of
    // the attached presenter (9 until one answers, or what put_ActualLanguageID stored). The
    // phrases of an itinerary are read in the host's user interface, like the presenter's own
    // texts; only the names of places follow the map's language of geographic names.
    int16_t LanguageId();
    const ExtBSTR& MapPath() const noexcept { return m_mapPath; }
    // Builds the route list of the route's alternative with the lister's steps, under the
    // route-list locks: the build's result (0 listed or already listed).
    HRESULT BuildRouteListOf(CRoute& route, int32_t alternative);
    // Raises OnCalculated for the alternative of route with its distance (in the route's length
    // unit) and duration (seconds) to every connected sink: after an entry edit changed them.
    void RaiseCalculated(CRoute& route, int32_t alternative);
    // A new identification text: a GUID's registry form without braces (36 characters).
    static ExtBSTR NewRouteIdText();
    // Creates a route named name and lists it; throws RtgException.
    ComPtr<CRoute> CreateRouteIntern(const ExtBSTR& name, IRoute** route);

    // The route-list steps' state of this lister: made by make on the first call, then the
    // same object until the lister ends (the reference stays valid that long).
    ListerStepState& StepState(const std::function<std::unique_ptr<ListerStepState>()>& make);

    // The cancel request the post-processing steps of a listing test between steps.
    bool CancelRequested() const noexcept { return m_cancelRequested.load(); }
    bool IsBusy() const noexcept { return m_busy.load(); }
    int32_t PendingCommand() const noexcept { return m_pendingCommand.load(); }
    // The external break calculator, if set.
    ComPtr<IUnknown> BreakCalculator();
    ComPtr<INetState> RoadEditorNetState();

    // The listing work: segments of first..last, route lists where the route needs them now.
    // The caller holds the route-list locks (RouteListLocks); whether the route needs its
    // lists is read from its options before.
    void ProcessRoute(CRoute& route, int32_t first, int32_t last, bool cancellable,
                      bool needsLists);
    // Pause rules, a station buffer or a corridor object: the route lists are built while
    // listing.
    static bool NeedsRouteLists(CRoute& route);
    // The listing thread's work item: processes the handed-over listing and reports it.
    HRESULT FillSegmentVector();
    // Refreshes every map view registered for refresh once and empties the registrations.
    void RefreshMapViews();
    size_t RefreshRegistrations();

    // The call guard of one router request or of the processing of one router result.
    class RouterCall;

    // Marks the calling thread as running a notification of the lister (a router notification
    // or the listing thread's work item) for the scope's lifetime; see Release.
    class NotificationScope;

protected:
    // The geo connection's recordsets: the installed factory's (none: E_NOTIMPL).
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override;
    IGeoConnection* Self() noexcept override { return this; }

private:
    friend class RouterCall;
    friend class NotificationScope;

    // The router client: forwards the worker's notifications to the lister.
    class Client final : public IRouterClient {
    public:
        explicit Client(CRouteLister& lister) : m_lister(lister) {}
        void OnError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                     const char16_t* text, IUnknown* receiver) override;
        int32_t OnListed(int32_t id, RouteResultBlock* results, int32_t firstAlt, int32_t lastAlt,
                         bool value, IUnknown* receiver) override;
        void OnNextRoute() override;
        void OnOptimized(int32_t id, RouteResultBlock* results, VARIANT stations) override;
        void OnTimeFactorCalculated(int32_t id, double factor) override;
        void OnConnectionChecked(int32_t id, int32_t result, int32_t nodeId, int32_t x,
                                 int32_t y) override;
        void OnNextNode(int32_t id, int32_t result, int32_t nodeId, int32_t x, int32_t y) override;
        void OnSegmentRead(int32_t id, int32_t result, VARIANT segment) override;
        void OnNetStatesSet(int32_t id, int32_t result) override;
        void OnTrafficInformationSet(int32_t id, int32_t result) override;
        int32_t OnMatrixCalculated(int32_t id, RouteResultBlock* results, VARIANT distances,
                                   VARIANT durations, IUnknown* receiver) override;
        void OnStationsOptimizedExt(int32_t id, RouteResultBlock* results, int32_t result,
                                    VARIANT stations) override;
        void OnIsochronsCalculated(int32_t id, VARIANT result) override;
        void OnSegmentMatched(int32_t id, VARIANT result) override;
        void OnRoadMatchingCriticals(int32_t id, VARIANT indices) override;
        void OnFerriesFound(int32_t id, int32_t result, VARIANT ferries) override;
        void OnIDMapped(int32_t id, int32_t result, int32_t segmentHigh, int32_t segmentLow,
                        int32_t countryCode, int32_t providerId) override;
        void OnNotifyProgress(const char16_t* text, int32_t percent, bool& proceed,
                              IUnknown* receiver) override;

    private:
        CRouteLister& m_lister;
    };

    struct RouteEntry {
        ComPtr<CRoute> route;
        ResultBlockPtr block;
    };

    // A binary semaphore over the platform's handle (waits pump messages).
    class CallLock final : public CSyncObject {
    public:
        CallLock();
        BOOL Release() override;
    };

    // Runs body; an exception becomes error info of iid with the location name (none: the
    // failure as it is), its code returned.
    template <class Body> HRESULT Boundary(const char16_t* name, REFIID iid, Body&& body) noexcept;
    // Runs body; any throw is reported with the fixed text for IRouteLister (the kernel's error
    // report) and answers failure.
    template <class Body>
    static HRESULT FixedTextBoundary(const char16_t* text, HRESULT failure, Body&& body) noexcept;
    // Runs the body of a synchronous call; any throw answers E_FAIL with failureText in text for
    // the call's error text and leaves the thread's error info as it is.
    template <class Body>
    static HRESULT SyncBoundary(ExtBSTR& text, const char16_t* failureText, Body&& body) noexcept;
    // "IRouteLister", the prefix of the lister's error texts.
    static const ExtBSTR& ErrorPrefix() noexcept;
    void Teardown() noexcept;
    // Every routing view of the layer lets go of its connection to the destroyed route.
    void RemoveRouteFromViews(CRoute& route) noexcept;
    // Whether a route of the lister carries name as its save name.
    bool HasRouteNamed(const ExtBSTR& name);
    void SaveRouteToFile(CRoute& route, const ExtBSTR& folder, int32_t mask);
    void ListingThreadProc();

    // Call state (guarded by m_callLock) ------------------------------------------------------
    void BeginCall(CRoute* route);
    // A call handed to the listing thread is that thread's until it ends it: a notification
    // does not resume it, and a cancel meanwhile only sets the cancel request (S_OK), which the
    // listing reads at its next step. Ending it from the host's thread would clear the current
    // route's in-use mark and drop its reference while the listing thread still works on it.
    bool Resume(int32_t commandId, ComPtr<CRoute>& route);
    bool EndCall(int32_t commandId, bool takeLock);
    HRESULT CancelCall(CRoute* route);

    // The end of a lister whose last reference went inside one of its notifications ----------
    // While its call is still pending at the router (the command runs on the worker, waits in
    // its queue or is handed to the listing thread), the engine may still write into the
    // call's result block: the end waits for the notification in which the call ends.
    enum class EndState { Live, AfterCall, Ending };
    // Whether the outermost scope that saw the last release may free the lister now; false
    // when the call's end will, or when another scope frees it.
    bool MayEndNow() noexcept;
    // The calling thread's outermost scope frees the lister that waits for its call's end.
    void EndWithThisNotification() noexcept;

    // Calculations -----------------------------------------------------------------------------
    HRESULT CalcRouteIntern(IRoute* route, bool extended, bool drawImmediately, IUnknown* receiver,
                            const ExtBSTR& iniPath);
    HRESULT CalcSync(IRoute* route, bool nextAlternative, BOOL drawImmediately, INT* distance,
                     INT* duration, BSTR* errorText);
    HRESULT CalcDistanceMatrixIntern(IRoute* route, const VARIANT& starts,
                                     const VARIANT& destinations, IUnknown* receiver);
    // Begins a router call without a route, posts through post and finishes the call.
    template <class Post> HRESULT RouterCommand(bool commandLock, Post&& post);
    // The synchronous slot: claimed by one synchronous call at a time (-2001 otherwise).
    void ClaimSyncSlot();
    void ReleaseSyncSlot() noexcept;
    bool IsSyncRoute(CRoute* route);
    void CompleteSync(int32_t result, const ExtBSTR& text);

    // Events -----------------------------------------------------------------------------------
    template <class I, class Call> void Fire(int key, Call&& call);
    void FireCalculated(CRoute* route, int32_t alt, int32_t distance, int32_t duration,
                        IUnknown* receiver);
    void FireError(CRoute* route, int32_t code, int32_t alt, const ExtBSTR& text,
                   IUnknown* receiver);
    void FireListed(CRoute* route, IUnknown* receiver);
    void ListedValues(CRoute& route, int32_t alt, bool metric, int32_t& distance,
                      int32_t& duration);
    void OnListedIntern(int32_t id, RouteResultBlock* block, int32_t first, int32_t last,
                        bool listFlag, IUnknown* receiver);
    // Copies what the engine listed for alternatives first..last into the route (the caller
    // holds the route's data lock).
    static void TakeListedResults(CRoute& route, RouteResultBlock& block, int32_t first,
                                  int32_t last);
    bool RelayProgress(const ExtBSTR& task, int32_t progress, bool proceed, IUnknown* receiver);

    RouterPort* m_router = nullptr;
    std::atomic<int32_t> m_clientId{0};
    Client m_client{*this};

    std::mutex m_routeListLock;
    std::vector<RouteEntry> m_routes; // guarded by m_routeListLock

    CallLock m_callLock;
    std::atomic<bool> m_busy{false};
    ComPtr<CRoute> m_currentRoute; // guarded by m_callLock
    std::atomic<int32_t> m_pendingCommand{0};
    std::atomic<bool> m_handedOver{false};
    ComPtr<IUnknown> m_handOverReceiver; // guarded by m_callLock
    std::mutex m_endLock;
    EndState m_endState = EndState::Live; // guarded by m_endLock
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_drawImmediately{false};
    std::atomic<int32_t> m_firstListedAlt{0};
    std::atomic<int32_t> m_lastListedAlt{0};
    std::recursive_mutex m_routerCommandLock;

    std::mutex m_syncLock;
    bool m_syncClaimed = false; // guarded by m_syncLock
    SyncSlot m_sync;            // guarded by m_syncLock
    CSyncEvent m_syncEvent{FALSE};

    // Network service slots.
    CSyncEvent m_ferryEvent{FALSE};
    OwnedVariant m_ferryResult; // guarded by m_syncLock
    CSyncEvent m_idEvent{FALSE};
    std::array<int32_t, 5> m_idResult{}; // code and four values, guarded by m_syncLock

    std::mutex m_holderLock;
    ComPtr<IUnknown> m_mapPresenter;        // guarded by m_holderLock
    ComPtr<IMapModel> m_mapModel;           // guarded by m_holderLock
    ComPtr<INetState> m_roadEditorNetState; // guarded by m_holderLock
    ComPtr<IUnknown> m_breakCalculator;     // guarded by m_holderLock
    std::atomic<int16_t> m_languageId{9};
    std::unique_ptr<ListerStepState> m_stepState; // guarded by m_holderLock
    ExtBSTR m_mapPath;
    ExtBSTR m_visibleName;
    ExtBSTR m_heightDataPath;
    EOptFlagMode m_optionalFlagMode = ofmNone;
    int32_t m_matchPointDistance = 5;
    int32_t m_matchPointAmount = 2000;
    std::atomic<bool> m_allowPartialResults{false};
    std::atomic<bool> m_allow1To1OnError{false};
    std::atomic<int32_t> m_distanceLimit{-1};
    std::atomic<int32_t> m_travelTimeLimit{-1};

    std::mutex m_progressLock;
    ComPtr<_IExternalNotification> m_externalReceiver; // guarded by m_progressLock

    std::mutex m_refreshLock;
    std::vector<ComPtr<IMapView>> m_refreshViews; // guarded by m_refreshLock

    ConnectionPoint m_progressPoint{this, IID_IProgressCtrl};
    std::array<ConnectionPoint, 8> m_eventPoints{ConnectionPoint{this, IID_IRouteListerEvents},
                                                 ConnectionPoint{this, IID_IRouteListerEvents2},
                                                 ConnectionPoint{this, IID_IRouteListerEvents3},
                                                 ConnectionPoint{this, IID_IRouteListerEvents4},
                                                 ConnectionPoint{this, IID_IRouteListerEvents5},
                                                 ConnectionPoint{this, IID_IRouteListerEvents6},
                                                 ConnectionPoint{this, IID_IRouteListerEvents10},
                                                 ConnectionPoint{this, IID_IRouteListerEvents11}};

    std::shared_ptr<RouteListSteps> m_steps;
    ListerTollState m_tollState;
    ListerEmissionState m_emissionState;
    CSyncEvent m_workEvent{FALSE};
    CSyncEvent m_stopEvent{FALSE}; // set once, never reset
    std::thread m_listingThread;
    std::atomic<bool> m_tornDown{false};
    std::atomic<bool> m_detaching{false};
};

// The call guard: exists for one router request or for the processing of one router result.
class CRouteLister::RouterCall {
public:
    struct HandOverTag {};

    // A new request (commandId 0: takes the call lock for the guard's lifetime and begins the
    // call, throwing -2001 when busy) or a continuation of commandId (Resumed() tells whether
    // it still is the pending request). route may be null.
    RouterCall(CRouteLister& lister, CRoute* route, int32_t commandId = 0,
               IUnknown* receiver = nullptr);
    // The listing thread's form: takes over the handed-over call.
    RouterCall(CRouteLister& lister, HandOverTag);
    ~RouterCall();
    RouterCall(const RouterCall&) = delete;
    RouterCall& operator=(const RouterCall&) = delete;

    // After the post: a failure ends the call and throws with the thread's error description
    // or "Error in call to Router."; success leaves the call posted and returns hr.
    HRESULT Finish(HRESULT hr, int32_t commandId);
    // Keeps the call lock for the listing thread when commandId is pending; the guard then no
    // longer ends the call.
    bool TakeCall(int32_t commandId);
    void Abort() noexcept;

    bool Resumed() const noexcept { return m_resumed; }
    CRoute* Route() const noexcept { return m_route.Get(); }
    IUnknown* Receiver() const noexcept { return m_receiver.Get(); }
    int32_t CommandId() const noexcept { return m_commandId; }

private:
    CRouteLister& m_lister;
    ComPtr<CRoute> m_route;
    int32_t m_commandId;
    bool m_active = false;
    bool m_resumed = false;
    bool m_holdsLock = false;
    ComPtr<IUnknown> m_receiver;
};

// Scopes of one thread nest: only the outermost scope of a lister frees it, at its end, and
// only when the lister's last reference went while it ran and no call of the lister is still
// pending at the router; otherwise the outermost scope of the notification that ends that call
// frees it.
class CRouteLister::NotificationScope {
public:
    explicit NotificationScope(CRouteLister& lister) noexcept;
    ~NotificationScope();
    NotificationScope(const NotificationScope&) = delete;
    NotificationScope& operator=(const NotificationScope&) = delete;

    // Ends the scope before its end of life: true when that freed the lister (the caller then
    // touches nothing of it).
    bool Close() noexcept;
    // The outermost scope of lister on the calling thread; null when none runs.
    static NotificationScope* Outermost(const CRouteLister& lister) noexcept;

private:
    friend class CRouteLister;

    CRouteLister& m_lister;
    NotificationScope* m_outer;
    bool m_outermost;
    bool m_lastReleased = false; // set by the lister's Release
    bool m_endsLister = false;   // the end that waited for the call's end is this scope's
    bool m_closed = false;
    static thread_local NotificationScope* s_innermost;
};

} // namespace rtg
