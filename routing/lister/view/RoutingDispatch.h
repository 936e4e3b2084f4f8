#pragma once
// CRoutingDispatch: the routing view's scripting facade (IRoutingDispatch) and its events. It
// owns one route of the route lister that the view's layer model is, and one stations
// collection; a host calculates with Stations and CalcRoute, lists with get_RouteList and draws
// through the view's settings. It is a base of CRoutingView: all its interfaces are the view
// object's, so a reference to any of them keeps the view alive.
//
// Initialisation is lazy: the first member that needs the route creates it, the stations
// collection and the advises on the lister; before the view has a layer model such a member
// answers E_FAIL without error info. While a calculation runs every calculating member fails
// with "Routing currently busy!"; the other members keep working.
//
// put_Pause answers the first refusal of its two option calls: answering S_OK for a pause the
// options refused would tell the host that a pause was set which is not.
//
// get_RouteList builds the query text the lister's geo connection takes, but opens it on a
// routing recordset of its own over the facade's route: the connection's scanner upper-cases
// the route name and compares it exactly, so a save name with lower-case letters would never
// be found there; here the name matches exactly, failing that in any letter case.
//
// Events: the facade's sink on the route lister (IRouteListerEvents11, IProgressCtrl) ends the
// running task; a synchronous member waits for that (pumping messages) and no host event is
// raised, otherwise the host's IRoutingDispatchEvents sinks get the outcome through their
// IDispatch::Invoke, with the arguments in reverse order. Host sinks are called on the thread
// that raises the event: the route lister's worker or listing thread.
//
// Threads: the facade lock (a mutex whose wait pumps messages) serialises the setters and the
// calculation starts, also during a synchronous wait; the event sink does not take it.
// Failures are reported as error info with the interface IRoutingDispatch.

#include "common/sync/SyncObject.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "interfaces/routing/RoutingDispatchInterfaces.h"
#include "interfaces/routing/RoutingViewInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DualInterface.h"
#include "routing/lister/results/StationObjects.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rtg {

// The calculation a facade runs (0: idle).
enum EDispatchTask : int32_t {
    dtNone = 0,
    dtRoute = 1,
    dtAltRoute = 2,
    dtDistance = 3,
    dtConnection = 4,
    dtTimeFactor = 5,
    dtRouteAdapt = 6,
    dtRouteAsync = 7,
    dtMatrix = 8,
    dtSequence = 9,
    dtRoadMatching = 10,
    dtSegmentMatch = 11,
    dtIsochrones = 12,
};

// The settings a facade starts from.
inline constexpr LONG kDefaultTimeFactor = 74;
inline constexpr std::array<uint8_t, 15> kDefaultSpeedTable{110, 100, 90, 60, 55, 50, 45, 40,
                                                            35,  30,  20, 10, 1,  1,  10};

// The longest route save name that get_RouteList puts into its query text.
inline constexpr size_t kMaxRouteNameInQuery = 1024;
// Whether a route's save name may stand between the double quotes of a query text: the scanner
// has no escape, so a double quote would end the name and the rest would become query text.
// Control characters and names beyond kMaxRouteNameInQuery are refused too.
bool RouteNameFitsQuery(const std::u16string& name);

class CRoutingDispatch : public DualInterface<IRoutingDispatch>,
                         public IRouteListerEvents11,
                         public IProgressCtrl,
                         public IConnectionPointContainer,
                         public StationsChangeSink {
public:
    CRoutingDispatch();
    CRoutingDispatch(const CRoutingDispatch&) = delete;
    CRoutingDispatch& operator=(const CRoutingDispatch&) = delete;

    // Binds the facade to the view's new layer model (null: none): an initialised facade
    // withdraws its advises and destroys its route first. view: the view itself (borrowed).
    void ConnectRouteLister(IRoutingView3* view, IUnknown* model);
    // Releases the route, the advises and the host sinks (the view's final release).
    void DisconnectFacade();

    // IRoutingDispatch_5_7_1_10
    HRESULT CalcRoute(VARIANT_BOOL adaptStations) override;
    HRESULT CalcNextAltRoute() override;
    HRESULT CalcDistance(LONG* distance, LONG* duration) override;
    HRESULT get_SurroundingRect(LONG altRoute, LONG* left, LONG* top, LONG* right,
                                LONG* bottom) override;
    HRESULT get_NumRoutes(LONG* pVal) override;
    HRESULT get_Stations(IStations** pVal) override;
    HRESULT put_Stations(IStations* newVal) override;
    HRESULT put_DrawRoute(LONG altRoute, VARIANT_BOOL newVal) override;
    HRESULT get_DrawRoute(LONG altRoute, VARIANT_BOOL* pVal) override;
    HRESULT put_DrawStations(VARIANT_BOOL newVal) override;
    HRESULT get_DrawStations(VARIANT_BOOL* pVal) override;
    HRESULT put_DrawFlags(VARIANT_BOOL newVal) override;
    HRESULT get_DrawFlags(VARIANT_BOOL* pVal) override;
    HRESULT put_DrawSigns(VARIANT_BOOL newVal) override;
    HRESULT get_DrawSigns(VARIANT_BOOL* pVal) override;
    HRESULT put_DrawCorridorObjects(VARIANT_BOOL newVal) override;
    HRESULT get_DrawCorridorObjects(VARIANT_BOOL* pVal) override;
    HRESULT put_RouteExpansion(LONG newVal) override;
    HRESULT get_RouteExpansion(LONG* pVal) override;
    HRESULT put_AltRouteExpansion(LONG newVal) override;
    HRESULT get_AltRouteExpansion(LONG* pVal) override;
    HRESULT put_RouteColor(LONG altRoute, ULONG newVal) override;
    HRESULT get_RouteColor(LONG altRoute, ULONG* pVal) override;
    HRESULT get_SignColors(LONG roadTyp, ULONG* textColor, ULONG* backColor) override;
    HRESULT put_SignColors(LONG roadTyp, ULONG textColor, ULONG backColor) override;
    HRESULT put_TimeFactor(LONG newVal) override;
    HRESULT get_TimeFactor(LONG* pVal) override;
    HRESULT CalcTimeFactor(LONG costPerKm, LONG costPerHour) override;
    HRESULT put_OptimizeSequenceMode(SHORT newVal) override;
    HRESULT get_OptimizeSequenceMode(SHORT* pVal) override;
    HRESULT put_TouristicFactor(LONG newVal) override;
    HRESULT get_TouristicFactor(LONG* pVal) override;
    HRESULT put_SpeedTable(SHORT hiWyF, SHORT hiWyM, SHORT hiWyS, SHORT federalF, SHORT federalM,
                           SHORT federalS, SHORT countyF, SHORT countyM, SHORT countyS, SHORT cityF,
                           SHORT cityM, SHORT cityS, SHORT ferry1, SHORT ferry2,
                           SHORT residentRestricted) override;
    HRESULT put_Closings(VARIANT_BOOL truck, VARIANT_BOOL over28t, VARIANT_BOOL hazardMaterials,
                         VARIANT_BOOL hazard2Water, VARIANT_BOOL routeBy77a) override;
    HRESULT CancelRouting() override;
    HRESULT CalcRouteAsync(VARIANT_BOOL adaptStations) override;
    HRESULT CalcAltRouteAsync() override;
    HRESULT CheckConnection(LONG x, LONG y, LONG dir, LONG* newX, LONG* newY,
                            VARIANT_BOOL* connectable) override;
    HRESULT CheckConnectionAsync(LONG x, LONG y, LONG dir) override;
    HRESULT CalcDistanceAsync() override;
    HRESULT CalcTimeFactorAsync(LONG costPerKm, LONG costPerHour) override;
    HRESULT ResetRoute() override;
    HRESULT get_RouteList(LONG altRoute, LONG detailLevel, VARIANT_BOOL withCorridorObjects,
                          VARIANT* pVal) override;
    HRESULT CalcDistanceMatrix(VARIANT startStations, VARIANT destStations, VARIANT* distances,
                               VARIANT* durations) override;
    HRESULT CalcDistanceMatrixAsync(VARIANT startStations, VARIANT destStations) override;
    HRESULT get_SpeedTable(SHORT* hiWyF, SHORT* hiWyM, SHORT* hiWyS, SHORT* federalF,
                           SHORT* federalM, SHORT* federalS, SHORT* countyF, SHORT* countyM,
                           SHORT* countyS, SHORT* cityF, SHORT* cityM, SHORT* cityS, SHORT* ferry1,
                           SHORT* ferry2, SHORT* residentRestricted) override;
    HRESULT get_Closings(VARIANT_BOOL* truck, VARIANT_BOOL* over28t, VARIANT_BOOL* hazardMaterials,
                         VARIANT_BOOL* hazard2Water, VARIANT_BOOL* routeBy77a) override;
    HRESULT put_DateTime(DATE dateTime, VARIANT_BOOL start) override;
    // IRoutingDispatch2
    HRESULT put_AddCountryInfo(VARIANT_BOOL newVal) override;
    HRESULT GetCountryListSingle(LONG alt, VARIANT* result) override;
    HRESULT GetCountryListSummedUp(LONG alt, VARIANT* result) override;
    HRESULT GetPauseInfo(LONG altRoute, LONG* buffer, LONG* prescribed, LONG* respite) override;
    HRESULT GetSectionInfo(LONG altRoute, LONG section, VARIANT* result) override;
    HRESULT OptimizeStationSequenceExt(VARIANT stations, VARIANT options) override;
    HRESULT put_Pause(LONG buffer, LONG prescribedDriveTime, LONG prescribedTime,
                      LONG respiteDriveTime, LONG respiteTime) override;
    // IRoutingDispatch3
    HRESULT DoRoadMatching(VARIANT trail) override;
    HRESULT MatchSegment(VARIANT points) override;
    HRESULT CalcIsochrones() override;

    // IRouteListerEvents11 (the facade's sink on its route lister)
    HRESULT OnCalculated(IRoute* route, LONG altRoute, LONG distance, LONG duration) override;
    HRESULT OnError(IRoute* route, LONG errorCode, LONG altRoute, BSTR errorText) override;
    HRESULT OnListed(IRoute* route) override;
    HRESULT OnNextRoute() override { return S_OK; }
    HRESULT OnStationsOptimized(IRoute*, VARIANT) override { return S_OK; }
    HRESULT OnTimeFactorCalculated(DOUBLE timeFactor) override;
    HRESULT OnConnectionChecked(LONG result, LONG objId, LONG x, LONG y) override;
    HRESULT OnNextNode(LONG, LONG, LONG, LONG) override { return S_OK; }
    HRESULT OnSegmentRead(LONG, VARIANT) override { return S_OK; }
    HRESULT OnNetStatesSet(LONG) override { return S_OK; }
    HRESULT OnTrafficInformationSet(LONG) override { return S_OK; }
    HRESULT OnMatrixCalculated(IRoute* route, VARIANT distances, VARIANT durations) override;
    HRESULT OnStationsOptimizedExt(IRoute* route, LONG result, VARIANT stationsExt) override;
    HRESULT OnNetPreloaded() override { return S_OK; }
    HRESULT OnIsochronsCalculated(IRoute* route, VARIANT result) override;
    HRESULT OnSegmentMatched(VARIANT result) override;
    HRESULT OnRoadMatchingCriticals(VARIANT criticalTrailIndices) override;
    // IProgressCtrl
    HRESULT OnNotifyProgress(BSTR taskInfo, LONG progress, VARIANT_BOOL* proceed) override;
    // IConnectionPointContainer: the one point of IRoutingDispatchEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    // StationsChangeSink: hands the changed stations to the route and refreshes the view.
    void OnStationsChanged() override;

    // For tests only: the running task and the query text of the last get_RouteList.
    EDispatchTask BusyTaskForTesting() const noexcept { return m_busyTask.load(); }
    std::u16string LastRouteListQueryForTesting() const { return m_lastQuery; }

protected:
    // Virtual: the option tree is a friend, to which the destructor is accessible.
    virtual ~CRoutingDispatch();
    std::span<const DispatchName>
    DispatchNames(const IRoutingDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const IRoutingDispatch* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    // The view's refresh of the whole map, after the stations changed.
    virtual void RefreshWholeMap() = 0;

private:
    // The option tree runs the initialisation and the lock of the facade it belongs to.
    friend class CRoutingOptionFacades;

    // Runs body; a throw becomes E_FAIL with error info under iid: text, or the caught
    // description when text is null. With endsTask the failure also ends the running task, as
    // every failure reported through ReportDispatchError does.
    template <typename Body>
    HRESULT Guard(const char16_t* text, bool endsTask, REFIID iid, Body&& body) noexcept;
    template <typename Body>
    HRESULT Guard(const char16_t* text, bool endsTask, Body&& body) noexcept {
        return Guard(text, endsTask, IID_IRoutingDispatch, static_cast<Body&&>(body));
    }
    // As Guard, with the member's preamble inside it: takes the facade's lock, then
    // EnsureInitialized(task) (whose failure is the answer), then runs body under the lock;
    // a body that takes a CSyncLock& is handed the lock, to let go of it before it calls out.
    template <typename Body>
    HRESULT GuardInitialized(const char16_t* text, bool endsTask, REFIID iid, EDispatchTask task,
                             Body&& body) noexcept;
    template <typename Body>
    HRESULT GuardInitialized(const char16_t* text, bool endsTask, EDispatchTask task,
                             Body&& body) noexcept {
        return GuardInitialized(text, endsTask, IID_IRoutingDispatch, task,
                                static_cast<Body&&>(body));
    }
    HRESULT EnsureInitialized(EDispatchTask task);
    // The steps of the initialisation after the busy check.
    HRESULT InitializeRouting();
    void ReleaseRouting();
    HRESULT ReportDispatchError(const char16_t* text, HRESULT hr);
    // Ends the busy task when it is task; false (nothing changes) for any other.
    bool EndTask(EDispatchTask task);
    HRESULT StartCalculation(bool simple, bool wait);
    HRESULT WaitForCompletion();
    void CompleteWaiting(HRESULT result);
    HRESULT AdaptStations();
    HRESULT HandMatrixSettings();
    // The cached settings from the route's own options: its section list's speed table, time
    // factor and touristic factor, its general list's five closings and optimisation mode.
    HRESULT ReadRouteOptions();
    bool IsOwnRoute(IRoute* route);
    // Raises event id to the host sinks; args in declaration order, cleared afterwards.
    void RaiseEvent(DISPID id, std::vector<VARIANT> args);
    void RaiseResult(bool success, LONG altRoute, LONG distance, LONG duration, bool listed,
                     bool optimized, const char16_t* text);
    HRESULT DrawSymbol(ERoutingView symbol, VARIANT_BOOL value);
    HRESULT DrawSymbol(ERoutingView symbol, VARIANT_BOOL* value);
    // The view's expansion of the route (alternative false) or of the alternatives (true); the
    // setter keeps the other one as it is.
    HRESULT PutExpansion(bool alternative, LONG value, const char16_t* error);
    HRESULT GetExpansion(bool alternative, LONG* value, const char16_t* error);
    // The current drawn-route mask of the view (bit k: alternative k).
    HRESULT DrawnRoutes(std::array<bool, 5>& drawn);

    CSyncMutex m_lock;
    CSyncEvent m_completion{FALSE};
    ComPtr<IRouteLister15> m_routeLister;
    IRoutingView3* m_view = nullptr; // the view itself (this object), borrowed
    ComPtr<IRoute> m_route;
    ComPtr<IRouteOptions12> m_routeOptions;
    ComPtr<IDrivingOptions> m_drivingOptions; // the route options' driving interface
    LONG m_touristicFactor = 0;
    // Motorway, federal, county and city roads (fast, medium, slow), ferries 1 and 2, residents.
    std::array<uint8_t, 15> m_speedTable = kDefaultSpeedTable;
    // Truck, over 28 t, hazardous goods, water-hazardous goods, driving ordinance.
    std::array<bool, 5> m_closings{};
    SHORT m_optimizeSequenceMode = 0;
    ComPtr<IStations> m_stations;
    CStations* m_ownStations = nullptr; // the facade's own collection while it is m_stations
    bool m_initialized = false;
    std::atomic<EDispatchTask> m_busyTask{dtNone};
    std::atomic<bool> m_waiting{false};
    HRESULT m_result = S_OK;
    std::u16string m_errorText;
    std::atomic<LONG> m_numRoutes{0};
    LONG m_distance = 0;
    LONG m_duration = 0;
    LONG m_timeFactor = -1;
    LONG m_connectionX = 0;
    LONG m_connectionY = 0;
    DWORD m_eventsCookie = 0;
    DWORD m_progressCookie = 0;
    std::u16string m_lastQuery;
    ConnectionPoint m_events;
};

} // namespace rtg
