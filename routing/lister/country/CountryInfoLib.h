#pragma once
// The route lister's toll work over the process-wide toll object (toll::CCountryInfo):
//
// - InitCountryInfoLib binds the toll object before every use: it takes it from the router
//   port, gives it the lister's map folder, language and log folder, and hands its address to
//   every map view of the host that answers _ICvn5.
// - CalcCountryInfo hands an alternative to the toll library (vehicle, start time, nodes,
//   the engine's route-list segments, waypoints, manoeuvres and stays) and reads back each
//   country's result with its toll sections and vehicle classes, and the toll of each leg.
// - BuildMautSum adds up the toll amounts of the segment records per country entry, with
//   progress events.
//
// Locks: the engine lock of the lister's map (the layer management's recursive mutex) is held
// across every use of the toll object; the route's options are read before it (see
// ReadTollRouteSettings), and the caller holds the route's data lock when it needs one.
// Failures of the toll library become RtgException E_FAIL with TollErrorText.

#include "common/bstr/ExtBSTR.h"
#include "routing/base/TollVehicleParameter.h"
#include "routing/toll/CountryInfo.h"
#include "routing/toll/RouteVehicle.h"

#include <cstdint>
#include <vector>

namespace rtg {

class CRoute;
class CRouteLister;

// The toll library's message, two blanks and its location.
ExtBSTR TollErrorText(const toll::TollError& error);

// Reads "CountryInfoLog" of section "Rtg" in "Rtg.ini" of the map folder into the lister's
// toll state (empty when absent), under the "C" number locale of the calling thread.
void ReadCountryInfoLogSetting(CRouteLister& lister, const ExtBSTR& mapPath);

// The options the binding gives the toll library for the lister's current state.
toll::SCIOptions CountryInfoOptions(CRouteLister& lister);

// Binds the toll object (see above) and returns it; RtgException E_FAIL "Failed to init
// CountryInfo" when the router has none, E_FAIL with TollErrorText when it refuses the
// options (the map views are then left alone).
toll::CCountryInfo* InitCountryInfoLib(CRouteLister& lister);

// The route's settings the toll work reads, taken under the route's options lock.
struct TollRouteSettings {
    TollVehicleParameter vehicle;  // of the general options (section 0)
    double dateTime = 0.0;         // OLE date
    bool isStartTime = true;       // dateTime is the start (else the arrival)
    int32_t evaluation = 1;        // EEvaluation
    bool countryList = false;      // the route adds country information
    bool extendedList = false;     // the extended country list (UseTollCostExtension)
    std::vector<int32_t> viaRadii; // one per station
};
TollRouteSettings ReadTollRouteSettings(CRoute& route);

// The engine's route list of one alternative, as the toll library reads it.
struct EngineRouteList {
    std::vector<toll::TollNodePosition> nodes;
    // The map position of each node (x, y); a node beyond the list is placed at its geo id.
    std::vector<POINT> nodePositions;
    std::vector<toll::TollRouteListEntry> segments;
    std::vector<int32_t> waypoints;
    std::vector<toll::TollManoeuvre> manoeuvres;
};

// A stay of the alternative: seconds, taken at the segment record of the index.
struct StayRecord {
    int32_t seconds = 0;
    int32_t segmentIndex = 0;
};

// The toll library's breaks of the stays: each is taken after the last node of the engine
// segment its record stands for. The segment records hold one record per engine segment and
// one per station (level code 1); a station's stay is taken after the engine segment before
// it (the first segment's first node at the start). The engine's listing marks the last
// segment of each leg with the station it reaches (level code 1 with the segment's polygon):
// such a record stands for its segment, and its stay is taken after it.
std::vector<toll::TollBreak> BreaksOfStays(const CRoute& route, int32_t alternative,
                                           const EngineRouteList& engine,
                                           const std::vector<StayRecord>& stays);

// The country information of the alternative (see above); throws RtgException.
void CalcCountryInfo(CRouteLister& lister, CRoute& route, int16_t alternative,
                     const TollRouteSettings& settings, const EngineRouteList& engine,
                     const std::vector<StayRecord>& stays);

// Sums the toll amounts of the alternative's segment records into its country entries from
// firstSegment on (spare is not read): 0, -777 when cancelled (the segment records, the
// country list and stays are cleared) or E_FAIL with the error info "IRouteLister.
// BuildMautSum: Unknown error". Never throws.
int32_t BuildMautSum(CRouteLister& lister, CRoute& route, int32_t alternative, int32_t firstSegment,
                     int32_t spare, bool withProgress, const TollRouteSettings& settings,
                     std::vector<StayRecord>* stays = nullptr);

} // namespace rtg
