#pragma once
// The rating of a candidate result: which input fields were given, how well the town, the
// postcode and the street of the candidate match them, and the total score that weighs the
// field scores with the field weights of the settings. A candidate whose rated street or house
// number falls below the minimum field score, or whose state contradicts the input while the
// state is checked, does not pass on. One search thread.

#include <cstdint>

#include "kernel/locating/ResultTask.h"

struct CSearchSettings;

namespace rating {

// The score of a field scored score with weight w out of the total weight W: unchanged when w
// is 0 or the score is 100; a score below the minimum field score counts 0; every score but
// 100 is capped at 100 - ceil(W / w), so an imperfect field can never stand for a perfect one.
int32_t AdjustScore(int32_t score, int32_t w, int32_t W, int32_t minFieldScore);

// The dynamic penalty of a total score: 0 for 100, else (100 - score) * (maxDynamic - 1) / 100
// + 1, and -1 (infinite) when that is negative.
int32_t ScoreToPenalty(int32_t score, int32_t maxDynamic);

// The total score of the weighted sum E over the total weight W: 0 without weight; an integer
// quotient of 99 or more as it stands (so only a full 100 gives 100); else the quotient
// rounded half away from zero.
int32_t TotalScore(int32_t E, int32_t W);

// The field scores and what was given, as the rating combines them.
struct FieldScores {
    int32_t town = 0;
    int32_t postcode = 0;
    int32_t street = 0;
    bool townGiven = false; // city or City2
    bool streetGiven = false;
    bool townByUnion = false;
    bool streetByUnion = false;
    bool hasStreetHit = false;
    int32_t foundByStreet = 0;
};

// The total score of the scores with the weights of settings (city, City2, postcode, street).
int32_t CombineFieldScores(const FieldScores& scores, const CSearchSettings& settings);

} // namespace rating

class RateResultTask : public ResultTask {
public:
    // Counts one "RateResult".
    explicit RateResultTask(bool townLevel);

    int32_t Execute() override;
    // Hands the candidate to the factory when it passes on; else 0.
    int32_t Accept(CTaskFactory& factory) override;
    void Dump(int16_t indent) const override { CSearchTask::Dump(indent); }
    int32_t GetTaskType() const override { return ttRateResult; }

    // The given field scores replace the comparisons of the candidate with the input: the
    // rating combines them as it would its own. For callers that compare on their own.
    void SetFieldScores(const rating::FieldScores& scores) { m_scores = scores; }
    // The state comparison's score (100 when the state agrees or was not asked for) and
    // whether the input has a state.
    void SetStateScore(int32_t score, bool stateGiven) {
        m_nStateScore = score;
        m_bStateGiven = stateGiven;
    }
    // Street and house-number hit scores for the acceptance check; -1 when the chain has none.
    void SetHitScores(int32_t streetHit, int32_t houseNrHit) {
        m_nStreetHitScore = streetHit;
        m_nHouseNrHitScore = houseNrHit;
    }

private:
    bool Accepted() const;

    rating::FieldScores m_scores;
    int32_t m_nStateScore = 100;
    bool m_bStateGiven = false;
    int32_t m_nStreetHitScore = -1;
    int32_t m_nHouseNrHitScore = -1;
};
