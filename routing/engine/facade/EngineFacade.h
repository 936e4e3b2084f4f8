#pragma once
// EngineFacade: the one object through which the routing module talks to the routing engine.
// It owns one engine session (the routing map data of one map folder, the waypoint linker,
// the router and the engine's route lister), the parameter sets these read, and the request
// and response records of the last link, route and route-list calculation. Every engine code
// leaves it as a normal return or an exception: KXError, RtgCancelException (-3503) or
// RtgException for its own argument errors.
//
// Where the engine reads a damaged routing tile, the calculation that read it fails with the
// map data access's code and the file's name in the detail (a tile read as empty would
// otherwise pass its detour for the route), and a map folder that fails to open names the
// file it could not open. A route's time leaves GetRoute and CalcRouteThroughPoints in tenths
// of a second (the router counts seconds). The alternative store takes no more than its five
// entries: a result beyond them is dropped, not written past the store. ReleaseEngine keeps
// the access to the map's ferry files until the facade goes (only the facade reads it then).
//
// One facade per process, used on the routing command worker thread only; it has no lock.
// The router and the route lister are created through the factories it is given (the
// engine's own by default), and are called through their virtual operations only. The
// engine's router answers routing mode 6 through the contraction-hierarchies query program
// beside the host's executable, with the ".chData" file of the session's map folder.

#include "common/text/WideString.h"
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "platform/com/Variant.h"
#include "routing/base/RtgStream.h"
#include "routing/base/TollVehicleParameter.h"
#include "routing/engine/EngineRoute.h"
#include "routing/engine/ExceptionLists.h"
#include "routing/engine/MatrixRecords.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/Router.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/facade/RoadMatching.h"
#include "routing/engine/facade/RouteListBuilder.h"
#include "routing/engine/facade/SegmentRecord.h"
#include "routing/engine/lister/ListerDetailParameter.h"
#include "routing/engine/lister/RouteLister.h"
#include "routing/engine/search/TilePreload.h"
#include "routing/engine/search/ferry/FerryAccess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace toll {
class CCountryInfo;
} // namespace toll

class DataAccessManagerHolder;
class KXRoadEditor;

namespace rtg {

// The routing module's process-wide data access manager holder.
DataAccessManagerHolder& RoutingDataAccess();

// Road types of the public speed and cost tables, in table order.
inline constexpr int32_t kRoadSpeedTypes = 15;

// The stored alternatives of one route calculation: per alternative its links, malus and the
// route-list arrays moved in from the facade.
struct AlternativeEntry {
    std::vector<CRouteSegment> links;
    int16_t malus = 0;
    CRouteListResponse routeList;
    bool withLists = false;
    std::vector<RouteListPolygonPoint> polygon;
};

// The alternatives found so far in one route calculation: the nodes of each route (at most
// four lists), their number and per alternative its links, malus and the route-list arrays
// moved in from the facade. Write gives its route-file form: the marker 1 (a short, when the
// stream version is not negative), the count, then per list (at most four) its node count and
// per node country, tile and index; a list without identifiers throws E_FAIL "invalid
// AltRoute-Nodes".
class AlternativeRouteState {
public:
    static constexpr int32_t kNodeLists = 4;
    static constexpr int32_t kMaximum = 5;

    AlternativeRouteState() = default;
    AlternativeRouteState(const AlternativeRouteState&) = delete;
    AlternativeRouteState& operator=(const AlternativeRouteState&) = delete;
    virtual ~AlternativeRouteState() = default;

    virtual void Write(RtgStream& stream) const;

    CExceptionListElem nodeLists[kNodeLists];
    int32_t count = 0;
    AlternativeEntry entries[kMaximum];
    CExceptionListElem exceptions; // the links of the routes found so far
};

// A route's two summary values and its links.
struct RouteSummary {
    int32_t totalLength = 0; // metres
    int32_t totalTime = 0;   // tenths of a second
    std::vector<CRouteSegment> links;
};

// The engine's router for a session: the router of every routing mode, contraction
// hierarchies (mode 6) included.
std::unique_ptr<Router> CreateSessionRouter();

struct EngineFactories {
    std::function<std::unique_ptr<Router>()> router = [] { return CreateSessionRouter(); };
    std::function<std::unique_ptr<RouteLister>()> lister = [] { return CreateRouteLister(); };
};

class EngineFacade {
public:
    explicit EngineFacade(EngineFactories factories = EngineFactories());
    ~EngineFacade();
    EngineFacade(const EngineFacade&) = delete;
    EngineFacade& operator=(const EngineFacade&) = delete;

    // Session ----------------------------------------------------------------------------
    // True when a session was opened, false when it was open for this path already; a path
    // whose session failed to open throws -1004 "map not initialized" again.
    bool InitSession(const WideString& mapPath);
    void ReleaseEngine();
    void ResetDefaults();
    // The toll library's country information for map data and linker; without one (none
    // created, or its initialisation failed) the session goes on without it.
    void ApplyCountryInfo();
    void ReleaseCountryInfo();
    void SetProgressCallback(const Router::ProgressCallback& callback);
    int32_t SetLayerAccess(LayerAccess* layerAccess);
    void SetViaFunction(const Router::ViaFunction& function);
    // The road editor's routing map data (borrowed, may be null); the router honours the
    // road editor exactly while one is set.
    void SetRoadEditor(KXRoadEditor* roadEditor);
    KXRoadEditor* RoadEditor() const noexcept { return m_roadEditor; }
    // The road-editor state in force: its attribute set and its time (seconds since 1970).
    void SetRoadEditorState(int32_t attributeSet, int32_t time) noexcept {
        m_roadEditorAttributeSet = attributeSet;
        m_roadEditorTime = time;
    }
    int32_t RoadEditorAttributeSet() const noexcept { return m_roadEditorAttributeSet; }
    int32_t RoadEditorTime() const noexcept { return m_roadEditorTime; }
    // Writes the router parameters and the linker parameters to the input log file, when set.
    void DumpEngineInput();
    void SetInputLogFile(const std::string& path) { m_inputLogFile = path; }

    // Waypoints and linking ----------------------------------------------------------------
    void ResetLinkRequest(uint32_t count);
    // Type 1000: 0 for the first, 2 for the last and 3 for the other waypoints.
    void SetWaypointType(uint32_t index, int32_t type, uint32_t candidates);
    // Selector of the public link types: 1 segment, 2 node, 3 main node, 4 toll station,
    // anything else smart.
    void SetWaypoint(uint32_t index, double x, double y, int32_t linkType, int32_t type,
                     bool convert);
    void SetWaypointCandidates(uint32_t index,
                               const std::vector<std::pair<LinkPoint, int32_t>>& candidates);
    void SetFuzzyVia(uint32_t index, int32_t value);
    // Pre-links the waypoint to a network node: its first candidate becomes that node, at the
    // node's position (engine units), in place of the position set before. A node the map data
    // does not hold fails with the network access's code located at "SetLinkInfo(node)"; an
    // index outside the request fails "inconsistent LinkInfo access".
    void SetWaypointNode(uint32_t index, const UniqueGeoID& node);
    // False only when quiet and a waypoint could not be linked.
    bool LinkWaypoints(bool quiet, const LinkerParameter* parameters = nullptr);
    // The link marks of a response: set on the entries from the third on that are linked to a
    // main node or a toll station.
    static std::vector<bool> LinkMarksOf(const CLinkResponse& response);
    // Detaches the link response's waypoint array (the response keeps none).
    std::unique_ptr<CLinkDesc[]> TakeLinkedWaypoints(uint32_t& count);
    // The second of the router's two counters, each at least 0.
    void GetRouterCounters(int32_t& value) const;
    // The first waypoint's link position in map coordinates.
    LinkPoint GetLinkedPosition() const;

    // Route ------------------------------------------------------------------------------
    int32_t CalcRoute(int32_t direction, bool takeLinked, const RouterParameter* parameters);
    RouteSummary GetRoute() const;
    // Appends the current route's polygon in map coordinates.
    void CalcRouteList(std::vector<LinkPoint>& out);
    // Links the points and calculates a route through them with the facade's parameters (the
    // linker's and the router's as they are now):
    // its length in metres and time in tenths of a second; false on any failure. engineCode,
    // when given, gets the code of the failure: the linker's or the router's (-3206 for ends
    // at one point), or the map data access's for a damaged tile the route read; 0 for a
    // failure without one.
    bool CalcRouteThroughPoints(const std::vector<LinkPoint>& points, int32_t& length,
                                int32_t& time, int32_t* engineCode = nullptr);
    void SetSection(int16_t section) { m_currentSection = section; }
    // The leg the engine is about to search (the via callback's index).
    void SetLeg(int32_t leg) noexcept { m_currentLeg = leg; }
    int32_t CurrentLeg() const noexcept { return m_currentLeg; }
    // Warms the cache with the routing tiles around the linked waypoints i and i + 1 of the
    // running route request, as far as the levelling scopes reach; nothing when the request
    // holds no such waypoints. trace (may be null) tells what was preloaded.
    void PreloadSectionTiles(int32_t section, PreloadTrace* trace = nullptr);
    // The distance and travel-time matrix from every source to every destination (linked
    // waypoints, moved into the matrix request) into the matrix result, over one-to-many
    // searches without a search rectangle. A distance limit (metres) or time limit (seconds)
    // above 0 ends each search beyond it. Returns the engine code as CalcRoute does; every
    // other code throws (KXError located at "KX:R:DoCalcMatrix()", RtgCancelException for a
    // cancel), and an exception inside the router counts as -3000.
    int32_t CalcMatrix(std::vector<CLinkDesc> sources, std::vector<CLinkDesc> destinations,
                       int32_t distanceLimit, int32_t timeLimit);
    // The cells of the last CalcMatrix: a row per source, a column per destination.
    const CMatrixResult& MatrixResult() const noexcept { return m_matrixResult; }

    // Route list building ----------------------------------------------------------------
    // The route list of the last route and route-list calculation for its stations
    // (RouteListBuilder.h): the number of stations written, or kStationsOnly. With the road
    // editor enabled in the router parameters the entries get the road-editor attributes
    // through a reader from the reader factory (by default the attributes the route lister
    // decoded into its segments). The traffic exceptions of each section weigh on its times.
    uint16_t BuildRouteList(BuiltRouteList& out, const CStationVector& stations);

    // Road matching ----------------------------------------------------------------------------
    // The node keys of the links a track followed, into links (cleared first). With
    // quickCheck, a route from the first to the last position with a neutral car profile is
    // taken when it and the track lie within 400 engine units of each other everywhere;
    // otherwise the road matching adapter matches the track, with the two stations' positions
    // as its ends when exactly two are given (map units), into the facade's route result;
    // totals and unmatched (may be null) get the adapter's results. Returns the track's
    // position count for fewer than 2 positions, else the number of unmatched points (0 for
    // the quick route). The quick check leaves its parameters in the parameter sets.
    int32_t MatchRoad(TrackPoints& track, std::vector<RouteElementId>& links,
                      const std::vector<std::pair<int32_t, int32_t>>* stations,
                      std::pair<int32_t, int32_t>* totals, VARIANT* unmatched, bool quickCheck);
    // The two end nodes of a road segment by its packed id (PackedLinkId), or of a ferry by its
    // teleporter id (FindTeleporterEnds); false when the network does not hold it.
    bool ReadSegmentNodes(uint64_t segmentId, UniqueGeoID& first, UniqueGeoID& second);
    // A ferry by the id the ferry search hands out: bit 63 set, the departure tile in bits
    // 32-62 (bit 47 cleared), and either bit 47 set with the two ends' x and y offsets in the
    // low half (both ends in that tile) or the arrival tile in the low half. The first
    // teleporter of the tile, in country order, that matches; false when none does.
    bool FindTeleporterEnds(uint64_t id, UniqueGeoID& first, UniqueGeoID& second,
                            CUniqueID& teleporter);
    // The ferry (teleporter) from the first node to the second as a segment record (its fields
    // replaced): the first node's country, or 99 between two countries; the length from the
    // teleporter's first value (seconds) in whole minutes, rounded; road type 12, segment type
    // 7, classes 255; the extra value the teleporter's speed; the ferry's name (FerryNames.h)
    // in the map data's language (0: the map's default names);
    // the polyline in map units: the ferry's course from the map's ferry files when they hold
    // a trail between the two ends, else the two ends; closure bits 0 and 1 from the
    // teleporter's first code, 2 and 3 from its second, the blocking byte from its flag. The
    // engine's failure throws at "GetTeleporter()".
    void GetFerry(const UniqueGeoID& first, const UniqueGeoID& second, SegmentRecord& out,
                  bool fromRoadEditor = true, int32_t language = 0);
    // The length in metres of a route over the segments (packed segment ids, or teleporter
    // ids of ferries): the sum of their stored lengths. False, with
    // distance untouched, for an empty list or a segment the network does not hold.
    bool CalcRouteDistance(const std::vector<uint64_t>& segments, int32_t& distance);
    // A road segment by its packed id, or a ferry by its teleporter id, as a segment record
    // (its fields replaced). A road segment gets its country, length (metres), classes, toll,
    // urban and residents-only marks, closure bits 0 and 1 from its car blocking and 2 and 3
    // from its truck blocking, the name and shape of its map-data line (the straight line
    // between its ends when the line is not found) in map units and its end nodes, and the
    // segment and road types of its route-list entries (routelist::SegmentTypesOf). An unknown
    // teleporter throws RtgException "Ferry not found", a segment whose country the map lacks
    // RtgException(-9, "Segment not found"); the engine's failures throw at "getSegment".
    // Both get the road-editor attributes of the layer access and road editor in force
    // (SegmentEditorAttributes.h) when fromRoadEditor is set; without it, or without either,
    // none. A road segment's line gives its tunnel or bridge (brunnelType 7 or 8); with a
    // language other than 0 the line's name in that language follows its name after "\\" (or
    // stands alone when the line has no other name); a ferry is named in that language (its
    // first name when it has none there). Languages are the map data's language ids
    // (MARCTransform).
    void ReadSegment(uint64_t segmentId, SegmentRecord& out, bool fromRoadEditor = true,
                     int32_t language = 0);
    // A ferry of the network: its two ends (the country code in the level field).
    struct FerryEnds {
        UniqueGeoID from;
        UniqueGeoID to;
    };
    // The ferries near a point (map units): with radius 0 or below every ferry that starts in
    // the point's tile or the tiles around it (|radius| / 1221.623922 + 1 tiles each way);
    // with a radius above 0 the ferries that start at the ferry node nearest to the point
    // within the radius. In the order of the countries, tiles and teleporters.
    std::vector<FerryEnds> FindFerries(int32_t x, int32_t y, int32_t radius);
    // Segment rating of one GPS position (map units) into scores, keyed by the packed segment
    // id (PackedLinkId): probe 0 is the position itself (weight 1.0), probes 1 to 4 the
    // position moved 3 units to x + 3, x - 3, y + 3 and y - 3 (weight 0.5). The nearest
    // segment of the probe point, d half its distance (engine units), gains
    // truncate((100 - d) x weight) when d is below 100. Nothing when no segment links; links
    // through the facade's link request.
    void RateSegmentsNearPoint(int32_t x, int32_t y, int32_t probe,
                               std::map<uint64_t, int32_t>& scores);

    // The smallest distance of the point to the polyline's segments (the largest double for
    // fewer than 2 points).
    static double PointToPolylineDistance(const LinkPoint& point,
                                          const std::vector<LinkPoint>& polyline);

    // Isochrones around the centre (map coordinates) for the limits (a variant array of
    // numbers): one 2 x n array of int32 map coordinates per reached horizon, in result, as an
    // array of variants (the single array itself for one horizon). Limit type 0 time, 1
    // distance; search mode 1 tile based. Failures leave as RtgException located at
    // "CreateIsochrones".
    void CreateIsochrones(const LinkPoint& centre, int16_t limitType, VARIANT& limits,
                          int32_t filterMode, double smoothing1, double smoothing2,
                          int32_t searchMode, VARIANT* result);
    void ApplySectionExceptions(int32_t section);
    // Empties the router's exception lists (nothing before the engine is started).
    void ClearRouterExceptionLists();

    // Traffic exceptions per route section --------------------------------------------------
    void ResetSectionExceptions(bool keepMaluses, uint32_t count, bool perSection);
    // Type 1 short, 2 long, anything else closure.
    void AddSectionException(int32_t section, const std::vector<ExceptionNodePosition>& links,
                             int32_t type);
    bool HasSectionExceptions(int32_t section) const;
    // The maluses that short jams, long jams and closures of traffic information cost.
    void SetTrafficMaluses(int16_t shortJam, int16_t longJam, int16_t closure);
    // 1, 2 or 3 for the largest malus (short, long, closure) of the entries holding the two
    // links next to each other; 0 when none.
    int32_t LookupSectionException(int32_t section, const ExceptionNodePosition& first,
                                   const ExceptionNodePosition& second) const;

    // Alternative routes ---------------------------------------------------------------------
    void SetAlternativeState(AlternativeRouteState* store, bool owned);
    AlternativeRouteState* TakeAlternativeState();
    // The alternative state lent to or made by the facade (null when none).
    AlternativeRouteState* AlternativeState() const noexcept { return m_alternatives; }
    void ReleaseAlternativeStore();
    // With a store that holds at most 3 alternatives: its next entry takes the current route's
    // links (the route keeps none) and nodes, and the nodes join the store's exception list,
    // so that every route found so far weighs on the next pass.
    void StoreAlternativeLinks();
    void SetAlternativeMalus(int32_t value);
    bool IsNewAlternative() const;
    void StoreAlternativeResult(bool withLists, bool withPolygon);

    // Speed table and network classes ------------------------------------------------------
    static void FillSpeedRow(uint8_t* row, uint8_t low, uint8_t high);
    void SetSpeedProfile(const uint8_t (&speeds)[kRoadSpeedTypes], bool noMotorway);
    void SetSpeedTable(const SpeedTable& table, bool noMotorway);
    void SetNetworkClassMalusFromFactors(const uint8_t (&factors)[kRoadSpeedTypes]);
    void SetDefaultNetworkClassMalus();
    void SetLevellingScope(bool skipFirstClass, bool noLevelling);

    // Parameter setters --------------------------------------------------------------------
    void SetVignetteMalus(int16_t value);
    void SetFreeForEmergencyMalus(int16_t value);
    void SetBlockedInWinterMalus(int16_t value);
    void SetBlockedTimeDependentMalus(int16_t value);
    void SetFreeForDeliveryMalus(int16_t value);
    void SetFreeForProjectMalus(int16_t value);
    void SetBlockedForProjectMalus(int16_t value);
    void SetUrbanMalus(int16_t value);
    void SetFerryMalus(int16_t value);
    void SetPiggyBackMalus(int16_t value);
    void SetRampMalus(int16_t value);
    void SetResidentialMalus(int16_t value);
    void SetForbiddenGreenZoneMalus(int16_t value);
    void SetTollMalus(int16_t value);
    void SetExtraTollMalus(int16_t value);
    bool AreTollsBlocked() const;
    // vehicle is a public vehicle type (EVehicleType: vtNone, vtCar, ... vtBike).
    void SetVehicleKind(int32_t vehicle, bool truck);
    void SetUseBlockingInfo(bool use);
    void SetLinkNetworkClasses(uint8_t minimum, uint8_t maximum);
    void SetConsiderLinkFlags(bool flag);
    void SetMaximumLinkDistance(uint16_t distance);
    void SetDynamicTravelTime(bool flag);
    // The route lister names streets and places in the language of the platform language
    // identifier: its three-letter code's number in the map data's language table.
    void SetListerLanguage(uint16_t languageId);
    void SetCountryLists(const std::vector<uint16_t>& countries, bool allow);

    // The parameter sets and records -----------------------------------------------------------
    RouterParameter& RouterParams() noexcept { return m_routerParameters; }
    LinkerParameter& LinkerParams() noexcept { return m_linkerParameters; }
    ListerDetailParameter& ListerParams() noexcept { return m_listerParameters; }
    CLinkRequest& LinkRequest() noexcept { return m_linkRequest; }
    CLinkResponse& LinkResponse() noexcept { return m_linkResponse; }
    std::vector<bool>& LinkMarks() noexcept { return m_linkMarks; }
    C1To1RouteRequest& RouteRequest() noexcept { return m_routeRequest; }
    C1To1RouteResponse& RouteResult() noexcept { return m_routeResult; }
    CRouteListResponse& RouteListResponse() noexcept { return m_routeListResponse; }
    bool& SecondOptionFlag() noexcept { return m_listerOption; }
    toll::CCountryInfo* CountryInfo() const noexcept { return m_countryInfo.get(); }
    RtgMapData& MapData() noexcept { return m_mapData; }
    // The access over the map's ferry files that the session opened (null without them); the
    // facade and its lister share it.
    const FerryAccess* FerryCourses() const noexcept { return m_ferryCourses.get(); }
    void SetSmartLinking(int32_t mainNodeDistance, int32_t nc0MainNodeDistance,
                         bool checkOnlyForVias);

    // The network access over the session's map data, created on first use.
    NetAccess& LinkInfo();

    // For tests only: the reader factory of the road-editor attributes of the route list, and
    // the map matcher the road matching uses (the engine's own when not set).
    using AttributeReaderFactory =
        std::function<std::unique_ptr<RouteAttributeReader>(EngineFacade& facade)>;
    void SetAttributeReaderFactoryForTesting(AttributeReaderFactory factory) {
        m_attributeReaderFactory = std::move(factory);
    }
    void SetMatcherFactoryForTesting(RoadMatchingAdapter::MatcherFactory factory) {
        m_matcherFactory = std::move(factory);
    }

private:
    // Throws KXError(code, context) when a routing data file of the session met a damaged
    // record since the mark: the map data access's text for the damage and the file's name. A
    // calculation that read a damaged tile as empty would otherwise report its detour as found.
    void FailOnDamage(const RtgMapData::DamageMark& mark, const std::string& context) const;
    // The road-editor attributes of the segment (its edge and id) into the record.
    // Sums into the record the lengths and joins the points of the other pieces of the read
    // piece's road across the tile borders it is cut at.
    void AddFurtherPieces(const CUniqueEdge& read, uint16_t country, SegmentRecord& out);
    void ReadRoadEditorAttributes(const CUniqueEdge& edge, const CUniqueID& id, SegmentRecord& out);
    // The road-editor layer's attributes of the ferry connection (its teleporter id).
    void ReadFerryEditorAttributes(const CUniqueID& id, SegmentRecord& out);
    void SetMalus(int16_t& field, int16_t value);
    // In routing mode 6: makes sure the router's query program runs and holds the data of
    // the session's map folder (its first ".chData" file by name). A failed load throws as
    // the calculations do; without a file the calculation reports the missing data.
    void PrepareChData();
    // The quick check of MatchRoad: true with the route's node keys in links.
    bool QuickRouteMatches(const TrackPoints& track, std::vector<RouteElementId>& links);
    void IsochronesUnguarded(const LinkPoint& centre, int16_t limitType, VARIANT& limits,
                             int32_t filterMode, double smoothing1, double smoothing2,
                             int32_t searchMode, VARIANT* result);

    EngineFactories m_factories;
    std::string m_inputLogFile;
    std::unique_ptr<CLinkerImpl> m_linker;
    std::unique_ptr<NetAccess> m_netAccess;
    std::unique_ptr<RouteLister> m_lister;
    std::unique_ptr<Router> m_router;
    // The ferry courses of the map's ferry files for the ferry records; null without them.
    std::shared_ptr<FerryAccess> m_ferryCourses; // shared with the lister
    LayerAccess* m_layerAccess = nullptr;
    RoadMatchingAdapter::MatcherFactory m_matcherFactory;
    KXRoadEditor* m_roadEditor = nullptr; // borrowed from the road editor's net state
    int32_t m_roadEditorAttributeSet = 0;
    int32_t m_roadEditorTime = 0;
    RtgMapData m_mapData{RtgMapData::modeMapDataWherePresent};
    LinkerParameter m_linkerParameters;
    CLinkRequest m_linkRequest;
    CLinkResponse m_linkResponse;
    std::vector<bool> m_linkMarks;
    int16_t m_currentSection = 0;
    int32_t m_currentLeg = 0;
    RouterParameter m_routerParameters;
    C1To1RouteResponse m_routeResult;
    C1To1RouteRequest m_routeRequest;
    bool m_listerOption = true;
    CRouteListResponse m_routeListResponse;
    ListerDetailParameter m_listerParameters;
    std::vector<RouteListPolygonPoint> m_routePolygon;
    AlternativeRouteState* m_alternatives = nullptr;
    bool m_ownsAlternatives = false;
    WideString m_mapPath;
    bool m_hasMapPath = false;
    bool m_initialised = false;

    struct ExceptionEntry {
        std::vector<ExceptionNodePosition> links;
        int16_t malus = 0;
    };
    std::vector<std::vector<ExceptionEntry>> m_sectionExceptions;
    bool m_exceptionsPerSection = false;
    int16_t m_shortMalus = 50;
    int16_t m_longMalus = 100;
    int16_t m_closureMalus = 2501;

    std::unique_ptr<toll::CCountryInfo> m_countryInfo;
    int32_t m_smartMainNodeDistance = 100;
    int32_t m_smartNC0MainNodeDistance = 1500;
    bool m_smartCheckOnlyForVias = true;
    CMatrixRequest m_matrixRequest;
    CMatrixResult m_matrixResult;
    AttributeReaderFactory m_attributeReaderFactory;
};

} // namespace rtg
