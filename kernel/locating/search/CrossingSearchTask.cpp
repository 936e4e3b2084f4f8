/*
 * Finds where one street meets the streets of a candidate set by comparing their line records.
 * Execute passes the task's own container to FindCrossings, which takes both sides from the
 * chain's result and calls LinesOf for each street. An empty line vector is the common sign for a
 * street that cannot be used.
 */
#include "kernel/locating/search/CrossingSearchTask.h"

#include "kernel/geoaccess/cursors/CrossingCursor.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"
#include "kernel/geoaccess/records/GcxCrossingReader.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/LocatingStatistics.h"

CrossingSearchTask::CrossingSearchTask() {
    GetLocatingStatistics().Increment(lcTaskCrossingSearch);
}

int32_t CrossingSearchTask::Execute() {
    return FindCrossings(m_crossings);
}

std::vector<uint64_t> CrossingSearchTask::LinesOf(const IndexHit& street) {
    std::vector<uint64_t> lines;
    PrimaryDataResult<StreetLevel>* record = nullptr;
    if (GetDatabase()->Street().GetRecord(street.HandleId, 0, record) != 0 || record == nullptr) {
        return lines;
    }
    const uint64_t handle = record->PositionCursor().GetHandle();
    LineRecordCursor cursor(&GetDatabase()->Source());
    // The 64-bit handle is passed as two halves, the low 32 bits first.
    if (!cursor.CollectStreetRecords(static_cast<uint32_t>(handle),
                                     static_cast<uint32_t>(handle >> 32), lines)) {
        // A failed read may leave some lines behind; they are dropped so that no crossing is
        // sought with half a street.
        lines.clear();
    }
    return lines;
}

int32_t CrossingSearchTask::FindCrossings(CrossingHitContainer& crossings) {
    const TemporaryResultAddress& hits = Result();
    if (GetDatabase() == nullptr || hits.Street == nullptr || hits.CrossingStreetSet == nullptr) {
        return 0;
    }
    // Street A is read once and reused for every candidate.
    const std::vector<uint64_t> streetA = LinesOf(*hits.Street);
    if (streetA.empty()) {
        return 0;
    }
    CrossingCursor cursor(&GetDatabase()->Source());
    for (const IndexHit& candidate : *hits.CrossingStreetSet) {
        const std::vector<uint64_t> streetB = LinesOf(candidate);
        if (streetB.empty() ||
            cursor.SelectCrossings(streetA.data(), static_cast<int32_t>(streetA.size()),
                                   streetB.data(), static_cast<int32_t>(streetB.size())) != 0) {
            continue;
        }
        for (uint64_t crossing = 0; cursor.GetID(crossing) == 0;) {
            // The low half of the crossing becomes First and the high half Second:
            // 0x0000000200000005 gives First 5 and Second 2.
            crossings.Insert(CrossingKey{static_cast<int32_t>(static_cast<uint32_t>(crossing)),
                                         static_cast<int32_t>(crossing >> 32)});
            if (cursor.MoveNext() != 0) {
                break;
            }
        }
    }
    return 0;
}
