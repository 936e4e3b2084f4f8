#include "kernel/locating/search/CrossingSearchTask.h"

#include "kernel/geoaccess/LineRecordCursor.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/LocatingStatistics.h"

void InsertCrossings(const std::vector<StreetSegment>& a, const std::vector<StreetSegment>& b,
                     CrossingHitContainer& crossings) {
    for (const StreetSegment& first : a) {
        for (const StreetSegment& second : b) {
            const int32_t ends[2][2] = {{first.x1, first.y1}, {first.x2, first.y2}};
            for (const auto& end : ends) {
                if ((end[0] == second.x1 && end[1] == second.y1) ||
                    (end[0] == second.x2 && end[1] == second.y2)) {
                    crossings.Insert(CrossingKey{end[0], end[1], first.line, second.line});
                }
            }
        }
    }
}

CrossingSearchTask::CrossingSearchTask() {
    GetLocatingStatistics().Increment(lcTaskCrossingSearch);
}

int32_t CrossingSearchTask::Execute() {
    return FindCrossings(m_crossings);
}

std::vector<StreetSegment> CrossingSearchTask::SegmentsOf(const IndexHit& street) {
    std::vector<StreetSegment> segments;
    PrimaryDataResult<StreetLevel>* record = nullptr;
    if (GetDatabase()->Street().GetRecord(street.HandleId, 0, record) != 0 || record == nullptr) {
        return segments;
    }
    const uint64_t handle = record->PositionCursor().GetHandle();
    std::vector<uint64_t> lines;
    LineRecordCursor cursor(&GetDatabase()->Source());
    if (!cursor.CollectStreetRecords(static_cast<uint32_t>(handle),
                                     static_cast<uint32_t>(handle >> 32), lines)) {
        return segments;
    }
    std::vector<int32_t> points;
    for (const uint64_t line : lines) {
        int32_t count = 0;
        if (cursor.MoveToRecord(static_cast<uint32_t>(line), static_cast<uint32_t>(line >> 32)) !=
                0 ||
            cursor.GetPointCount(count) != 0 || count <= 0) {
            continue;
        }
        points.assign(2 * static_cast<size_t>(count), 0);
        if (cursor.GetPoints(points.data()) != 0) {
            continue;
        }
        const size_t last = points.size() - 2;
        segments.push_back({line, points[0], points[1], points[last], points[last + 1]});
    }
    return segments;
}

int32_t CrossingSearchTask::FindCrossings(CrossingHitContainer& crossings) {
    const TemporaryResultAddress& hits = Result();
    if (GetDatabase() == nullptr || hits.Street == nullptr || hits.CrossingStreetSet == nullptr) {
        return 0;
    }
    const std::vector<StreetSegment> streetA = SegmentsOf(*hits.Street);
    if (streetA.empty()) {
        return 0;
    }
    for (const IndexHit& candidate : *hits.CrossingStreetSet) {
        InsertCrossings(streetA, SegmentsOf(candidate), crossings);
    }
    return 0;
}
