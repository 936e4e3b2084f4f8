/*
 * Thins out a search's result list by way of removal marks, and folds match categories into
 * coarser ones. Process has Mark judge the whole list, gives Relax one chance when every result is
 * marked, and deletes only if something would remain. Mark takes two passes because Check may
 * depend on what Observe gathered from all results, such as the best score.
 */
#include "kernel/locating/ResultFilter.h"

#include <algorithm>

#include "common/log/LogClient.h"
#include "kernel/locating/LocatingError.h"
#include "kernel/locating/ResultList.h"
#include "kernel/locating/SearchSettings.h"

namespace {

constexpr int32_t kRemoveResult = -4699;
constexpr int32_t kFilterAddMode = 1;

} // namespace

void CResultFilter::Process(CResultList& list) {
    bool all = Mark(list);
    if (all && Relax()) {
        all = Mark(list);
    }
    if (all) {
        LogText("ZudoradaZev", loglevel::Warning,
                "RLP doesn't remove anything because resulting list would be empty");
        // The marks stay set on this path; the next Mark clears them before it judges.
        return;
    }
    RemoveMarked(list);
}

bool CResultFilter::Mark(CResultList& list) {
    ResultAddress* result = nullptr;
    for (int32_t code = list.First(result); code == locerr::NoError; code = list.Next(result)) {
        result->RemovalMark = false;
        Observe(*result);
    }
    Finish();
    int32_t marked = 0;
    for (int32_t code = list.First(result); code == locerr::NoError; code = list.Next(result)) {
        if (Check(*result) == kRemoveResult) {
            result->RemovalMark = true;
            ++marked;
        }
    }
    const ResultAddress* first = nullptr;
    const ResultAddress* end = nullptr;
    if (GetAdditions(first, end)) {
        for (const ResultAddress* addition = first; addition != end; ++addition) {
            list.AddResult(*addition, kFilterAddMode);
        }
    }
    // Count is taken after the additions, so an added record that enters the list makes this false
    // even when every earlier result is marked.
    return marked == list.Count();
}

bool CResultFilter::GetAdditions(const ResultAddress*&, const ResultAddress*&) {
    return false;
}

void RemoveMarked(CResultList& list) {
    ResultAddress* result = nullptr;
    int32_t code = list.First(result);
    while (code == locerr::NoError) {
        if (result->RemovalMark) {
            // After a removal the cursor is read with Current and not moved with Next, so that the
            // follower is judged too.
            code = list.RemoveCurrent();
            if (code == locerr::NoError) {
                code = list.Current(result);
            }
        } else {
            code = list.Next(result);
        }
    }
}

void CMaxDeltaToBestFilter::Init() {
    m_best = INT32_MIN;
}

void CMaxDeltaToBestFilter::Observe(const ResultAddress& result) {
    m_best = std::max(m_best, result.TotalScore);
}

int32_t CMaxDeltaToBestFilter::Check(const ResultAddress& result) {
    const int64_t delta = m_settings != nullptr ? m_settings->MaxDeltaToBest : 0;
    // The sum is formed in 64 bits so that it can't overflow. With a best of 90 and a delta of 10,
    // a score of 80 stays and 79 goes.
    if (result.TotalScore < 0 || int64_t{result.TotalScore} + delta >= m_best) {
        return 0;
    }
    return kRemoveResult;
}

// The steps run from the highest category down because each feeds the next: with all four flags 5
// becomes 3, 2, 1 and then 0, with flags[3] alone it stops at 3.
int32_t MapCategory(const CategoryFlags& flags, int32_t c) noexcept {
    if (flags.flags[3] && c >= 4 && c <= 6) {
        c = 3;
    }
    if (flags.flags[2] && c == 3) {
        c = 2;
    }
    if (flags.flags[1] && c == 2) {
        c = 1;
    }
    if (flags.flags[0] && c == 1) {
        c = 0;
    }
    return c;
}

std::vector<int32_t> MapCategories(const CategoryFlags& flags,
                                   const std::vector<int32_t>& categories) {
    std::vector<int32_t> mapped;
    mapped.reserve(categories.size());
    for (int32_t c : categories) {
        mapped.push_back(MapCategory(flags, c));
    }
    return mapped;
}

bool DistinguishesCategories(const CategoryFlags& flags) noexcept {
    return !(flags.flags[0] && flags.flags[1] && flags.flags[2] && flags.flags[3]);
}

void ClearCategoryFlags(CategoryFlags& flags) noexcept {
    flags = CategoryFlags();
}
