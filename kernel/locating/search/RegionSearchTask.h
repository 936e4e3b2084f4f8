#pragma once
// The first tasks of every address search: the region search, which finds the country of the
// input in the region type index of one address index database, and the state check, which
// passes a country hit on only when one of the country's state records carries exactly the
// state text of the input.
//
// The database's region index and level are borrowed; one search, one thread.

#include <cstdint>
#include <memory>

#include "common/text/Utf8String.h"
#include "kernel/locating/search/LevelSearchTasks.h"

class CRegionTypeIndex;
class RegionPrimaryDataAccess;

class RegionSearchTask : public LevelSearchTask {
public:
    // The region level the scheduler searches for countries.
    static constexpr int32_t kCountryRegionType = 3;

    // Priority 1; counts one "RegionSearch".
    RegionSearchTask();

    // The region search, without a time-out check.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
    // The index search lines, then "RegionType:%d RegionInput:%hhs" and, in the single-field
    // input modes, the word list three further in.
    void Dump(int16_t indent) const override;
    bool IsTownLevel() const override { return true; }
    // Stores the database and its region index and level.
    void SetDatabase(CAddressDatabase* database) override;
    // Searches the region input under the region type with the code type set on the index.
    int32_t RunLevelSearch(IndexHitSet& hits) override;

    // Stores the text, the region type and the code type, and replaces the task's words.
    int32_t SetRegionInput(const Utf8String& text, int32_t regionType, int32_t codeType,
                           const WordList& words);
    const Utf8String& RegionInput() const noexcept { return m_regionInput; }
    int32_t RegionType() const noexcept { return m_nRegionType; }
    int32_t CodeType() const noexcept { return m_nCodeType; }

protected:
    explicit RegionSearchTask(const LevelSearchKind& kind);

    CRegionTypeIndex* m_pRegionIndex = nullptr;
    RegionPrimaryDataAccess* m_pRegionLevel = nullptr;
    Utf8String m_regionInput;
    int32_t m_nRegionType = 0;
    int32_t m_nCodeType = 0;
};

// One first task of a search as the scheduler makes it: region search on the database with
// the timer and settings, dynamic penalty 0, the text searched as a country (region type 3)
// under the code type; an empty text gets the last-resort priority, so that the search
// without a country comes after every search with one. Task id -1.
std::unique_ptr<RegionSearchTask> CreateRegionSearchTask(CAddressDatabase* database,
                                                         SearchTimer* timer,
                                                         const CSearchSettings* settings,
                                                         const Utf8String& text, int32_t codeType,
                                                         const WordList& words);

class CheckStateTask : public RegionSearchTask {
public:
    // The code type that tries every code type (0 to 4, then 5).
    static constexpr int32_t kAnyCodeType = 6;

    // Counts one "CheckState".
    CheckStateTask();

    // Always 0: one pass hit when the state text is empty or a state record of the country
    // carries it exactly (then the words that could be the state keep only the state bit),
    // else no hit.
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;

    // The handle of the country hit, the state text, the region level and the input words.
    void SetStateInput(int32_t handle, const Utf8String& state, int32_t regionType,
                       const WordList& words);

protected:
    // Whether a region record of the region type, read under the code type, is named exactly
    // the state text.
    virtual bool MatchesStateName(int32_t codeType);
};
