#pragma once
// The searches over the town level of an address index database as a whole: its town index
// (all town entries by name, with phonetic and multi-word variants), its postcode index and its
// children index, which lists the entries below a town entry.
//
// - TownSearchTask (type 16) combines the town words of the input (a set combiner over the
//   town field): a hit on an entry also stands for the entry's main entry.
// - TownPostcodeSearchTask (17) searches a postcode text in the town-level postcode index.
// - TownChildrenSearchTask (20) collects every entry below one town entry, level by level.
//
// None is queued: the multi-field town-level search owns the first two, and a result filter
// builds the third. A town entry's name is the level's name of the entry; a secondary entry
// (its secondary-name position set) belongs to the main entry its handle entry names.
// Database and settings are borrowed. One search, one thread.

#include <cstdint>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/search/SetCombinerTask.h"

class TownPrimaryDataAccess;

// Reads the record of a town entry with its names: 0 or the read's code (the record then holds
// what could be read).
int32_t ReadTownEntry(TownPrimaryDataAccess& level, uint32_t handleId, TownPrimData& record);

// Sorts town hits by how the field compares with each entry's name: hits whose entry the field
// begins go to accepted; hits of a named entry that neither begins the other go to other; the
// rest (no entry, an unnamed entry, or a name that begins the field) to rejected. True (the stop
// mark) when a named entry went to rejected.
bool JudgeTownHits(CPreprocessor* preprocessor, CAddressField& field, TownPrimaryDataAccess* level,
                   const IndexHitSet& hits, IndexHitSet& accepted, IndexHitSet& rejected,
                   IndexHitSet& other);

class TownSearchTask : public SetCombinerTask {
public:
    // Intersection mode over the town field; counts one "TownSearch".
    TownSearchTask();

    // The combiner's run; its time goes to the town search time of the multi-field search.
    int32_t Execute() override;
    // Never queued: no follow-ups.
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    bool IsTownLevel() const override { return true; }
    // Binds the town indices and the town level's records.
    void SetDatabase(CAddressDatabase* database) override;

    // The main entry of the entry (0 for a main entry or without database).
    uint32_t AlternativeHandle(uint32_t handleId) override;
    bool HasAlternativeHandles() const override { return true; }
    // With a town field: keeps the hits whose entry the field begins (true), else those that
    // the judging rejected (false, and all hits when nothing was judged either way).
    bool AcceptsWordHits(IndexHitSet& hits) override;
    IndexHitContainer* ExtraWordHits() override { return &m_extraHits; }

    // Copies the field into both field copies, stores the rest as a level search does and
    // clears the extra hits. 0.
    int32_t SetParameters(int32_t handle, const CTownField& field, bool searchAllFallback,
                          int32_t swapAndSplitMode, const TownInputVariant* variant,
                          int32_t combinationMode, StreetInputField* streetInput,
                          CAddressField* townInput);
    IndexHitContainer& ExtraHits() noexcept { return m_extraHits; }
    const CTownField& Field() const noexcept { return m_field; }

private:
    CTownField m_field;
    CTownField m_secondField;
    IndexHitContainer m_extraHits;
    TownPrimaryDataAccess* m_pMainHandleSource = nullptr; // the database's
};

class TownPostcodeSearchTask : public LevelSearchTask {
public:
    // Counts one "TownPostcodeSearch".
    TownPostcodeSearchTask();

    // Runs the search into the hits; its time goes to the postcode search time of the
    // multi-field search. The search's code.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    bool AcceptsAsteriskPenalty() const override { return false; }
    // The postcode text with the postcode minimum score.
    void BuildQuery(IndexSearchQuery& query) const override;

    // Copies the field (read as a postcode) and stores the rest as a level search does. 0.
    int32_t SetParameters(int32_t handle, const CTownField& field, bool searchAllFallback,
                          int32_t swapAndSplitMode, const TownInputVariant* variant,
                          int32_t combinationMode, StreetInputField* streetInput,
                          CAddressField* townInput);
    bool HasInput() const { return !m_field.IsEmpty(); }
    Utf8String GetInputText() const;
    void SetInputText(const Utf8String& text);
    // Both counts 0; for a text that is not empty the text becomes the field's and the index
    // counts it (first: accepted words, second: selected words).
    void CountMatches(const Utf8String& text, uint32_t& firstCount, uint32_t& secondCount);
    const CTownField& Field() const noexcept { return m_field; }

private:
    CTownField m_field;
};

class TownChildrenSearchTask : public LevelSearchTask {
public:
    // Counts one "TownChildrenSearch".
    TownChildrenSearchTask();

    int32_t Accept(CTaskFactory& /*factory*/) override { return 0; }
    void SetDatabase(CAddressDatabase* database) override;
    // Walks the hierarchy below Handle into hits (which are not cleared first): each level is
    // listed, its accepted entries go into hits with the result language and are walked in
    // turn. Every entry is walked once, also in a damaged index whose levels lead back up. The
    // first level whose listing fails ends the walk after its hits were taken; its code, else 0.
    int32_t RunLevelSearch(IndexHitSet& hits) override;

    void SetResultLanguage(uint16_t language) noexcept { m_nResultLanguage = language; }
    void SetAcceptSecondaryEntries(bool on) noexcept { m_bAcceptSecondaryEntries = on; }
    void SetAcceptMainEntries(bool on) noexcept { m_bAcceptMainEntries = on; }

protected:
    // The entries directly below Handle: the level search's common form.
    virtual int32_t ListLevel(IndexHitSet& hits) { return RunCommonForm(hits); }

private:
    bool Accepts(uint32_t handleId, const Utf8String& parentName);

    uint16_t m_nResultLanguage = IndexHit::kUnknownLanguage;
    bool m_bAcceptSecondaryEntries = true;
    bool m_bAcceptMainEntries = true;
    TownPrimaryDataAccess* m_pLevel = nullptr; // the database's
};
