#pragma once
// RouteListSteps: the work of a listing that the route lister hands on: reading an
// alternative's segments from the engine into the route, building its route list, choosing
// the toll scenarios before a calculation and reading the routing settings of a map folder.
// The lister calls them under its locks (the engine lock, then the route's data lock); the
// default steps do nothing and answer 0. The route-list queries and edits of the lister's
// interfaces (section figures, pause totals, entry changes) are answered by the steps too,
// which take their own locks; the default steps answer E_NOTIMPL. SetRouteListSteps replaces them
// process-wide (the route-list building installs its own; tests record the calls).

#include "common/bstr/ExtBSTR.h"
#include "common/sync/SyncObject.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>

class IRoute;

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
    // The routing settings of the map folder path ("Rtg.ini"). What the settings refuse is
    // reported on the routing log channel and as the thread's error info, which the lister's
    // put_Path keeps for its caller.
    virtual void ReadSettings(CRouteLister& lister, const ExtBSTR& mapPath);
    // Whether the lister's vocabulary holds the language langId (the default steps know
    // only 9).
    virtual bool HasLanguage(CRouteLister& lister, uint16_t langId);

    // The lister methods of the same names (their codes and error info).
    virtual HRESULT GetSectionInfo(CRouteLister& lister, IRoute* route, int32_t alternative,
                                   int32_t section, VARIANT* result);
    virtual HRESULT GetPauseInfo(CRouteLister& lister, IRoute* route, int32_t alternative,
                                 int32_t* buffer, int32_t* prescribed, int32_t* respite);
    virtual HRESULT AddEntry(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t mode,
                             const ExtBSTR& entryId, const VARIANT& entry);
    virtual HRESULT EditEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                              const ExtBSTR& entryId, const VARIANT& entry);
    virtual HRESULT DeleteEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                                const ExtBSTR& entryId, bool deleteSubLevels,
                                bool onlyFromDescription);
    virtual HRESULT DeleteEntries(CRouteLister& lister, IRoute* route, int32_t alternative,
                                  const ExtBSTR& startAfter, const ExtBSTR& stopBefore,
                                  bool onlyFromDescription);
    virtual HRESULT ClearRouteList(CRouteLister& lister, IRoute* route, bool complete,
                                   int32_t alternative);
};

// The locks of a route-list step, taken in the lock order and held to the end of the scope:
// the engine lock of the lister's map folder (left out without a router), the route's options
// lock, then its data lock. The steps read the route's options while they hold the data lock;
// holding the options lock first keeps the order of every holder of both (a clearing under
// RouteLock takes the data lock inside the options lock). The listing thread leaves the
// options lock out (withOptions false): its route is marked in use meanwhile, so a RouteLock
// holder gives the lock back at once and is refused instead of waiting for the listing.
class RouteListLocks {
public:
    RouteListLocks(CRouteLister& lister, CRoute& route, bool withOptions = true);
    RouteListLocks(const RouteListLocks&) = delete;
    RouteListLocks& operator=(const RouteListLocks&) = delete;
    ~RouteListLocks() = default;

private:
    CSyncLock m_engine;
    CSyncLock m_options;
    CSyncLock m_data;
};

// The steps the listers use (never null); a null argument restores the default steps.
void SetRouteListSteps(std::shared_ptr<RouteListSteps> steps);
std::shared_ptr<RouteListSteps> CurrentRouteListSteps();

} // namespace rtg
