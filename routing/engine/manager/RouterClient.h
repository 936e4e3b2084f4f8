#pragma once
// The callback interface that a client of the routing worker implements (the route lister).
// Every operation is called on the worker thread; id is the command id. The worker itself uses
// OnNextRoute (after every finished command) and OnNotifyProgress (progress of the running
// command); the result operations are called by the commands. Implementations must not let
// exceptions escape; callers swallow them anyway.

#include "platform/com/Variant.h"

#include <cstdint>

class IUnknown;

namespace rtg {

// The caller's per-route result storage; the worker only passes it through.
class RouteResultBlock;

class IRouterClient {
public:
    virtual void OnError(int32_t id, RouteResultBlock* results, int32_t code, int32_t altRoute,
                         const char16_t* text, IUnknown* receiver) = 0;
    virtual int32_t OnListed(int32_t id, RouteResultBlock* results, int32_t firstAlt,
                             int32_t lastAlt, bool value, IUnknown* receiver) = 0;
    virtual void OnNextRoute() = 0;
    virtual void OnOptimized(int32_t id, RouteResultBlock* results, VARIANT stations) = 0;
    virtual void OnTimeFactorCalculated(int32_t id, double factor) = 0;
    virtual void OnConnectionChecked(int32_t id, int32_t result, int32_t nodeId, int32_t x,
                                     int32_t y) = 0;
    virtual void OnNextNode(int32_t id, int32_t result, int32_t nodeId, int32_t x, int32_t y) = 0;
    virtual void OnSegmentRead(int32_t id, int32_t result, VARIANT segment) = 0;
    virtual void OnNetStatesSet(int32_t id, int32_t result) = 0;
    virtual void OnTrafficInformationSet(int32_t id, int32_t result) = 0;
    virtual int32_t OnMatrixCalculated(int32_t id, RouteResultBlock* results, VARIANT distances,
                                       VARIANT durations, IUnknown* receiver) = 0;
    virtual void OnStationsOptimizedExt(int32_t id, RouteResultBlock* results, int32_t result,
                                        VARIANT stations) = 0;
    virtual void OnIsochronsCalculated(int32_t id, VARIANT result) = 0;
    virtual void OnSegmentMatched(int32_t id, VARIANT result) = 0;
    virtual void OnRoadMatchingCriticals(int32_t id, VARIANT indices) = 0;
    virtual void OnFerriesFound(int32_t id, int32_t result, VARIANT ferries) = 0;
    virtual void OnIDMapped(int32_t id, int32_t result, int32_t segmentHigh, int32_t segmentLow,
                            int32_t countryCode, int32_t providerId) = 0;
    // proceed comes in true; a client that wants the running command cancelled sets it false.
    virtual void OnNotifyProgress(const char16_t* text, int32_t percent, bool& proceed,
                                  IUnknown* receiver) = 0;

    virtual ~IRouterClient() = default;
};

} // namespace rtg
