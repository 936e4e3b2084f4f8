#pragma once
// CRouter: the one process-wide object through which every route lister reaches the routing
// engine. Route listers register as clients; the first registration creates the router and
// its worker thread, the last unregistration stops the worker (commands still queued run
// first, their results go nowhere) and deletes the router.
//
// A client posts commands (Post and the post methods of RouterPosts.h); each runs later on the
// worker and delivers its result, failure and progress through the dispatchers below to the
// active client, the client of the running command. After every command each registered
// client hears OnNextRoute. Every client callback runs on the worker thread; what a client
// throws is swallowed.
//
// Threads: registration, unregistration, posting, cancelling and the direct calls may come from
// any thread. The direct calls that start the engine or use the engine facade
// (GetLayerManagement, GetEngineLayerManagement, GetCountryInfo, SetDynamicDataPath,
// CalcRouteDistance) take the layer management's mutex, which a running command holds from
// its prepare to its finish step, so the facade is never used by two threads at once.
// When the last client unregisters from inside one of its callbacks, on the worker, the worker
// cannot wait for its own end: the router then stays, idle, until the next client registers,
// or until a later last unregistration from another thread deletes it.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Variant.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/layers/LayerManagement.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "routing/engine/manager/CommandQueue.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/RouterClient.h"
#include "routing/engine/manager/WorkerContext.h"
#include "routing/engine/router/SequenceOptimizer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class IRouteOptions;
class IIsochroneOptions;

namespace toll {
class CCountryInfo;
}

namespace rtg {

class RtgException;
class RouteSteps;

class CRouter {
public:
    // Registers a client (borrowed until it unregisters). *router becomes null first; with a
    // null client or clientId nothing is registered. The first client creates the router and
    // starts its worker. On success *clientId is the new id (never 0) and *router the router.
    static void RegisterClient(IRouterClient* client, int32_t* clientId, CRouter** router);
    // The router while one exists (null otherwise).
    static CRouter* Instance() noexcept;
    // For tests only: the engine objects the next router's engine is made of (the real ones by
    // default), so that a test scripts the engine; the layer factory is borrowed and must
    // outlive that router.
    static void SetEngineFactoriesForTesting(EngineFactories factories,
                                             LayerObjectFactory* layerFactory = nullptr);

    // Removes the client; E_FAIL for an id that is not registered. Removing the last client
    // stops the worker and deletes the router, except on the worker itself (the router stays).
    // S_OK otherwise.
    HRESULT UnregisterClient(int32_t clientId);

    // Connection of the running command: the client of clientId becomes the active client (an
    // unknown id leaves it unchanged; an entry without a client throws "No client for
    // calculation!"). Deactivate with 0 or the active id clears it.
    void ActivateConnection(int32_t clientId);
    void DeactivateConnection(int32_t clientId);

    // Queues a command and returns the number of commands queued before it (the running one
    // counts); *id (when not null) and the command get the new command id.
    int32_t Post(std::unique_ptr<EngineCommand> command, int32_t* id);
    // Cancels a command by id (only the third argument is used): 1 for the running command
    // (its client gets OnError -777), 0 for a queued one (it never runs), E_FAIL otherwise.
    HRESULT CancelCommand(int32_t unused1, int32_t unused2, int32_t commandId);

    // Result dispatchers: each calls the active client, if any. Those that deliver a result of
    // the command proper are silent while the running command is cancelled; the segment
    // matching, road matching criticals, ferry and ID mapping dispatchers call even then.
    void DispatchError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                       const char16_t* text, IUnknown* receiver);
    int32_t DispatchListed(int32_t id, RouteResultBlock* results, int32_t first, int32_t last,
                           IUnknown* receiver);
    void DispatchOptimized(int32_t id, RouteResultBlock* results, VARIANT& stations);
    void DispatchTimeFactor(int32_t id, double factor);
    void DispatchConnectionChecked(int32_t id, int32_t result, int32_t nodeId, int32_t x,
                                   int32_t y);
    void DispatchSegmentRead(int32_t id, int32_t result, VARIANT& segment);
    void DispatchTrafficInformationSet(int32_t id, int32_t result);
    int32_t DispatchMatrix(int32_t id, RouteResultBlock* results, VARIANT& distances,
                           VARIANT& durations, IUnknown* receiver);
    void DispatchStationsOptimizedExt(int32_t id, RouteResultBlock* results, int32_t result,
                                      VARIANT& stations);
    void DispatchIsochrones(int32_t id, VARIANT& result);
    void DispatchSegmentMatched(int32_t id, VARIANT& result);
    void DispatchRoadMatchingCriticals(int32_t id, VARIANT& indices);
    void DispatchFerriesFound(int32_t id, int32_t result, VARIANT& ferries);
    void DispatchIDMapped(int32_t id, int32_t result, int32_t segmentHigh, int32_t segmentLow,
                          int32_t countryCode, int32_t providerId);
    // The VARIANT arguments above are handed to the client by value and cleared afterwards.

    // OnError to the active client; nothing while the command is cancelled unless the code is
    // -777. A null text is sent as an empty text.
    void ReportError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                     const char16_t* text, IUnknown* receiver);
    // A progress report to the active client (see ClientRegistry::ReportProgress); throws
    // "Active connection not found" without one.
    bool NotifyProgress(const char16_t* text, int32_t progress, IUnknown* receiver,
                        bool throwOnCancel);

    // Post methods: each builds its command and queues it. The answer is the number of commands
    // queued before it (0 or more) or a failure code, and then nothing is queued: E_POINTER for
    // a null id out, the options' own failure unchanged, E_FAIL for anything else.
    int32_t CalcTimeFactor(const std::u16string& path, int32_t clientId, int32_t* id,
                           int32_t costPerKm, int32_t costPerHour);
    // The station is the point (map units) with an empty description, node and segment id 0
    // and the link type; the general options are the options object's.
    int32_t CheckConnection(int32_t clientId, int32_t* id, IRouteOptions* options, int32_t x,
                            int32_t y, int32_t direction, int16_t linkType);

    // Route calculation: a new route (mode 2, with the road editor's net state, the receiver
    // and an engine parameter file, empty for none), the same without the two (mode 4) and the
    // next alternatives of the block's route (mode 3). The stations and the options'
    // GetAllRoutingOptions lists go into the command. Answers as the post methods above;
    // CalcRouteAsync and CalcNextAltRoute need an id out.
    int32_t CalcRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                      IRouteOptions* options, const VARIANT& stations, IUnknown* netState,
                      IUnknown* receiver, const std::u16string& parameterFile);
    int32_t CalcRouteAsync(RouteResultBlock* results, int32_t clientId, int32_t* id,
                           IRouteOptions* options, const VARIANT& stations, IUnknown* receiver);
    int32_t CalcNextAltRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                             IRouteOptions* options, const VARIANT& stations, IUnknown* netState);

    // The set commands: station order, extended sequencing, isochrones (read from the
    // isochrone options) and the road matrix. Answers as the post methods above; MatCalc
    // answers E_POINTER for a null id out and passes other failures on as RtgException located
    // at "MatCalc".
    int32_t OptimizeStationSequence(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                    IRouteOptions* options, const VARIANT& stations);
    int32_t OptimizeStationSequenceExt(RouteResultBlock* results, int32_t clientId, int32_t* id,
                                       IRouteOptions* options, const VARIANT& stationsExt,
                                       const VARIANT& parameters, bool matrixFallback);
    int32_t CalcIsochrones(RouteResultBlock* results, int32_t clientId, int32_t* id,
                           IRouteOptions* options, IIsochroneOptions* isochrones);
    int32_t MatCalc(RouteResultBlock* results, int32_t clientId, int32_t* id,
                    IRouteOptions* options, const VARIANT& starts, const VARIANT& destinations,
                    IUnknown* netState, bool partialResults, bool singleRouteFallback,
                    int32_t distanceLimit, int32_t timeLimit, IUnknown* receiver);

    // Lookups on the client's map folder and road matching. Answers as the post methods above;
    // ReadSegment answers E_POINTER for a null id out, and ReadSegment, GetFerries and the two
    // ID lookups pass failures on as RtgException located at "CRouter::<name>". The language of
    // a segment read and a ferry search is the map data's language id (MARCTransform; 0 none).
    int32_t SetTrafficInformation(const std::u16string& path, int32_t clientId, int32_t* id,
                                  const VARIANT& rows);
    int32_t MatchSegment(const std::u16string& path, int32_t clientId, int32_t* id,
                         const VARIANT& points);
    int32_t DoRoadMatching(RouteResultBlock* results, int32_t clientId, int32_t* id,
                           IRouteOptions* options, const VARIANT& stations, const VARIANT& trail,
                           int32_t minimumDistance, int32_t minimumCount);
    int32_t ReadSegment(const std::u16string& path, int32_t clientId, int32_t* id,
                        int32_t segmentHigh, int32_t segmentLow, IUnknown* netState,
                        bool useRoadEditor, uint16_t language = 0);
    int32_t GetFerries(const std::u16string& path, int32_t clientId, int32_t* id, int32_t x,
                       int32_t y, int32_t radius, uint16_t language);
    int32_t GetSegmentIDByProviderID(const std::u16string& path, int32_t clientId, int32_t* id,
                                     int32_t countryCode, int32_t providerId);
    int32_t GetProviderIDBySegmentID(const std::u16string& path, int32_t clientId, int32_t* id,
                                     int32_t segmentHigh, int32_t segmentLow);

    // The engine steps of the route calculation (the default steps over the engine facade
    // unless set); set them only while no command runs.
    RouteSteps& Steps();
    void SetRouteSteps(std::unique_ptr<RouteSteps> steps);
    // The stop sequencer: the tour sequencing library from the module's folder over the
    // engine's road matrix. Worker only.
    SequenceOptimizer& Sequencer();
    // Replaces the stop sequencer (set it only while no command runs).
    void SetSequencer(std::unique_ptr<SequenceOptimizer> sequencer) {
        m_sequencer = std::move(sequencer);
    }

    // Direct calls on the caller's thread --------------------------------------------------------
    // The route distance of a segment list through the engine facade: S_OK when it could be
    // measured, E_FAIL otherwise; failures of the call leave as RtgException located at
    // "CRouter::CalcRouteDistance".
    HRESULT CalcRouteDistance(const std::vector<uint64_t>& segments, int32_t* distance);
    // Starts the engine on mapPath when it has none yet, then hands out the layer management
    // (borrowed; it lives as long as the router). Always S_OK.
    HRESULT GetLayerManagement(const std::u16string& mapPath, CLayerManagement** out);
    CLayerManagement* GetEngineLayerManagement(const std::u16string& mapPath);
    toll::CCountryInfo* GetCountryInfo(const std::u16string& mapPath);
    // Starts the engine as above, then sets the dynamic (GL) layer folder. Always S_OK.
    HRESULT SetDynamicDataPath(const std::u16string& mapPath, const std::u16string& layerPath);
    // The dynamic layer folder, empty while there is no engine. Always S_OK.
    HRESULT GetDynamicDataPath(ExtBSTR& out);
    // The segment-read batch flag of the route lister's ReadSegmentBatchBegin/End. It is kept
    // and answered but changes nothing: the net state update already skips a road-editor state
    // equal to the one it applied last, batch or not, so there is nothing left for it to save.
    HRESULT SetSegmentBatch(bool on);
    bool SegmentBatch() const noexcept { return m_bSegmentBatch.load(); }
    // The node walk is not offered: E_POINTER for a null id out, else E_NOTIMPL; nothing runs.
    HRESULT NextNode(const std::u16string& path, int32_t clientId, int32_t* id, int32_t x,
                     int32_t y);

    // What the commands work with.
    WorkerContext& Context() noexcept { return m_context; }
    CDistanceManager& DistanceManager() noexcept { return *m_distanceManager; }
    ClientRegistry& Clients() noexcept { return m_registry; }
    ProgressMeter& Progress() noexcept { return m_progress; }
    // The layer management's mutex: a command holds it from prepare to finish.
    CSyncMutex& LayerMutex() noexcept { return m_distanceManager->Layers().m_Mutex; }
    // Starts the engine on mapPath when there is no facade yet; the caller holds the layer
    // mutex or runs on the worker inside a command.
    void EnsureEngine(const std::u16string& mapPath);
    // The command steps' engine start: opens mapPath (nothing when it is open already).
    void StartEngine(const std::u16string& mapPath);

    ~CRouter();
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;

private:
    CRouter(EngineFactories factories, LayerObjectFactory* layerFactory);
    // Reads the options' two lists and posts what make builds from them.
    int32_t PostWithOptions(
        int32_t* id, IRouteOptions* options,
        const std::function<std::unique_ptr<EngineCommand>(const VARIANT&, const VARIANT&)>& make);
    int32_t PostRoute(RouteResultBlock* results, int32_t clientId, int32_t* id,
                      IRouteOptions* options, const VARIANT& stations, int32_t mode,
                      IUnknown* netState, IUnknown* receiver, const std::u16string& parameterFile);
    // Starts the engine under the layer mutex unless it runs already.
    void StartEngineLocked(const std::u16string& mapPath);
    // Calls the active client; false when there is none. Cancel-aware dispatchers return early.
    bool CallActive(const std::function<void(IRouterClient&)>& call);
    bool Cancelled() const noexcept { return m_context.cancelled.load(); }

    WorkerContext m_context;
    ClientRegistry m_registry;
    ProgressMeter m_progress;
    std::unique_ptr<CDistanceManager> m_distanceManager;
    CommandQueue m_queue;
    std::mutex m_idLock;
    int32_t m_nextClientId = 1; // guarded by m_idLock
    std::atomic<bool> m_bEngineStarted{false};
    std::atomic<bool> m_bSegmentBatch{false};
    std::unique_ptr<RouteSteps> m_steps;
    std::unique_ptr<SequenceOptimizer> m_sequencer;
};

} // namespace rtg
