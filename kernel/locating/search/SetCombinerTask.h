#pragma once
// The set combiner: a name field of several words is not looked up as one text. Every word is
// looked up on its own in the index of the field, and the combiner decides which entries answer
// the input as a whole: in intersection mode ("IntersectionSearch") an entry must be hit by
// every word; in union mode ("UnionSearch") any word may hit it, and the candidates are graded
// by Pareto dominance over their per-word match states. The survivors become the task's hits.
//
// SetCombinerTask is a level search over one kind of index (the name form of the level
// search runs each single-word search); its kinds here are the street combiners
// TownStreetSearchTask (type 19) and CrossingStreetCombinerTask (type 14); the town combiner
// is TownSearchTask (TownLevelTasks.h). In union mode a CandidateModifier may add candidates
// (the street hit filter of the multi-field town search); by default it adds nothing.
//
// Codes of the single-word searches are not passed on: a word whose search fails contributes
// no hits, and a run always returns 0. Database, settings, timer, modifier and precomputed word
// data are borrowed. One search, one thread.

#include <cstdint>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/search/CandidateList.h"
#include "kernel/locating/search/LevelSearchTasks.h"
#include "kernel/locating/search/WordFrequency.h"

// What the union pass of a combiner lets change its candidates. The base does nothing.
class CandidateModifier {
public:
    CandidateModifier() = default;
    virtual ~CandidateModifier() = default;
    CandidateModifier(const CandidateModifier&) = delete;
    CandidateModifier& operator=(const CandidateModifier&) = delete;

    // Fills output from the candidates of input.
    virtual void Run(CandidateList& /*input*/, CandidateList& /*output*/) {}
    // The search method bits of the pass that follows (1 binary, 4 fuzzy).
    virtual void SetSearchType(int32_t /*type*/) {}
};

// Intersection mode keeps at most this many candidates of a street combiner unfiltered.
inline constexpr size_t kUnfilteredCandidateLimit = 50;

class SetCombinerTask : public LevelSearchTask {
public:
    SetCombinerTask(const LevelSearchKind& kind, AddressFieldSet fieldMask);

    // The level search lines, then "IntersectionSearch" or "UnionSearch".
    void Dump(int16_t indent) const override;
    // The single-word query of the run in progress.
    void BuildQuery(IndexSearchQuery& query) const override { query = m_wordQuery; }

    // The handle a hit on this entry also stands for; 0 for none.
    virtual uint32_t AlternativeHandle(uint32_t /*handleId*/) { return 0; }
    // True when AlternativeHandle may give another handle than 0; a combiner that overrides it
    // overrides this too.
    virtual bool HasAlternativeHandles() const { return false; }
    // Judges one word's hits against the whole field; may replace them. True when accepted.
    virtual bool AcceptsWordHits(IndexHitSet& /*hits*/) { return true; }
    // Hits added to a union search whose words brought nothing acceptable; null for none.
    virtual IndexHitContainer* ExtraWordHits() { return nullptr; }

    // Stores the mode; the temporary result's StreetByUnion becomes its negation.
    void SetIntersectionMode(bool on);
    bool IntersectionMode() const noexcept { return m_bIntersectionMode; }
    // Looks the words up one by one and combines their hits into output (intersection or
    // union by the mode); a second pass with affixes follows for languages in which some word
    // found nothing and no other word found anything.
    void RunWordCombination(const WordList& words, CandidateList& output);
    // Word classes to take instead of counting them; one record per word. Borrowed; null
    // counts again.
    void SetPrecomputedWordData(const std::vector<WordFrequency>* data) noexcept {
        m_pPrecomputed = data;
    }
    // The modifier of the union pass; null restores the default one. Borrowed.
    void SetModifier(CandidateModifier* modifier) noexcept {
        m_pModifier = modifier != nullptr ? modifier : &m_defaultModifier;
    }
    CandidateModifier* Modifier() const noexcept { return m_pModifier; }
    CandidateModifier* DefaultModifier() noexcept { return &m_defaultModifier; }
    CAddressField* SecondInputField() const noexcept { return m_pSecondInputField; }
    AddressFieldSet FieldMask() const noexcept { return m_fieldMask; }

    // The class of every word from its two counts: words outside the field mask and words
    // whose first count exceeds the threshold are not searched, those whose second count
    // exceeds it keep only exact hits. The threshold is 3/2 of the average second count of the
    // field's counted words (each clamped to 120 .. 2500), at least 120.
    static void ClassifyWords(std::vector<WordFrequency>& classes, const WordList& words,
                              AddressFieldSet mask);

protected:
    // The whole run into the task's hits: the words combined, filtered by mode, modified in
    // union mode and handed on. Always 0.
    int32_t RunCombiner();
    // The two counts of the index for the word in the query; left as they were without index.
    virtual void CountWordHits(uint32_t& firstCount, uint32_t& secondCount);

    CAddressField* m_pSecondInputField = nullptr; // one of the kind's field copies

private:
    // What the candidates of the earlier words of an intersection offer a later word's hits:
    // their handles, the substitutes of those (alternatives: one per candidate, 0 for none,
    // asked once each) and the languages of their ANY hits.
    struct EarlierWords {
        EarlierWords(const CandidateList& candidates, SetCombinerTask& combiner);
        // False when MergeIntersect would combine the hit with none of the candidates.
        bool CanMeet(const IndexHit& hit, SetCombinerTask& combiner) const;

        std::vector<uint32_t> alternatives;
        std::vector<uint32_t> handles;      // sorted
        std::vector<uint32_t> substitutes;  // sorted, without 0
        std::vector<uint16_t> anyLanguages; // sorted
    };

    int32_t SingleWordSearch(const Utf8String& word, IndexHitSet& hits);
    // The word's hits as candidates in hit order, with earlier only those that can meet its
    // candidates; found: whether the word had any hit at all.
    void WordSearch(const Utf8String& word, int32_t index, int32_t count,
                    const EarlierWords* earlier, CandidateList& list, bool& found);
    void IntersectionSearch(const WordList& words, CandidateList& output);
    void MergeIntersect(CandidateList& output, const CandidateList& next,
                        const std::vector<uint32_t>& alternatives);
    void UnionSearch(const WordList& words, CandidateList& output);
    bool SearchWords(const WordList& words, const std::vector<WordFrequency>& classes,
                     std::vector<IndexHitSet>& hits, bool& onlyNumeric);
    void BuildCandidates(const std::vector<IndexHitSet>& hits, CandidateList& output);
    void DetermineWordClasses(const WordList& words, std::vector<WordFrequency>& classes);
    void RunSearch(const WordList& words, CandidateList& output);
    bool SingleFieldInput() const;

    AddressFieldSet m_fieldMask;
    bool m_bIntersectionMode = true;
    IndexSearchQuery m_wordQuery;
    CandidateModifier m_defaultModifier;
    CandidateModifier* m_pModifier = &m_defaultModifier;
    const std::vector<WordFrequency>* m_pPrecomputed = nullptr;
};

// Combines two candidates of one entry: a copy of x with the weaker of the two compare results
// (y's when y has an entry and x's is better) and the lower state of every word.
Candidate CombineCandidates(const Candidate& x, const Candidate& y);

// The street words of a town: a combiner over the street index whose hits all go on with kind
// 32. Counts one "StreetSearch (created)".
class TownStreetSearchTask : public SetCombinerTask {
public:
    TownStreetSearchTask();

    // Counts "Intersection (executed)" or "Union (executed)", then runs the combiner; its time
    // goes to the TownStreetSearch time. 0.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
    // Copies the field into both field copies (an empty field for null or a field that is not
    // a text field) and stores the rest as a level search does. 0.
    int32_t SetSearchInput(int32_t handle, CAddressField* field, bool searchAllFallback,
                           int32_t swapAndSplitMode, const TownInputVariant* variant,
                           int32_t combinationMode, StreetInputField* streetInput,
                           CAddressField* townInput) override;

protected:
    explicit TownStreetSearchTask(const LevelSearchKind& kind);

private:
    CStreetField m_field;
    CStreetField m_secondField;
};

// The crossing street of a street in a town: a town street search whose hits go on with their
// kinds (128, or 32 for a second substitute), with its own type and follow-up.
class CrossingStreetCombinerTask : public TownStreetSearchTask {
public:
    // Counts "StreetSearch (created)", then "CrossingStreetSearch".
    CrossingStreetCombinerTask();
    int32_t Accept(CTaskFactory& factory) override;
};

// True when the word is empty or consists of the digits 0 to 9 only.
bool IsDigitsOnly(const Utf8String& word);
