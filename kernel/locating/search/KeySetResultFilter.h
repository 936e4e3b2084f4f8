#pragma once
// The Pareto and conflict filters of the result list chain, and the classification rules of a
// result. The Pareto filter removes every result whose word states another result's dominate
// (lower is better, every word at least as good and one better); the conflict filter does the
// same on the remapped word classes, but only between town results (levels below 6) and
// results of street level and finer, and only in the multi-field input modes. Combined
// transports (level 12) take no part. One search thread.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "kernel/locating/search/ResultFilter.h"

class KeySetResultFilter : public ResultListFilter {
public:
    explicit KeySetResultFilter(bool conflict) : m_bConflict(conflict) {}

    // The conflict filter takes its remap flags from "PreferStreetOnCityStreetConflicts".
    int32_t Reset() override;
    // Runs unless all four remap flags are set or, for the conflict filter, the whole address
    // came in one text.
    void Apply(CResultList& list) override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    void Offer(uint32_t key, std::vector<int32_t> states, bool townLevel);

    bool m_bConflict;
    CategoryFlags m_remap;
    std::map<uint32_t, std::pair<std::vector<int32_t>, bool>> m_kept;
};

// The classification of a result from its five field classifications (postcode, town, street,
// house number, additional text) and the number of unmatched input words: 7 "Exact" to 3 "Low".
int32_t ClassifyResult(int32_t p, int32_t t, int32_t s, int32_t h, int32_t a,
                       int32_t unmatched) noexcept;
// The address classification of a classification: 4 gives 2, 5 gives 3, 6 and 7 give 4, 3 gives
// 1, anything else 0.
int32_t AddressClassificationOf(int32_t classification) noexcept;
