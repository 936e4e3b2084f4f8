/*
 * Carries out the client requests for matrices, isochrones and station orders on the router's
 * worker thread. Constructors copy the VARIANT arguments, and DoCommand parses them later, so
 * malformed input shows up as a failure of the running command. The matrix and isochrone commands
 * apply the options of section 0 before they calculate. The distance manager, the route steps or
 * the sequencer do the work, and a Dispatch method of the router takes the result to the client.
 */
#include "routing/engine/router/SetCommands.h"

#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "platform/com/Bstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/manager/DistanceManager.h"
#include "routing/engine/manager/WorkerContext.h"
#include "routing/engine/router/Router.h"

#include <cmath>
#include <string>

namespace rtg {
namespace {

// The target must own nothing yet, because VariantInit overwrites it without freeing. A failed
// copy of whatever cause is reported as E_OUTOFMEMORY.
void Copy(VARIANT& to, const VARIANT& from) {
    VariantInit(&to);
    if (FAILED(VariantCopy(&to, &from))) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("the request could not be copied"));
    }
}

void Trace(const char* text) noexcept {
    try {
        LogText(kRoutingLogChannel, loglevel::Trace, text);
    } catch (...) {
        // Only a trace line.
    }
}

// Reads int32 values from a host array of numbers or variants, 0-based in every dimension,
// whose first dimension holds at least minRows entries; refuses anything else with
// E_INVALIDARG naming the array.
class IntGrid {
public:
    // The grid borrows the array and does not copy it, so the VARIANT must outlive the grid.
    IntGrid(const VARIANT& value, const char* name, int32_t minRows, bool twoDimensions)
        : m_name(name) {
        const VARTYPE element = static_cast<VARTYPE>(value.vt & ~VT_ARRAY);
        if ((value.vt & VT_ARRAY) == 0 || (value.vt & VT_BYREF) != 0 || value.parray == nullptr ||
            (element != VT_VARIANT && element != VT_I4)) {
            Refuse("is not an array of numbers");
        }
        m_array = value.parray;
        m_variants = element == VT_VARIANT;
        m_dims = static_cast<int32_t>(SafeArrayGetDim(m_array));
        // Two dimensions are accepted in either case; one dimension passes only when the caller
        // did not ask for two.
        if (m_dims != 2 && (twoDimensions || m_dims != 1)) {
            Refuse("has the wrong number of dimensions");
        }
        // These start values describe an empty dimension, so a bound that cannot be read ends as
        // too few entries whenever minRows is above 0.
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(m_array, 1, &lower);
        SafeArrayGetUBound(m_array, 1, &upper);
        if (lower != 0) {
            Refuse("needs to be 0-based");
        }
        if (upper + 1 < minRows) {
            Refuse("has too few entries");
        }
        // A one-dimensional array counts as a single column.
        m_columns = 1;
        if (m_dims == 2) {
            SafeArrayGetLBound(m_array, 2, &lower);
            SafeArrayGetUBound(m_array, 2, &upper);
            if (lower != 0) {
                Refuse("needs to be 0-based");
            }
            m_columns = upper + 1;
        }
    }

    int32_t Columns() const noexcept { return m_columns; }

    // For a one-dimensional array SafeArrayGetElement reads only the first index, so the column
    // has no effect there.
    int32_t At(int32_t row, int32_t column) const {
        LONG indices[2] = {row, column};
        if (!m_variants) {
            int32_t number = 0;
            if (FAILED(SafeArrayGetElement(m_array, indices, &number))) {
                Refuse("cannot be read");
            }
            return number;
        }
        OwnedVariant element;
        if (FAILED(SafeArrayGetElement(m_array, indices, &element.Get()))) {
            Refuse("cannot be read");
        }
        // The conversion goes into a second variant, so numeric text such as "12" is accepted as
        // 12 and the caller's array stays unchanged.
        OwnedVariant number;
        if (FAILED(VariantChangeType(&number.Get(), &element.Get(), 0, VT_I4))) {
            Refuse("holds a value that is no number");
        }
        return number.Get().lVal;
    }

private:
    [[noreturn]] void Refuse(const char* why) const {
        throw RtgException(E_INVALIDARG,
                           ExtBSTR((std::string("the array ") + m_name + " " + why + ".").c_str()));
    }

    const char* m_name;
    SAFEARRAY* m_array = nullptr;
    bool m_variants = false;
    int32_t m_dims = 0;
    int32_t m_columns = 0;
};

// A two-dimensional VT_I4 array (rows x columns, lower bounds 0) in out.
void MakeIntArray(VARIANT& out, int32_t rows, int32_t columns,
                  const std::function<int32_t(int32_t, int32_t)>& value) {
    // The first bound holds the rows, so the client reads an element as (row, column), matching
    // the index order used below.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    if (array == nullptr) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("the matrix could not be created"));
    }
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            LONG indices[2] = {i, j};
            int32_t v = value(i, j);
            SafeArrayPutElement(array, indices, &v);
        }
    }
    // From here out owns the array. It must not hold a value before, as VariantInit would drop it
    // without freeing.
    VariantInit(&out);
    out.vt = VT_ARRAY | VT_I4;
    out.parray = array;
}

} // namespace

// Matrix ------------------------------------------------------------------------------------

CCalcMatrixCommand::CCalcMatrixCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                                       const VARIANT& starts, const VARIANT& destinations,
                                       const VARIANT& generalOptions, const VARIANT& sectionOptions,
                                       IUnknown* netState, Request request, IUnknown* receiver)
    : CRouteOptionsCommand(kKind, router, clientId, results, starts, generalOptions, sectionOptions,
                           receiver),
      m_netState(netState), m_request(request) {
    // The copy is needed because the worker reads the destinations after the posting call may have
    // returned. VT_EMPTY is kept as it is and later means that the starts serve as destinations
    // too.
    Copy(m_destinations.Get(), destinations);
}

CCalcMatrixCommand::~CCalcMatrixCommand() = default;

// Returns one cell for each pair, row by row with the starts as rows. Durations are divided by 10
// and truncated, so 125 becomes 12, while negative durations mark pairs without a route. With the
// fallback switched on, such pairs are tried again one by one.
std::vector<RouteMatrixCell>
CCalcMatrixCommand::CalcMatrixCells(CRouter& router, const std::vector<LinkPoint>& starts,
                                    const std::vector<LinkPoint>& destinations,
                                    const Request& request) {
    CDistanceManager& manager = router.DistanceManager();
    RouteSteps& steps = router.Steps();
    // The matrix state covers only the engine call and is reset on both ways out. The single
    // routes below therefore run with the manager set to idle.
    manager.SetEngineState(CDistanceManager::esMatrix);
    std::vector<RouteMatrixCell> cells;
    try {
        cells = steps.EngineMatrix(starts, destinations, request.distanceLimit, request.timeLimit,
                                   request.partialResults);
    } catch (...) {
        manager.SetEngineState(CDistanceManager::esIdle);
        throw;
    }
    manager.SetEngineState(CDistanceManager::esIdle);
    // The loops index the list by both counts, so a shorter list would be read past its end.
    if (cells.size() != starts.size() * destinations.size()) {
        throw RtgException(E_FAIL, ExtBSTR("the engine's matrix does not cover the stations"));
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        for (size_t j = 0; j < destinations.size(); ++j) {
            // With three destinations, the cell of start 1 and destination 2 is at index 1 * 3 + 2
            // = 5.
            RouteMatrixCell& cell = cells[i * destinations.size() + j];
            if (cell.duration >= 0) {
                cell.duration /= 10;
                continue;
            }
            // Without the fallback the engine's negative duration stays in the cell and reaches
            // the client undivided.
            if (!request.singleRouteFallback) {
                continue;
            }
            try {
                cell = steps.SingleRoute(starts[i], destinations[j]);
                // The single route is scaled like the engine's cells, so the matrix does not mix
                // two units.
                if (cell.duration >= 0) {
                    cell.duration /= 10;
                }
            } catch (const RtgCancelException&) {
                // A cancel has to leave the whole calculation. The last handler would otherwise
                // swallow it as one more pair without a route, and the loop would go on.
                throw;
            } catch (const KXError& error) {
                // One failed pair does not cost the client the other cells; the error code is
                // stored in its cell beside the -1.
                cell = {-1, error.Code()};
            } catch (...) {
                cell = {-1, -1};
            }
        }
    }
    return cells;
}

// Works in a fixed order: read the stations, apply the options, bring the net state to the engine,
// link the stations, calculate, dispatch. Linking and calculation depend on the options and the
// net state set before them.
void CCalcMatrixCommand::DoCommand(WorkerContext& context) {
    RtgRethrowing(u"CalcMatrixCommand::Do", [&] {
        Trace("--> CCalcMatrixCommand::Do()");
        CRouter& router = Router();
        CDistanceManager& manager = router.DistanceManager();
        CStationVector starts;
        starts = Stations();
        if (starts.empty()) {
            throw RtgException(E_INVALIDARG, ExtBSTR("Incorrect stations variant (start)"));
        }
        CStationVector destinations;
        // Only VT_EMPTY means that no destinations were given. A value that yields no stations is
        // refused, so a malformed list does not silently turn into a matrix of the starts against
        // themselves.
        if (m_destinations.Get().vt != VT_EMPTY) {
            destinations = m_destinations.Get();
            if (destinations.empty()) {
                throw RtgException(E_INVALIDARG,
                                   ExtBSTR("Incorrect stations variant (destination)"));
            }
        }
        router.Progress().BeginTask(ExtBSTR(u"%12"), Sink(), 1, 1, 1.0, 0);
        context.ThrowIfCancelled();
        int32_t altCount = 0;
        manager.SetOptionsForSections(0, altCount, 0);
        // The matrix honours the road editor as a route does: configured from the options of
        // section 0 before its state reaches the engine.
        manager.ConfigureRoadEditor(m_netState.Get());
        manager.UpdateNetState(m_netState.Get(), true, false);

        // Without destinations the linked starts are reused and not linked again, so three starts
        // give a 3 x 3 matrix.
        const std::vector<LinkPoint> from = router.Steps().LinkMatrixStations(starts, false);
        const std::vector<LinkPoint> to =
            destinations.empty() ? from : router.Steps().LinkMatrixStations(destinations, true);
        const std::vector<RouteMatrixCell> cells = CalcMatrixCells(router, from, to, m_request);
        // A cancel noticed here keeps the finished matrix from being sent.
        context.ThrowIfCancelled();

        const auto rows = static_cast<int32_t>(from.size());
        const auto columns = static_cast<int32_t>(to.size());
        const bool metric = manager.General().UseMetricSystem;
        OwnedVariant distances;
        OwnedVariant durations;
        MakeIntArray(distances.Get(), rows, columns, [&](int32_t i, int32_t j) {
            const int32_t metres = cells[static_cast<size_t>(i) * static_cast<size_t>(columns) +
                                         static_cast<size_t>(j)]
                                       .distance;
            // Truncation goes towards zero: 1000 becomes 1093, and a distance of -1 stays -1.
            return metric ? metres : static_cast<int32_t>(std::trunc(metres * 1.0936));
        });
        // Durations use the same cell index as the distances but do not depend on the unit system.
        MakeIntArray(durations.Get(), rows, columns, [&](int32_t i, int32_t j) {
            return cells[static_cast<size_t>(i) * static_cast<size_t>(columns) +
                         static_cast<size_t>(j)]
                .duration;
        });
        router.DispatchMatrix(Id(), Results(), distances.Get(), durations.Get(), Sink());
        Trace("<-- CCalcMatrixCommand::Do()");
    });
}

// Isochrones --------------------------------------------------------------------------------

CCalcIsochronesCommand::CCalcIsochronesCommand(CRouter& router, int32_t clientId,
                                               RouteResultBlock* results,
                                               const VARIANT& generalOptions,
                                               const VARIANT& sectionOptions, Request request,
                                               const VARIANT& limits)
    : CRouteOptionsCommand(kKind, router, clientId, results, OwnedVariant().Get(), generalOptions,
                           sectionOptions),
      m_request(request) {
    // The base class gets an empty stations value, since this search starts from a centre point in
    // the request and not from a station list.
    Copy(m_limits.Get(), limits);
}

CCalcIsochronesCommand::~CCalcIsochronesCommand() = default;

void CCalcIsochronesCommand::DoCommand(WorkerContext& /*context*/) {
    CDistanceManager& manager = Router().DistanceManager();
    int32_t altCount = 0;
    // The search takes no options as arguments, so those of section 0 have to be set on the
    // manager first.
    manager.SetOptionsForSections(0, altCount, 0);
    // The variant stays owned by this method while the router dispatches it.
    OwnedVariant result;
    manager.CalcIsochrones(
        LinkPoint{static_cast<double>(m_request.centreX), static_cast<double>(m_request.centreY)},
        m_request.limitType, m_limits.Get(), m_request.smoothingFilter, m_request.searchMode,
        &result.Get());
    Router().DispatchIsochrones(Id(), result.Get());
}

// Station order -----------------------------------------------------------------------------

void OptimizeCommand::DoCommand(WorkerContext& context) {
    // Orders a local station list and sends it back as a new variant; the stations held by the
    // command are not reordered.
    RtgRethrowing(u"OptimizeCommand::Do", [&] {
        CRouter& router = Router();
        router.Progress().BeginTask(ExtBSTR(u"%2"), nullptr, 1, 1, 1.0, 0);
        CStationVector stations;
        stations = Stations();
        const int16_t mode = router.DistanceManager().General().OptimizeSequenceMode;
        // Zero counts as no sequencing requested. Any other value passes, even one such as 2 that
        // sets neither the straight-line bit nor the open-end bit.
        if (mode == 0) {
            throw RtgException(E_FAIL, ExtBSTR("There are no corresponding options set."));
        }
        router.Steps().OptimizeSequence(stations, mode);
        // A cancel that arrived during the ordering is noticed here, before a list is built and
        // sent.
        context.ThrowIfCancelled();
        OwnedVariant list;
        stations.MakeVariant(&list.Get());
        router.DispatchOptimized(Id(), Results(), list.Get());
    });
}

// Extended sequencing -----------------------------------------------------------------------

OptimizeExtCommand::OptimizeExtCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                                       const VARIANT& stationsExt, const VARIANT& parameters,
                                       const VARIANT& generalOptions, const VARIANT& sectionOptions,
                                       bool matrixFallback)
    : CRouteOptionsCommand(kKind, router, clientId, results, stationsExt, generalOptions,
                           sectionOptions),
      m_matrixFallback(matrixFallback) {
    // The parameters are only copied here. MakePlan checks them on the worker, so a bad array
    // reaches the client through ReportError.
    Copy(m_parameters.Get(), parameters);
}

OptimizeExtCommand::~OptimizeExtCommand() = default;

// Splits seconds into hours and minutes and drops the rest: 30659 gives 8 hours and 30 minutes.
// Hours do not carry into the day, so 90000 gives 25 hours on day 1.
tourvy::CalendarRecord OptimizeExtCommand::DateOf(int32_t seconds) noexcept {
    tourvy::CalendarRecord date;
    date.minutes = (seconds % 3600) / 60;
    date.hours = seconds / 3600;
    date.dayOfMonth = 1;
    return date;
}

// Translates the two client arrays into the library's tour and stop records. It also notes which
// result positions belong to the client's own stations, because an extra stop added here must not
// be delivered.
OptimizeExtCommand::Plan OptimizeExtCommand::MakePlan(const VARIANT& stationsExt,
                                                      const VARIANT& parameters) {
    // The eight entries may come as a flat list or as the first column of a two-dimensional array.
    const IntGrid values(parameters, "OptParams", 8, false);
    Plan plan;
    tourvy::SequencingTour& tour = plan.tour;
    tour.constructionMode = values.At(0, 0);
    tour.improvementMode = values.At(1, 0);
    tour.first = values.At(2, 0);
    tour.last = values.At(3, 0);
    const bool extraStop = values.At(4, 0) != 0;
    tour.straightLine = values.At(5, 0) != 0 ? 1 : 0;
    tour.tourStart = DateOf(values.At(6, 0));
    tour.tourEnd = DateOf(values.At(7, 0));
    tour.timeWindows = 1;
    tour.pairedStops = 0;

    // Each column is one station and the first six rows are its fields; further rows are ignored.
    const IntGrid stations(stationsExt, "StationsExt", 6, true);
    const int32_t n = stations.Columns();
    int32_t count = n;
    bool appended = false;
    bool inFront = false;
    if (extraStop) {
        // The range reaches the last station, so the extra stop goes behind it, outside the range.
        // With five stations, first 1 and last 5 become 2 and 5 over six stops, which leaves the
        // first station and the added stop outside.
        if (tour.last >= n) {
            appended = true;
            tour.last = n;
            if (tour.first == 1) {
                tour.first = 2;
            }
            count = n + 1;
        } else if (tour.first == 1) {
            inFront = true;
            tour.first = 2;
            count = n + 1;
        }
    }
    plan.stops.assign(static_cast<size_t>(std::max(count, 0)), tourvy::StopRecord());
    for (int32_t b = 0; b < n; ++b) {
        // An extra stop in front takes index 0, so the stations move up by one.
        tourvy::StopRecord& stop = plan.stops[static_cast<size_t>(inFront ? b + 1 : b)];
        // The id is the client's own number and not an index, so it can be returned to the client
        // as it is.
        stop.id = stations.At(0, b);
        stop.x = stations.At(1, b);
        stop.y = stations.At(2, b);
        stop.windowBegin = DateOf(stations.At(3, b));
        stop.windowEnd = DateOf(stations.At(4, b));
        // Service time is converted to whole minutes: 90 seconds become 1.
        stop.duration = stations.At(5, b) / 60;
    }
    if (appended && count > 0) {
        // The extra stop is a full copy, id and time window included: the first station is
        // repeated at the end, or the last one in front. The copy has to wait until the loop has
        // filled the stations.
        plan.stops.back() = plan.stops.front();
    } else if (inFront && count > 0) {
        plan.stops.front() = plan.stops.back();
    }
    // Five stations with an extra stop make a count of 6. The delivered indexes are 0 to 4 when it
    // was appended and 1 to 5 when it is in front, so five entries are left either way.
    plan.firstDelivered = inFront ? 1 : 0;
    plan.lastDelivered = appended ? count - 2 : count - 1;
    return plan;
}

void OptimizeExtCommand::DoCommand(WorkerContext& /*context*/) {
    RtgRethrowing(u"OptimizeExtCommand::Do", [&] {
        Plan plan = MakePlan(Stations(), m_parameters.Get());
        std::vector<tourvy::StopResult> results;
        // The results cover all stops including an extra one; Fill leaves that one out by
        // position.
        Router().Sequencer().DoSequenceOpt(plan.tour, plan.stops, results, m_matrixFallback);
        const int32_t delivered = std::max(plan.lastDelivered - plan.firstDelivered + 1, 0);
        OwnedVariant list;
        {
            // The accessor keeps the array locked: it ends before the client gets the array.
            VariantArray array(list.Get(), 4, 0, delivered, 0);
            // The array has four rows, one for each field, and one column for each delivered stop.
            Fill(array, plan, results, delivered);
        }
        Router().DispatchStationsOptimizedExt(Id(), Results(), 0, list.Get());
    });
}

// Writes the chosen range of results into the array, starting at firstDelivered, so the client's
// columns begin at 0 even when an extra stop stands in front.
void OptimizeExtCommand::Fill(VariantArray& array, const Plan& plan,
                              const std::vector<tourvy::StopResult>& results, int32_t delivered) {
    for (int32_t i = 0; i < delivered; ++i) {
        const size_t position = static_cast<size_t>(plan.firstDelivered) + static_cast<size_t>(i);
        // A position beyond the results yields a default record instead of a read past the end.
        const tourvy::StopResult r =
            position < results.size() ? results[position] : tourvy::StopResult();
        // Times go back to the client in seconds, the unit in which it sent them: 8 hours and 30
        // minutes become 30600, and 5 minutes of waiting become 300.
        const int32_t fields[4] = {r.id, r.serviceStart.hours * 3600 + r.serviceStart.minutes * 60,
                                   r.distance, r.waiting * 60};
        for (int32_t f = 0; f < 4; ++f) {
            // The variant holds a plain integer, so it needs no clearing after SetAt.
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = fields[f];
            array.SetAt(v, f, i);
        }
    }
}

// Replaces the default error event: a failure arrives through the same dispatch call as a result,
// with the error code in place of 0 and the message text in place of the array. The client has to
// check the code before it reads the value.
void OptimizeExtCommand::ReportError(WorkerContext& /*context*/, const RtgException& error) {
    const ExtBSTR text = error.Format(ExtBSTR(u""));
    OwnedVariant message;
    message.Get().vt = VT_BSTR;
    // The allocated string belongs to the message variant and stays valid through the dispatch
    // call.
    message.Get().bstrVal = SysAllocString(text.Get());
    Router().DispatchStationsOptimizedExt(Id(), Results(), error.Code(), message.Get());
}

} // namespace rtg
