#pragma once
// The object through which the routing worker drives the engine: it starts the engine on a
// map folder with its settings file "Rtg.ini", installs the engine's progress and via
// callbacks, keeps the host's traffic information across restarts and runs the isochrone
// calculation. One per router; it runs on the router's worker, except the engine start that
// the router's direct calls make before any command ran.
//
// The engine callbacks are plain functions of the engine: they reach the distance manager
// through the process-wide current one (the last constructed, until it is destroyed).
//
// Settings read at the engine start ("Rtg.ini" in the map folder; defaults when the file or
// key is missing): Engine/UseBannedTurns (1; on when greater than 0), Linker/SmartMainNodeDist
// (100), Linker/SmartNC0MainNodeDist (1500), Linker/SmartViaNCCheckOnly (TRUE; true only for
// "true" in any case) and Engine/LogKXInput (the engine input log). The input log must be a
// plain file name, created in the map folder and never through a symbolic link; any other
// value switches the log off with a line in the routing log.

#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/layers/LayerManagement.h"
#include "routing/engine/manager/TrafficInfoStore.h"
#include "routing/engine/params/EngineParameterHolder.h"
#include "routing/engine/search/Stations.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace rtg {

class ProgressMeter;
struct WorkerContext;

class CDistanceManager {
public:
    // What the engine is doing, read by the progress callback.
    enum EngineState : int32_t { esIdle = 0, esRouting = 1, esListing = 2, esMatrix = 3 };

    // layerFactory (borrowed, may be null for the real objects) makes the layer objects of the
    // layer management.
    explicit CDistanceManager(EngineFactories factories = EngineFactories(),
                              LayerObjectFactory* layerFactory = nullptr);
    ~CDistanceManager();
    CDistanceManager(const CDistanceManager&) = delete;
    CDistanceManager& operator=(const CDistanceManager&) = delete;

    static CDistanceManager* Current() noexcept;

    // The router's progress meter (borrowed); null: no progress reports.
    void SetProgressMeter(ProgressMeter* meter) noexcept { m_progress = meter; }

    // Starts the engine on the map folder ("\" and "/" alike): creates the facade once, opens
    // the map (nothing more when the same path is open already), switches the callbacks on,
    // points the traffic information at the map's "tis" and reads "Rtg.ini". Failures reach
    // the caller unconverted.
    void StartEngine(const std::u16string& mapPath);
    EngineFacade* Facade() const noexcept { return m_facade.get(); }
    // Drops the facade (the worker does so when it ends).
    void ReleaseEngine();

    // Installs (on) or removes the engine's progress and via callbacks.
    void SetEngineCallbacks(bool on);
    bool CallbacksOn() const noexcept { return m_bCallbacksOn; }
    // The engine's progress callback: reports value (100 + value / 5 while a route list is
    // built) to the progress meter; false (stop) only when the running command was cancelled.
    bool OnEngineProgress(int32_t value) noexcept;
    void SetEngineState(EngineState state) noexcept { m_engineState = state; }
    EngineState GetEngineState() const noexcept { return m_engineState; }

    // Isochrones around centre (map units) for the limits; limitType 0 time, 1 distance,
    // others refused; smoothing filters 1 to 5 pick their smoothing, any other none. Failures
    // leave located at "CalcIsochrones".
    void CalcIsochrones(const LinkPoint& centre, int32_t limitType, VARIANT& limits,
                        int32_t smoothingFilter, int32_t searchMode, VARIANT* result);
    // The smoothing level and its two factors for a smoothing filter.
    struct Smoothing {
        int32_t level;
        double first;
        double second;
    };
    static Smoothing SmoothingOf(int32_t filter) noexcept;

    // Calculation calls ----------------------------------------------------------------------
    // The general options of a request (its option list): the context's general options become
    // the distance manager's, the section options in force are forgotten, the list is taken
    // over, the engine started on the map the options name and the options written into the
    // engine parameters. Failures reach the caller as they are.
    void SetOptions(const VARIANT& general, WorkerContext& context);
    // The section options of a request (its option list) into the section options map, the
    // smallest AltRoutes given into the general options' alternative count, and the options of
    // section 0 applied. Failures leave located at "CreateSectionsOptionMap".
    void CreateSectionsOptionMap(const VARIANT& sections);

    // Where the ferry legs of a route are read from: a segment's end nodes by id (false when
    // it cannot be read) and the ferry record between two nodes. The facade by default.
    struct FerryLegSource {
        std::function<bool(uint64_t segmentId, UniqueGeoID& first, UniqueGeoID& second)> nodes;
        std::function<void(const UniqueGeoID& first, const UniqueGeoID& second, SegmentRecord& out)>
            ferry;
    };
    // Ferry legs: every station after the start that names a segment (a ferry) is reached over
    // that ferry. The ferry's ends must lie within 15 map units of the leg's stations (one of
    // the two is enough, and any distance when the station allows deviant ferry coordinates),
    // and the ferry must be open for the vehicle (closure bit 2 for a truck, bit 0 otherwise,
    // and no blocking byte). Both stations then move onto the ferry's nodes, with link hints
    // that use those nodes, the second marked as the end of a ferry. True when a leg is a
    // ferry leg; false for fewer than two stations. Throws RtgException with the station's
    // index as section: E_FAIL "Error reading segment for segment-routing", -9 "desired ferry
    // is blocked", E_FAIL "Ferry doesn't match stations in segment-routing".
    bool PrepareSegmentRouting(CStationVector& stations, const FerryLegSource* source = nullptr);
    // The route distance (metres) over the segments through the facade, with the engine
    // callbacks off meanwhile; false, without a report, when it cannot be measured or fails.
    // Runs on the caller's thread: the router serialises it with the commands.
    bool CalcRouteDistance(const std::vector<uint64_t>& segments, int32_t& distance) noexcept;
    // Calculates a route with the facade (mode 0: the search's first route; takeLinks: with
    // the waypoints as linked), the parameter file's router parameters while one is in force.
    // The callbacks are off for the call unless kept. Failures leave located at "DoRouting".
    int32_t DoRouting(int32_t mode, bool takeLinks, bool keepCallbacks);
    // Lists the last route into the record: its points (map units) appended, the later
    // sections' own speed tables applied, and its route list for the stations. The engine
    // state is "listing" meanwhile, so engine progress p reports 100 + p / 5. Failures leave
    // located at "GetRouteList".
    void GetRouteList(AlternativeResult& record, const CStationVector& stations,
                      bool keepCallbacks);
    // Configures the road editor from the request's options (netState borrowed, may be null).
    // Without a net state only a parameter file's router parameters change: the road editor
    // is not used. With a parameter file nothing changes; otherwise, when the net state
    // answers IRoadEditorConfiguration and automatic configuration is allowed, the vehicle's
    // blocking codes, the five restrictions of the default section options (weight and axle
    // load in tenths, each directional code a tenth of its plain one; 0 disables), heavy load
    // and the two hazardous-goods kinds are enabled or disabled. The configuration's answers
    // are not checked: a refused code leaves the rest configured.
    void ConfigureRoadEditor(IUnknown* netState);

    // Segment matching: rates every point (map units) five times (the facade's segment rating,
    // the point itself and four probes 3 units around it) into scores per packed segment id.
    // With a progress meter each point is a sub-step, and a cancelled command throws
    // RtgCancelException before the next point; the points rated so far keep their scores.
    void MatchSegmentPoints(const TrackPoints& points, std::map<uint64_t, int32_t>& scores,
                            ProgressMeter* progress);

    // Route options into engine parameters ----------------------------------------------------
    // The options of the request, filled before each calculation.
    GeneralOptions& General() noexcept { return m_general; }
    CSOMap& SectionOptionsMap() noexcept { return m_sections; }
    CLayerManagement& Layers() noexcept { return *m_layers; }
    const CSectionOptions* CurrentSectionOptions() const noexcept { return m_currentSection; }

    // Applies the options of the section (those of section 0 while the stop order is being
    // optimised, the defaults for a section without its own); altCount ends at the smallest
    // AltRoutes applied. Does nothing while an engine parameter file is in force.
    void SetOptionsForSections(int32_t section, int32_t& altCount, int16_t sequenceMode);
    // The route search enters the section: its options are applied unless they are the ones
    // applied last. A section that ends at a ferry landing of segment routing gets a speed
    // table of zeros (time weighting 90, no shortest-route enforcement), so that only the
    // ferry joins its two stations.
    void PrepareSection(int16_t section);
    // Writes one set of section options into the engine parameters and the layer
    // management's attribute states, step by step; a failing step leaves with the location
    // "SetOption/setting <what>".
    void SetOption(const CSectionOptions& options);
    // Writes the route-wide options into the engine parameters (after resetting them).
    void SetGeneralOptions();
    // Engine parameter file mode: set by SetKXIniFile, the section options are then left alone.
    bool UsesParameterFile() const noexcept { return m_bParameterFile; }
    // An engine parameter file in place of the section options: its road-editor properties go
    // into the layer management's attribute states (the blocking codes always with 2501) and
    // its link type (SMART 0, SEGMENT 1, NODE 2, MAINNODE 3, TOLLSTATION 4, other text 0; the
    // default SEGMENT) is kept. An empty path returns to the section options. A file that
    // cannot be read fails located at "CDistanceManager::SetKXIniFile" and changes nothing.
    void SetKXIniFile(const ExtBSTR& path);
    int32_t FileLinkType() const noexcept { return m_fileLinkType; }
    EngineParameterHolder& FileParameters() noexcept { return m_fileParameters; }
    void SetUsesParameterFile(bool on) noexcept { m_bParameterFile = on; }
    // Whether the point (map units) links to the road network at once: true; else it is linked
    // with the link flags considered, moved to where it linked, and the answer is false.
    // direction: 0 start, 1 destination, 2 via; others fail "unknown direction". With
    // IgnoreLinkFlags of the general options the first failure is passed on.
    bool CheckConnection(LinkPoint& point, int16_t direction, int32_t selector);
    // The stations of the running calculation (borrowed; null between calculations): their
    // positions in map units, station i ending section i, and whether the station is the
    // landing of a ferry that segment routing prescribes (the section ending there crosses
    // that ferry).
    struct StationPosition {
        int32_t x;
        int32_t y;
        bool ferryLanding = false;
    };
    void SetCurrentStations(const std::vector<StationPosition>* stations) noexcept {
        m_stations = stations;
    }
    // Links the stations to the road network as the facade's waypoints of the given type:
    // a station with alternative coordinates becomes a waypoint with those candidates; any
    // other is linked at its position with its own link type (the parameter file's link type
    // in parameter-file mode) and, outside parameter-file mode, a via with a radius becomes a
    // fuzzy via (the first or last station fails "invalid index for fuzzy via"). The parameter
    // file's linker settings apply in parameter-file mode. True when linked; false only when
    // quiet and a station could not be linked.
    bool LinkStations(const CStationVector& stations, int32_t type, bool quiet);
    // Road matching of a track (map units) with the callbacks off: the facade's full matcher,
    // the two stations' positions as its ends when exactly two are given; totals (distance,
    // duration) and the critical positions (VT_EMPTY for none) of the match. The matched
    // links are not kept. Failures leave located at "DoRoadMatching".
    void DoRoadMatching(TrackPoints& points, const std::vector<StationPosition>& stations,
                        std::pair<int32_t, int32_t>& totals, VARIANT& critical);
    // Section times ------------------------------------------------------------------------------
    // Seconds per kilometre of each network class (row) and speed step (column) of a speed
    // table, the speed capped at maximumSpeed and rounded; kept in 16 bits, so slow speeds
    // (below 15 km/h) keep their times, and a speed of 0 counts as 1 km/h so a time stays
    // finite.
    using SpeedFactors = std::array<std::array<uint16_t, 8>, 8>;
    static SpeedFactors SpeedFactorsOf(const std::array<std::array<uint8_t, 8>, 8>& speeds,
                                       int32_t maximumSpeed) noexcept;
    // One internal segment of a route list as the section times see it.
    struct TimedSegment {
        uint8_t networkClass;
        uint8_t speedClass;
        uint32_t cumulativeDistance; // metres from the route's start
        uint32_t cumulativeTime;     // seconds from the route's start, written here
    };
    // Recomputes the cumulative times of the segments of one section in order, from the
    // running distance and time (both carried on to the next section).
    static void RecalcSectionTimes(const SpeedFactors& factors, std::vector<TimedSegment>& segments,
                                   size_t first, size_t end, uint32_t& distance, uint32_t& time);

    // After a route list was built: recomputes the cumulative times of the facade's route
    // list segments section by section, each section with its own speed table, for the
    // sections whose options give no cost factors (CostFactorsActive 0); the other sections
    // keep the engine's times but carry the running distance and time on. Nothing happens
    // with the section-times setting off or fewer than two stations. Needs a started engine.
    void RecalculateSectionTimes(const CStationVector& stations);
    // The cumulative times of the route list segments of section s (from 1), from the
    // facade's current speed table, starting at the running distance and time.
    void RecalcSectionTimes(int16_t section, uint32_t& distance, uint32_t& time);
    // Whether route times are recomputed per section (on at first).
    void SetSectionTimes(bool on) noexcept { m_bSectionTimes = on; }

    // Road-editor and dynamic-layer state ------------------------------------------------------
    // Brings the road editor's state and the dynamic layer into the engine before a
    // calculation. netState (borrowed, may be null: no road editor) is the road editor's net
    // state object; with timeFromEditor the road-editor time is taken from its configuration.
    // The dynamic layer is used when asked for, switched on here, its folder is set and no
    // parameter file is in force; it is activated at the road-editor time, as an arrival time
    // unless the general options' time is a start time. A state equal to the one applied
    // last (same road editor, attribute set and time) without dynamic layer changes nothing.
    // A failing update of the net state throws "Error on roadeditor NetState Update."; a net
    // state without the road editor's interfaces throws their _com_error.
    void UpdateNetState(IUnknown* netState, bool dynamicRequested, bool timeFromEditor);
    // The road-editor time (an OLE date) used when the road editor gives none.
    void SetRoadEditorTime(double date) noexcept { m_roadEditorTime = date; }
    double RoadEditorTime() const noexcept { return m_roadEditorTime; }
    // Whether the dynamic layer may be used at all (off at first).
    void SetDynamicLayer(bool on) noexcept { m_bDynamicLayer = on; }
    // Seconds since 1970-01-01 of an OLE date; 0 before that date.
    static int32_t SecondsSince1970(double date) noexcept;

    // Adds the stored traffic information that applies to section s (from 1) to the engine's
    // exception lists: with traffic information in use, only section 1 takes every typed
    // record unless detailed information is asked for; then each section takes the records
    // within IncludeTIUpToXMeter of its start that are valid at its time. Without the
    // kernel's Transform the distance is unknown and the detailed records are skipped.
    void SetTrafficSates(uint16_t section);
    // The calendar time (seconds, local time) of an OLE automation date.
    static int32_t CalendarTimeOf(double oleDate);

    TrafficInfoStore& TrafficInfo() noexcept { return m_trafficInfo; }
    bool UseBannedTurns() const noexcept { return m_bUseBannedTurns; }
    // The engine input log file in effect (empty: none).
    const std::string& InputLogFile() const noexcept { return m_inputLogFile; }

    // The input log file for a "LogKXInput" value: mapFolder/value for a plain file name that
    // is not a symbolic link, else empty.
    static std::string InputLogPath(const std::string& mapFolder, const std::u16string& value);

private:
    void ReadSettings(const std::u16string& iniFile, const std::string& mapFolder);

public:
    // The engine's via callback before leg + 1 of a search over several legs: the section's
    // options (unless a parameter file is in force), the facade's router parameters into the
    // engine's set, the section's traffic information and exceptions.
    void OnVia(int32_t leg, RouterParameter* parameters);

private:
    EngineFactories m_factories;
    std::unique_ptr<EngineFacade> m_facade;
    bool m_bCallbacksOn = false;
    ProgressMeter* m_progress = nullptr;
    EngineState m_engineState = esIdle;
    bool m_bUseBannedTurns = true;
    std::string m_inputLogFile;
    GeneralOptions m_general;
    CSOMap m_sections;
    const CSectionOptions* m_currentSection = nullptr;
    std::unique_ptr<CLayerManagement> m_layers;
    bool m_bParameterFile = false;
    EngineParameterHolder m_fileParameters;
    int32_t m_fileLinkType = 0;
    const std::vector<StationPosition>* m_stations = nullptr;
    TrafficInfoStore m_trafficInfo;
    bool m_bSectionTimes = true;
    double m_roadEditorTime = 0.0;
    bool m_bDynamicLayer = false;
    bool m_bNetStateApplied = false;
};

} // namespace rtg
