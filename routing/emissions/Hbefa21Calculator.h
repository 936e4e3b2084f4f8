#pragma once
// The HBEFA 2.1 calculator: one table of per-kilometre factors keyed by a vehicle code and a
// road-class group, read from an emission archive. A segment's values are its key's factors
// scaled by its length in kilometres; the route walk gives no per-kilometre vehicle values.
//
// Load(path) takes an archive file, or a folder holding kArchiveName. It returns false on an
// unreadable archive (a line on "kxEmissionsLib" gives the reason) and on the first line that
// has not exactly 18 fields separated by ';', a line feed at the end of the text included;
// lines before it stay in the table. The route fails on the first segment whose key the table
// lacks. No locks: one thread at a time.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "routing/emissions/EmissionCalculator.h"

namespace emissions {

class Hbefa21Calculator : public EmissionCalculator {
public:
    static constexpr char kArchiveName[] = "hbefa21.qor";
    static constexpr int32_t kFieldCount = 18;

    bool CalculateRoute(const VehicleList& vehicles, const routing::RouteListResponse& route,
                        RouteEmissionResult& result) override;

    bool Load(const std::string& path);
    // Parses a table text into the table; false as Load.
    bool LoadText(const std::string& text);
    // The route lister's name of Load.
    bool Init(const std::string& path) { return Load(path); }

    // Key base of a vehicle: base × 10000 + (emission class + size part) × 10, in 64 bits: a
    // host's emission class far outside 0..8 gives a base that no 32-bit table key matches.
    static int64_t KeyBase(const Vehicle& vehicle);
    // Road group of a road class: 0-1 → 0, 2-3 → 1, 4-5 → 2, above → 3.
    static int32_t RoadGroup(uint8_t roadClass);
    // The factors of keyBase × 10 + road group scaled by the segment's length in kilometres
    // (its cumulative distance minus previousDistance); false when the table lacks the key or
    // the key does not fit a table key.
    bool GetSegmentValues(int64_t keyBase, const routing::RouteListSegment& segment,
                          int32_t previousDistance, EmissionValues& out) const;

    size_t Size() const noexcept { return m_table.size(); }
    const EmissionValues2_1* Find(int32_t key) const;

private:
    std::unordered_map<int32_t, EmissionValues2_1> m_table;
};

} // namespace emissions
