#pragma once
// The crossing search: where the street a street search found (street A) meets one of the
// streets a crossing street search found. Every place where a line record of street A and one
// of a candidate street share an end point is one crossing; its key holds the place (x in
// First, y in Second) and the two line records, so that the result can name both streets.
// Database borrowed; one search thread.

#include <cstdint>
#include <vector>

#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

// One line record of a street with its end points.
struct StreetSegment {
    uint64_t line = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// Inserts one key per place where a segment of a meets one of b (a place found twice is kept
// once).
void InsertCrossings(const std::vector<StreetSegment>& a, const std::vector<StreetSegment>& b,
                     CrossingHitContainer& crossings);

class CrossingSearchTask : public CSearchTask {
public:
    // Counts one "CrossingSearch".
    CrossingSearchTask();

    // FindCrossings into the task's own container; 0.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override {
        return factory.CreateCrossingFollowUps(*this);
    }
    HitContainer* GetHits() override { return &m_crossings; }
    int32_t GetTaskType() const override { return ttCrossingSearch; }
    bool IsTownLevel() const override { return false; }

    // The crossings of the chain's street hit with the streets of its crossing street set. A
    // street whose record or line records cannot be read adds none. 0.
    virtual int32_t FindCrossings(CrossingHitContainer& crossings);
    const CrossingHitContainer& Crossings() const noexcept { return m_crossings; }

private:
    std::vector<StreetSegment> SegmentsOf(const IndexHit& street);

    CrossingHitContainer m_crossings;
};
