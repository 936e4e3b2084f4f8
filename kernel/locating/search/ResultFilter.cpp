/*
 * Cleans up a result list by marking entries first and removing them afterwards, so that a pass
 * that marks everything can still be dropped. Run prepares all filters before it applies the
 * first, and each then works on what its predecessors left. Collect sees the whole list before
 * Judge is asked about any entry, so a verdict can depend on the best one.
 */
#include "kernel/locating/search/ResultFilter.h"

#include <algorithm>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressResultDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/ResultList.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr int32_t kFilterAddMode = 1;

} // namespace

// Reset is not called between the two passes, so what Collect gathered in the first is still there
// in the second.
void ResultListFilter::Apply(CResultList& list) {
    bool all = Mark(list);
    if (all && Relax()) {
        all = Mark(list);
    }
    if (all) {
        // The marks stay until the next filter's Mark clears them.
        LogText("ZudoradaZev", loglevel::Warning,
                "RLP doesn't remove anything because resulting list would be empty");
        return;
    }
    RemoveMarked(list);
}

bool ResultListFilter::Mark(CResultList& list) {
    ResultAddress* result = nullptr;
    for (int32_t code = list.First(result); code == locerr::NoError; code = list.Next(result)) {
        result->RemovalMark = false;
        Collect(*result);
    }
    AfterCollect();
    int32_t marked = 0;
    for (int32_t code = list.First(result); code == locerr::NoError; code = list.Next(result)) {
        if (Judge(*result) == kRemove) {
            result->RemovalMark = true;
            ++marked;
        }
    }
    const ResultAddress* first = nullptr;
    const ResultAddress* end = nullptr;
    if (TakeAddedEntries(first, end)) {
        for (const ResultAddress* addition = first; addition != end; ++addition) {
            // On a full list an addition may take the place of the weakest entry. A marked
            // entry that leaves so no longer counts: counted, it would make the old entries
            // look like the whole list, and none of them would go.
            ResultAddress* weakest = nullptr;
            // With a limit of 3 and three marked entries, an accepted addition pushes one out:
            // marked drops to 2 against a count of 3, and the two old entries can go.
            const bool full = list.Count() >= list.MaxResults();
            const bool markedWeakest =
                full && list.First(weakest) == locerr::NoError && weakest->RemovalMark;
            const uint32_t weakestSerial = markedWeakest ? weakest->SerialNumber : 0;
            list.AddResult(*addition, kFilterAddMode);
            // AddResult returns the same code whether it rejected the addition or displaced a
            // record, so the serial number decides. The entry is fetched again because the old
            // pointer may refer to an erased record.
            if (markedWeakest && (list.First(weakest) != locerr::NoError ||
                                  weakest->SerialNumber != weakestSerial)) {
                --marked;
            }
        }
    }
    // An empty list also gives true, 0 marks against a count of 0.
    return marked == list.Count();
}

bool ResultListFilter::TakeAddedEntries(const ResultAddress*& /*first*/,
                                        const ResultAddress*& /*end*/) {
    return false;
}

void ResultListProcessor::Run(SearchInput* input, CResultList& list,
                              const CResultProcessingSettings* settings) {
    if (list.Count() == 0) {
        return;
    }
    const StatisticsTimer timer(lcTimeResultlistFilter);
    for (ResultListFilter* filter : m_filters) {
        filter->SetInput(input);
        filter->SetSettings(settings);
        filter->Reset();
    }
    for (ResultListFilter* filter : m_filters) {
        filter->Apply(list);
    }
    for (ResultListFilter* filter : m_filters) {
        filter->Finish();
    }
}

EntryPreprocessing::EntryPreprocessing(CPreprocessor* preprocessor, const ResultAddress& entry)
    : m_pPreprocessor(preprocessor) {
    if (m_pPreprocessor == nullptr) {
        return;
    }
    m_pOwn = m_pPreprocessor->GetDictionaryDb();
    const auto* source = dynamic_cast<const AddressResultDatabase*>(entry.Database);
    // An entry without a database, or with one of another kind, keeps the preprocessor's own data.
    if (source != nullptr && source->Database() != nullptr) {
        m_pPreprocessor->SetDictionaryDb(source->Database()->Preprocessor().GetDictionaryDb());
    }
}

EntryPreprocessing::~EntryPreprocessing() {
    if (m_pPreprocessor != nullptr) {
        m_pPreprocessor->SetDictionaryDb(m_pOwn);
    }
}

void RemoveMarked(CResultList& list) {
    ResultAddress* result = nullptr;
    int32_t code = list.First(result);
    while (code == locerr::NoError) {
        if (result->RemovalMark) {
            code = list.RemoveCurrent();
            if (code == locerr::NoError) {
                // RemoveCurrent has already moved the cursor to the successor; Next would skip
                // that entry.
                code = list.Current(result);
            }
        } else {
            code = list.Next(result);
        }
    }
}

int32_t ScoreDeltaFilter::Reset() {
    m_best = INT32_MIN;
    return 0;
}

int32_t ScoreDeltaFilter::Collect(ResultAddress& entry) {
    m_best = std::max(m_best, entry.TotalScore);
    return 0;
}

int32_t ScoreDeltaFilter::Judge(ResultAddress& entry) {
    const int64_t delta = m_settings != nullptr ? m_settings->MaxDeltaToBest : 0;
    // With a best score of 900 and a delta of 100, 800 stays and 799 goes. Without settings the
    // delta is 0, which leaves the entries equal to the best and the negative ones. The 64-bit sum
    // cannot overflow for a score near INT32_MAX.
    if (entry.TotalScore < 0 || int64_t{entry.TotalScore} + delta >= m_best) {
        return 0;
    }
    return kRemove;
}

// The tests run from the highest category down so that one call can cascade: with all switches
// set, 5 becomes 3, 2, 1 and then 0. With only switches 3 and 1 set it stops at 3.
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
    // With all four set, every category from 0 to 6 maps to 0.
    return !(flags.flags[0] && flags.flags[1] && flags.flags[2] && flags.flags[3]);
}

void ClearCategoryFlags(CategoryFlags& flags) noexcept {
    flags = CategoryFlags();
}
