#pragma once
// RouteListSteps: the work of a listing that the route lister hands on: reading an
// alternative's segments from the engine into the route, building its route list, choosing
// the toll scenarios before a calculation and reading the routing settings of a map folder.
// The lister calls them under its locks (the engine lock, then the route's data lock); the
// default steps do nothing and answer 0. SetRouteListSteps replaces them process-wide (the
// route-list building installs its own; tests record the calls).

#include "common/bstr/ExtBSTR.h"

#include <cstdint>
#include <memory>

namespace rtg {

class CRoute;
class CRouteLister;

// What the route-list steps keep per lister (the vocabulary of the texts). The lister owns
// it from the steps' first use to its own end; the state locks itself.
class ListerStepState {
public:
    virtual ~ListerStepState() = default;
};

class RouteListSteps {
public:
    virtual ~RouteListSteps() = default;

    // The segments of one alternative of the listed route into the route.
    virtual void GetSegments(CRouteLister& lister, CRoute& route, int32_t alternative);
    // The route list of one alternative; mode 1 while listing, 0 on demand. 0 or a failure
    // code.
    virtual HRESULT BuildRouteList(CRouteLister& lister, CRoute& route, int32_t alternative,
                                   int32_t mode);
    // The toll scenarios chosen before a calculation (only when the lister asks for it).
    virtual void AutoSelectScenarios(CRouteLister& lister, CRoute& route);
    // The routing settings of the map folder path ("Rtg.ini").
    virtual void ReadSettings(CRouteLister& lister, const ExtBSTR& mapPath);
    // Whether the lister's vocabulary holds the language langId (the default steps know
    // only 9).
    virtual bool HasLanguage(CRouteLister& lister, uint16_t langId);
};

// The steps the listers use (never null); a null argument restores the default steps.
void SetRouteListSteps(std::shared_ptr<RouteListSteps> steps);
std::shared_ptr<RouteListSteps> CurrentRouteListSteps();

} // namespace rtg
