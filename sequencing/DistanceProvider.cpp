/*
 * Supplies leg costs from a square matrix over coordinate pairs, keeping that matrix and its
 * location list the same size. CalcMatDistlib and SetMat are the two ways to fill it; once either
 * succeeds the mapping is unset, and MapStops has to write a row number into each stop before
 * Lookup will read a cell. In straight-line mode, the initial setting, Lookup needs neither matrix
 * nor mapping.
 */
#include "sequencing/DistanceProvider.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "sequencing/GridmarImports.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tourvy {

namespace {

// The conversions of coordinate mode 1: the caller's kind to geographic, then to ours.
constexpr int16_t kCallerToGeographic = 28;
constexpr int16_t kGeographicToLibrary = 33;
constexpr int16_t kNoZone = 32767;
constexpr int32_t kTimeUnitsPerMinute = 6;

// The entry points of a distance library that are bound with "MATCALC" and never called.
constexpr std::array<const char*, 8> kBoundOnly = {
    "DISTINIT",         "DISTEND",         "SETZEZEITFAKTOR", "SETZEGESCHW",
    "SETHIGHWAYSELRAD", "SETGLTABINDIZES", "TISETDESTTIME",   "DISTCALCWEG"};

} // namespace

// The replacement carries status 0, so callers that stop on a negative status go on with a very
// expensive leg instead of giving up.
Leg PenalisedLeg(Leg leg) noexcept {
    if (leg.status == status::kNoConnection) {
        return Leg{kUnreachableDistance, kUnreachableMinutes, 0};
    }
    return leg;
}

void ConvertCoordinates(CoordinatePair& pair, int32_t mode) noexcept {
    if (mode != 1) {
        return;
    }
    // One zone variable serves both calls, so the second starts from whatever the first wrote
    // there, just as it takes the first's x1 and y1.
    int16_t zone = kNoZone;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    ExtKoorTrans(kCallerToGeographic, pair.x, pair.y, &x1, &y1, &zone);
    ExtKoorTrans(kGeographicToLibrary, x1, y1, &x2, &y2, &zone);
    // Half added and truncated toward zero (not rounded away from zero), as the routing
    // module's stored coordinates were made.
    pair.x = static_cast<int32_t>(x2 + 0.5); // NOLINT(bugprone-incorrect-roundings)
    // For example 12.6 becomes 13, while -12.6 becomes -12.1 and then -12.
    pair.y = static_cast<int32_t>(y2 + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

// The first test keeps n × n within 64 bits, so the product in the second cannot wrap.
bool MatrixFits(size_t n) noexcept {
    return n <= std::numeric_limits<uint32_t>::max() &&
           uint64_t{n} * n <= kMaxMatrixBytes / sizeof(MatrixCell);
}

// The new cells are allocated before anything is replaced, so a refusal or a failed allocation
// leaves the old matrix and m_n together.
bool DistanceProvider::ResizeMatrix(size_t n) noexcept {
    if (!MatrixFits(n)) {
        return false;
    }
    const uint64_t cells = uint64_t{n} * n;
    try {
        std::vector<MatrixCell> fresh(static_cast<size_t>(cells));
        m_cells.swap(fresh);
        m_n = n;
        return true;
    } catch (...) {
        return false;
    }
}

int32_t DistanceProvider::CalcMatDistlib(const StopList& stops, HINSTANCE__* module,
                                         int32_t parameter) noexcept {
    m_mapping = Mapping::kNotMapped;
    std::vector<CoordinatePair> locations;
    try {
        locations.reserve(stops.Size());
        for (size_t i = 0; i < stops.Size(); ++i) {
            locations.push_back(CoordinatePair{stops[i].x, stops[i].y});
        }
        // unique drops only equal neighbours, hence the sort: stops at A, B and A give two
        // locations and a 2 × 2 matrix.
        std::sort(locations.begin(), locations.end());
        locations.erase(std::unique(locations.begin(), locations.end()), locations.end());
    } catch (...) {
        return status::kStorage;
    }
    const size_t n = locations.size();
    if (n == 0) {
        m_locations.clear();
        return status::kNoLocations;
    }
    // The location list changes only together with a matrix of its size: a run that mapped
    // the stops to new locations over the old, smaller matrix would read past its cells.
    if (!ResizeMatrix(n)) {
        return status::kStorage;
    }
    m_locations.swap(locations);
    if (module == nullptr) {
        return status::kDistanceLibraryFailed;
    }
    const auto matCalc = reinterpret_cast<MatCalcFn>(GetProcAddress(module, "MATCALC"));
    for (const char* name : kBoundOnly) {
        (void)GetProcAddress(module, name);
    }
    if (matCalc == nullptr) {
        return status::kDistanceLibraryFailed;
    }
    // The cast loses nothing: MatrixFits allows at most 2^34 cells, so n is at most 131072.
    const auto count = static_cast<int32_t>(n);
    // From and to are both the location list; the library may not keep either array.
    const std::vector<CoordinatePair>& from = m_locations;
    const std::vector<CoordinatePair> to = m_locations;
    return matCalc(parameter, from.data(), count, to.data(), count, m_cells.data()) == 0
               ? status::kOk
               : status::kDistanceLibraryFailed;
}

int32_t DistanceProvider::SetMat(int32_t n, const CoordinatePair* pairs, const MatrixCell* cells,
                                 int32_t mode) noexcept {
    if (n < 1 || pairs == nullptr || cells == nullptr) {
        return status::kStopCount;
    }
    if (mode != 0 && mode != 1) {
        return status::kCoordinateMode;
    }
    const auto count = static_cast<size_t>(n);
    if (!MatrixFits(count)) {
        return status::kStorage;
    }
    try {
        // The locations keep the caller's order and duplicates, because the rows and columns of
        // the cells follow that order. Conversion works on this copy, so the caller's pairs stay
        // as they were.
        std::vector<CoordinatePair> locations(pairs, pairs + count);
        for (CoordinatePair& pair : locations) {
            ConvertCoordinates(pair, mode);
        }
        if (!ResizeMatrix(count)) {
            return status::kStorage;
        }
        m_mapping = Mapping::kNotMapped;
        m_locations.swap(locations);
        // m_cells now has n × n elements, and the caller's array must hold at least as many.
        std::copy(cells, cells + m_cells.size(), m_cells.begin());
        return status::kOk;
    } catch (...) {
        return status::kStorage;
    }
}

int32_t DistanceProvider::MapStops(StopList& stops) noexcept {
    if (stops.Size() == 0) {
        m_mapping = Mapping::kFailed;
        return status::kStopCount;
    }
    for (Stop& stop : stops) {
        // The search is linear because a list from SetMat need not be sorted. With (5,5), (7,7),
        // (5,5) a stop at (5,5) gets index 0, and row 2 is not used.
        const auto found =
            std::find(m_locations.begin(), m_locations.end(), CoordinatePair{stop.x, stop.y});
        if (found == m_locations.end()) {
            // Stops before the miss already carry new indexes; the failed state keeps Lookup from
            // using them.
            m_mapping = Mapping::kFailed;
            return status::kStopNotInMatrix;
        }
        stop.locationIndex = static_cast<int32_t>(found - m_locations.begin());
    }
    m_mapping = Mapping::kMapped;
    return status::kOk;
}

Leg DistanceProvider::Lookup(const Stop& from, const Stop& to) const noexcept {
    if (from.locationIndex == kLocationDummy || to.locationIndex == kLocationDummy) {
        return Leg{};
    }
    if (m_straightLine) {
        const double metres = MercatorLuftlinie(from.x, from.y, to.x, to.y);
        // One kilometre per minute, 60 km/h; half added and truncated like the converted
        // coordinates.
        const auto distance =
            static_cast<int32_t>(metres + 0.5); // NOLINT(bugprone-incorrect-roundings)
        // A way of 1499.6 metres gives distance 1500 and 1 minute; below 500 metres the leg takes
        // 0 minutes.
        const auto minutes =
            static_cast<int32_t>(metres * 0.001 + 0.5); // NOLINT(bugprone-incorrect-roundings)
        return Leg{distance, minutes, 0};
    }
    if (m_mapping != Mapping::kMapped || from.locationIndex < 0 || to.locationIndex < 0) {
        return Leg{0, 0, status::kStopNotInMatrix};
    }
    // Rows are the from side: with m_n 4, from 2 and to 1 read cell 9.
    const MatrixCell& cell = m_cells[static_cast<size_t>(from.locationIndex) * m_n +
                                     static_cast<size_t>(to.locationIndex)];
    if (cell.distance < 0 || cell.time < 0) {
        return Leg{cell.distance, cell.time, status::kNoConnection};
    }
    // Whole minutes only, the rest is cut off: a cell time of 45 gives 7.
    return Leg{cell.distance, cell.time / kTimeUnitsPerMinute, 0};
}

} // namespace tourvy
