#pragma once
// The rating of a candidate result: which input fields were given, how well the town, the
// postcode and the street of the candidate match them, and the total score that weighs the
// field scores with the field weights of the settings. A candidate whose rated street or house
// number falls below the minimum field score, or whose state contradicts the input while the
// state is checked, does not pass on. One search thread.

#include <cstdint>

#include "kernel/locating/search/ResultTask.h"

struct CSearchSettings;
class CAddressStringField;
class CSearchTask;
class SearchInput;

namespace rating {

// The score of a field scored score with weight w out of the total weight W: unchanged when w
// is 0 or the score is 100; a score below the minimum field score counts 0; every score but
// 100 is capped at 100 - ceil(W / w), so an imperfect field can never stand for a perfect one.
int32_t AdjustScore(int32_t score, int32_t w, int64_t W, int32_t minFieldScore);

// The dynamic penalty of a total score: 0 for 100, else (100 - score) * (maxDynamic - 1) / 100
// + 1, and -1 (infinite) when that is negative. Computed in 64 bits: a penalty beyond 32 bits
// is the largest one.
int32_t ScoreToPenalty(int32_t score, int32_t maxDynamic);

// The total score of the weighted sum E over the total weight W: 0 without weight; an integer
// quotient of 99 or more as it stands (so only a full 100 gives 100); else the quotient
// rounded half away from zero. The weighted sum and the weights are 64-bit: the weights are
// the host's settings, whose products with the scores may lie beyond 32 bits.
int32_t TotalScore(int64_t E, int64_t W);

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

// Which fields the input gives for a candidate of the chain (its town input variant and street
// and house-number combination): city, City2, postcode, street, house number.
struct GivenFields {
    bool city = false;
    bool city2 = false;
    bool postcode = false;
    bool street = false;
    bool houseNr = false;
};
GivenFields GivenInputFields(const CSearchTask& chain, SearchInput& input);

// The highest total score that the rating can give any candidate the chain leads to, before
// its data is read. Field by field, the total is the weighted sum of the town, postcode and
// street scores over the weights of the fields given; each score, adjusted, is at most 100,
// and the postcode's is 0 when the input has none (the rating does not compare it then), so
// the ceiling is that sum with every name-dependent score at 100 and the given fields, the
// chain's union flags and its street hit as the rating takes them. Whole-address input rates
// every input word against every name of the candidate (any word may stand for its postcode
// or its town, which only its data tells), and negative weights can make a lower score weigh
// more: for those the ceiling is 100.
int32_t ScoreCeiling(const CSearchTask& chain, SearchInput& input, const CSearchSettings& settings);

} // namespace rating

class RateResultTask;

// Tells a rating, once its score is known, whether the result list entry its candidate goes on
// to would be pruned on arrival, so that nothing reads what the rating leaves for the list.
class ResultEntryOutlook {
public:
    virtual bool EntryPrunedOnArrival(const RateResultTask& rating) const = 0;

protected:
    ~ResultEntryOutlook() = default;
};

class RateResultTask : public ResultTask {
public:
    // Counts one "RateResult".
    explicit RateResultTask(bool townLevel);

    int32_t Execute() override;
    // Hands the candidate to the factory when it passes on; else 0.
    int32_t Accept(CTaskFactory& factory) override;
    void Dump(int16_t indent) const override { CSearchTask::Dump(indent); }
    int32_t GetTaskType() const override { return ttRateResult; }

    // The search's input, borrowed for the task's life; 0. Without it Execute refuses (-4018)
    // unless field scores were given.
    int32_t AttachInput(SearchInput* input) noexcept {
        m_pInput = input;
        return 0;
    }
    // Borrowed for the task's life. With it, a field-by-field rating leaves out the words'
    // match states and classes (which only the result list reads) when its candidate does not
    // pass on or its entry would be pruned on arrival. Without it they are always determined.
    void SetEntryOutlook(const ResultEntryOutlook* outlook) noexcept { m_pOutlook = outlook; }
    // The given field scores replace the comparisons of the candidate with the input: the
    // rating combines them as it would its own. For callers that compare on their own.
    void SetFieldScores(const rating::FieldScores& scores) {
        m_scores = scores;
        m_bScoresGiven = true;
    }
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

    // The steps of the rating, in the order Execute runs them; each needs an address, the
    // settings and the input.
    // Which fields the input gives: city, City2, postcode, street, house number.
    void DetermineSetInputFields();
    // The words' match states and classes, and in whole-address input the total score.
    void DetermineParetoRating();
    // The state's score against the input state: 100 equal, else 0.
    int32_t CompareState();
    int32_t RateTown();
    int32_t RatePostcode();
    int32_t RateStreet();
    bool CityGiven() const noexcept { return m_bCity; }
    bool City2Given() const noexcept { return m_bCity2; }
    bool PostcodeGiven() const noexcept { return m_bPostcode; }
    bool StreetGiven() const noexcept { return m_bStreet; }
    bool HouseNrGiven() const noexcept { return m_bHouseNr; }

private:
    bool Accepted() const;
    // The preprocessor of the candidate's database, without a database the one the input was
    // prepared with: the rating's preprocessing and comparisons take it.
    CPreprocessor* RatingPreprocessor() const noexcept;
    int32_t ExecuteWithInput(ResultAddress& address, const CSearchSettings& settings);
    // The input street field the rating compares with (see DetermineSetInputFields).
    CAddressStringField* StreetField() const;

    SearchInput* m_pInput = nullptr;
    const ResultEntryOutlook* m_pOutlook = nullptr;
    bool m_bCity = false;
    bool m_bCity2 = false;
    bool m_bPostcode = false;
    bool m_bStreet = false;
    bool m_bHouseNr = false;
    bool m_bScoresGiven = false;
    rating::FieldScores m_scores;
    int32_t m_nStateScore = 100;
    bool m_bStateGiven = false;
    int32_t m_nStreetHitScore = -1;
    int32_t m_nHouseNrHitScore = -1;
};
