/*
 * Looks up each input word in one country's frequency index and adds the two child counts to the
 * search input's table, pairing word i with record i. SetSourceTask supplies the words and the
 * index; the country and the table come from their own setters, all before Execute.
 */
#include "kernel/locating/search/MultiwordFrequencyTask.h"

#include <algorithm>
#include <vector>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/SearchInput.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";

} // namespace

DetermineMultiwordFrequencyTask::DetermineMultiwordFrequencyTask() {
    GetLocatingStatistics().Increment(lcTaskLevelSearch);
}

void DetermineMultiwordFrequencyTask::SetSourceTask(const CSearchTask& source) {
    m_words = source.Words();
    CAddressDatabase* database = source.GetDatabase();
    // Replaces any index set earlier, with null when there is no database, so SetFrequencyIndex
    // has to be called after this method.
    m_pIndex = database != nullptr ? database->FindIndex(kFrequencyIndex) : nullptr;
}

int32_t DetermineMultiwordFrequencyTask::Execute() {
    const StatisticsTimer timer(lcTimeDetermineWordFrequency);
    if (m_pIndex == nullptr || m_pSearchInput == nullptr) {
        return 0;
    }
    std::vector<WordFrequency>& table = m_pSearchInput->WordFrequencies;
    // A table shorter than the word list gets no counts for the words beyond its end.
    const auto count = std::min(static_cast<size_t>(m_words.Count()), table.size());
    for (size_t i = 0; i < count; ++i) {
        const IndexSearchQuery query(m_words[static_cast<int32_t>(i)].text, m_nCountryHandle,
                                     indexsearch::kBinary, 0, 0);
        int32_t first = 0;
        int32_t second = 0;
        try {
            // Other exception types leave Execute, with the counts of earlier words already added.
            m_pIndex->CountChildren(query, first, second);
        } catch (const kx::ErrorCodeException&) {
            continue; // an index that cannot count adds nothing
        }
        // A record at 3 and 10 that gets 2 and 5 ends at 5 and 15, so running the same task twice
        // counts its words twice.
        table[i].FirstCount += static_cast<uint32_t>(first);
        table[i].SecondCount += static_cast<uint32_t>(second);
    }
    return 0;
}

void DetermineMultiwordFrequencyTask::Dump(int16_t indent) const {
    LogFormat(kChannel, loglevel::Detail,
              "%*sTaskId:%d, TaskType:DetermineMultiwordFrequency, Priority:%d",
              static_cast<int>(indent), "", TaskId(), GetPriority());
}
