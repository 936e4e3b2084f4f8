#pragma once
// The multi-field town-level search (type 18): finds the towns of the input on the town level
// of an address index database from the town field and the postcode field together. In
// intersection mode the towns must match the town words and be confirmed by the postcode; in
// union mode the postcode hits join the town word search as extra hits. In the single-field
// input modes the postcode words are first found among the input words, and the town search
// hands its town candidates to the street hit filter.
//
// It owns a town search, a town postcode search and a street hit filter and runs them inside
// its own run; errors of those searches are not passed on. Database, settings and timer are
// borrowed (and lent to the members). One search, one thread.

#include <cstdint>
#include <vector>

#include "kernel/locating/search/StreetHitFilter.h"
#include "kernel/locating/search/TownLevelTasks.h"

// A word may be a postcode when its text is shorter than 3 bytes or holds a digit.
bool LooksLikePostcode(const Utf8String& word);

// The town hit of `towns` (kind 128) that an entry belongs to: the entry's own, else that of its
// main entry, and so on up the chain of main entries of the combiner; end() when there is none.
// Every entry of the chain is looked at once, so a damaged index whose main entries lead in a
// circle ends the walk.
IndexHitSet::const_iterator FindTownOfEntry(const IndexHitSet& towns, uint32_t handle,
                                            SetCombinerTask& combiner);

class MultifieldTownLevelSearchTask : public IndexSearchTask {
public:
    MultifieldTownLevelSearchTask();

    // -4112 without database; else lends the database to the members, counts one "Executed
    // LevelSearch" and runs into the hits: 0.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
    // The index search lines, then the town search and the postcode search each under its
    // heading, then "fReturnSetIntersection".
    void Dump(int16_t indent) const override;
    int32_t GetTaskType() const override { return ttMultifieldTownLevelSearch; }
    bool IsTownLevel() const override { return true; }
    bool AcceptsAsteriskPenalty() const override { return m_bAsterisk; }
    // The members first, then this task.
    int32_t CopyFrom(const CSearchTask& source) override;

    // Prepares the run: the town search over the field's town text, the postcode search over
    // its postcode, the mode, the street filter in the single-field input modes and the
    // asterisk answer. The OR of the members' results (0).
    int32_t SetParameters(int32_t handle, const CTownField& field, CAddressField* townInput,
                          bool unionMode);
    // Word classes for the town search instead of counting (one record per word). Borrowed.
    void SetPrecomputedWordData(const std::vector<WordFrequency>* data) noexcept {
        m_town.SetPrecomputedWordData(data);
    }
    bool IsUnionMode() const noexcept { return m_bUnionMode; }
    Utf8String GetInputText() const { return m_postcode.GetInputText(); }
    // The towns into hits (not cleared before). Always 0.
    int32_t RunLevelSearch(IndexHitSet& hits);

    TownSearchTask& TownSearch() noexcept { return m_town; }
    TownPostcodeSearchTask& PostcodeSearch() noexcept { return m_postcode; }
    StreetHitFilter& StreetFilter() noexcept { return m_filter; }

private:
    bool SingleFieldInput() const;
    void RunPostcodeSearch();
    void PreparePostcodeHits();
    void FindPostcodeWords();
    void CombineTownAndPostcode(IndexHitSet& hits);

    AddressFieldSet m_postcodeMask;
    TownSearchTask m_town;
    StreetHitFilter m_filter;
    TownPostcodeSearchTask m_postcode;
    bool m_bUnionMode = false;
    bool m_bAsterisk = false;
};
