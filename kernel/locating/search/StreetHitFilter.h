#pragma once
// The street hit filter of the multi-field town search. When the whole address comes in one
// text, the town search's candidates may leave street words unused: the filter searches those
// words as streets inside each candidate town (a union street combiner under the town's street
// parent handle) and makes one candidate of every town and street found, the street's handle as
// its second substitute and the street's word states for the words it searched.
//
// It is the town combiner's candidate modifier in the single-field input modes. A timed-out
// street search ends a run with an empty output; errors of the street searches stay inside
// them. The database is borrowed. One search, one thread.

#include <cstdint>
#include <vector>

#include "kernel/locating/search/SetCombinerTask.h"

class TownPrimaryDataAccess;

class StreetHitFilter : public CandidateModifier {
public:
    StreetHitFilter();
    ~StreetHitFilter() override = default;
    StreetHitFilter(const StreetHitFilter&) = delete;
    StreetHitFilter& operator=(const StreetHitFilter&) = delete;

    // Gives the database to the street search and keeps its town level.
    void SetDatabase(CAddressDatabase* database);
    // Takes the source's words (SetWords) and copies the source into the street search.
    void CopyFrom(const CSearchTask& source);
    // The words of the input; a word whose text an earlier word has too is marked repeated.
    void SetWords(const WordList& words);

    // For each town candidate of input: its street words that the town did not use (or whose
    // text repeats), searched inside the town, each street found merged into the candidate
    // and pushed onto output (cleared first). Output's only-numeric flag is that of the last
    // town searched.
    void Run(CandidateList& input, CandidateList& output) override;
    void SetSearchType(int32_t type) override { m_street.SetSearchType(type); }

    TownStreetSearchTask& StreetSearch() noexcept { return m_street; }
    const std::vector<bool>& RepeatedWords() const noexcept { return m_repeated; }

protected:
    // Searches the words as streets under the town's street parent handle: the embedded street
    // search in union mode over the multi-word street index.
    virtual void SearchStreets(int32_t parent, const WordList& words, CandidateList& streets);

private:
    // Whether the town's word `index` takes a street's state in a merged candidate: a street
    // word the town did not use, or one whose text repeats.
    bool TakesStreetState(const Candidate& town, size_t index) const;
    // The town's candidate with every word not concerned: the part every street's candidate
    // shares.
    Candidate TownPart(const Candidate& town) const;
    // Per word of the town's candidate, the index of the street state it takes, -1 for none.
    std::vector<int32_t> StreetSlots(const Candidate& town) const;
    bool IsStreetWord(size_t index) const;

    AddressFieldSet m_mask;
    TownPrimaryDataAccess* m_pLevel = nullptr; // the database's
    TownStreetSearchTask m_street;
    WordList m_words;
    std::vector<bool> m_repeated;
    CStreetField m_emptyField;
};
