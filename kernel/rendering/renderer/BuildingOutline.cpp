/*
 * Splits a building outline into the polylines to draw, walking its edges in order and ending the
 * current run at each edge that lies along a tile border.
 */
#include "kernel/rendering/renderer/BuildingOutline.h"

namespace {

// The signed 16-bit reading of the far border.
constexpr int32_t kFarBorderSigned = kBuildingTileSpan - 65536;

bool OnBorder(int32_t v) {
    return v == 0 || v == kBuildingTileSpan || v == kFarBorderSigned;
}

// Touching the border at one point is not enough: both ends must share the border coordinate and
// differ in the other, so a repeated point is no cut.
bool IsCutEdge(const BdgPoint& a, const BdgPoint& b) {
    return (a.x == b.x && OnBorder(a.x) && a.y != b.y) ||
           (a.y == b.y && OnBorder(a.y) && a.x != b.x);
}

} // namespace

std::vector<std::vector<BdgPoint>> BuildingOutlineRuns(std::vector<BdgPoint> points, bool tileCut) {
    std::vector<std::vector<BdgPoint>> runs;
    if (points.size() < 3) {
        return runs;
    }
    if (!tileCut) {
        runs.push_back(std::move(points));
        return runs;
    }
    if (!(points.front() == points.back())) {
        points.push_back(points.front());
    }
    std::vector<BdgPoint> run;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (IsCutEdge(points[i], points[i + 1])) {
            if (run.size() >= 2) {
                runs.push_back(std::move(run));
            }
            // Clearing also gives the moved-from vector a defined empty state for the next run.
            run.clear();
            continue;
        }
        if (run.empty()) {
            run.push_back(points[i]);
        }
        run.push_back(points[i + 1]);
    }
    if (run.size() >= 2) {
        runs.push_back(std::move(run));
    }
    return runs;
}
