/*
 * Turns routing requests into engine calls and runs the commands that carry route options. The
 * step methods reach the engine through the router's distance manager and its facade, and convert
 * stations, ids and units between the callers' form and the engine's. The option commands hold
 * copies of the request's VARIANTs; their Prepare puts the general and section options into the
 * distance manager, which Calculate then reads back, so Prepare has to come first. Calculate links
 * the stations, searches alternative after alternative, fills the result block and dispatches the
 * listed range. Manager, facade and progress meter are shared state, so both the normal and the
 * failing path have to undo what a calculation registered there.
 */
#include "routing/engine/router/RouteCommands.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/base/RtgException.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/facade/EngineFacade.h"
#include "routing/engine/facade/FerryNames.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/router/Router.h"
#include "routing/engine/router/TrafficInformationRows.h"

#include <cmath>
#include <memory>
#include <string>
#include <thread>

namespace rtg {
namespace {

// VariantCopy duplicates strings and arrays, so the copy does not depend on the caller's VARIANT
// staying alive. Any failing HRESULT is reported as E_OUTOFMEMORY, whatever the actual code was.
void CopyOrThrow(VARIANT& to, const VARIANT& from) {
    if (FAILED(VariantCopy(&to, &from))) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("the request could not be copied"));
    }
}

// A trace line of the calculation with the worker's thread; a logging failure is ignored.
void Trace(const char* what) noexcept {
    // Building the text allocates and can throw; without the catch, an exception leaving this
    // noexcept function would terminate the process.
    try {
        // A thread id has no portable numeric form, so its hash, cut to 32 bits, stands in for it
        // in the log. Two threads could in theory show the same number.
        const auto thread = std::hash<std::thread::id>()(std::this_thread::get_id());
        LogText(kRoutingLogChannel, loglevel::Detail,
                (std::to_string(static_cast<uint32_t>(thread)) +
                 " CRouteCalculationCommand::DoCommand " + what)
                    .c_str());
    } catch (...) {
        // Only a trace line.
    }
}

} // namespace

// Default engine steps -------------------------------------------------------------------------

EngineFacade& RouteSteps::Facade() const {
    // The pointer is asked for anew on each call and not cached here. Several steps call this only
    // for the check, so that a missing engine gives E_FAIL before the manager is put to work.
    EngineFacade* facade = m_router.DistanceManager().Facade();
    if (facade == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR("the routing engine is not started"));
    }
    return *facade;
}

// The stations are passed by non-const reference and may come back moved, so a caller that keeps
// positions of its own has to take them again. The result tells Calculate whether ferry legs are
// involved, which rules out optimization.
bool RouteSteps::PrepareSegmentRouting(CStationVector& stations) {
    return m_router.DistanceManager().PrepareSegmentRouting(stations);
}

void RouteSteps::OptimizeSequence(CStationVector& stations, int16_t mode) {
    m_router.Sequencer().OptimizeSequence(stations, mode);
}

void RouteSteps::SetStationWaypoints(const CStationVector& stations) {
    m_router.DistanceManager().LinkStations(stations, 1000, false);
}

void RouteSteps::DoRouting(bool takeLinks) {
    Facade(); // the engine must be started
    // The via callback stays on, so each leg's section options reach the engine.
    m_router.DistanceManager().DoRouting(0, takeLinks, true);
}

bool RouteSteps::IsNewRoute() {
    return Facade().IsNewAlternative();
}

// Totals come from the engine's route summary, while the point list is filled by the distance
// manager. The record may be a reused slot of the result block, so its old points are cleared
// first.
void RouteSteps::ListRoute(AlternativeResult& record, const CStationVector& stations) {
    EngineFacade& facade = Facade();
    const RouteSummary summary = facade.GetRoute();
    record.distance = summary.totalLength;
    record.duration = summary.totalTime;
    // Four stations give 3 legs. The empty case is tested separately because size() is unsigned
    // and 0 - 1 would wrap around.
    record.legs = stations.empty() ? 0 : static_cast<int32_t>(stations.size() - 1);
    record.points.clear();
    m_router.DistanceManager().GetRouteList(record, stations, true);
}

// Either option alone is enough to have the additional information stored; the engine gets a
// single flag for both.
void RouteSteps::AddAlternative(bool countryInfo, bool emissions) {
    Facade().StoreAlternativeResult(countryInfo || emissions, false);
}

std::vector<LinkPoint> RouteSteps::LinkMatrixStations(const CStationVector& stations,
                                                      bool /*destinations*/) {
    // The engine matrix links the positions itself.
    std::vector<LinkPoint> points;
    // The points keep the order of the stations; the matrix cells are later found by these
    // positions alone.
    points.reserve(stations.size());
    for (const tStation& station : stations) {
        points.push_back(
            LinkPoint{static_cast<double>(station.XCoord), static_cast<double>(station.YCoord)});
    }
    return points;
}

namespace {

// Links the positions (map units) as via waypoints of the facade's linker and takes the linked
// waypoints; false when one of them could not be linked and tolerate is set, the linker's
// KXError (-18, naming the positions) when it is not.
bool LinkPositions(EngineFacade& facade, const std::vector<LinkPoint>& points,
                   std::vector<CLinkDesc>& linked, bool tolerate) {
    constexpr int32_t kVia = 3;
    constexpr int32_t kDefaultLinkType = 0;
    // Each call starts a new link request in the facade, so the waypoints of one call must be
    // taken out before the next call. EngineMatrix relies on this when it links starts and
    // destinations one after the other.
    facade.ResetLinkRequest(static_cast<uint32_t>(points.size()));
    for (uint32_t i = 0; i < points.size(); ++i) {
        facade.SetWaypoint(i, points[i].x, points[i].y, kDefaultLinkType, kVia, true);
    }
    if (!facade.LinkWaypoints(tolerate)) {
        return false;
    }
    uint32_t count = 0;
    std::unique_ptr<CLinkDesc[]> array = facade.TakeLinkedWaypoints(count);
    linked.clear();
    linked.reserve(count);
    // A null array leaves the list empty, whatever count says, and the size comparison below then
    // fails for a non-empty request.
    for (uint32_t i = 0; array && i < count; ++i) {
        linked.push_back(std::move(array[i]));
    }
    // A count that differs from the request also returns false, since waypoint i could then no
    // longer be matched to position i. With 3 positions and 2 linked waypoints the caller falls
    // back to single routes.
    return linked.size() == points.size();
}

} // namespace

// Cells are returned row by row: the pair (i, j) is at i * destinations.size() + j, so with 2
// starts and 3 destinations the pair (1, 2) is cell 5. Both ways of filling the list keep this
// order, and callers have nothing else to identify a pair by.
std::vector<RouteMatrixCell> RouteSteps::EngineMatrix(const std::vector<LinkPoint>& starts,
                                                      const std::vector<LinkPoint>& destinations,
                                                      int32_t distanceLimit, int32_t timeLimit,
                                                      bool partialResults) {
    EngineFacade& facade = Facade();
    std::vector<RouteMatrixCell> cells;
    if (starts.empty() || destinations.empty()) {
        return cells;
    }
    cells.reserve(starts.size() * destinations.size());
    std::vector<CLinkDesc> linkedStarts;
    std::vector<CLinkDesc> linkedDestinations;
    // The stations link with the partial-results flag as the linker's tolerance: without it a
    // station that does not link fails the whole matrix.
    if (LinkPositions(facade, starts, linkedStarts, partialResults) &&
        LinkPositions(facade, destinations, linkedDestinations, partialResults)) {
        facade.CalcMatrix(std::move(linkedStarts), std::move(linkedDestinations), distanceLimit,
                          timeLimit);
        const CMatrixResult& matrix = facade.MatrixResult();
        for (uint32_t i = 0; i < starts.size(); ++i) {
            for (uint32_t j = 0; j < destinations.size(); ++j) {
                // 95 seconds become 950 tenths. Negative times mark a pair without a result and
                // stay as they are; scaling would turn -1 into -10.
                const CMatrixTriple cell = matrix.At(i, j);
                // The matrix counts whole seconds; a cell of this step counts tenths.
                cells.push_back({cell.distance, cell.time >= 0 ? cell.time * 10 : cell.time});
            }
        }
        return cells;
    }
    // A position that does not link leaves every pair to a route of its own, so that the
    // pairs of the other positions still get their cells.
    for (const LinkPoint& from : starts) {
        for (const LinkPoint& to : destinations) {
            int32_t length = 0;
            int32_t time = 0;
            // Identical ends get a zero cell without asking the engine. A pair without a route
            // gets -1 for both values, so the list still has one cell per pair. Times from the
            // single routes go in unscaled, unlike the matrix times above.
            if (from.x == to.x && from.y == to.y) {
                cells.push_back({0, 0});
            } else if (facade.CalcRouteThroughPoints({from, to}, length, time)) {
                cells.push_back({length, time});
            } else {
                cells.push_back({-1, -1});
            }
        }
    }
    return cells;
}

// Unlike the fallback in EngineMatrix, which marks a missing route with -1, this step throws, so
// the caller decides what a failed pair means for the rest.
RouteMatrixCell RouteSteps::SingleRoute(const LinkPoint& from, const LinkPoint& to) {
    int32_t length = 0;
    int32_t time = 0;
    int32_t code = 0;
    if (Facade().CalcRouteThroughPoints({from, to}, length, time, &code)) {
        return {length, time};
    }
    // Tested before the general error codes, so that an empty route becomes a zero cell and not an
    // error.
    if (code == enginecode::EmptyRoute) {
        return {0, 0}; // both ends at one point
    }
    if (code < 0) {
        // The engine's code reaches the cell as the public one (-9 for no route); a cancel
        // ends the matrix.
        CheckEngineResult(code, "KX:R:CalcRoute()");
    }
    // Reached when the engine reports failure without a negative code, or when the check above
    // lets the code pass.
    throw RtgException(E_FAIL, ExtBSTR("no route between the pair"));
}

SegmentRecord RouteSteps::ReadSegment(uint64_t segmentId, bool fromRoadEditor, uint16_t language) {
    SegmentRecord record;
    Facade().ReadSegment(segmentId, record, fromRoadEditor, language);
    return record;
}

std::vector<FerryInfo> RouteSteps::FindFerries(int32_t x, int32_t y, int32_t radius,
                                               uint16_t language) {
    std::vector<FerryInfo> ferries;
    EngineFacade& facade = Facade();
    for (const EngineFacade::FerryEnds& ends : facade.FindFerries(x, y, radius)) {
        FerryInfo ferry;
        ferry.from = ends.from;
        ferry.to = ends.to;
        const RtgMapData& data = facade.MapData();
        // The order of the three calls matters: the second port's lookup takes the first port's
        // name, and the ferry's name takes both.
        ferry.townFrom = FerryPortName(data, ends.from, {});
        ferry.townTo = FerryPortName(data, ends.to, ferry.townFrom);
        ferry.name = FerryName(data, ends.from, ends.to, language, ferry.townFrom, ferry.townTo);
        ferries.push_back(std::move(ferry));
    }
    return ferries;
}

// Scores are keyed by segment id, so a segment hit by several points has one entry. The points are
// handed on as a non-const reference and may be changed by the matching.
std::map<uint64_t, int32_t> RouteSteps::MatchSegments(TrackPoints& points) {
    Facade(); // the engine must be started
    std::map<uint64_t, int32_t> scores;
    m_router.DistanceManager().MatchSegmentPoints(points, scores, &m_router.Progress());
    return scores;
}

void RouteSteps::SetTrafficInformation(const VARIANT& rows) {
    CDistanceManager& manager = m_router.DistanceManager();
    EngineFacade& facade = Facade();
    std::vector<TrafficInfoRow> list;
    // All rows are read before the store is cleared. Rows that cannot be read therefore end the
    // call with the earlier traffic information still in place.
    ForEachTrafficInfoRow(rows, [&](int32_t, const TrafficInfoRow& row) { list.push_back(row); });
    TrafficInfoStore& store = manager.TrafficInfo();
    store.Clear();
    // The engine's callbacks stay off while the rows are matched, also when a row fails.
    struct CallbacksOff {
        // The guard switches the callbacks off here and on again in its destructor, which also
        // runs when an exception leaves the loop. It does not remember the previous state: after
        // this step the callbacks are on. Copying is deleted because a copy's destructor would
        // switch them on too early.
        explicit CallbacksOff(CDistanceManager& m) : manager(m) {
            manager.SetEngineCallbacks(false);
        }
        ~CallbacksOff() { manager.SetEngineCallbacks(true); }
        CallbacksOff(const CallbacksOff&) = delete;
        CallbacksOff& operator=(const CallbacksOff&) = delete;
        CDistanceManager& manager;
    } off(manager);
    // The exceptions of earlier traffic information leave the router with the store's records.
    facade.ClearRouterExceptionLists();
    ProgressMeter& progress = m_router.Progress();
    // One step more than there are rows, so an empty list still makes a task with one step.
    progress.BeginTask(ExtBSTR(u"%9"), nullptr, static_cast<int32_t>(list.size()) + 1, 1, 1.0, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        progress.SetStep(static_cast<int32_t>(i));
        const TrafficInfoRow& row = list[i];
        // Such rows are skipped silently. The test comes before the segment id check, so an empty
        // row never raises the error below. Directions 0 to 2 pass, which also makes the later
        // cast to uint8_t lossless.
        if (row.empty || row.type == 0 || row.direction < 0 || row.direction > 2) {
            continue;
        }
        // Unlike the skips around it, this ends the whole call, because the request asks for a way
        // of locating that is not supported.
        if (row.segmentId != kLocateByCoordinates) {
            throw RtgException(E_NOTIMPL, ExtBSTR("TrafficInfo  by SegmentID is not implemented"));
        }
        // A single point gives no stretch of road to match. The check also guarantees that front()
        // below has an element.
        if (row.points.size() < 2) {
            continue;
        }
        TrafficInfoRecord record;
        record.validFrom = row.validFrom;
        record.validTo = row.validTo;
        record.type = static_cast<uint8_t>(row.type);
        record.direction = static_cast<uint8_t>(row.direction);
        // The record's own position is the first point as given in the row, not a matched position
        // on the road.
        record.x = row.points.front().first;
        record.y = row.points.front().second;
        TrackPoints track;
        track.Resize(static_cast<int32_t>(row.points.size()));
        for (int32_t k = 0; k < track.Count(); ++k) {
            track[k].x = row.points[static_cast<size_t>(k)].first;
            track[k].y = row.points[static_cast<size_t>(k)].second;
        }
        std::vector<RouteElementId> nodes;
        try {
            facade.MatchRoad(track, nodes, nullptr, nullptr, nullptr, true);
        } catch (...) {
            continue; // a row that cannot be matched costs only itself
        }
        // Nodes whose position cannot be read (a result other than 0) are left out, and the others
        // keep their order. If none is left, the record is not stored at all.
        for (const RouteElementId& node : nodes) {
            UniqueGeoID position;
            if (facade.MapData().GetNodePosition(CUniqueID(node.country, node.tile, node.index),
                                                 position) == 0) {
                record.segments.push_back(position);
            }
        }
        if (!record.segments.empty()) {
            store.Add(record);
        }
    }
    store.SaveIfModified();
    progress.EndTask();
}

// Each direction has its own access object, opened on first use and kept for later lookups. The
// returned pointer stays owned by this object and is valid only until a lookup finds another map,
// so callers must not keep it.
idmap::CIDMappingAccess* RouteSteps::IDMapping(idmap::MappingDirection direction) {
    RtgMapData& map = Facade().MapData();
    const char16_t* base = map.GetBaseName(0).CStr();
    std::u16string first = base != nullptr ? base : u"";
    // Both the address and the first country's base name are compared, since a map reloaded into
    // the same object would keep its address. Both directions are dropped together, as they were
    // opened on the same map.
    if (m_idMappingMap != &map || m_idMappingFirstCountry != first) {
        // Another map since the last lookup: its files are opened afresh.
        m_providerToSegment.reset();
        m_segmentToProvider.reset();
        m_idMappingMap = &map;
        m_idMappingFirstCountry = std::move(first);
    }
    std::unique_ptr<idmap::CIDMappingAccess>& access =
        direction == idmap::MappingDirection::ProviderToSegment ? m_providerToSegment
                                                                : m_segmentToProvider;
    if (!access) {
        auto opened = std::make_unique<idmap::CIDMappingAccess>();
        const int32_t result = opened->Init(&map, direction, nullptr, false);
        // A partly present set of files is accepted, so lookups work for the countries that are
        // there. After any other failure the new object is destroyed and the slot stays empty.
        if (result != 0 && result != idmap::kSomeFilesMissing) {
            return nullptr; // tried again on the next lookup
        }
        access = std::move(opened);
    }
    return access.get();
}

// E_FAIL means that the mapping could not be used or gave an empty chain, E_INVALIDARG that no
// segment belongs to the provider id. The outputs are written only on success.
HRESULT RouteSteps::GetSegmentIDByProviderID(int32_t countryCode, int32_t providerId, int32_t& high,
                                             int32_t& low) {
    idmap::CIDMappingAccess* access = IDMapping(idmap::MappingDirection::ProviderToSegment);
    if (access == nullptr) {
        return E_FAIL;
    }
    idmap::ProviderKey key{providerId, static_cast<uint16_t>(countryCode)};
    std::vector<idmap::NodeId> nodes;
    std::vector<int32_t> statuses;
    const int32_t code = access->LookupProviderId(key, nodes, statuses);
    if (code == idmap::kEmptyChain) {
        return E_FAIL;
    }
    // The size check protects the reads of nodes[0] and nodes[1]. Only these first two nodes of
    // the chain determine the segment, even if the chain is longer.
    if (code != idmap::kFound || nodes.size() < 2) {
        return E_INVALIDARG;
    }
    const uint16_t index = Facade().MapData().FindCountryIndex(nodes[0].country);
    idmap::FoundSegment segment;
    // The country is tested first, so kNoCountry is never passed on as an index.
    if (index == RtgMapData::kNoCountry ||
        access->FindSegment(index, nodes[0], nodes[1], segment) != idmap::kFound) {
        return E_INVALIDARG;
    }
    // The id holds the country in the top 16 bits, the tile in the next 32 and the index in the
    // lowest 16. Country 0x31, tile 0x00021234 and index 5 give high 0x00310002 and low
    // 0x12340005: the tile is split across both halves.
    const uint64_t id = idmap::SegmentIdOf(nodes[0].country, segment.tile, segment.index);
    high = static_cast<int32_t>(id >> 32);
    low = static_cast<int32_t>(id & 0xFFFFFFFFU);
    return S_OK;
}

HRESULT RouteSteps::GetProviderIDBySegmentID(int32_t high, int32_t low, int32_t& countryCode,
                                             int32_t& providerId) {
    // Both halves go through uint32_t first. A negative low half converted directly would be
    // sign-extended and overwrite the high half with ones: low -1 has to contribute
    // 0x00000000FFFFFFFF.
    const uint64_t id = (uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low);
    // These ids are refused before any mapping file is opened.
    if (idmap::IsTeleporterId(id)) {
        return E_INVALIDARG;
    }
    idmap::CIDMappingAccess* access = IDMapping(idmap::MappingDirection::SegmentToProvider);
    if (access == nullptr) {
        return E_FAIL;
    }
    // Reverses the packing: the shift by 48 leaves the country, the shift by 16 cut to 32 bits
    // leaves the tile, and the mask keeps the index. High 0x00310002 with low 0x12340005 gives
    // 0x31, 0x00021234 and 5.
    const auto country = static_cast<uint16_t>(id >> 48);
    const uint16_t index = Facade().MapData().FindCountryIndex(country);
    std::vector<idmap::NodeId> nodes;
    if (index == RtgMapData::kNoCountry ||
        access->SegmentsToNodes(index,
                                {idmap::SegmentItem{country, static_cast<uint32_t>(id >> 16),
                                                    static_cast<uint16_t>(id & 0xFFFFU)}},
                                nodes) != idmap::kFound) {
        return E_INVALIDARG;
    }
    std::vector<idmap::IDMappingResult> results;
    const int32_t code = access->GetIDList(nodes, results);
    // Only a missing file counts as a failure of the mapping itself; every other code is judged by
    // the results below.
    if (code == idmap::kNoFile) {
        return E_FAIL;
    }
    // An empty result (a pair without segment or id) is a miss, not an answer.
    if (results.empty() || results.front() == idmap::IDMappingResult{}) {
        return E_INVALIDARG;
    }
    countryCode = results.front().country;
    providerId = results.front().providerId;
    return S_OK;
}

void RouteSteps::DoRoadMatching(TrackPoints& points, const CStationVector& stations,
                                AlternativeResult& record, VARIANT& critical) {
    Facade(); // the engine must be started
    // The matching gets bare coordinates; the link hints of the stations are not handed over.
    std::vector<CDistanceManager::StationPosition> ends;
    ends.reserve(stations.size());
    for (const tStation& station : stations) {
        ends.push_back({station.XCoord, station.YCoord});
    }
    std::pair<int32_t, int32_t> totals{0, 0};
    m_router.DistanceManager().DoRoadMatching(points, ends, totals, critical);
    // The pair holds the distance first and the duration second.
    record.distance = totals.first;
    record.duration = totals.second;
}

// Option commands --------------------------------------------------------------------------

CRouteOptionsCommand::CRouteOptionsCommand(int32_t kind, CRouter& router, int32_t clientId,
                                           RouteResultBlock* results, const VARIANT& stations,
                                           const VARIANT& generalOptions,
                                           const VARIANT& sectionOptions, IUnknown* receiver)
    : CRouterCommand(kind, router, clientId, receiver), m_results(results) {
    // The command keeps copies of its own because it may run after the caller has released the
    // arguments. If a later copy fails, the exception leaves the constructor and the members
    // already built are destroyed.
    CopyOrThrow(m_stations.Get(), stations);
    CopyOrThrow(m_generalOptions.Get(), generalOptions);
    CopyOrThrow(m_sectionOptions.Get(), sectionOptions);
}

CRouteOptionsCommand::~CRouteOptionsCommand() = default;

// The general options are set before the section options. Calculate reads the general ones from
// the manager, not from this command, so it depends on this step.
void CRouteOptionsCommand::Prepare(WorkerContext& context) {
    Connect();
    CDistanceManager& manager = Router().DistanceManager();
    manager.SetOptions(m_generalOptions.Get(), context);
    // Every command sets the section options it was given; none at all fails the command with
    // "No default-options" rather than running on the section options of an earlier command,
    // which may have been another client's.
    manager.CreateSectionsOptionMap(m_sectionOptions.Get());
}

void CRouteOptionsCommand::Finish(WorkerContext& context) {
    // The facade is missing when the engine was not started; the base class still has to finish
    // the command in that case.
    if (EngineFacade* facade = Router().DistanceManager().Facade()) {
        facade->ReleaseAlternativeStore();
    }
    CRouterCommand::Finish(context);
}

void CRouteOptionsCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    const ExtBSTR text = error.Format(ExtBSTR(u""));
    Router().ReportError(Id(), m_results, error.Code(), error.AltRoute(), text.Get(), Sink());
}

// Route calculation ------------------------------------------------------------------------

CRouteCalculationCommand::CRouteCalculationCommand(
    CRouter& router, int32_t clientId, RouteResultBlock* results, const VARIANT& stations,
    const VARIANT& generalOptions, const VARIANT& sectionOptions, int32_t mode, IUnknown* netState,
    ExtBSTR parameterFile, IUnknown* receiver)
    : CRouteOptionsCommand(kKind, router, clientId, results, stations, generalOptions,
                           sectionOptions, receiver),
      m_mode(mode), m_netState(netState), m_parameterFile(std::move(parameterFile)) {}

// Wraps Calculate so that a failure leaves neither half-filled results nor a stale station pointer
// behind. The range is passed by reference because the cleanup needs to know how far Calculate had
// set it.
void CRouteCalculationCommand::DoCommand(WorkerContext& /*context*/) {
    Trace("BEGIN");
    int32_t first = 0;
    int32_t last = 0;
    try {
        Calculate(first, last);
    } catch (...) {
        Trace("exception occured");
        // The manager was given the address of a local vector of Calculate, which no longer exists
        // once the exception arrives here.
        Router().DistanceManager().SetCurrentStations(nullptr);
        if (RouteResultBlock* results = Results()) {
            // If the failure came before the range was determined, both ends are still 0 and only
            // slot 0 is reset. Otherwise the whole requested range is cleared, including
            // alternatives already listed.
            for (int32_t i = std::max(first, 0); i <= last && i < kAlternatives; ++i) {
                results->Result(i).Reset();
            }
        }
        // The lambda's bare throw rethrows the exception being handled, so this call has to stay
        // inside the catch block.
        RtgRethrowing(u"CRouteCalculationCommand::Do", [] { throw; });
    }
    Trace("END");
}

void CRouteCalculationCommand::Calculate(int32_t& first, int32_t& last) {
    CRouter& router = Router();
    CDistanceManager& manager = router.DistanceManager();
    const GeneralOptions& general = manager.General();
    RouteSteps& steps = router.Steps();

    CStationVector stations;
    stations = Stations();
    stations.NumberStations();
    // The number of legs: 4 stations give 3. Without stations it is -1, which is why it is raised
    // to 0 before the unsigned cast below.
    const auto n = static_cast<int32_t>(stations.size()) - 1;
    std::vector<CDistanceManager::StationPosition> positions;
    // The stations as the distance manager sees them during the search; taken again whenever
    // the stations move (onto the ferries segment routing prescribes, or into a new order).
    const auto takePositions = [&] {
        positions.clear();
        for (const tStation& station : stations) {
            positions.push_back({station.XCoord, station.YCoord,
                                 station.LinkHint && station.LinkHint->endOfFerry != 0});
        }
    };
    takePositions();
    // The manager holds the vector's address, so later calls of takePositions update what it sees
    // without registering again. The pointer must be withdrawn before this function's locals go
    // away.
    manager.SetCurrentStations(&positions);

    EngineFacade* facade = manager.Facade();
    if (facade == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR("the routing engine is not started"));
    }
    // Mode 3 continues the block's alternative state: lent to the facade and given back; the
    // other modes let the facade start a new one.
    if (m_mode == kModeNextAlternative && Results() != nullptr && Results()->State() != nullptr) {
        facade->SetAlternativeState(Results()->State(), false);
    } else {
        facade->SetAlternativeState(std::make_unique<AlternativeRouteState>().release(), true);
    }

    manager.SetKXIniFile(m_parameterFile);
    const bool withFile = m_parameterFile.Get() != nullptr && m_parameterFile.Length() > 0;
    // The two branches differ in the order of the calls and in the flags, so they cannot be merged
    // into one sequence.
    if (withFile) {
        manager.UpdateNetState(m_netState.Get(), false, true);
        manager.ConfigureRoadEditor(m_netState.Get());
    } else {
        manager.ConfigureRoadEditor(m_netState.Get());
        manager.UpdateNetState(m_netState.Get(), true, false);
    }
    facade->ResetSectionExceptions(true, static_cast<uint32_t>(std::max(n, 0)),
                                   general.UseTrafficInformation &&
                                       general.DetailedTrafficInformation);

    const bool ferryLegs = steps.PrepareSegmentRouting(stations);
    takePositions();
    int32_t altCount = 0;
    // A parameter file switches the optimization off even if the options ask for it; the conflict
    // with ferry legs is then not raised either.
    if (general.OptimizeSequenceMode > 0 && !withFile) {
        if (ferryLegs) {
            throw RtgException(E_INVALIDARG,
                               ExtBSTR("optimization and segment routing cannot be combined"));
        }
        router.Progress().BeginTask(ExtBSTR(u"%2"), Sink(), 1, 1, 0.1, 0);
        manager.SetOptionsForSections(0, altCount, general.OptimizeSequenceMode);
        steps.OptimizeSequence(stations, general.OptimizeSequenceMode);
        stations.NumberStations();
        takePositions();
    }
    steps.SetStationWaypoints(stations);

    int32_t rangeFirst = 0;
    int32_t rangeLast = 0;
    general.GetAlternativeRange(rangeFirst, rangeLast);
    first = rangeFirst;
    last = rangeLast;
    const AlternativeRouteState* state = facade->AlternativeState();
    // Alternatives already in the state are not calculated again. With a count of 2 and the range
    // 2 to 2, the loop runs once; with a count of 0 it runs for 0, 1 and 2 but lists only 2. The
    // value is a copy, so storing alternatives does not move the start.
    const int32_t known = state != nullptr ? state->count : 0;

    ProgressMeter& progress = router.Progress();
    const int32_t stepCount = std::max(last - known + 1, 1);
    // The optimization above has already begun a task; the search then continues it as its next
    // range. Without optimization the meter is idle and a task is begun here.
    if (progress.IsIdle()) {
        progress.BeginTask(ExtBSTR(u"%1"), Sink(), stepCount, 1, 1.0, 0);
    } else {
        progress.NextRange(ExtBSTR(u"%1"), Sink(), stepCount, 1, 1.0, false);
    }
    progress.SetScale(120.0);

    bool firstRoute = true;
    bool repeated = false;
    int32_t i = known;
    for (; i <= last; ++i) {
        progress.SetStep(std::max(i - first, 0));
        // Set anew for every route, with mode 0, which also replaces the options set for an
        // optimization.
        manager.SetOptionsForSections(0, altCount, 0);
        // Only the first run takes the links set by SetStationWaypoints; later alternatives pass
        // false.
        steps.DoRouting(firstRoute);
        firstRoute = false;
        // A repeated route ends the search before anything is listed or stored, so slot i stays
        // without a result.
        if (!steps.IsNewRoute()) {
            repeated = true;
            break;
        }
        if (i >= first && Results() != nullptr && i < kAlternatives) {
            steps.ListRoute(Results()->Result(i), stations);
        }
        // Routes below the first requested index are stored as well and marked as calculated,
        // although they are not listed.
        steps.AddAlternative(general.AddCountryInfo, general.UseEmissionCalculation);
        if (Results() != nullptr && i < kAlternatives) {
            Results()->Result(i).calculated = 1;
        }
    }

    // A state lent by the block comes back as the block's own; a new one goes to the block.
    AlternativeRouteState* taken = facade->TakeAlternativeState();
    // The comparison decides ownership: the block's own state must not get a second owner, as it
    // would be deleted twice. A new state is held by the unique_ptr at once and deleted here if
    // there is no block to receive it.
    if (Results() == nullptr || taken != Results()->State()) {
        std::unique_ptr<AlternativeRouteState> fresh(taken);
        if (Results() != nullptr) {
            Results()->SetState(std::shared_ptr<AlternativeRouteState>(std::move(fresh)));
        }
    }
    manager.SetCurrentStations(nullptr);

    if (repeated && i <= last) {
        // If the first requested alternative is missing, there is nothing to deliver, and its
        // index becomes the error text. Otherwise the range is shortened: with 0 to 2 requested
        // and a repetition at 1, last becomes 0 and one route is dispatched.
        if (i == first) {
            throw RtgException(kNoAlternativeRoute, ExtBSTR(std::to_string(i).c_str()),
                               RtgException::kNone, i);
        }
        last = i - 1;
    }
    // The client may use the layer management while it handles the result.
    ReleaseLayers();
    router.DispatchListed(Id(), Results(), first, last, Sink());
}

void CRouteCalculationCommand::ReportError(WorkerContext& context, const RtgException& error) {
    if (error.Code() == kNoAlternativeRoute) {
        // The index alone tells the client which alternative is missing.
        const RtgException plain(error.Code(), error.Message(), error.Section(), error.AltRoute());
        CRouteOptionsCommand::ReportError(context, plain);
        return;
    }
    CRouteOptionsCommand::ReportError(context, error);
}

} // namespace rtg
