#pragma once
// The commands that work with a route's options: the option command base and the route
// calculation.
//
// CRouteOptionsCommand carries the caller's route result block (borrowed, the caller's route
// storage), the stations and the two option lists of IRouteOptions::GetAllRoutingOptions.
// Its Prepare waits for the layer management's mutex, activates the client's connection,
// takes over the general options, starts the engine on the map they name and takes over the
// options per section. Its Finish drops an alternative state that a failure left with the
// facade, gives the mutex back (nothing when this thread does not hold it) and ends the
// progress. Its ReportError sends OnError with the block and the failure's alternative.
//
// CRouteCalculationCommand calculates and lists the alternatives first to last that the
// general options ask for (modes 2 and 4: a new route; mode 3: the next alternatives of the
// block's route, continuing its alternative state). It gives the layer mutex up before
// OnListed, so the client may use the layer management while it handles the result. An
// alternative that repeats an earlier route ends the range; when it is the first one asked
// for the command fails -16 with the index as its text, without location. On any failure the
// records first to last of the block are reset (record 0 alone when the range is not known
// yet).
//
// The engine work of the calculation goes through RouteSteps, so the steps can be scripted.

#include "common/bstr/ExtBSTR.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/network/LinkerTypes.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"
#include "routing/engine/facade/RoadMatching.h"
#include "routing/engine/facade/SegmentRecord.h"
#include "routing/engine/router/IDMappingAccess.h"
#include "routing/engine/router/RouterCommands.h"
#include "routing/engine/search/Stations.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rtg {

class CDistanceManager;
class EngineFacade;

// A ferry found by the ferry search: its port towns, its name and its two nodes.
struct FerryInfo {
    std::u16string townFrom;
    std::u16string townTo;
    std::u16string name;
    UniqueGeoID from;
    UniqueGeoID to;
};

// One cell of a road matrix: distance in metres and duration (engine tenths of a second as
// the engine gives them, seconds once read); negative values mark a pair without route.
struct RouteMatrixCell {
    int32_t distance = 0;
    int32_t duration = 0;
    bool operator==(const RouteMatrixCell&) const = default;
};

// The engine steps of a route calculation. The default steps work on the distance manager's
// engine facade; each runs on the worker inside a command that holds the layer mutex.
class RouteSteps {
public:
    explicit RouteSteps(CRouter& router) : m_router(router) {}
    virtual ~RouteSteps() = default;
    RouteSteps(const RouteSteps&) = delete;
    RouteSteps& operator=(const RouteSteps&) = delete;

    // Whether a leg of the stations is a ferry leg (a station that names its ferry's segment);
    // the stations of such a leg move onto the ferry's nodes (the distance manager's
    // PrepareSegmentRouting).
    virtual bool PrepareSegmentRouting(CStationVector& stations);
    // Reorders the stations with the tour sequencing library (mode: OptimizeSequenceMode).
    virtual void OptimizeSequence(CStationVector& stations, int16_t mode);
    // Links the stations as the engine's waypoints.
    virtual void SetStationWaypoints(const CStationVector& stations);
    // Calculates the next route; takeLinks: use the waypoints as linked (the search's first
    // route).
    virtual void DoRouting(bool takeLinks);
    // False when the route just calculated repeats one of the alternative state.
    virtual bool IsNewRoute();
    // Copies the route just calculated into the record and lists it with its route list.
    virtual void ListRoute(AlternativeResult& record, const CStationVector& stations);
    // Adds the route just calculated to the alternative state.
    virtual void AddAlternative(bool countryInfo, bool emissions);

    // Road matrices: the positions (map units) the stations link to, as starts or
    // destinations.
    virtual std::vector<LinkPoint> LinkMatrixStations(const CStationVector& stations,
                                                      bool destinations);
    // The engine's matrix over the positions, row by row, durations in tenths; limits above 0
    // bound the search. The default links the positions as via waypoints and runs the
    // facade's matrix (whole seconds, so durations are multiples of 10). A position that does
    // not link fails the matrix with the linker's KXError (-18, the positions named) unless
    // partial results are allowed; then every pair is routed on its own instead. A pair the
    // search did not answer has a negative duration.
    virtual std::vector<RouteMatrixCell> EngineMatrix(const std::vector<LinkPoint>& starts,
                                                      const std::vector<LinkPoint>& destinations,
                                                      int32_t distanceLimit, int32_t timeLimit,
                                                      bool partialResults);
    // One pair routed alone (duration in tenths; ends at one point give 0 and 0); throws the
    // engine's failure as a KXError with the engine's code (-9 for no route), or E_FAIL when
    // the failure carries no code.
    virtual RouteMatrixCell SingleRoute(const LinkPoint& from, const LinkPoint& to);

    // Lookups: a segment or ferry by id as its record (the facade's ReadSegment: with the
    // attributes of the road editor in force only from the road editor's data, and its name in
    // the language as well), and the ferries near a point (the facade's FindFerries) with
    // their port towns and names (FerryNames.h; language: the ferry name's).
    virtual SegmentRecord ReadSegment(uint64_t segmentId, bool fromRoadEditor, uint16_t language);
    virtual std::vector<FerryInfo> FindFerries(int32_t x, int32_t y, int32_t radius,
                                               uint16_t language);
    // Score per segment id of the segments the points match (the distance manager's segment
    // matching, each point a sub-step of the router's progress).
    virtual std::map<uint64_t, int32_t> MatchSegments(TrackPoints& points);
    // Replaces the distance manager's stored traffic information by the host's rows
    // (TrafficInformationRows.h), emptying the engine router's exception lists first: each row of a
    // type above 0, a direction of 0 to 2 and at least two points is matched to the road network
    // and kept with the nodes it matched, if any; the store is saved when it changed. A row that
    // names a segment id instead of asking for the location by its points fails E_NOTIMPL (the rows
    // before it stay stored).
    virtual void SetTrafficInformation(const VARIANT& rows);
    // The provider id to segment lookup and its reverse, from the ID mapping files beside the
    // map's routing data files (IDMappingAccess.h; opened on the first lookup of each
    // direction): S_OK; E_FAIL when the files cannot be opened, the id is in none of them or
    // the segment's country has no file; E_INVALIDARG for a teleporter id, a segment the
    // network does not hold, or an element whose chain cannot be read.
    virtual HRESULT GetSegmentIDByProviderID(int32_t countryCode, int32_t providerId, int32_t& high,
                                             int32_t& low);
    virtual HRESULT GetProviderIDBySegmentID(int32_t high, int32_t low, int32_t& countryCode,
                                             int32_t& providerId);
    // Matches the points to the road network into record 0's route; critical (out, VT_EMPTY
    // for none) gets the positions the matching found critical.
    virtual void DoRoadMatching(TrackPoints& points, const CStationVector& stations,
                                AlternativeResult& record, VARIANT& critical);

protected:
    CRouter& Router() const noexcept { return m_router; }
    // The started engine's facade; throws when there is none.
    EngineFacade& Facade() const;

private:
    // The lookups' files of one direction on the facade's current map data (null when they
    // cannot be opened).
    idmap::CIDMappingAccess* IDMapping(idmap::MappingDirection direction);

    CRouter& m_router;
    std::unique_ptr<idmap::CIDMappingAccess> m_providerToSegment;
    std::unique_ptr<idmap::CIDMappingAccess> m_segmentToProvider;
    // The map data the two were opened on: its address and the path of its first country, as
    // a restarted engine may have its map data at the same address.
    const void* m_idMappingMap = nullptr;
    std::u16string m_idMappingFirstCountry;
};

class CRouteOptionsCommand : public CRouterCommand {
public:
    // generalOptions and sectionOptions: the lists of GetAllRoutingOptions; all three VARIANTs
    // are copied (E_OUTOFMEMORY when they cannot be).
    CRouteOptionsCommand(int32_t kind, CRouter& router, int32_t clientId, RouteResultBlock* results,
                         const VARIANT& stations, const VARIANT& generalOptions,
                         const VARIANT& sectionOptions, IUnknown* receiver = nullptr);
    ~CRouteOptionsCommand() override;

    void Prepare(WorkerContext& context) override;
    void Finish(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

protected:
    RouteResultBlock* Results() const noexcept { return m_results; }
    const VARIANT& Stations() const noexcept { return m_stations.Get(); }

private:
    RouteResultBlock* m_results;
    OwnedVariant m_stations;
    OwnedVariant m_generalOptions;
    OwnedVariant m_sectionOptions;
};

class CRouteCalculationCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 1;
    static constexpr int32_t kModeRoute = 2;
    static constexpr int32_t kModeNextAlternative = 3;
    static constexpr int32_t kModeAsync = 4;
    static constexpr int32_t kNoAlternativeRoute = -16;

    // netState: the road editor's net state (held, may be null); parameterFile: the engine
    // parameter file (empty: none).
    CRouteCalculationCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                             const VARIANT& stations, const VARIANT& generalOptions,
                             const VARIANT& sectionOptions, int32_t mode, IUnknown* netState,
                             ExtBSTR parameterFile, IUnknown* receiver = nullptr);

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

private:
    void Calculate(int32_t& first, int32_t& last);

    int32_t m_mode;
    ComPtr<IUnknown> m_netState;
    ExtBSTR m_parameterFile;
};

} // namespace rtg
