/*
 * Implements the lister's router port on top of the engine's process-wide router. Registering a
 * client goes through a static call that hands back the router; nearly all other methods fetch the
 * current instance afresh, translate the arguments and forward the call. When no router exists
 * they answer with E_FAIL, null or 0 according to their return type, apart from the lock and the
 * dynamic data path, which have answers of their own. One Bridge object serves the whole process,
 * and InstallRouterBridge makes it the port that listers receive.
 */
#include "routing/lister/bridge/RouterBridge.h"

#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "routing/engine/router/Router.h"

#include <cstdint>
#include <string>

namespace rtg {

namespace {

// The map data's language id of a three-letter language code ("ENG"), as the engine names
// streets and ferries; 0 (no language) for an empty code.
uint16_t MapLanguage(const std::u16string& code) {
    // An empty code is settled here, before any table is built.
    if (code.empty()) {
        return 0;
    }
    std::string narrow;
    for (const char16_t c : code) {
        // The lookup takes narrow text. ASCII passes unchanged, so "ENG" stays "ENG", and each
        // other UTF-16 unit becomes one '?', which keeps the length the same.
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    // The table adds rows on lookup, so each call reads a table of its own.
    MARCTransform table;
    return static_cast<uint16_t>(table.GetLanguageId(narrow.c_str()));
}

// Keeps no router pointer between calls: the instance can be absent, so each method that needs it
// asks again and tests for null.
class Bridge final : public RouterPort {
public:
    // Success is read from the outputs, not from a result code: there must be a router and a
    // client id other than 0. clientId must not be null, because it is read here.
    HRESULT RegisterClient(IRouterClient* client, int32_t* clientId) override {
        CRouter* router = nullptr;
        CRouter::RegisterClient(client, clientId, &router);
        return router != nullptr && *clientId != 0 ? S_OK : E_FAIL;
    }
    HRESULT UnregisterClient(int32_t clientId) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->UnregisterClient(clientId) : E_FAIL;
    }
    // The router finds the command by client and command id, so the result block is left unused.
    HRESULT Cancel(RouteResultBlock*, int32_t clientId, int32_t commandId) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->CancelCommand(0, clientId, commandId) : E_FAIL;
    }
    HRESULT PostRoute(const RouteCommand& command, int32_t* id) override {
        CRouter* router = CRouter::Instance();
        if (router == nullptr) {
            return E_FAIL;
        }
        // The router takes the stations by reference, so an absent list has to become a real
        // VARIANT, the empty one.
        const VARIANT& stations = command.stations != nullptr ? *command.stations : m_empty;
        // Each kind reads just its own part of the command, and fields that a kind does not pass
        // on have no effect. The receiver, for example, goes along with Simple and Extended but
        // not with NextAlternative.
        switch (command.kind) {
        case RouteCommand::Kind::Simple:
            return router->CalcRouteAsync(command.route, command.clientId, id, command.options,
                                          stations, command.receiver);
        case RouteCommand::Kind::Extended:
            return router->CalcRoute(command.route, command.clientId, id, command.options, stations,
                                     command.netState, command.receiver, command.iniPath);
        case RouteCommand::Kind::NextAlternative:
            return router->CalcNextAltRoute(command.route, command.clientId, id, command.options,
                                            stations, command.netState);
        // Isochrones pass no stations; the isochrone settings take their place.
        case RouteCommand::Kind::Isochrones:
            return router->CalcIsochrones(command.route, command.clientId, id, command.options,
                                          command.isochrone);
        // The trail is optional like the stations, and a null one is also replaced by the empty
        // VARIANT.
        case RouteCommand::Kind::RoadMatching:
            return router->DoRoadMatching(command.route, command.clientId, id, command.options,
                                          stations,
                                          command.trail != nullptr ? *command.trail : m_empty,
                                          command.matchPointDistance, command.matchPointAmount);
        }
        // Reached when kind holds a value outside the five cases. The different code tells a bad
        // command from a missing router, which gives E_FAIL.
        return E_INVALIDARG;
    }
    HRESULT PostMatrix(const MatrixCommand& command, int32_t* id) override {
        CRouter* router = CRouter::Instance();
        // Starts are required, and a null pointer is refused with the same code as a missing
        // router. Destinations may be absent and then go on as an empty VARIANT.
        if (router == nullptr || command.starts == nullptr) {
            return E_FAIL;
        }
        return router->MatCalc(
            command.route, command.clientId, id, command.options, *command.starts,
            command.destinations != nullptr ? *command.destinations : m_empty, command.netState,
            command.allowPartialResults, command.allow1To1OnError, command.distanceLimit,
            command.travelTimeLimit, command.receiver);
    }
    HRESULT CheckConnection(int32_t clientId, int32_t* id, IRouteOptions* options, int32_t x,
                            int32_t y, int32_t direction, int16_t linkType) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr
                   ? router->CheckConnection(clientId, id, options, x, y, direction, linkType)
                   : E_FAIL;
    }
    HRESULT CalcTimeFactor(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                           int32_t costPerKm, int32_t costPerHour) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr
                   ? router->CalcTimeFactor(mapPath, clientId, id, costPerKm, costPerHour)
                   : E_FAIL;
    }
    HRESULT OptimizeStations(RouteResultBlock* route, int32_t clientId, int32_t* id,
                             IRouteOptions* options, const VARIANT& stations,
                             const VARIANT* optParams, bool allow1To1OnError) override {
        CRouter* router = CRouter::Instance();
        if (router == nullptr) {
            return E_FAIL;
        }
        // Null parameters select the plain optimisation, which has no place for allow1To1OnError;
        // the flag counts in the extended call alone.
        if (optParams == nullptr) {
            return router->OptimizeStationSequence(route, clientId, id, options, stations);
        }
        return router->OptimizeStationSequenceExt(route, clientId, id, options, stations,
                                                  *optParams, allow1To1OnError);
    }
    // The halves of the segment id arrive low first, but the router takes the high one first. With
    // segIdLow 7 and segIdHigh 2 the router is given 2, then 7. Both are int32_t, so the compiler
    // would not notice a mix-up.
    HRESULT ReadSegment(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                        int32_t segIdLow, int32_t segIdHigh, INetState* netState,
                        const std::u16string& language) override {
        CRouter* router = CRouter::Instance();
        // The road editor's attributes are read when the lister hands over its net state.
        return router != nullptr
                   ? router->ReadSegment(mapPath, clientId, id, segIdHigh, segIdLow, netState,
                                         netState != nullptr, MapLanguage(language))
                   : E_FAIL;
    }
    HRESULT NextNode(const std::u16string& mapPath, int32_t clientId, int32_t* id, int32_t x,
                     int32_t y) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->NextNode(mapPath, clientId, id, x, y) : E_FAIL;
    }
    HRESULT SetNetStates(const std::u16string&, int32_t, int32_t* id, INetState*) override {
        return id == nullptr ? E_POINTER : E_NOTIMPL;
    }
    HRESULT SetTrafficInformation(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                  const VARIANT& information) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->SetTrafficInformation(mapPath, clientId, id, information)
                                 : E_FAIL;
    }
    HRESULT MatchSegment(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                         const VARIANT& points) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->MatchSegment(mapPath, clientId, id, points) : E_FAIL;
    }
    // The language code is turned into the map data's id on the way, as in ReadSegment; an empty
    // code asks for no language.
    HRESULT GetFerries(const std::u16string& mapPath, int32_t clientId, int32_t* id, int32_t x,
                       int32_t y, int32_t radius, const std::u16string& language) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr
                   ? router->GetFerries(mapPath, clientId, id, x, y, radius, MapLanguage(language))
                   : E_FAIL;
    }
    HRESULT GetSegmentIDByProviderID(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                     int32_t countryCode, int32_t providerId) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->GetSegmentIDByProviderID(mapPath, clientId, id,
                                                                    countryCode, providerId)
                                 : E_FAIL;
    }
    // Here the high half already comes first, as the router wants it, so the order is kept, unlike
    // in ReadSegment.
    HRESULT GetProviderIDBySegmentID(const std::u16string& mapPath, int32_t clientId, int32_t* id,
                                     int32_t segIdHigh, int32_t segIdLow) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr
                   ? router->GetProviderIDBySegmentID(mapPath, clientId, id, segIdHigh, segIdLow)
                   : E_FAIL;
    }
    // A reference cannot be null, so without a router the caller gets the bridge's own mutex and
    // can lock it in the usual way.
    CSyncMutex& EngineLock(const std::u16string&) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->LayerMutex() : m_noRouter;
    }
    // The port carries the pointer as an integer. 0 stands both for a missing router and for a
    // failed lookup, so the caller cannot tell the two apart.
    intptr_t LayerManagement(const std::u16string& mapPath) override {
        CRouter* router = CRouter::Instance();
        CLayerManagement* layers = nullptr;
        if (router == nullptr || FAILED(router->GetLayerManagement(mapPath, &layers))) {
            return 0;
        }
        return reinterpret_cast<intptr_t>(layers);
    }
    // Null means there is no router, or is whatever the router itself answered for this map.
    toll::CCountryInfo* CountryInfo(const std::u16string& mapPath) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->GetCountryInfo(mapPath) : nullptr;
    }
    HRESULT SetSegmentBatch(bool on) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->SetSegmentBatch(on) : E_FAIL;
    }
    HRESULT SetDynamicDataPath(const std::u16string& mapPath,
                               const std::u16string& layerPath) override {
        CRouter* router = CRouter::Instance();
        return router != nullptr ? router->SetDynamicDataPath(mapPath, layerPath) : E_FAIL;
    }
    HRESULT GetDynamicDataPath(std::u16string& path) override {
        CRouter* router = CRouter::Instance();
        // A missing router counts as "no path set": the caller gets S_OK and an empty text, where
        // the setter above answers E_FAIL.
        if (router == nullptr) {
            path.clear();
            return S_OK;
        }
        ExtBSTR text;
        const HRESULT hr = router->GetDynamicDataPath(text);
        // A string must not be built from a null pointer, so an unset BSTR becomes an empty path.
        // The path is overwritten even when hr reports a failure.
        path = text.Get() != nullptr ? std::u16string(text.Get()) : std::u16string();
        return hr;
    }

private:
    // The lock handed out while no router exists (no engine to guard).
    CSyncMutex m_noRouter;
    // Stands for an absent VARIANT argument (VT_EMPTY).
    const VARIANT m_empty{};
};

} // namespace

// Built on the first call and shared from then on, so all callers that find no router lock the
// same substitute mutex.
RouterPort& RouterBridge() {
    static Bridge bridge;
    return bridge;
}

// Only looks whether an instance exists and does not register a client.
bool RouterRunning() noexcept {
    return CRouter::Instance() != nullptr;
}

// Installs a function rather than the port itself, so the bridge is built when a port is first
// asked for.
void InstallRouterBridge() {
    SetRouterPortProvider([] { return &RouterBridge(); });
}

} // namespace rtg
