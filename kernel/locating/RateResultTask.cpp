#include "kernel/locating/RateResultTask.h"

#include <cmath>

#include "kernel/locating/LocatingStatistics.h"
#include "kernel/locating/SearchSettings.h"

namespace rating {

namespace {
constexpr int32_t kCrossingStreet = 512;

bool FoundByStreetSearch(int32_t foundBy) noexcept {
    return foundBy == 1 || foundBy == 2 || foundBy == 4;
}
} // namespace

int32_t AdjustScore(int32_t score, int32_t w, int32_t W, int32_t minFieldScore) {
    if (w == 0) {
        return score;
    }
    if (score >= minFieldScore && score == 100) {
        return score;
    }
    if (score < minFieldScore) {
        score = 0;
    }
    const auto cap =
        static_cast<int32_t>(100.0 - std::ceil(static_cast<double>(W) / static_cast<double>(w)));
    return score < cap ? score : cap;
}

int32_t ScoreToPenalty(int32_t score, int32_t maxDynamic) {
    if (score == 100) {
        return 0;
    }
    const int32_t penalty = (100 - score) * (maxDynamic - 1) / 100 + 1;
    return penalty < 0 ? -1 : penalty;
}

int32_t TotalScore(int32_t E, int32_t W) {
    if (W == 0) {
        return 0;
    }
    const int32_t q = E / W;
    if (q >= 99) {
        return q;
    }
    return static_cast<int32_t>(std::lround(static_cast<double>(E) / static_cast<double>(W)));
}

int32_t CombineFieldScores(const FieldScores& s, const CSearchSettings& settings) {
    const int32_t wP = s.townByUnion ? 0 : settings.FieldWeights[2];
    const int32_t wT = s.townGiven ? settings.FieldWeights[0] + settings.FieldWeights[1] : 0;
    const int32_t wS = s.streetGiven ? settings.FieldWeights[3] : 0;
    const int32_t W = wT + wS + wP;
    const int32_t P = AdjustScore(s.postcode, wP, W, settings.MinFieldScore);
    const int32_t T = AdjustScore(s.town, wT, W, settings.MinFieldScore);
    const int32_t S = AdjustScore(s.street, wS, W, settings.MinFieldScore);
    const int32_t m = s.townByUnion ? 100 : T;
    int32_t h = 0;
    if (s.hasStreetHit && s.streetGiven &&
        (FoundByStreetSearch(s.foundByStreet) || s.foundByStreet == kCrossingStreet)) {
        if (s.foundByStreet == kCrossingStreet) {
            h = 100;
        } else {
            h = s.streetByUnion ? 100 : S;
        }
    }
    const int32_t E = wS * h + wP * P + wT * m;
    return TotalScore(E, W);
}

} // namespace rating

RateResultTask::RateResultTask(bool townLevel) : ResultTask(townLevel) {
    GetLocatingStatistics().Increment(lcTaskRateResult);
}

bool RateResultTask::Accepted() const {
    const int32_t minimum = GetSettings() != nullptr ? GetSettings()->MinFieldScore : 0;
    if (m_scores.hasStreetHit &&
        (m_scores.foundByStreet == 1 || m_scores.foundByStreet == 2 ||
         m_scores.foundByStreet == 4) &&
        m_scores.streetGiven && !m_scores.streetByUnion && m_nStreetHitScore < minimum) {
        return false;
    }
    return !(m_nHouseNrHitScore >= 0 && m_nHouseNrHitScore < minimum);
}

int32_t RateResultTask::Execute() {
    StatisticsTimer timer(lcTimeRateResult);
    GetLocatingStatistics().Increment(lcTaskRateResultExecuted);
    ResultAddress* address = Address();
    if (address == nullptr || GetSettings() == nullptr) {
        return -4018;
    }
    const CSearchSettings& settings = *GetSettings();
    if (m_nStateScore != 100 && m_bStateGiven && settings.RegionCheckState) {
        // A state that contradicts the input drops the candidate.
        address->TotalScore = 0;
        Hits().Clear();
    } else {
        address->TotalScore = rating::CombineFieldScores(m_scores, settings);
        if (Accepted()) {
            PassOn();
        }
    }
    SetDynamicPenalty(rating::ScoreToPenalty(address->TotalScore, settings.PenaltyMaxDynamic));
    return 0;
}

int32_t RateResultTask::Accept(CTaskFactory& factory) {
    if (Hits().GetCount() == 0) {
        return 0;
    }
    return factory.VisitRateResult(*this);
}
