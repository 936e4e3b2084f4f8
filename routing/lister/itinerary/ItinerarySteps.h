#pragma once
// ItinerarySteps: the route lister's own route-list steps. Setting a lister's map folder reads
// the folder's "Rtg.ini": the toll library's log folder ("CountryInfoLog" of section "Rtg")
// and the vocabulary of the route-list texts, which the lister keeps until its end (one
// vocabulary per lister). InstallItinerarySteps makes them the steps of every lister created
// afterwards; the routing module calls it once at start-up.
//
// Threads: the vocabulary locks itself; a host's put_Path and a listing may run at the same
// time.

#include "routing/lister/core/RouteListSteps.h"
#include "routing/lister/itinerary/RouteListTextBuilder.h"

#include <mutex>

namespace rtg {

// The vocabulary of one lister.
class ItineraryState final : public ListerStepState {
public:
    std::mutex m_lock;
    RouteListTextBuilder m_texts; // guarded by m_lock
};

// The lister's vocabulary, made with the built-in texts on first use.
ItineraryState& ItineraryStateOf(CRouteLister& lister);

class ItinerarySteps : public RouteListSteps {
public:
    void GetSegments(CRouteLister& lister, CRoute& route, int32_t alternative) override;
    HRESULT BuildRouteList(CRouteLister& lister, CRoute& route, int32_t alternative,
                           int32_t mode) override;
    void ReadSettings(CRouteLister& lister, const ExtBSTR& mapPath) override;
    bool HasLanguage(CRouteLister& lister, uint16_t langId) override;
    HRESULT GetSectionInfo(CRouteLister& lister, IRoute* route, int32_t alternative,
                           int32_t section, VARIANT* result) override;
    HRESULT GetPauseInfo(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t* buffer,
                         int32_t* prescribed, int32_t* respite) override;
    HRESULT AddEntry(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t mode,
                     const ExtBSTR& entryId, const VARIANT& entry) override;
    HRESULT EditEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                      const ExtBSTR& entryId, const VARIANT& entry) override;
    HRESULT DeleteEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                        const ExtBSTR& entryId, bool deleteSubLevels,
                        bool onlyFromDescription) override;
    HRESULT DeleteEntries(CRouteLister& lister, IRoute* route, int32_t alternative,
                          const ExtBSTR& startAfter, const ExtBSTR& stopBefore,
                          bool onlyFromDescription) override;
    HRESULT ClearRouteList(CRouteLister& lister, IRoute* route, bool complete,
                           int32_t alternative) override;
};

void InstallItinerarySteps();

} // namespace rtg
