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
//
// A region's hits make hundreds of these searches (one per postcode form, method, mode and
// hit), and most of them are pruned before they run. So the members are made, and take over
// the task this one was copied from and their parameters, only when they are first needed (the
// run, a look at a member, a dump); the searches made from one input share it. The members
// then copy this task's own state as CopyFrom left it (priority, modes and the union flag as
// the source had them): what is changed on the task itself between CopyFrom and that moment
// other than through SetParameters reaches the members too. The statistics count the members
// of the searches the task factory makes when it makes them, as made with them (one count for
// all searches of one call); a search made otherwise counts its members when it makes them.

#include <cstdint>
#include <memory>
#include <optional>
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

// The input of the multi-field town-level search: the town field in name mode holding the
// postcode to search, shared by the searches made from it.
struct TownLevelInput {
    explicit TownLevelInput(CTownField town);
    // The town field with postcode in place of its own.
    TownLevelInput(CTownField town, const CPostcodeField& postcode);

    CTownField field;
    bool townEmpty = true;      // the field in name mode
    bool postcodeGiven = false; // the field in postcode mode is not empty
};

class MultifieldTownLevelSearchTask : public IndexSearchTask {
public:
    MultifieldTownLevelSearchTask();
    ~MultifieldTownLevelSearchTask() override;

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
    // asterisk answer. 0.
    int32_t SetParameters(int32_t handle, const CTownField& field, CAddressField* townInput,
                          bool unionMode);
    // The same over a shared input (not null).
    int32_t SetParameters(int32_t handle, std::shared_ptr<const TownLevelInput> input,
                          CAddressField* townInput, bool unionMode);
    // Word classes for the town search instead of counting (one record per word). Borrowed.
    void SetPrecomputedWordData(const std::vector<WordFrequency>* data) noexcept {
        m_pPrecomputed = data;
        if (m_members) {
            m_members->town.SetPrecomputedWordData(data);
        }
    }
    bool IsUnionMode() const noexcept { return m_bUnionMode; }
    Utf8String GetInputText() const;
    // The towns into hits (not cleared before). Always 0.
    int32_t RunLevelSearch(IndexHitSet& hits);

    // Adds to the statistics what making the members of that many searches adds, for searches
    // that are then marked as counted.
    static void CountMembers(int32_t searches);
    // The members were counted with the search (CountMembers): making them takes that back.
    void MarkMembersCounted() noexcept { m_bMembersCounted = true; }

    // The members, set up first.
    TownSearchTask& TownSearch();
    TownPostcodeSearchTask& PostcodeSearch();
    StreetHitFilter& StreetFilter();

private:
    struct Members {
        TownSearchTask town;
        StreetHitFilter filter;
        TownPostcodeSearchTask postcode;
    };
    // What the members take over from the copy's source beyond this task's own state.
    struct Inherited {
        int32_t priority;
        int32_t swapAndSplitMode;
        const TownInputVariant* variant;
        int32_t combinationMode;
        StreetInputField* streetInput;
        CAddressField* townInput;
        bool townLevelByUnion;
    };
    struct Parameters {
        int32_t handle;
        std::shared_ptr<const TownLevelInput> input;
        CAddressField* townInput;
    };
    Inherited CurrentState();
    // Makes the members, then hands them the pending copy and the pending parameters.
    Members& SetUpMembers();
    bool SingleFieldInput() const;
    void RunPostcodeSearch();
    void PreparePostcodeHits();
    void FindPostcodeWords();
    void CombineTownAndPostcode(IndexHitSet& hits);

    AddressFieldSet m_postcodeMask;
    std::unique_ptr<Members> m_members;
    std::optional<Inherited> m_pendingCopy;
    std::optional<Parameters> m_pendingParameters;
    const std::vector<WordFrequency>* m_pPrecomputed = nullptr;
    bool m_bUnionMode = false;
    bool m_bAsterisk = false;
    bool m_bStreetFilter = false; // the town search's modifier
    bool m_bMembersCounted = false;
};
