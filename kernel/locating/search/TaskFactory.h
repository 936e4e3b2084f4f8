#pragma once
// The search strategy: for each finished task, the follow-up tasks it leads to. Region hits
// start the town searches (global postcode, city and global town-part searches over every
// City/City2 pair and postcode candidate), town hits the street and postcode searches, street
// hits the house-number searches, and every hit of a level that can be a result the chain
// GetData, RateResult, AddToResultList. Each new task's priority is its parent's plus ten
// times the hit's dynamic penalty and the step's penalty, minus a small bonus that orders the
// result chain within one step.
//
// The search input, settings, result list and timer are borrowed for a search (Bind); the hits
// the new tasks point to are kept by the factory until Reset. One search, one thread.
//
// The second street of a crossing is searched under the town in which the first street was
// found: the city hit of the first street's search, or the handle under which the town level
// lists the town's streets. Taking instead the handle of the first street hit (as the handle
// choice for a first-street combination would give) names a street, under which the street
// index lists no streets, so the crossing could never be found. For the same reason the street
// searches below a town-level hit are made per handle under which the town level lists streets
// (a town entry's extra value), once per such handle and hit, not per town-level entry handle.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/locating/index/WordList.h"
#include "kernel/locating/search/PostcodeVariants.h"
#include "kernel/locating/search/RateResultTask.h"
#include "kernel/locating/search/ResultTask.h"
#include "kernel/locating/search/SearchTask.h"
#include "kernel/locating/search/TaskPenalties.h"
#include "kernel/locating/search/TaskQueue.h"
#include "kernel/locating/search/TemporaryResultAddress.h"

class CAddressDatabaseList;
class CAddressField;
class CAddressStringField;
class CPreprocessor;
class IndexDatabase;
class CStreetField;
class CPostcodeField;
class CTownField;
class GetDataTask;
class HNrSearchTask;
struct TownLevelInput;
class CResultList;
class IndexHitSet;
class SearchInput;
class SearchTimer;
struct CSearchSettings;
struct IndexHit;
struct StreetInputField;
struct TownInputVariant;

// The penalty of a split town pair whose part is affixes only: `penalty` when `kind` is a split
// kind (2 or 3) and `field`, run on through the affix steps in the language of a list entry
// that `relation` holds below one of the hits, has nothing but affixes; else 0.
int32_t SingleAffixPenalty(const CAddressStringField& field, int32_t kind, IndexDatabase* relation,
                           CPreprocessor& preprocessor, const IndexHitSet& hits, int32_t penalty);

// True when the text has fewer than 3 bytes or holds a decimal digit.
bool IsShortOrHasDigit(const Utf8String& text);
// Joins the postcode words of a single-line input into one: the first word that may be a
// postcode and is short, holds a digit or can only be a postcode keeps only the postcode role
// and takes up the following postcode words while it has at most 10 characters; every other
// word loses the postcode role. The position of the joined word, or Count() when no word
// qualified.
int32_t MergePostcodeWords(WordList& words);

// The extra penalty of the follow-ups of an input without a state when states are checked.
inline constexpr int32_t kNoStatePenalty = 50000000;

class CLocatingTaskFactory : public CTaskFactory, public FollowUpSource, public ResultEntryOutlook {
public:
    CLocatingTaskFactory() = default;
    ~CLocatingTaskFactory() override = default;

    // The search's objects, before each search; empties what the last search's input made.
    // pending, when given, is the queue the follow-ups go into: the ratings then ask it whether
    // their candidates' result list entries would be kept (EntryPrunedOnArrival), and an entry
    // it would only prune is not made.
    void Bind(SearchInput* input, CSearchSettings* settings, CResultList* list, SearchTimer* timer,
              const PrioQueue* pending = nullptr) noexcept;
    // The databases the search runs over (null: none known). With them, a candidate that
    // ReadsNoMapRecord drops while a data set of the list was refused at open, and whose
    // record no other database's data set holds, may be the refused data set's: the factory
    // notes the refusal (NoteLocFileFailure, LocFileAccess.h), and the search fails with it.
    void SetDatabases(const CAddressDatabaseList* databases) noexcept { m_pDatabases = databases; }
    // Empties the hit store, the GetData cache and the postcode forms and starts the task ids at
    // 0 again.
    void Reset();

    int32_t CreateFollowUpTasks(CTask& task, std::vector<std::unique_ptr<CTask>>& list) override;

    // Whether the result list entry VisitRateResult would make of the rating, at the priority
    // its score gives, would be pruned on arrival in the pending queue (PrioQueue::
    // PrunedOnArrival); false without a pending queue.
    bool EntryPrunedOnArrival(const RateResultTask& rating) const override;

    int32_t CreateExtendedPostcodeFollowUps(ExtendedPostcodeSearchTask& task) override;
    int32_t CreateCrossingFollowUps(CrossingSearchTask& task) override;
    int32_t CreateGetDataFollowUps(GetDataTask& task) override;
    int32_t VisitRateResult(RateResultTask& task) override;
    int32_t CreateGetCityHandleFollowUps(GetCityHandleTask& task) override;
    int32_t CreateCityFollowUps(CitySearchTask& task) override;
    int32_t CreateTownCrossingStreetFollowUps(CrossingStreetCombinerTask& task) override;
    int32_t CreateCityCrossingStreetFollowUps(CrossingStreetSearchTask& task) override;
    int32_t CreateMultifieldTownLevelFollowUps(MultifieldTownLevelSearchTask& task) override;
    int32_t CreateTasks(IndexSearchTask& task) override;
    int32_t CreateStreetFollowUps(IndexSearchTask& task) override;
    int32_t CreateGlobalFollowUps(IndexSearchTask& task) override;
    int32_t CreateStateFollowUps(CheckStateTask& task) override;
    int32_t VisitRegionSearch(RegionSearchTask& task) override;

    // The follow-ups of a region hit at an extra penalty; 0.
    int32_t CreateRegionFollowUps(IndexSearchTask& task, int32_t extraPenalty);
    // One multi-field town-level search per hit over the town field with the postcode field
    // (and, unless switched off, one more in union mode); nothing at an infinite penalty. The
    // searches share input, the town field with the postcode: made here when empty, it is
    // handed on to the next call over the same town and postcode.
    void CreateTownLevelSearchesForHits(CTownField& town, const CPostcodeField& postcode,
                                        IndexSearchTask& task, int32_t penalty, int32_t method,
                                        std::shared_ptr<const TownLevelInput>& input);
    // GetData for every hit with a handle whose data the task's database can read (see
    // ReadsNoMapRecord), at the detail level and step penalty, each with its result floor; 0.
    int32_t CreateGetDataTasksForHits(CSearchTask& task, int32_t detailLevel, int32_t penalty);
    // The lowest priority the result list entry of a GetData task's candidates, or of a
    // house-number search's, can have (see CTask::SetResultFloor); kInfinite where the settings
    // allow no such figure.
    int32_t ResultFloorOf(const GetDataTask& data) const;
    // True when the GetData of the chain (a hit applied) would read a house number or a street
    // from a line record on a tile the chain's database's map data set lacks: it could read
    // nothing of what it stands for, and is not made.
    bool ReadsNoMapRecord(const CSearchTask& chain) const;
    // Whether a database of the search other than the chain's holds the chain's house number or
    // street on its data set's tiles.
    bool HeldByAnotherDatabase(const CSearchTask& chain) const;
    int32_t HouseNumberResultFloorOf(const HNrSearchTask& search) const;

    size_t StoredHits() const noexcept { return m_store.HitCount(); }
    int32_t NextTaskId() const noexcept { return m_nNextTaskId; }

    // The creation step of every task: -4504 when the step penalty or the parent's penalty is
    // -1; else a new task of the kind, made the parent's follow-up, numbered, priced and
    // appended to the output list.
    template <typename Task, typename... Args>
    int32_t Create(CSearchTask& parent, int32_t penalty, int32_t bonus, Task*& created,
                   Args&&... args);

private:
    HitApplication Application() { return HitApplication{*m_pSettings, m_store}; }
    // The floor of the candidates of a chain whose GetData has the priority.
    int32_t ResultFloorAfterData(int32_t dataPriority, const CSearchTask& chain) const;
    // Street searches over every street and house-number combination for every hit.
    void CreateStreetSearches(IndexSearchTask& task, int32_t stepPenalty, int32_t method,
                              bool multiword);
    // One level search per hit over the field.
    template <typename Task>
    void CreateLevelSearches(IndexSearchTask& task, CAddressField* field, int32_t penalty,
                             int32_t method, bool multiword, int32_t combinationMode,
                             StreetInputField* streetInput);
    void CreateHouseNumberSearches(IndexSearchTask& task, CAddressField* field,
                                   StreetInputField* streetInput, int32_t penalty);
    // The searches of the second street of a crossing in the town of a street hit.
    void CreateCrossingStreetSearches(IndexSearchTask& task);
    // A crossing street search's hits travel on as one set into one crossing search; -4000
    // when either step fails.
    int32_t CreateCrossingSearchFor(IndexSearchTask& task);
    // The extra penalty of a split town pair's town searches under the region hits: the
    // single-affix penalty when the pair's town is affixes only.
    int32_t TownAffixPenalty(IndexSearchTask& task, const TownInputVariant& variant,
                             const IndexHitSet& hits);
    // The street searches of the towns a multi-field town-level search found: per street and
    // house-number combination, then over the whole street field in union mode.
    void CreateTownStreetSearches(MultifieldTownLevelSearchTask& task, int32_t penalty,
                                  int32_t method);
    // One town street search per street parent, in ascending order of that handle, each with
    // the town-level entries behind it; stops at the street search time limit. The street
    // parents are those of the towns of the task's typed postcode (found exactly, with the
    // postcode as their entry and a perfect hit) and those of every entry listed below each
    // town found (its postcodes and districts); a town with nothing listed below it has none.
    void CreateTownStreetTasksForField(CStreetField& field, MultifieldTownLevelSearchTask& task,
                                       int32_t penalty, int32_t method, int32_t combinationMode,
                                       StreetInputField* streetInput, bool intersection);
    bool TimedOut(const CTask& task) const { return task.IsTimedOut(); }

    std::vector<std::unique_ptr<CTask>>* m_pOutput = nullptr;
    SearchInput* m_pInput = nullptr;
    CSearchSettings* m_pSettings = nullptr;
    CResultList* m_pResultList = nullptr;
    SearchTimer* m_pTimer = nullptr;
    const PrioQueue* m_pPending = nullptr;
    const CAddressDatabaseList* m_pDatabases = nullptr;
    int32_t m_nNextTaskId = 0;
    TemporaryObjectStore m_store;
    CityNamesCache m_cache;
    // The single-line input's postcode forms as town-level input, by the preprocessor that
    // prepared them and their text, and the forms of each postcode word: every region found
    // searches the same forms. Emptied by Bind and Reset.
    struct PostcodeForm;
    std::map<std::pair<const CPreprocessor*, Utf8String>, std::shared_ptr<PostcodeForm>>
        m_postcodeForms;
    std::map<Utf8String, std::vector<PostcodeVariant>> m_postcodeVariants;
};
