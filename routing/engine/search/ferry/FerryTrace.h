#pragma once
// The building blocks of the ferry course search: the candidate array, the teleporter names
// that lines of the ferry files carry, the position arithmetic of the walk over tiles and
// levels, the debugging observers and the three visitors that decide what a trail walk does
// with each line piece and when it stops.
//
// Points are absolute map units: a tile-relative offset (x, y in 0..254) of tile
// (column << 16 | row) at level L (0 to 4) lies at ((x + 254 column) << 2L, (y + 254 row)
// << 2L); the national levels 5 and 6 use no shift. The visitors are handed level + 1 for
// the ferry-file levels and 1 for the national ones, and shift by 2 x (that value - 1).
//
// Plain values of one thread.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class CLineReader;

namespace rtg {

struct FerryPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const FerryPoint&) const = default;
};

// The absolute position of a tile offset at a shift of 2 x (levelPlusOne - 1).
FerryPoint FerryAbsolute(uint32_t tile, int32_t x, int32_t y, int32_t levelPlusOne);

// One ferry line found near a point. Level 0 to 4: a ferry-file line; 5 and 6: a national
// stump at the start or at the destination.
struct FerryCandidate {
    uint16_t level = 0;
    uint32_t tile = 0;
    XYNOffset firstEnd;
    XYNOffset secondEnd;
    uint8_t forward = 0;
    double distance = 0.0;
    uint32_t pointCount = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t endX = 0;
    int32_t endY = 0;
    int32_t lineType = 7;
};

// The candidate array: it grows to the next multiple of 10 above the size asked for. When
// the memory cannot be had it logs on "GeoAccess" and keeps its size; an append that finds
// no room then adds nothing and reports it, so a collection stops as if no further line had
// been found.
class FerryCandidateArray {
public:
    // 0, or -3201 when the array could not grow (its size unchanged).
    int32_t Reserve(size_t size);
    // False when the array is full and cannot grow.
    bool Append(const FerryCandidate& candidate);
    size_t Capacity() const { return m_Capacity; }
    size_t Count() const { return m_Items.size(); }
    FerryCandidate& operator[](size_t i) { return m_Items[i]; }
    const FerryCandidate& operator[](size_t i) const { return m_Items[i]; }
    void Clear() { m_Items.clear(); }
    // Test seam: capacities above the limit count as not available.
    void SetCapacityLimit(size_t limit) { m_Limit = limit; }

private:
    std::vector<FerryCandidate> m_Items;
    size_t m_Capacity = 0;
    size_t m_Limit = SIZE_MAX;
};

// The two teleporter names of a ferry between two ends: "column-row-x-y-level" of each end
// joined by "|", the first end first in the first name and second in the second.
struct TeleporterNames {
    std::string first;
    std::string second;
};
TeleporterNames MakeTeleporterNames(const UniqueGeoID& a, const UniqueGeoID& b);

// Whether a line's name text matches: always without names in use or with both names empty;
// otherwise the text after its first "[" (at most 70 characters, cut before the first
// "\a\b") must equal one of the names.
bool MatchesTeleporterName(bool useNames, const TeleporterNames& names, const std::string& text);

// The timed line of the ferry search: "TIME: yyyymmddhhmmss-mmm  TXT: text ".
std::string FerryTimedLine(const std::tm& local, int32_t milliseconds, const std::string& text);
// Logs the timed line in local time on "GeoAccess" at level 50.
void LogFerryTimed(const std::string& text);

// The debugging observers of a trail walk. Nothing in the system registers one; with no
// observer every note is dropped.
class FerryTraceSink {
public:
    struct Observer {
        std::function<void(int32_t kind, FerryPoint from, FerryPoint to)> line;
        std::function<void(int32_t kind, FerryPoint at, const std::string& text, int32_t value)>
            point;
    };
    void Add(Observer observer) { m_Observers.push_back(std::move(observer)); }
    bool Empty() const { return m_Observers.empty(); }
    void Line(int32_t kind, FerryPoint from, FerryPoint to) const;
    void Point(int32_t kind, FerryPoint at, const std::string& text, int32_t value) const;

private:
    std::vector<Observer> m_Observers;
};

// The walk's position over tiles and levels. From a line end it gives the positions where the
// next piece may begin: the same point in the neighbouring tiles when the point lies on a
// tile border (a corner visits the diagonal, then the row, then the column neighbour), and,
// through the level mask, the other ferry-file levels.
class MultiLevelIterator {
public:
    static constexpr uint16_t kBorderX = 1;
    static constexpr uint16_t kBorderY = 2;
    static constexpr uint16_t kCorner = 4;
    static constexpr uint16_t kVisitStart = 8;

    // National levels (above 4) switch no level, and visit the start position first.
    void SetStart(uint32_t startTile, XYNOffset startPoint, bool national);
    // Back to the start position, then one step to the next border position (see above).
    void NextBorderPosition();

    uint16_t level = 0;
    uint32_t tile = 0;
    XYNOffset point;
    uint32_t previousTile = 0;
    XYNOffset previousPoint;
    uint32_t startTile = 0;
    XYNOffset startPoint;
    uint8_t levelMask = 0;
    uint16_t borderFlags = 0;
};

// What a trail walk does with each piece. Check is shown the reader positioned on a piece and
// answers whether the walk goes on; Result writes what was found into the candidate.
class FerryTraceVisitor {
public:
    virtual ~FerryTraceVisitor() = default;
    virtual bool Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
                       bool forward) = 0;
    virtual void Result(FerryCandidate& candidate) = 0;
};

// Follows the trail until its end reaches the target; reports how far its end lies from it.
class StopAtEndPoint : public FerryTraceVisitor {
public:
    explicit StopAtEndPoint(FerryPoint target) : m_Target(target) {}
    bool Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
               bool forward) override;
    void Result(FerryCandidate& candidate) override;

private:
    FerryPoint m_Target;
    FerryPoint m_LastEnd;
    uint32_t m_PointCount = 1;
};

// Walks the points of a national stump toward a target and stops at the nearest point:
// close and nearly on the line (Rule1), close (Rule2), or once the walk moves away (Rule4).
class StopAtNearestPoint : public FerryTraceVisitor {
public:
    StopAtNearestPoint(const FerryPoint* target, const FerryTraceSink* sink)
        : m_pTarget(target), m_pSink(sink) {}
    StopAtNearestPoint(const StopAtNearestPoint&) = delete;
    StopAtNearestPoint& operator=(const StopAtNearestPoint&) = delete;
    bool Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
               bool forward) override;
    void Result(FerryCandidate& candidate) override;

    FerryPoint BestPoint() const { return m_Best; }
    uint32_t PointCount() const { return m_PointCount; }
    // The text of the rule that ended the walk, or "checkStopAt: continue".
    const std::string& LastRule() const { return m_LastRule; }

private:
    void Note(FerryPoint at, const char* text, int32_t value);

    const FerryPoint* m_pTarget;
    const FerryTraceSink* m_pSink;
    uint32_t m_PointCount = 1;
    FerryPoint m_Best;
    double m_BestDistance = std::numeric_limits<double>::max();
    std::string m_LastRule;
};

// Copies the points of every piece into the caller's array, the joint point once; goes on
// until the array is full.
class PolylineCollector : public FerryTraceVisitor {
public:
    PolylineCollector(FerryPoint* output, uint32_t capacity)
        : m_pOutput(output), m_Capacity(capacity) {}
    bool Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
               bool forward) override;
    void Result(FerryCandidate&) override {}
    uint32_t Written() const { return m_Written; }

private:
    FerryPoint* m_pOutput;
    uint32_t m_Capacity;
    uint32_t m_Written = 1;
};

} // namespace rtg
