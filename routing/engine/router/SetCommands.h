#pragma once
// The commands that work on a whole set of stations: the road matrix, isochrones, the order
// of a route's stations and the extended sequencing with time windows. All run after the
// option commands' Prepare (the client's options applied, the layer mutex held).
//
// - CCalcMatrixCommand: the matrix of the start stations to the destination stations (the
//   starts again when the destinations VARIANT is empty) as two arrays (starts x
//   destinations, lower bounds 0) of VT_I4: distances (metres, or yards without the metric
//   option: metres x 1.0936 truncated) and durations in seconds. A pair the engine's matrix
//   left without route keeps its cell unless the single-route fallback is asked for: then it
//   is routed alone, and a failing route gives distance -1 and the engine's code as duration.
//   A station that cannot be linked fails the command (-18, "one or more waypoints could not
//   be linked") unless partial results are allowed; then its pairs are marked instead.
// - CCalcIsochronesCommand: the distance manager's isochrones around the centre.
// - OptimizeCommand: the stations reordered by the tour sequencing library, as a stations
//   VARIANT.
// - OptimizeExtCommand: the extended stations (fields 0..5 x stations: number, x, y, window
//   start, window end, stay, times in seconds since midnight) ordered with the eight
//   optimisation parameters (construction, improvement, first and last stop, extra-stop
//   flag, straight-line flag, tour start and end). The result is a 4 x n VARIANT array per
//   position: stop number, service start in seconds, distance, waiting in seconds. Arrays
//   that are not 0-based or hold fewer parameters or fields than these are refused with
//   E_INVALIDARG naming the array. Its failures reach the client as OnStationsOptimizedExt
//   with the code and the error text.

#include "interfaces/sequencing/TourRecords.h"
#include "platform/com/OwnedVariant.h"
#include "routing/engine/router/RouteCommands.h"

#include <cstdint>
#include <vector>

class VariantArray;

namespace rtg {

class CCalcMatrixCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 8;
    struct Request {
        bool partialResults = false;
        bool singleRouteFallback = false;
        int32_t distanceLimit = 0;
        int32_t timeLimit = 0;
    };
    // starts: the command's stations; destinations may be VT_EMPTY.
    CCalcMatrixCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                       const VARIANT& starts, const VARIANT& destinations,
                       const VARIANT& generalOptions, const VARIANT& sectionOptions,
                       IUnknown* netState, Request request, IUnknown* receiver = nullptr);
    ~CCalcMatrixCommand() override;

    void DoCommand(WorkerContext& context) override;

    // The cells of the matrix, row by row, durations in seconds (see the class comment).
    static std::vector<RouteMatrixCell> CalcMatrixCells(CRouter& router,
                                                        const std::vector<LinkPoint>& starts,
                                                        const std::vector<LinkPoint>& destinations,
                                                        const Request& request);

private:
    OwnedVariant m_destinations;
    ComPtr<IUnknown> m_netState;
    Request m_request;
};

class CCalcIsochronesCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 9;
    struct Request {
        int32_t centreX = 0;
        int32_t centreY = 0;
        int32_t limitType = 0;
        int32_t smoothingFilter = 0;
        int32_t searchMode = 0;
    };
    CCalcIsochronesCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                           const VARIANT& generalOptions, const VARIANT& sectionOptions,
                           Request request, const VARIANT& limits);
    ~CCalcIsochronesCommand() override;

    void DoCommand(WorkerContext& context) override;

private:
    Request m_request;
    OwnedVariant m_limits;
};

class OptimizeCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 6;
    OptimizeCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                    const VARIANT& stations, const VARIANT& generalOptions,
                    const VARIANT& sectionOptions)
        : CRouteOptionsCommand(kKind, router, clientId, results, stations, generalOptions,
                               sectionOptions) {}

    void DoCommand(WorkerContext& context) override;
};

class OptimizeExtCommand : public CRouteOptionsCommand {
public:
    static constexpr int32_t kKind = 7;
    OptimizeExtCommand(CRouter& router, int32_t clientId, RouteResultBlock* results,
                       const VARIANT& stationsExt, const VARIANT& parameters,
                       const VARIANT& generalOptions, const VARIANT& sectionOptions,
                       bool matrixFallback);
    ~OptimizeExtCommand() override;

    void DoCommand(WorkerContext& context) override;
    void ReportError(WorkerContext& context, const RtgException& error) override;

    // The tour's date record for seconds since midnight: hours and minutes, day 1.
    static tourvy::CalendarRecord DateOf(int32_t seconds) noexcept;

    // What the library gets: the tour, the stop records (with the extra stop) and which
    // positions of its result are delivered. Throws E_INVALIDARG for arrays it cannot read.
    struct Plan {
        tourvy::SequencingTour tour;
        std::vector<tourvy::StopRecord> stops;
        int32_t firstDelivered = 0;
        int32_t lastDelivered = -1;
    };
    static Plan MakePlan(const VARIANT& stationsExt, const VARIANT& parameters);

private:
    static void Fill(VariantArray& array, const Plan& plan,
                     const std::vector<tourvy::StopResult>& results, int32_t delivered);

    OwnedVariant m_parameters;
    bool m_matrixFallback;
};

} // namespace rtg
