/*
 * Turns tile offsets of different levels into one absolute coordinate space and builds the parts
 * of a trail walk on it. A walk shows its line pieces in turn to a visitor, whose Check adds them
 * to its own running state and returns false to end the walk; Result then writes that state into a
 * candidate. No method resets a visitor's counters or best point, so a second walk needs a fresh
 * one. MultiLevelIterator works by using up flags: set its level, call SetStart, then each
 * NextBorderPosition call consumes one flag.
 */
#include "routing/engine/search/ferry/FerryTrace.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "routing/engine/RouterError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <new>

namespace rtg {

namespace {

constexpr const char* kGeoAccess = "GeoAccess";
// Offset 254 of one tile and offset 0 of the next are the same absolute point, which is why both
// count as a border.
constexpr int32_t kTileUnits = 254;
constexpr size_t kNameLimit = 70;

// Works in doubles because the squares of absolute coordinates can exceed 32 bits. The result
// stays squared; callers that need a length take the root.
double Squared(FerryPoint a, FerryPoint b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The piece's point k (0-based) in walking order.
FerryPoint PiecePoint(const CLineReader& reader, int32_t k, bool forward) {
    // Points are stored as x, y pairs. A backward walk mirrors the index: with 3 points, k = 0
    // reads pair 2. The caller keeps k within 0 to count - 1.
    const int32_t count = reader.GetPointCount();
    const int32_t i = forward ? k : count - 1 - k;
    const int32_t* points = reader.GetPoints();
    return {points[2 * static_cast<ptrdiff_t>(i)], points[2 * static_cast<ptrdiff_t>(i) + 1]};
}

std::string EndName(const UniqueGeoID& end) {
    return std::to_string(end.tileNumber >> 16) + "-" + std::to_string(end.tileNumber & 0xFFFF) +
           "-" + std::to_string(end.offset.x) + "-" + std::to_string(end.offset.y) + "-" +
           std::to_string(end.level);
}

} // namespace

FerryPoint FerryAbsolute(uint32_t tile, int32_t x, int32_t y, int32_t levelPlusOne) {
    // The clamp keeps the shift from going negative for a value of 0. Example: tile column 10, x
    // 63, levelPlusOne 2 gives (63 + 2540) << 2 = 10412.
    const int32_t shift = 2 * std::max(levelPlusOne - 1, 0);
    return {(x + kTileUnits * static_cast<int32_t>(tile >> 16)) << shift,
            (y + kTileUnits * static_cast<int32_t>(tile & 0xFFFF)) << shift};
}

int32_t FerryCandidateArray::Reserve(size_t size) {
    // Rounds up to a multiple of 10 strictly above the size: 0 gives 10, 25 gives 30, 30 gives 40.
    // Append relies on this, since passing its full count must yield new room.
    const size_t wanted = (size / 10 + 1) * 10;
    if (wanted <= m_Capacity) {
        return 0;
    }
    try {
        // A capacity above the limit takes the same path as a real allocation failure, so both log
        // and return the same error.
        if (wanted > m_Limit) {
            throw std::bad_alloc();
        }
        m_Items.reserve(wanted);
    } catch (const std::bad_alloc&) {
        LogText(kGeoAccess, loglevel::Error,
                ("Not enough memory to create Array of size " + std::to_string(wanted) +
                 " in CKXVector::reserve")
                    .c_str());
        return routererr::OutOfMemory;
    }
    // Raised only after the reservation succeeded, so a failure leaves the old capacity in force.
    m_Capacity = wanted;
    return 0;
}

bool FerryCandidateArray::Append(const FerryCandidate& candidate) {
    if (m_Items.size() >= m_Capacity && Reserve(m_Items.size()) != 0) {
        return false;
    }
    m_Items.push_back(candidate);
    return true;
}

// Both orders are built so that a line matches whichever terminal its name puts first.
TeleporterNames MakeTeleporterNames(const UniqueGeoID& a, const UniqueGeoID& b) {
    return {EndName(a) + "|" + EndName(b), EndName(b) + "|" + EndName(a)};
}

bool MatchesTeleporterName(bool useNames, const TeleporterNames& names, const std::string& text) {
    if (!useNames || (names.first.empty() && names.second.empty())) {
        return true;
    }
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        return false;
    }
    // The name starts behind the bracket; "Ferry [A|B" yields "A|B". The comparison is exact, so
    // any trailing text not cut off below prevents a match.
    std::string name = text.substr(open + 1, kNameLimit);
    const size_t cut = name.find("\a\b");
    if (cut != std::string::npos) {
        name.resize(cut);
    }
    return name == names.first || name == names.second;
}

std::string FerryTimedLine(const std::tm& local, int32_t milliseconds, const std::string& text) {
    char head[64];
    // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 print as 202401.
    std::snprintf(
        head, sizeof head, "TIME: %.4d%.2d%.2d%.2d%.2d%.2d-%3.3d  TXT: ", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return head + text + " ";
}

void LogFerryTimed(const std::string& text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    LogText(kGeoAccess, 50,
            FerryTimedLine(local, static_cast<int32_t>(milliseconds), text).c_str());
}

void FerryTraceSink::Line(int32_t kind, FerryPoint from, FerryPoint to) const {
    for (const Observer& observer : m_Observers) {
        // An observer may fill in just one of its two functions; calling an empty std::function
        // would throw.
        if (observer.line) {
            observer.line(kind, from, to);
        }
    }
}

void FerryTraceSink::Point(int32_t kind, FerryPoint at, const std::string& text,
                           int32_t value) const {
    for (const Observer& observer : m_Observers) {
        if (observer.point) {
            observer.point(kind, at, text, value);
        }
    }
}

void MultiLevelIterator::SetStart(uint32_t startTileNumber, XYNOffset startOffset, bool national) {
    startTile = tile = startTileNumber;
    startPoint = point = startOffset;
    // The mask holds the ferry-file levels other than the current one: level 1 gives 0x1D, bits 0,
    // 2, 3 and 4. The level field must therefore be set before this call.
    levelMask = level <= 4 ? static_cast<uint8_t>((1U << level) ^ 0x1FU) : uint8_t{0};
    const bool onX = startOffset.x == 0 || startOffset.x == kTileUnits;
    const bool onY = startOffset.y == 0 || startOffset.y == kTileUnits;
    borderFlags = static_cast<uint16_t>((onX ? kBorderX : 0) | (onY ? kBorderY : 0));
    if (onX && onY) {
        borderFlags |= kCorner;
    }
    if (national) {
        borderFlags |= kVisitStart;
    }
}

void MultiLevelIterator::NextBorderPosition() {
    // Each step starts again from the start position, so neighbours are never reached by way of
    // one another.
    tile = startTile;
    point = startPoint;
    if ((borderFlags & kVisitStart) != 0) {
        borderFlags &= static_cast<uint16_t>(~kVisitStart);
        return;
    }
    uint32_t column = tile >> 16;
    uint32_t row = tile & 0xFFFF;
    // At a corner the flags run 7, 3, 1, 0. With 7 both axes move (diagonal), with 3 only y moves,
    // because the flags no longer equal kBorderX alone, and with 1 only x moves.
    if ((borderFlags & kCorner) != 0 || borderFlags == kBorderX) {
        if (point.x == kTileUnits) {
            point.x = 0;
            ++column;
        } else if (point.x == 0) {
            point.x = kTileUnits;
            --column;
        }
    }
    if ((borderFlags & kBorderY) != 0) {
        if (point.y == kTileUnits) {
            point.y = 0;
            ++row;
        } else if (point.y == 0) {
            point.y = kTileUnits;
            --row;
        }
    }
    // The masks keep a step below 0 or above 0xFFFF in one half from spilling into the other.
    tile = (column & 0xFFFF) << 16 | (row & 0xFFFF);
    if ((borderFlags & kCorner) != 0) {
        borderFlags &= static_cast<uint16_t>(~kCorner);
    } else if ((borderFlags & kBorderY) != 0) {
        borderFlags &= static_cast<uint16_t>(~kBorderY);
    } else {
        borderFlags = 0;
    }
}

bool StopAtEndPoint::Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
                           bool forward) {
    const int32_t count = reader.GetPointCount();
    if (count <= 0) {
        return true;
    }
    // The count starts at 1 and each piece adds its points less the shared joint: two pieces of 2
    // points give 3.
    m_PointCount += static_cast<uint32_t>(count - 1);
    const FerryPoint far = PiecePoint(reader, count - 1, forward);
    m_LastEnd = FerryAbsolute(tile, far.x, far.y, levelPlusOne);
    // Only an exact hit ends the walk; a near miss goes on, and Result reports the remaining
    // squared distance.
    return !(m_LastEnd == m_Target);
}

void StopAtEndPoint::Result(FerryCandidate& candidate) {
    candidate.pointCount = m_PointCount;
    candidate.endX = m_LastEnd.x;
    candidate.endY = m_LastEnd.y;
    candidate.distance = Squared(m_Target, m_LastEnd);
}

void StopAtNearestPoint::Note(FerryPoint at, const char* text, int32_t value) {
    m_LastRule = text;
    if (m_pSink != nullptr) {
        m_pSink->Point(10, at, text, value);
    }
}

bool StopAtNearestPoint::Check(uint32_t tile, int32_t /*levelPlusOne*/, const CLineReader& reader,
                               bool forward) {
    const int32_t count = reader.GetPointCount();
    if (count < 2) {
        return true;
    }
    const FerryPoint target = *m_pTarget;
    // Judges the start point of each segment. The last point of a piece is not judged here; it
    // gets its turn as the first point of a piece that continues from it.
    for (int32_t k = 0; k + 1 < count; ++k) {
        const FerryPoint a0 = PiecePoint(reader, k, forward);
        const FerryPoint b0 = PiecePoint(reader, k + 1, forward);
        const FerryPoint a = FerryAbsolute(tile, a0.x, a0.y, 1);
        const FerryPoint b = FerryAbsolute(tile, b0.x, b0.y, 1);
        // The foot of the target's perpendicular on the line through a and b.
        FerryPoint foot;
        // Axis-parallel segments are handled apart, which also keeps two equal points from causing
        // a division by zero below. The foot may lie outside the segment, as the line is taken as
        // endless.
        if (a.x == b.x) {
            foot = {a.x, target.y};
        } else if (a.y == b.y) {
            foot = {target.x, a.y};
        } else {
            const double dx = static_cast<double>(b.x) - a.x;
            const double dy = static_cast<double>(b.y) - a.y;
            const double t = ((static_cast<double>(target.x) - a.x) * dx +
                              (static_cast<double>(target.y) - a.y) * dy) /
                             (dx * dx + dy * dy);
            foot = {static_cast<int32_t>(std::lround(a.x + t * dx)),
                    static_cast<int32_t>(std::lround(a.y + t * dy))};
        }
        const double h = std::sqrt(Squared(target, foot));
        const double d = MercatorScale((static_cast<double>(a.y) + target.y) / 2.0) *
                         std::sqrt(Squared(target, a));
        // h / d is small when the target lies nearly along the line. With a scale of 1, target
        // (100, 10), a (60, 0) and b (90, 0) give h = 10, d about 41.2 and a ratio of 0.24, so the
        // walk stops. The d > 0 test guards the division.
        if (d < 60.0 && d > 0.0 && h / d < 0.35) {
            m_Best = a;
            Note(a, "checkStopAt: Rule1", 10);
            return false;
        }
        if (d < 40.0) {
            m_Best = a;
            Note(a, "checkStopAt: Rule2", 10);
            return false;
        }
        if (d < m_BestDistance) {
            m_Best = a;
            m_BestDistance = d;
            // Best point and distance carry over to later pieces, so the comparison spans the
            // whole walk.
            Note(a, "checkStopAt:               reducing stop distance", 8);
        } else if (m_BestDistance < 0.9 * d) {
            // Before a point is judged the count already includes it, so stopping here takes the
            // rejected point out again. The 0.9 tolerates small detours: with a best of 90, d =
            // 100 goes on and d = 101 stops.
            if (m_PointCount > 0) {
                --m_PointCount;
            }
            Note(a, "checkStopAt: Rule4", 10);
            return false;
        }
        ++m_PointCount;
        Note(a, "checkStopAt: continue", 10);
    }
    return true;
}

void StopAtNearestPoint::Result(FerryCandidate& candidate) {
    candidate.pointCount = m_PointCount;
    candidate.endX = m_Best.x;
    candidate.endY = m_Best.y;
    // This is the unscaled squared distance, unlike the Mercator-scaled length the rules compare.
    candidate.distance = Squared(*m_pTarget, m_Best);
}

bool PolylineCollector::Check(uint32_t tile, int32_t levelPlusOne, const CLineReader& reader,
                              bool forward) {
    const int32_t count = reader.GetPointCount();
    // Ruling out a count above the capacity keeps the unsigned subtraction below from wrapping.
    // With capacity 0 nothing is written.
    if (count <= 0 || m_Written == 0 || m_Written > m_Capacity) {
        return m_Written != m_Capacity;
    }
    const uint32_t k = std::min(static_cast<uint32_t>(count - 1), m_Capacity - m_Written);
    for (uint32_t i = 0; i <= k; ++i) {
        const FerryPoint p = PiecePoint(reader, static_cast<int32_t>(i), forward);
        // Written starts at 1, so the first piece fills from slot 0 and each later one rewrites
        // the joint slot. Two pieces of 2 points fill slots 0, 1 and then 1, 2, leaving Written at
        // 3. The highest slot reached is capacity - 1.
        m_pOutput[m_Written - 1 + i] = FerryAbsolute(tile, p.x, p.y, levelPlusOne);
    }
    m_Written += k;
    return m_Written != m_Capacity;
}

} // namespace rtg
