/*
 * Runs one router per process that clients share: requests become commands on a queue, a worker
 * runs them, and results return through notifications. The first registered client creates the
 * router and starts the queue; when the last one leaves, the router is normally stopped and
 * destroyed. The request methods read the option lists on the caller's thread and hand them to a
 * command, then return while the command waits for the worker. The Dispatch methods pass a result
 * to the active client and keep the client's exceptions away from the caller. Engine access from
 * other threads takes the layer mutex that the commands hold while they work.
 */
#include "routing/engine/router/Router.h"

#include "common/bstr/ExtPath.h"
#include "common/sync/SyncObject.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/fs/TextCodec.h"
#include "routing/base/RtgException.h"
#include "routing/engine/router/LookupCommands.h"
#include "routing/engine/router/RouteCommands.h"
#include "routing/engine/router/RouterCommands.h"
#include "routing/engine/router/SetCommands.h"
#include "routing/engine/search/Stations.h"

#include <mutex>
#include <utility>

namespace rtg {
namespace {

// The singleton and what the next one is made of; creation and destruction of the router
// happen under g_routerLock, so registrations and unregistrations from several threads see
// one router at a time.
std::mutex g_routerLock;
std::unique_ptr<CRouter> g_router; // guarded by g_routerLock; g_routerView is its lock-free copy
std::atomic<CRouter*> g_routerView{nullptr};
// Copied into a router when it is created, so a change here reaches the next router and leaves a
// living one alone.
EngineFactories g_factories;                  // guarded by g_routerLock
LayerObjectFactory* g_layerFactory = nullptr; // guarded by g_routerLock

std::string Narrow(const std::u16string& text) {
    return platform::fs::Utf16ToUtf8(text);
}

// The router's copy of a VARIANT, taken over from the command (left empty) and cleared once
// the client has had its own by value.
OwnedVariant TakeOver(VARIANT& value) noexcept {
    // VariantInit marks the source as VT_EMPTY without freeing anything, unlike VariantClear. That
    // is what is needed here, because the content now belongs to the owned copy and clearing the
    // source would free it a second time.
    OwnedVariant owned = OwnedVariant::Adopt(value);
    VariantInit(&value);
    return owned;
}

} // namespace

// The queue receives the context while its pointers are still unset; the body fills them. This is
// early enough because Start is called later, from RegisterClient, so a command finds the
// registry, the distance manager and the progress meter in place.
CRouter::CRouter(EngineFactories factories, LayerObjectFactory* layerFactory)
    : m_registry(&m_context), m_progress(&m_context),
      m_distanceManager(std::make_unique<CDistanceManager>(std::move(factories), layerFactory)),
      m_queue(m_context) {
    m_context.registry = &m_registry;
    m_context.distanceManager = m_distanceManager.get();
    m_context.progress = &m_progress;
    m_distanceManager->SetProgressMeter(&m_progress);
    // The engine belongs to the worker: it goes when the worker ends.
    m_queue.SetWorkerEndAction([this] {
        // The sequencer goes first because its matrix callback routes through the distance
        // manager's facade, which the next line gives up. With the flag cleared, the next
        // StartEngineLocked takes its locked path again and starts a new engine.
        m_sequencer.reset();
        m_distanceManager->ReleaseEngine();
        m_bEngineStarted.store(false);
    });
}

CRouter::~CRouter() {
    // The worker has to be gone before the members are destroyed, since its end action still uses
    // the sequencer, the distance manager and the started flag. After UnregisterClient this is the
    // second stop of the same queue, and when RegisterClient fails early the queue may not have
    // been started at all.
    m_queue.StopAndWait();
}

void CRouter::SetEngineFactoriesForTesting(EngineFactories factories,
                                           LayerObjectFactory* layerFactory) {
    // The same lock that RegisterClient holds while it copies these two values, so a router is not
    // built from a new factory set and an old layer factory.
    std::lock_guard lock(g_routerLock);
    g_factories = std::move(factories);
    g_layerFactory = layerFactory;
}

// Null before the first registration and again once the router is destroyed. It must not take
// g_routerLock: UnregisterClient holds that lock while it waits for the worker to end, so a worker
// that asked for the instance under the lock would block both threads for good.
CRouter* CRouter::Instance() noexcept {
    return g_routerView.load();
}

// Reports failure only through the router pointer: it is null after missing arguments or an
// exception, and clientId is written only on success. Callers therefore have to test the pointer
// and not the id.
void CRouter::RegisterClient(IRouterClient* client, int32_t* clientId, CRouter** router) {
    if (router == nullptr) {
        return;
    }
    *router = nullptr;
    if (client == nullptr || clientId == nullptr) {
        return;
    }
    try {
        std::lock_guard lock(g_routerLock);
        bool created = false;
        if (g_router == nullptr) {
            // The constructor is private, so make_unique cannot reach it.
            g_router.reset(new CRouter(g_factories, // NOLINT(cppcoreguidelines-owning-memory)
                                       g_layerFactory));
            g_routerView.store(g_router.get());
            created = true;
        }
        CRouter& self = *g_router;
        int32_t id = 0;
        bool first = false;
        try {
            {
                std::lock_guard ids(self.m_idLock);
                // The counter steps over 0, which is reserved as no client's id: after -2 comes
                // -1, and after -1 comes 1. An id is used up even when the registration after it
                // fails, so a failed attempt leaves a gap and no reuse.
                id = self.m_nextClientId;
                self.m_nextClientId = id == -1 ? 1 : id + 1;
            }
            self.m_registry.Add(id, client);
            // Decided by the count and not by whether the router was just created. A router that
            // UnregisterClient left idle, because its last client went from inside a notification,
            // gets its next first client here without being new, and Start must be called for it
            // as well.
            first = self.m_registry.RegisteredCount() == 1;
            if (first) {
                self.m_queue.Start();
            }
        } catch (...) {
            // Only a router made by this very call is taken down; an older one may be serving
            // other clients. The view is cleared before the reset so that Instance stops handing
            // out the pointer before the object goes.
            if (created) {
                g_routerView.store(nullptr);
                g_router.reset();
            }
            throw;
        }
        *clientId = id;
        *router = &self;
    } catch (...) {
        *router = nullptr;
    }
}

// Removes the client and, when it was the last one, ends the worker and destroys this very object,
// so the caller must not touch its router pointer after the last client has left. E_FAIL means
// that the id was not registered. Once the entry is gone the answer is S_OK, even if stopping the
// worker fails, because the client itself has been unregistered.
HRESULT CRouter::UnregisterClient(int32_t clientId) {
    // The mutex is a global and not a member, so the guard can still release it on return after
    // the router has been destroyed inside this method.
    std::lock_guard lock(g_routerLock);
    // The registry drops the active connection together with its entry. Deactivating by the
    // id beforehand would, for 0 (never a client's id), end another client's connection
    // while its command runs, although nothing is unregistered.
    if (!m_registry.Remove(clientId)) {
        return E_FAIL;
    }
    // A client a running broadcast still holds is gone already: the last registered client
    // takes the router with it.
    if (m_registry.RegisteredCount() != 0) {
        return S_OK;
    }
    if (m_queue.OnWorker()) {
        // The last client left from inside one of its notifications: the worker cannot wait
        // for its own end, so the router stays, idle, for the next client (or the process's
        // end).
        return S_OK;
    }
    try {
        // Waits for the worker while g_routerLock is held, so no client can register with a router
        // that is about to go. A RegisterClient on another thread waits and then creates a new
        // router.
        m_queue.StopAndWait();
        if (g_router.get() == this) {
            g_routerView.store(nullptr);
            // Destroys this router: nothing of it is touched afterwards.
            g_router.reset();
        }
    } catch (...) {
        // The router stays as it was.
    }
    return S_OK;
}

// Replaces the registry's RtgException by one with a fixed code and text, so a command whose
// client has left fails with E_FAIL and a message naming the reason. Exceptions of other types
// pass through unchanged.
void CRouter::ActivateConnection(int32_t clientId) {
    try {
        m_registry.Activate(clientId);
    } catch (const RtgException&) {
        throw RtgException(ExtBSTR(u"ActivateConnection"), E_FAIL,
                           ExtBSTR("No client for calculation!"));
    }
}

void CRouter::DeactivateConnection(int32_t clientId) {
    m_registry.Deactivate(clientId);
}

int32_t CRouter::Post(std::unique_ptr<EngineCommand> command, int32_t* id) {
    return m_queue.Post(std::move(command), id);
}

HRESULT CRouter::CancelCommand(int32_t /*unused1*/, int32_t /*unused2*/, int32_t commandId) {
    return com::QuietGuarded(E_FAIL, [&] { return m_queue.Cancel(commandId); });
}

int32_t CRouter::CalcTimeFactor(const std::u16string& path, int32_t clientId, int32_t* id,
                                int32_t costPerKm, int32_t costPerHour) {
    if (id == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        return Post(std::make_unique<CalcTimeFactorCommand>(*this, clientId, ExtBSTR(path.c_str()),
                                                            costPerKm, costPerHour),
                    id);
    });
}

// Only the general options are needed here, so this reads them itself instead of going through
// PostWithOptions. A failure of the options object is returned with its own code and nothing is
// posted.
int32_t CRouter::CheckConnection(int32_t clientId, int32_t* id, IRouteOptions* options, int32_t x,
                                 int32_t y, int32_t direction, int16_t linkType) {
    if (id == nullptr) {
        return E_POINTER;
    }
    if (options == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        OwnedVariant general;
        const HRESULT hr = options->GetGeneralOptions(&general.Get());
        if (FAILED(hr)) {
            return hr;
        }
        tStation station;
        // The station is described by its coordinates and link type alone; node and segment id
        // stay 0. It is then packed into a VARIANT, the form in which the command takes its
        // stations.
        station.XCoord = x;
        station.YCoord = y;
        station.NodeID = 0;
        station.SegmentID = 0;
        station.LinkType = linkType;
        OwnedVariant stationForm;
        station.MakeVariant(stationForm.Get());
        return Post(std::make_unique<CheckConnectionCommand>(*this, clientId, stationForm.Get(),
                                                             general.Get(), direction),
                    id);
    });
}

// Common path of the three route requests, which differ in the mode and in which of net state,
// receiver and parameter file they supply. The options are read now, on the caller's thread, so
// later changes to the options object do not affect the posted command. The result block is only
// borrowed: it has to stay alive until the command is done with it.
int32_t CRouter::PostRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                           IRouteOptions* options, const VARIANT& stations, int32_t mode,
                           IUnknown* netState, IUnknown* receiver,
                           const std::u16string& parameterFile) {
    if (id == nullptr || options == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        OwnedVariant general;
        OwnedVariant sections;
        const HRESULT hr = options->GetAllRoutingOptions(&general.Get(), &sections.Get());
        if (FAILED(hr)) {
            return hr;
        }
        return Post(std::make_unique<CRouteCalculationCommand>(
                        *this, clientId, results, stations, general.Get(), sections.Get(), mode,
                        netState, ExtBSTR(parameterFile.c_str()), receiver),
                    id);
    });
}

int32_t CRouter::CalcRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                           IRouteOptions* options, const VARIANT& stations, IUnknown* netState,
                           IUnknown* receiver, const std::u16string& parameterFile) {
    return PostRoute(results, clientId, id, options, stations, CRouteCalculationCommand::kModeRoute,
                     netState, receiver, parameterFile);
}

int32_t CRouter::CalcRouteAsync(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                IRouteOptions* options, const VARIANT& stations,
                                IUnknown* receiver) {
    return PostRoute(results, clientId, id, options, stations, CRouteCalculationCommand::kModeAsync,
                     nullptr, receiver, u"");
}

// Continues the alternatives of the route already in the result block, so the block has to be the
// one an earlier calculation filled. No receiver and no parameter file are passed on.
int32_t CRouter::CalcNextAltRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                  IRouteOptions* options, const VARIANT& stations,
                                  IUnknown* netState) {
    return PostRoute(results, clientId, id, options, stations,
                     CRouteCalculationCommand::kModeNextAlternative, netState, nullptr, u"");
}

// Reads both option lists and lets make build the command from them. The make function runs at
// most once and before this method returns, which is why the callers' lambdas may capture their
// parameters and locals by reference. The two VARIANTs are freed on return, so a command has to
// keep copies, as CRouteOptionsCommand does. When the options cannot be read, make is not called.
int32_t CRouter::PostWithOptions(
    int32_t* id, IRouteOptions* options,
    const std::function<std::unique_ptr<EngineCommand>(const VARIANT&, const VARIANT&)>& make) {
    if (id == nullptr || options == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        OwnedVariant general;
        OwnedVariant sections;
        const HRESULT hr = options->GetAllRoutingOptions(&general.Get(), &sections.Get());
        if (FAILED(hr)) {
            return hr;
        }
        return Post(make(general.Get(), sections.Get()), id);
    });
}

int32_t CRouter::OptimizeStationSequence(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                         IRouteOptions* options, const VARIANT& stations) {
    return PostWithOptions(id, options, [&](const VARIANT& general, const VARIANT& sections) {
        return std::make_unique<OptimizeCommand>(*this, clientId, results, stations, general,
                                                 sections);
    });
}

int32_t CRouter::OptimizeStationSequenceExt(RouteResultBlock* results, int32_t clientId,
                                            int32_t* id, IRouteOptions* options,
                                            const VARIANT& stationsExt, const VARIANT& parameters,
                                            bool matrixFallback) {
    return PostWithOptions(id, options, [&](const VARIANT& general, const VARIANT& sections) {
        return std::make_unique<OptimizeExtCommand>(*this, clientId, results, stationsExt,
                                                    parameters, general, sections, matrixFallback);
    });
}

// Copies the isochrone settings into a plain request before posting, so the worker does not need
// the caller's options object. The limits stay a local VARIANT that outlives the PostWithOptions
// call, during which the command is built.
int32_t CRouter::CalcIsochrones(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                IRouteOptions* options, IIsochroneOptions* isochrones) {
    if (isochrones == nullptr) {
        return E_POINTER;
    }
    CCalcIsochronesCommand::Request request;
    OwnedVariant limits;
    LONG x = 0;
    LONG y = 0;
    ELimitType limitType{};
    ESmoothingFilter filter{};
    ESearchMode mode{};
    // The getters run in order and the first failure stops the chain. Its own code is dropped in
    // favour of E_FAIL, and since this happens before PostWithOptions, nothing is posted with
    // half-read settings.
    if (FAILED(isochrones->get_CenterX(&x)) || FAILED(isochrones->get_CenterY(&y)) ||
        FAILED(isochrones->get_LimitType(&limitType)) ||
        FAILED(isochrones->get_Limits(&limits.Get())) ||
        FAILED(isochrones->get_SmoothingFilter(&filter)) ||
        FAILED(isochrones->get_SearchMode(&mode))) {
        return E_FAIL;
    }
    request.centreX = x;
    request.centreY = y;
    request.limitType = static_cast<int32_t>(limitType);
    request.smoothingFilter = static_cast<int32_t>(filter);
    request.searchMode = static_cast<int32_t>(mode);
    return PostWithOptions(id, options, [&](const VARIANT& general, const VARIANT& sections) {
        return std::make_unique<CCalcIsochronesCommand>(*this, clientId, results, general, sections,
                                                        request, limits.Get());
    });
}

// Differs from the other option-based requests in how it fails: a null id is answered with
// E_POINTER, while missing or unreadable options are raised as an RtgException carrying the code
// and a text, inside RtgRethrowing under this method's name. The other requests return such codes
// directly.
int32_t CRouter::MatCalc(RouteResultBlock* results, int32_t clientId, int32_t* id,
                         IRouteOptions* options, const VARIANT& starts, const VARIANT& destinations,
                         IUnknown* netState, bool partialResults, bool singleRouteFallback,
                         int32_t distanceLimit, int32_t timeLimit, IUnknown* receiver) {
    if (id == nullptr) {
        return E_POINTER;
    }
    return RtgRethrowing(u"MatCalc", [&]() -> int32_t {
        if (options == nullptr) {
            throw RtgException(E_POINTER, ExtBSTR("no route options"));
        }
        OwnedVariant general;
        OwnedVariant sections;
        const HRESULT hr = options->GetAllRoutingOptions(&general.Get(), &sections.Get());
        if (FAILED(hr)) {
            throw RtgException(hr, ExtBSTR("the route options could not be read"));
        }
        CCalcMatrixCommand::Request request;
        request.partialResults = partialResults;
        request.singleRouteFallback = singleRouteFallback;
        request.distanceLimit = distanceLimit;
        request.timeLimit = timeLimit;
        return Post(std::make_unique<CCalcMatrixCommand>(
                        *this, clientId, results, starts, destinations, general.Get(),
                        sections.Get(), netState, request, receiver),
                    id);
    });
}

int32_t CRouter::SetTrafficInformation(const std::u16string& path, int32_t clientId, int32_t* id,
                                       const VARIANT& rows) {
    if (id == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        return Post(
            std::make_unique<CSetTrafficInfoCommand>(*this, clientId, ExtBSTR(path.c_str()), rows),
            id);
    });
}

int32_t CRouter::MatchSegment(const std::u16string& path, int32_t clientId, int32_t* id,
                              const VARIANT& points) {
    if (id == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        return Post(std::make_unique<CSegmentMatchingCommand>(*this, clientId,
                                                              ExtBSTR(path.c_str()), points),
                    id);
    });
}

int32_t CRouter::DoRoadMatching(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                IRouteOptions* options, const VARIANT& stations,
                                const VARIANT& trail, int32_t minimumDistance,
                                int32_t minimumCount) {
    return PostWithOptions(id, options, [&](const VARIANT& general, const VARIANT& sections) {
        return std::make_unique<CRoadMatchingCommand>(*this, clientId, results, stations, general,
                                                      sections, trail, minimumDistance,
                                                      minimumCount);
    });
}

int32_t CRouter::ReadSegment(const std::u16string& path, int32_t clientId, int32_t* id,
                             int32_t segmentHigh, int32_t segmentLow, IUnknown* netState,
                             bool useRoadEditor, uint16_t language) {
    if (id == nullptr) {
        return E_POINTER;
    }
    return RtgRethrowing(u"CRouter::ReadSegment", [&] {
        return Post(std::make_unique<CReadSegmentCommand>(*this, clientId, ExtBSTR(path.c_str()),
                                                          netState, segmentHigh, segmentLow,
                                                          useRoadEditor, language),
                    id);
    });
}

int32_t CRouter::GetFerries(const std::u16string& path, int32_t clientId, int32_t* id, int32_t x,
                            int32_t y, int32_t radius, uint16_t language) {
    return RtgRethrowing(u"CRouter::GetFerries", [&] {
        return Post(std::make_unique<CGetFerriesCommand>(*this, clientId, ExtBSTR(path.c_str()), x,
                                                         y, radius, language),
                    id);
    });
}

// Shares CMapIDCommand with GetProviderIDBySegmentID. Each direction fills its own pair of
// arguments and passes 0 for the other pair: here country and provider id are set and both segment
// halves are 0.
int32_t CRouter::GetSegmentIDByProviderID(const std::u16string& path, int32_t clientId, int32_t* id,
                                          int32_t countryCode, int32_t providerId) {
    return RtgRethrowing(u"CRouter::GetSegmentIDByProviderID", [&] {
        return Post(std::make_unique<CMapIDCommand>(*this, clientId, ExtBSTR(path.c_str()),
                                                    countryCode, providerId, 0, 0),
                    id);
    });
}

int32_t CRouter::GetProviderIDBySegmentID(const std::u16string& path, int32_t clientId, int32_t* id,
                                          int32_t segmentHigh, int32_t segmentLow) {
    return RtgRethrowing(u"CRouter::GetProviderIDBySegmentID", [&] {
        return Post(std::make_unique<CMapIDCommand>(*this, clientId, ExtBSTR(path.c_str()), 0, 0,
                                                    segmentHigh, segmentLow),
                    id);
    });
}

// Creates the default steps on first use, unless SetRouteSteps has put others in place. There is
// no lock around the check, in keeping with the steps being used by commands on the worker.
RouteSteps& CRouter::Steps() {
    if (!m_steps) {
        m_steps = std::make_unique<RouteSteps>(*this);
    }
    return *m_steps;
}

// Destroys the steps used so far, so a reference obtained from Steps before this call must not be
// used afterwards. Passing null brings the default steps back, as the next call of Steps creates
// them.
void CRouter::SetRouteSteps(std::unique_ptr<RouteSteps> steps) {
    m_steps = std::move(steps);
}

// Built on first use and dropped when the worker ends. The matrix callback captures this router,
// which is sound because the sequencer is a member and goes no later than the router does.
SequenceOptimizer& CRouter::Sequencer() {
    if (!m_sequencer) {
        // The road matrix of the stops: one route per ordered pair through the facade; a pair
        // without route is marked negative.
        auto matrix = [this](const std::vector<tourvy::CoordinatePair>& points, bool /*fallback*/) {
            // Row by row with the start as the row: for 3 points there are 9 cells, and the pair
            // from 1 to 2 is at 1 * 3 + 2 = 5. Both directions of a pair are routed, since they
            // may differ, which makes 6 searches for 3 points. The cells from a point to itself
            // keep their initial value.
            std::vector<tourvy::MatrixCell> cells(points.size() * points.size());
            // Fetched anew for each matrix and not kept by the sequencer, because the engine can
            // be restarted between two uses. Without an engine the pairs of different points are
            // marked as having no route.
            EngineFacade* facade = m_distanceManager->Facade();
            for (size_t from = 0; from < points.size(); ++from) {
                for (size_t to = 0; to < points.size(); ++to) {
                    tourvy::MatrixCell& cell = cells[from * points.size() + to];
                    if (from == to) {
                        continue;
                    }
                    int32_t length = -1;
                    int32_t time = -1;
                    const std::vector<LinkPoint> pair{
                        LinkPoint{static_cast<double>(points[from].x),
                                  static_cast<double>(points[from].y)},
                        LinkPoint{static_cast<double>(points[to].x),
                                  static_cast<double>(points[to].y)}};
                    // A failed search may have written to length or time before it gave up, so
                    // both are set back to -1. Otherwise a partial value could pass for a real
                    // route.
                    if (facade == nullptr || !facade->CalcRouteThroughPoints(pair, length, time)) {
                        length = -1;
                        time = -1;
                    }
                    cell.distance = length;
                    cell.time = time;
                }
            }
            return cells;
        };
        m_sequencer = std::make_unique<SequenceOptimizer>(ExtPath::GetModuleDirectory().ToNarrow(),
                                                          std::move(matrix));
    }
    return *m_sequencer;
}

// Also returns true when the call threw: the exception is swallowed so that a faulty client cannot
// break the command that is notifying it. The dispatch methods below ignore the returned value.
bool CRouter::CallActive(const std::function<void(IRouterClient&)>& call) {
    try {
        return m_registry.CallActive(call);
    } catch (...) {
        // What a client throws stays with the client.
        return true;
    }
}

void CRouter::DispatchError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                            const char16_t* text, IUnknown* receiver) {
    ReportError(id, results, code, altRoute, text, receiver);
}

// Returns the client's answer to the command. It stays 0 when the command was cancelled, when no
// client is called and when the client throws, since the assignment happens only after OnListed
// has returned.
int32_t CRouter::DispatchListed(int32_t id, RouteResultBlock* results, int32_t first, int32_t last,
                                IUnknown* receiver) {
    int32_t answer = 0;
    if (Cancelled()) {
        return 0;
    }
    CallActive(
        [&](IRouterClient& c) { answer = c.OnListed(id, results, first, last, true, receiver); });
    return answer;
}

void CRouter::DispatchOptimized(int32_t id, RouteResultBlock* results, VARIANT& stations) {
    // Taken over before the cancel test on purpose: the caller's VARIANT is then emptied and its
    // content freed on return, whether the client is called, throws or is skipped after a cancel.
    // The other dispatch methods with a VARIANT result follow the same order.
    const OwnedVariant ownedStations = TakeOver(stations);
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnOptimized(id, results, ownedStations.Get()); });
    }
}

void CRouter::DispatchTimeFactor(int32_t id, double factor) {
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnTimeFactorCalculated(id, factor); });
    }
}

void CRouter::DispatchConnectionChecked(int32_t id, int32_t result, int32_t nodeId, int32_t x,
                                        int32_t y) {
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnConnectionChecked(id, result, nodeId, x, y); });
    }
}

void CRouter::DispatchSegmentRead(int32_t id, int32_t result, VARIANT& segment) {
    const OwnedVariant ownedSegment = TakeOver(segment);
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnSegmentRead(id, result, ownedSegment.Get()); });
    }
}

void CRouter::DispatchTrafficInformationSet(int32_t id, int32_t result) {
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnTrafficInformationSet(id, result); });
    }
}

// Both matrices are taken over even if the client is not called. The answer is passed back as in
// DispatchListed, with 0 standing for no answer.
int32_t CRouter::DispatchMatrix(int32_t id, RouteResultBlock* results, VARIANT& distances,
                                VARIANT& durations, IUnknown* receiver) {
    const OwnedVariant ownedDistances = TakeOver(distances);
    const OwnedVariant ownedDurations = TakeOver(durations);
    int32_t answer = 0;
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) {
            answer = c.OnMatrixCalculated(id, results, ownedDistances.Get(), ownedDurations.Get(),
                                          receiver);
        });
    }
    return answer;
}

void CRouter::DispatchStationsOptimizedExt(int32_t id, RouteResultBlock* results, int32_t result,
                                           VARIANT& stations) {
    const OwnedVariant ownedStations = TakeOver(stations);
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) {
            c.OnStationsOptimizedExt(id, results, result, ownedStations.Get());
        });
    }
}

void CRouter::DispatchIsochrones(int32_t id, VARIANT& result) {
    const OwnedVariant ownedResult = TakeOver(result);
    if (!Cancelled()) {
        CallActive([&](IRouterClient& c) { c.OnIsochronsCalculated(id, ownedResult.Get()); });
    }
}

// Sent without the test for a cancel made by the methods above; the same goes for the critical
// positions, the ferries and the mapped ids below.
void CRouter::DispatchSegmentMatched(int32_t id, VARIANT& result) {
    const OwnedVariant ownedResult = TakeOver(result);
    CallActive([&](IRouterClient& c) { c.OnSegmentMatched(id, ownedResult.Get()); });
}

void CRouter::DispatchRoadMatchingCriticals(int32_t id, VARIANT& indices) {
    const OwnedVariant ownedIndices = TakeOver(indices);
    CallActive([&](IRouterClient& c) { c.OnRoadMatchingCriticals(id, ownedIndices.Get()); });
}

void CRouter::DispatchFerriesFound(int32_t id, int32_t result, VARIANT& ferries) {
    const OwnedVariant ownedFerries = TakeOver(ferries);
    CallActive([&](IRouterClient& c) { c.OnFerriesFound(id, result, ownedFerries.Get()); });
}

void CRouter::DispatchIDMapped(int32_t id, int32_t result, int32_t segmentHigh, int32_t segmentLow,
                               int32_t countryCode, int32_t providerId) {
    CallActive([&](IRouterClient& c) {
        c.OnIDMapped(id, result, segmentHigh, segmentLow, countryCode, providerId);
    });
}

void CRouter::ReportError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                          const char16_t* text, IUnknown* receiver) {
    // After a cancel only the cancellation itself is reported. Errors that merely follow from
    // breaking the work off are dropped: a -16 for a missing alternative, for instance, does not
    // reach the client once the command is cancelled.
    if (code != rtgcode::Cancelled && Cancelled()) {
        return;
    }
    // Clients get an empty string in place of null, so OnError may read the text without testing
    // it.
    const char16_t* shown = text != nullptr ? text : u"";
    CallActive([&](IRouterClient& c) { c.OnError(id, results, code, altRoute, shown, receiver); });
}

bool CRouter::NotifyProgress(const char16_t* text, int32_t progress, IUnknown* receiver,
                             bool throwOnCancel) {
    return m_registry.ReportProgress(text, progress, receiver, throwOnCancel);
}

// Starts an engine only when there is none; a running one is kept even if it was started on a
// different map. It takes no lock itself, so the caller has to hold the layer mutex, as
// StartEngineLocked does.
void CRouter::EnsureEngine(const std::u16string& mapPath) {
    if (m_distanceManager->Facade() == nullptr) {
        m_distanceManager->StartEngine(mapPath);
    }
    m_bEngineStarted.store(true);
}

// Hands the path to the distance manager even when an engine is already running, in contrast to
// EnsureEngine. This is the one to use when the engine has to be on the given map.
void CRouter::StartEngine(const std::u16string& mapPath) {
    m_distanceManager->StartEngine(mapPath);
    m_bEngineStarted.store(true);
}

void CRouter::StartEngineLocked(const std::u16string& mapPath) {
    // Looked at once without the lock (the usual case: the engine runs), and again under it.
    if (m_bEngineStarted.load()) {
        return;
    }
    // The first call may wait here for a running command, which holds the same mutex. If that
    // command has started the engine in the meantime, EnsureEngine finds the facade and does not
    // start a second one.
    CSyncLock lock(LayerMutex());
    lock.Lock();
    EnsureEngine(mapPath);
}

// Works at once on the calling thread and not through the queue, so it can block until a running
// command gives the layer mutex up. It does not start the engine. A null distance and a failed
// calculation both give E_FAIL.
HRESULT CRouter::CalcRouteDistance(const std::vector<uint64_t>& segments, int32_t* distance) {
    return RtgRethrowing(u"CRouter::CalcRouteDistance", [&]() -> HRESULT {
        CSyncLock lock(LayerMutex());
        lock.Lock();
        if (distance == nullptr) {
            return E_FAIL;
        }
        return m_distanceManager->CalcRouteDistance(segments, *distance) ? S_OK : E_FAIL;
    });
}

// The layer management belongs to the distance manager, so the pointer is good only as long as
// this router lives. With a null out the call merely makes sure that the engine runs.
HRESULT CRouter::GetLayerManagement(const std::u16string& mapPath, CLayerManagement** out) {
    StartEngineLocked(mapPath);
    if (out != nullptr) {
        *out = &m_distanceManager->Layers();
    }
    return S_OK;
}

CLayerManagement* CRouter::GetEngineLayerManagement(const std::u16string& mapPath) {
    StartEngineLocked(mapPath);
    return &m_distanceManager->Layers();
}

toll::CCountryInfo* CRouter::GetCountryInfo(const std::u16string& mapPath) {
    StartEngineLocked(mapPath);
    // StartEngineLocked has released the mutex by now, and the worker may have ended and taken the
    // engine with it. The facade is therefore fetched again under the lock, and null is returned
    // when it is gone.
    CSyncLock lock(LayerMutex());
    lock.Lock();
    EngineFacade* facade = m_distanceManager->Facade();
    return facade != nullptr ? facade->CountryInfo() : nullptr;
}

HRESULT CRouter::SetDynamicDataPath(const std::u16string& mapPath,
                                    const std::u16string& layerPath) {
    StartEngineLocked(mapPath);
    CSyncLock lock(LayerMutex());
    lock.Lock();
    // The path is handed over as UTF-8, the encoding that Narrow produces.
    m_distanceManager->Layers().SetGLLayerPath(Narrow(layerPath));
    return S_OK;
}

HRESULT CRouter::GetDynamicDataPath(ExtBSTR& out) {
    CSyncLock lock(LayerMutex());
    lock.Lock();
    // Asking for the path does not start an engine. Without one the answer is an empty string and
    // still S_OK, so callers cannot take S_OK as a sign that a path is set.
    if (m_distanceManager->Facade() == nullptr) {
        out = ExtBSTR(u"");
    } else {
        out = ExtBSTR(m_distanceManager->Layers().GetGLLayerPath().c_str());
    }
    return S_OK;
}

HRESULT CRouter::SetSegmentBatch(bool on) {
    m_bSegmentBatch.store(on);
    return S_OK;
}

HRESULT CRouter::NextNode(const std::u16string& /*path*/, int32_t /*clientId*/, int32_t* id,
                          int32_t /*x*/, int32_t /*y*/) {
    return id == nullptr ? E_POINTER : E_NOTIMPL;
}

} // namespace rtg
