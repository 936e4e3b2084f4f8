#pragma once
// MatrixCalculator: the distance matrix over the road network, one one-to-many search per
// waypoint of the shorter list. With no more starts than destinations each search runs
// forward from a start to every destination and fills a row; otherwise each search runs
// backward from a destination to every start and fills a column (the rows handed to a row
// sink then carry the transposition flag). Cells are the one-to-many search's values: the
// distance in metres, the travel time in whole seconds (truncated) and the cost, or -3211
// for a waypoint that was not reached.
//
// The searches are priced with a set of the calculation's own, made from the router's: with
// RectangleRestrictionMode AUTO its search rectangle is the box of the waypoints' first link
// points widened by m_RectangleExtension tiles (254 map units each) on every side, and each
// search runs in the direction the calculation needs. The router's parameters, one-to-many
// settings and leg record are left as they were.
// The searches of one call share a ExpansionMemo, made for the call and dropped after
// it: a row replays the node expansions an earlier row recorded, with the same cells.
//
// calc returns 0; -3231 "Internal error." without a request or without a place for the
// cells (no result and no delivering sink); the first failing search's code (the rows before
// it stay filled); -3503 when the progress callback answers false ("Matrix calculation
// canceled."). Runs on the router's thread; one calculation per router at a time.

#include "routing/engine/MatrixRecords.h"
#include "routing/engine/Router.h"

#include <cstdint>

namespace rtg {

class CRouterImpl;
class PrecomputedRouterParameter;

class MatrixCalculator {
public:
    // Takes a copy of the router's progress callback.
    explicit MatrixCalculator(CRouterImpl& router);

    int32_t calc(const CMatrixRequest* request, CMatrixResult* result, const CMatrixRowSink* sink,
                 int32_t progress);

private:
    // -3503 when a progress callback exists and answers false for the percentage, else 0.
    int32_t CheckProgress(int32_t percentage) const;
    // Sets the parameters' rectangle to the waypoints' widened box; without a waypoint with a
    // link point the rectangle stays as it is.
    static void RestrictToWaypoints(const CMatrixRequest& request,
                                    PrecomputedRouterParameter& parameters);

    CRouterImpl& m_router;
    Router::ProgressCallback m_Progress;
};

} // namespace rtg
