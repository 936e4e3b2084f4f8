#pragma once
// The base of the result filters that thin the result list out after a search, the
// maximum-distance-to-best filter, and the mapping of match categories that the pareto filter
// applies to the category vectors of the results.
//
// A filter never empties the list: when every result would go, nothing is removed and
// "RLP doesn't remove anything because resulting list would be empty" is logged (channel
// "ZudoradaZev", level 30). Threads: filters run one after the other on the search's thread.

#include <cstdint>
#include <vector>

struct CResultProcessingSettings;
class CResultList;
class CSearchInput;
struct ResultAddress;

class CResultFilter {
public:
    CResultFilter() = default;
    virtual ~CResultFilter() = default;
    CResultFilter(const CResultFilter&) = delete;
    CResultFilter& operator=(const CResultFilter&) = delete;

    // Borrowed from the result list processor, which sets them before each run.
    void SetSettings(const CResultProcessingSettings* settings) noexcept { m_settings = settings; }
    void SetSearchInput(const CSearchInput* input) noexcept { m_input = input; }

    virtual void Init() {}
    // Marks, relaxes once when everything would go, and removes the marked results unless
    // that would empty the list.
    virtual void Process(CResultList& list);
    virtual void Cleanup() {}
    // Clears every mark, observes every result, marks those Check refuses and adds the
    // filter's additions (add mode 1). True when every result of the list is marked.
    virtual bool Mark(CResultList& list);
    // The records the filter wants added, [first, end); false when it has none.
    virtual bool GetAdditions(const ResultAddress*& first, const ResultAddress*& end);
    virtual void Observe(const ResultAddress&) {}
    virtual int32_t Finish() { return 0; }
    // 0 keeps the result, -4699 removes it.
    virtual int32_t Check(const ResultAddress&) { return 0; }
    virtual bool Relax() { return false; }

protected:
    const CResultProcessingSettings* m_settings = nullptr; // borrowed
    const CSearchInput* m_input = nullptr;                 // borrowed
};

// Removes every marked result of the list.
void RemoveMarked(CResultList& list);

// Keeps the results whose total score is negative or within "Score.MaxDeltaToBest" of the
// best one. Needs the settings.
class CMaxDeltaToBestFilter : public CResultFilter {
public:
    void Init() override;
    void Observe(const ResultAddress& result) override;
    int32_t Check(const ResultAddress& result) override;

private:
    int32_t m_best = INT32_MIN;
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
