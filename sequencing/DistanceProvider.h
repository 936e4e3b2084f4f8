#pragma once
// The cost of a leg from one stop to another in distance and minutes: from a matrix over
// distinct locations (given by the caller or computed through an outside distance library),
// or from the straight-line distance of the two coordinate pairs. Legs into and out of the
// dummy stop are free. One provider belongs to the sequencer; it is not shared by threads.

#include "sequencing/Stop.h"
#include "sequencing/TourRecords.h"

#include <cstdint>
#include <vector>

struct HINSTANCE__;

namespace tourvy {

// The schedule's stand-in for a leg without connection.
constexpr int32_t kUnreachableDistance = 10000000;
constexpr int32_t kUnreachableMinutes = 10080;
// Matrices above this many bytes are refused (kStorage) rather than attempted.
constexpr uint64_t kMaxMatrixBytes = uint64_t{1} << 34;

struct Leg {
    int32_t distance = 0;
    int32_t minutes = 0;
    // 0, kStopNotInMatrix (matrix not mapped) or kNoConnection (raw cell values kept).
    int32_t status = 0;
};

// A leg with a missing connection replaced by the schedule's penalty values; other failing
// statuses are kept.
Leg PenalisedLeg(Leg leg) noexcept;

// Whether a matrix of n × n cells stays within kMaxMatrixBytes.
bool MatrixFits(size_t n) noexcept;

// Converts a pair in the caller's coordinate kind (mode 1) into the library's; mode 0 keeps
// it.
void ConvertCoordinates(CoordinatePair& pair, int32_t mode) noexcept;

class DistanceProvider {
public:
    enum class Mapping { kNotMapped = 0, kFailed = 1, kMapped = 2 };

    // Builds the distinct locations of the stops and fills the matrix through the library's
    // "MATCALC". 0, kNoLocations, kDistanceLibraryFailed or kStorage. The module stays the
    // caller's.
    int32_t CalcMatDistlib(const StopList& stops, HINSTANCE__* module, int32_t parameter) noexcept;
    // Takes n locations (converted in mode 1) and a copy of the caller's n × n cells.
    // 0, kStopCount, kCoordinateMode or kStorage.
    int32_t SetMat(int32_t n, const CoordinatePair* pairs, const MatrixCell* cells,
                   int32_t mode) noexcept;
    // Gives each stop the index of the first location equal to its coordinates. 0,
    // kStopCount (no stops) or kStopNotInMatrix. Moves the mapping state to mapped or failed.
    int32_t MapStops(StopList& stops) noexcept;

    Leg Lookup(const Stop& from, const Stop& to) const noexcept;

    void ResetMapping() noexcept { m_mapping = Mapping::kNotMapped; }
    Mapping MappingState() const noexcept { return m_mapping; }
    void SetStraightLine(bool on) noexcept { m_straightLine = on; }
    const std::vector<CoordinatePair>& Locations() const noexcept { return m_locations; }

private:
    bool ResizeMatrix(size_t n) noexcept;

    std::vector<CoordinatePair> m_locations;
    std::vector<MatrixCell> m_cells;
    size_t m_n = 0;
    Mapping m_mapping = Mapping::kNotMapped;
    bool m_straightLine = true;
};

} // namespace tourvy
