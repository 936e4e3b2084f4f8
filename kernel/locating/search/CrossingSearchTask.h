#pragma once
// The crossing search: where the street a street search found (street A) meets one of the
// streets a crossing street search found, by the crossing records of the map's crossing file:
// the line records of street A and those of each candidate street are handed to a crossing
// cursor, and every crossing it walks (one line of each set) is one key: the crossing's
// record reference (tile in First, index in Second), which the result reports as its crossing
// handle and through which the result reads the two streets. A map without a crossing file
// gives no crossings.
// Database borrowed; one search thread.

#include <cstdint>
#include <vector>

#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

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
    // The line records of the street of a street-level hit (none when it cannot be read).
    std::vector<uint64_t> LinesOf(const IndexHit& street);

    CrossingHitContainer m_crossings;
};
