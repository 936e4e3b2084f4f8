#pragma once
// RouterPort: what a route lister asks of the process-wide router. The lister registers its
// router client, posts one command at a time and cancels it; the router answers later through
// the client's notifications (routing/engine/manager/RouterClient.h) on its worker thread. A
// route travels to the router as its result block, which the lister owns per route and which
// the notifications bring back.
//
// Every post answers at once: 0 or more (the commands queued before it) when the command was
// queued and *id holds its command id, or a failure code when nothing was queued (a failing
// post may leave a description in the thread's error info). The router behind the port is
// process-wide; any thread may call. SetRouterPortProvider chooses where new listers find it
// (tests install a scripted router).

#include "common/sync/SyncObject.h"
#include "platform/base/Rect.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class INetState;
class IRouteOptions;
class IIsochroneOptions;

namespace toll {
class CCountryInfo;
}

namespace rtg {

class IRouterClient;
class RouteResultBlock;

// One route command: a calculation (simple, extended, next alternative), isochrones or road
// matching. Pointers and VARIANTs are borrowed for the call; the router copies what it keeps.
struct RouteCommand {
    enum class Kind { Simple, Extended, NextAlternative, Isochrones, RoadMatching };
    Kind kind = Kind::Simple;
    RouteResultBlock* route = nullptr;
    int32_t clientId = 0;
    IRouteOptions* options = nullptr;
    const VARIANT* stations = nullptr;
    INetState* netState = nullptr; // extended and next alternative; null without road editor
    IUnknown* receiver = nullptr;  // the host's _IEventNotification, or null
    std::u16string iniPath;        // extended: engine parameter file; empty = current ones
    IIsochroneOptions* isochrone = nullptr;
    const VARIANT* trail = nullptr; // road matching
    int32_t matchPointDistance = 0; // road matching
    int32_t matchPointAmount = 0;   // road matching
};

// A distance matrix command.
struct MatrixCommand {
    RouteResultBlock* route = nullptr;
    int32_t clientId = 0;
    IRouteOptions* options = nullptr;
    const VARIANT* starts = nullptr;
    const VARIANT* destinations = nullptr; // empty: the starts
    INetState* netState = nullptr;
    bool allowPartialResults = false;
    bool allow1To1OnError = false;
    int32_t distanceLimit = -1;
    int32_t travelTimeLimit = -1;
    IUnknown* receiver = nullptr;
};

class RouterPort {
public:
    virtual ~RouterPort() = default;

    // *clientId: a new id (never 0) on success.
    virtual HRESULT RegisterClient(IRouterClient* client, int32_t* clientId) = 0;
    virtual HRESULT UnregisterClient(int32_t clientId) = 0;
    // Cancels the command (running: its client hears OnError -777; queued: it never runs).
    virtual HRESULT Cancel(RouteResultBlock* route, int32_t clientId, int32_t commandId) = 0;

    virtual HRESULT PostRoute(const RouteCommand& command, int32_t* id) = 0;
    virtual HRESULT PostMatrix(const MatrixCommand& command, int32_t* id) = 0;
    virtual HRESULT CheckConnection(int32_t clientId, int32_t* id, IRouteOptions* options,
                                    int32_t x, int32_t y, int32_t direction, int16_t linkType) = 0;
    virtual HRESULT CalcTimeFactor(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                   int32_t costPerKm, int32_t costPerHour) = 0;
    // optParams null: the plain optimisation; else the extended one.
    virtual HRESULT OptimizeStations(RouteResultBlock* route, int32_t clientId, int32_t* id,
                                     IRouteOptions* options, const VARIANT& stations,
                                     const VARIANT* optParams, bool allow1To1OnError) = 0;
    virtual HRESULT ReadSegment(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                int32_t segIdLow, int32_t segIdHigh, INetState* netState,
                                const std::u16string& language) = 0;
    virtual HRESULT NextNode(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                             int32_t x, int32_t y) = 0;
    virtual HRESULT SetNetStates(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                 INetState* netState) = 0;
    virtual HRESULT SetTrafficInformation(const std::u16string& mapPath, int32_t clientId,
                                          int32_t* id, const VARIANT& information) = 0;
    virtual HRESULT MatchSegment(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                 const VARIANT& points) = 0;
    virtual HRESULT GetFerries(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                               int32_t x, int32_t y, int32_t radius,
                               const std::u16string& language) = 0;
    virtual HRESULT GetSegmentIDByProviderID(const std::u16string& mapPath, int32_t clientId,
                                             int32_t* id, int32_t countryCode,
                                             int32_t providerId) = 0;
    virtual HRESULT GetProviderIDBySegmentID(const std::u16string& mapPath, int32_t clientId,
                                             int32_t* id, int32_t segIdHigh, int32_t segIdLow) = 0;

    // Direct calls on the caller's thread.
    // The engine lock of the map (the layer management's recursive mutex); starts the engine
    // on mapPath when needed. Lives as long as the router.
    virtual CSyncMutex& EngineLock(const std::u16string& mapPath) = 0;
    // The layer management of the map as its address (borrowed).
    virtual intptr_t LayerManagement(const std::u16string& mapPath) = 0;
    virtual HRESULT SetSegmentBatch(bool on) = 0;
    virtual HRESULT SetDynamicDataPath(const std::u16string& mapPath,
                                       const std::u16string& layerPath) = 0;
    virtual HRESULT GetDynamicDataPath(std::u16string& path) = 0;
    // The process-wide toll object of the map's engine (borrowed; null when the engine has
    // none). Its uses are serialised by the engine lock.
    virtual toll::CCountryInfo* CountryInfo(const std::u16string& mapPath) {
        static_cast<void>(mapPath);
        return nullptr;
    }
    // The driven distance (metres) of a route through points in order, calculated at once on
    // the caller's thread: S_OK, or a failure when it cannot be calculated. The engine offers
    // route lengths of segment lists only, so the default answers E_NOTIMPL.
    virtual HRESULT CalcRouteDistance(const std::u16string& mapPath,
                                      const std::vector<POINT>& points, int32_t* distance) {
        static_cast<void>(mapPath);
        static_cast<void>(points);
        static_cast<void>(distance);
        return E_NOTIMPL;
    }
};

// Where a new route lister finds its router: the provider answers the process-wide port (null
// when there is none). The default provider answers null until the module installs one.
using RouterPortProvider = std::function<RouterPort*()>;
void SetRouterPortProvider(RouterPortProvider provider);
RouterPort* CurrentRouterPort();

} // namespace rtg
