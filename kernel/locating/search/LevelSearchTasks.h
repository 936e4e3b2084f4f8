#pragma once
// The level searches of the address search: each looks one input field up in one index of
// one address index database, among the entries under a parent handle (the town of a street,
// the street of a house number), and collects the matching entries as hits.
//
// IndexSearchTask holds what every index search has (method bits, parent handle, hits);
// LevelSearchTask binds a kind's indices from the database and runs the search in one of two
// forms: the common form (house numbers, postcodes) and the name form (towns, town parts,
// streets), which may use the multi-word indices and thins its hits. With the fallback set, an
// empty text or a search without hits lists every entry under the handle.
//
// A run reads its index without reading it ahead first: the map data files are mapped into
// memory, and an index marks its whole files for a read-ahead, so doing it before each of the
// hundreds of level searches of one search would walk every index file again each time. The
// database reads its indices ahead once, when it is opened with its preload option. The
// same holds for the counts of the set combiner and of the town postcode search.
//
// Indices, database, input field and settings are borrowed from the engine; one thread.

#include <cstdint>

#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/SearchTask.h"

class CDataLevel;
class IndexDatabase;

// Method bits of a level search.
namespace searchtype {
inline constexpr int32_t kBinary = 1;
inline constexpr int32_t kPhonetic = 2;
inline constexpr int32_t kFuzzy = 4;
inline constexpr int32_t kListAll = 64;
} // namespace searchtype

class IndexSearchTask : public CSearchTask {
public:
    // Counts one "LevelSearch".
    IndexSearchTask();

    HitContainer* GetHits() override { return &m_hits; }
    // The search task lines, then "SearchType:%d, Handle:%ld".
    void Dump(int16_t indent) const override;
    bool IsResultTask() const override { return false; }

    void SetSearchType(int32_t type) noexcept { m_nSearchType = type; }
    int32_t GetSearchType() const noexcept { return m_nSearchType; }
    void SetHandle(int32_t handle) noexcept { m_nHandle = handle; }
    int32_t GetHandle() const noexcept { return m_nHandle; }
    IndexHitContainer& Hits() noexcept { return m_hits; }
    const IndexHitContainer& Hits() const noexcept { return m_hits; }

private:
    int32_t m_nSearchType = searchtype::kBinary;
    int32_t m_nHandle = 0;
    IndexHitContainer m_hits;
};

// What distinguishes one kind of level search from another.
struct LevelSearchKind {
    int32_t taskType;
    bool townLevel;
    bool nameForm;         // else the common form
    const char* standard;  // null: the kind binds no index (it searches on its own)
    const char* phonetic;  // null: none
    const char* multiWord; // null: none
    const char* multiWordPhonetic;
    ELocatingCounter createdCounter;
};

class LevelSearchTask : public IndexSearchTask {
public:
    explicit LevelSearchTask(const LevelSearchKind& kind);

    // Counts the run and searches; the query and the fields take the database's preprocessor.
    int32_t Execute() override;
    void Dump(int16_t indent) const override;
    int32_t GetTaskType() const override { return m_kind.taskType; }
    bool IsTownLevel() const override { return m_kind.townLevel; }
    // False for the postcode kinds, which carry no asterisk.
    bool AcceptsAsteriskPenalty() const override;
    // Binds the kind's indices; the multi-word ones only when the database found multi-word
    // data.
    void SetDatabase(CAddressDatabase* database) override;

    // The search proper into hits: 0, -4150 when timed out, -4403 when the chosen index is
    // missing, else the index's code.
    virtual int32_t RunLevelSearch(IndexHitSet& hits);
    // Stores the parent handle, the input field, the fallback flag and the five mode values.
    virtual int32_t SetSearchInput(int32_t handle, CAddressField* field, bool searchAllFallback,
                                   int32_t swapAndSplitMode, const TownInputVariant* variant,
                                   int32_t combinationMode, StreetInputField* streetInput,
                                   CAddressField* townInput);
    // The query of a run: the field's normalised text (empty without field), the handle, the
    // method bits, the minimum score and the new-fuzzy flag of the settings.
    virtual void BuildQuery(IndexSearchQuery& query) const;

    void SetUseMultiwordIndex(bool on) noexcept { m_bUseMultiwordIndex = on; }
    void SetCountBeforeSearch(bool on) noexcept { m_bCountBeforeSearch = on; }
    CAddressField* InputField() const noexcept { return m_pInputField; }
    bool SearchAllFallback() const noexcept { return m_bSearchAllFallback; }

protected:
    int32_t RunCommonForm(IndexHitSet& hits);
    int32_t RunNameForm(IndexHitSet& hits);
    // The fallback listing of every entry under the handle, when asked for.
    int32_t ListAllWhenAsked(bool textEmpty, int32_t result, IndexHitSet& hits);

    const LevelSearchKind& m_kind;
    IndexDatabase* m_pStandardIndex = nullptr;
    IndexDatabase* m_pPhoneticIndex = nullptr;
    IndexDatabase* m_pMultiwordIndex = nullptr;
    IndexDatabase* m_pMultiwordPhoneticIndex = nullptr;
    // Searched in place of the multi-word standard index when set: a level in front of it that
    // hands every query on to it (the town search's alias index). Not owned.
    CDataLevel* m_pMultiwordFront = nullptr;
    CAddressField* m_pInputField = nullptr;
    bool m_bSearchAllFallback = false;
    bool m_bUseMultiwordIndex = false;
    bool m_bCountBeforeSearch = false;
};

// Keeps, of each run of hits with the same handle and field type, the hits that are not
// full-score inexact (score 100 without the exact flag); a run made only of those stays whole.
void ThinLevelHits(IndexHitSet& hits);

class HNrSearchTask : public LevelSearchTask {
public:
    HNrSearchTask();
    // Requires a house-number field (-4022 otherwise, before anything else).
    int32_t Execute() override;
    int32_t Accept(CTaskFactory& factory) override;
};

class GlobalPostcodeSearchTask : public LevelSearchTask {
public:
    GlobalPostcodeSearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};

class GlobalCity2SearchTask : public LevelSearchTask {
public:
    GlobalCity2SearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};

class PostcodeSearchTask : public LevelSearchTask {
public:
    PostcodeSearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};

class CitySearchTask : public LevelSearchTask {
public:
    CitySearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};

class StreetSearchTask : public LevelSearchTask {
public:
    StreetSearchTask();
    int32_t Accept(CTaskFactory& factory) override;

protected:
    explicit StreetSearchTask(const LevelSearchKind& kind);
};

class City2SearchTask : public LevelSearchTask {
public:
    City2SearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};

class CrossingStreetSearchTask : public StreetSearchTask {
public:
    // Counts as a street search created, then as a crossing street search.
    CrossingStreetSearchTask();
    int32_t Accept(CTaskFactory& factory) override;
};
