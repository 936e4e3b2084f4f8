#pragma once
// The base of the result list filters that clean the result list up after a search, the chain
// that runs them, the maximum-distance-to-best filter, and the mapping of match categories that
// the pareto filter applies to the category vectors of the results.
//
// A filter never empties the list: when every result would go, nothing is removed and
// "RLP doesn't remove anything because resulting list would be empty" is logged (channel
// "ZudoradaZev", level 30). Threads: filters run one after the other on the search's thread.

#include <climits>
#include <cstdint>
#include <vector>

struct CResultProcessingSettings;
class CResultList;
class SearchInput;
struct ResultAddress;

// A filter of the result list. Apply runs Mark, relaxes once when every entry would go, and
// removes the marked entries unless that would empty the list. Mark clears every entry's mark
// and collects it, calls AfterCollect, judges every entry (-4699 marks it) and inserts the
// filter's added entries; it answers whether every entry of the list is now marked.
class ResultListFilter {
public:
    static constexpr int32_t kRemove = -4699;

    ResultListFilter() = default;
    virtual ~ResultListFilter() = default;
    ResultListFilter(const ResultListFilter&) = delete;
    ResultListFilter& operator=(const ResultListFilter&) = delete;

    // Borrowed from the result list processor, which sets them before each run.
    void SetSettings(const CResultProcessingSettings* settings) noexcept { m_settings = settings; }
    void SetInput(SearchInput* input) noexcept { m_input = input; }

    // Clears the filter's state before a run; its result is ignored.
    virtual int32_t Reset() { return 0; }
    // The shared run; a filter may skip it by its settings and then call it.
    virtual void Apply(CResultList& list);
    // Releases what the run collected.
    virtual void Finish() {}
    bool Mark(CResultList& list);
    // The records the filter wants inserted, [first, end); false when it has none.
    virtual bool TakeAddedEntries(const ResultAddress*& first, const ResultAddress*& end);
    virtual int32_t Collect(ResultAddress& /*entry*/) { return 0; }
    virtual int32_t AfterCollect() { return 0; }
    // kRemove asks to remove the entry; any other value keeps it.
    virtual int32_t Judge(ResultAddress& /*entry*/) { return 0; }
    // Asked when a run would remove every entry: true runs Mark once more.
    virtual bool Relax() { return false; }

protected:
    const CResultProcessingSettings* m_settings = nullptr; // borrowed
    SearchInput* m_input = nullptr;                        // borrowed
};

// Removes every marked result of the list.
void RemoveMarked(CResultList& list);

class CPreprocessor;
class DictionaryDb;

// While it lives, the preprocessor works with the preprocessing data (special characters,
// abbreviations, affixes) of the database the entry came from, as the search that found the
// entry did; its own data comes back at the end. A filter's preprocessor is the scheduler's,
// which has none. Nothing changes for a null preprocessor or an entry of no address database.
class EntryPreprocessing {
public:
    EntryPreprocessing(CPreprocessor* preprocessor, const ResultAddress& entry);
    ~EntryPreprocessing();
    EntryPreprocessing(const EntryPreprocessing&) = delete;
    EntryPreprocessing& operator=(const EntryPreprocessing&) = delete;

private:
    CPreprocessor* m_pPreprocessor; // borrowed
    DictionaryDb* m_pOwn = nullptr;
};

// Keeps the results whose total score is negative or within "Score.MaxDeltaToBest" of the
// best one. Needs the settings.
class ScoreDeltaFilter : public ResultListFilter {
public:
    int32_t Reset() override;
    int32_t Collect(ResultAddress& entry) override;
    int32_t Judge(ResultAddress& entry) override;

private:
    int32_t m_best = INT32_MIN;
};

// The chain of result list filters a search runs over its result list, in the order they were
// added. The filters are borrowed; one search thread.
class ResultListProcessor {
public:
    void Add(ResultListFilter* filter) { m_filters.push_back(filter); }
    // Nothing for an empty list; else every filter gets the input and the settings and is reset,
    // then applied, then finished, in order; the time goes to "ResultlistFilter". An exception
    // of a filter leaves the run.
    void Run(SearchInput* input, CResultList& list, const CResultProcessingSettings* settings);

private:
    std::vector<ResultListFilter*> m_filters;
};

// The four pareto switches, in this order: additional words count as exact; asterisk counts
// as additional word; asterisk with additional words counts as asterisk; no match counts as
// asterisk with additional words.
struct CategoryFlags {
    bool flags[4] = {};
};

int32_t MapCategory(const CategoryFlags& flags, int32_t category) noexcept;
std::vector<int32_t> MapCategories(const CategoryFlags& flags,
                                   const std::vector<int32_t>& categories);
// False only when all four switches are set.
bool DistinguishesCategories(const CategoryFlags& flags) noexcept;
void ClearCategoryFlags(CategoryFlags& flags) noexcept;
