#pragma once
// The multi-word frequency task (type 23, "DetermineMultiwordFrequency") of the single-field
// input modes: for one country it counts how often each input word occurs in the database's
// multi-word frequency index and adds both counts to the word's record of the search input's
// frequency table. Tasks of several countries add to the same table; nothing resets it here.
//
// Words beyond the end of the table get no counts. The index and the search input are
// borrowed. One search, one thread.

#include <cstdint>

#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

class IndexDatabase;
class SearchInput;

class DetermineMultiwordFrequencyTask : public CTask {
public:
    // The name of the frequency index among the database's relation indices.
    static constexpr const char* kFrequencyIndex = "Region.RegionPostcode.MN";

    // Counts one "LevelSearch".
    DetermineMultiwordFrequencyTask();

    // Adds the counts of every word; its time goes to "DetermineWordFrequency". 0.
    int32_t Execute() override;
    // No follow-ups.
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    // Always empty.
    HitContainer* GetHits() override { return &m_hits; }
    void Dump(int16_t indent) const override;
    int32_t GetTaskType() const override { return ttDetermineMultiwordFrequency; }
    bool IsTownLevel() const override { return true; }

    // Takes the source's words and the frequency index of its database (none without one).
    void SetSourceTask(const CSearchTask& source);
    void SetCountryHandle(int32_t handle) noexcept { m_nCountryHandle = handle; }
    void SetSearchInput(SearchInput* input) noexcept { m_pSearchInput = input; }
    // For a task whose database is not at hand: the index to count in. Borrowed.
    void SetFrequencyIndex(IndexDatabase* index) noexcept { m_pIndex = index; }
    const WordList& Words() const noexcept { return m_words; }

private:
    IndexDatabase* m_pIndex = nullptr;
    int32_t m_nCountryHandle = 0;
    SearchInput* m_pSearchInput = nullptr;
    IndexHitContainer m_hits;
    WordList m_words;
};
