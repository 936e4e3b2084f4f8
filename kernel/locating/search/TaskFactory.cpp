#include "kernel/locating/search/TaskFactory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/Preprocessor.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/index/SearchClock.h"
#include "kernel/locating/search/AddToResultListTask.h"
#include "kernel/locating/search/CrossingSearchTask.h"
#include "kernel/locating/search/ExtendedPostcodeSearchTask.h"
#include "kernel/locating/search/GetCityHandleTask.h"
#include "kernel/locating/search/GetDataTask.h"
#include "kernel/locating/search/HitContainers.h"
#include "kernel/locating/search/LevelSearchTasks.h"
#include "kernel/locating/search/MultifieldTownLevelSearchTask.h"
#include "kernel/locating/search/MultiwordFrequencyTask.h"
#include "kernel/locating/search/PostcodeVariants.h"
#include "kernel/locating/search/RateResultTask.h"
#include "kernel/locating/search/RegionSearchTask.h"
#include "kernel/locating/search/SearchInput.h"
#include "kernel/locating/search/SearchSettings.h"
#include "kernel/locating/search/SetCombinerTask.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";

// Bonuses that order the result chain within one step of ten.
constexpr int32_t kGetDataBonus = 3;
constexpr int32_t kRateResultBonus = 4;
constexpr int32_t kAddToResultListBonus = 5;
// Ahead of the searches of the same step: the word counts they read.
constexpr int32_t kFrequencyBonus = 6;

// The region type the state checks compare under.
constexpr int32_t kStateRegionType = 4;

constexpr int32_t kTownFieldType = 128;

const IndexHitSet* HitsOf(CTask& task) {
    auto* container = dynamic_cast<IndexHitContainer*>(task.GetHits());
    return container == nullptr ? nullptr : &container->Hits();
}

bool IsSet(uint8_t methods, int32_t method) {
    return (methods & method) != 0;
}

// The handle a street-level task made from a hit searches under: for the second street of a
// crossing whose first street was searched in the same chain, the first hit of the parent.
int32_t HandleFor(const IndexHit& hit, int32_t kind, const IndexHitSet& hits) {
    if ((kind & 8) != 0 && (kind & 20) != 0 && hits.begin() != hits.end()) {
        return static_cast<int32_t>(hits.begin()->HandleId);
    }
    return static_cast<int32_t>(hit.HandleId);
}

// A state to check with the words the check classifies.
struct StateAlternative {
    Utf8String Text;
    WordList Words;
};

std::vector<StateAlternative> BuildStateAlternatives(const SearchInput& input,
                                                     const WordList& words, bool singleField) {
    std::vector<StateAlternative> alternatives;
    if (!singleField) {
        alternatives.push_back({input.State.ProcessedText(), WordList()});
        return alternatives;
    }
    WordList copy = words;
    for (int32_t i = 0; i < copy.Count(); ++i) {
        copy[i].fields.SetState(false);
    }
    bool stateOnly = false;
    for (int32_t i = 0; i < words.Count(); ++i) {
        const AddressFieldSet fields = words[i].fields;
        if (!fields.Has(AddressFieldSet::bitState)) {
            continue;
        }
        WordList own = copy;
        own[i].fields = AddressFieldSet::State();
        alternatives.push_back({words[i].text, own});
        if (!fields.Intersects(AddressFieldSet::PTSHA())) {
            stateOnly = true;
        }
    }
    if (!stateOnly) {
        alternatives.push_back({Utf8String(), copy});
    }
    return alternatives;
}

// The town-level entry of a town hit as the chain's entry: its object's postcode, its name in
// language 0 after the name of the town above it, and its map object. Empty texts and no
// object when the record cannot be read.
// A hit that matched perfectly on its own: full score, exact, both prefixes, direct.
IndexHit PerfectTownHit() {
    IndexHit hit;
    hit.Match.Matched = 1;
    hit.Match.Score = 100;
    hit.Match.InputIsPrefix = 1;
    hit.Match.Exact = 1;
    hit.Match.CandidateIsPrefix = 1;
    hit.Match.FoundBy = indexsearch::kFoundByComparison;
    return hit;
}

TemporaryEntry ReadTownEntryNames(CAddressDatabase& database, uint32_t handleId) {
    TemporaryEntry entry;
    PrimaryDataResult<TownLevel>* record = nullptr;
    if (database.Town().GetRecord(handleId, 0, record) != 0 || record == nullptr) {
        return entry;
    }
    const uint64_t object = record->handle.GeoAccessHandle;
    entry.ObjectHandle[0] = static_cast<int32_t>(static_cast<uint32_t>(object));
    entry.ObjectHandle[1] = static_cast<int32_t>(static_cast<uint32_t>(object >> 32U));
    CityRecordCursor& cursor = record->PositionCursor();
    cursor.GetPostcode(entry.Postcode);
    int32_t found = 0;
    Utf8String name;
    cursor.GetName(0, name, found);
    GeoObjectId parentId;
    if (cursor.HasParent() && cursor.GetParentRecord(parentId) == 0) {
        CityRecordCursor parent(&database.Source());
        Utf8String parentName;
        if (parent.MoveToRecord(static_cast<uint32_t>(parentId.low), parentId.high) == 0 &&
            parent.GetName(0, parentName, found) == 0 && !parentName.IsEmpty()) {
            name = parentName + " " + name;
        }
    }
    entry.Names = name;
    return entry;
}

} // namespace

bool IsShortOrHasDigit(const Utf8String& text) {
    const char* bytes = text.CStr();
    if (bytes == nullptr || std::strlen(bytes) < 3) {
        return true;
    }
    return std::strpbrk(bytes, "0123456789") != nullptr;
}

int32_t SingleAffixPenalty(const CAddressStringField& field, int32_t kind, IndexDatabase* relation,
                           CPreprocessor& preprocessor, const IndexHitSet& hits, int32_t penalty) {
    constexpr int32_t kSplitKind = 2;
    constexpr uint32_t kAffixSteps = 124;
    if ((kind & kSplitKind) == 0 || relation == nullptr) {
        return 0;
    }
    // The answer depends on the language alone: each language is run through once (a
    // region's list holds every town of the country).
    std::vector<uint16_t> tried;
    for (const IndexHit& hit : hits) {
        const auto parent = static_cast<int32_t>(hit.HandleId);
        const int32_t first = relation->GetFirstListEntry(parent);
        const int32_t last = relation->GetLastListEntry(parent);
        for (int32_t entry = first; first != 0 && entry <= last; ++entry) {
            uint16_t language = 0;
            uint16_t lastLanguage = 0;
            if (relation->GetFirstIndexEntry(entry, language) == 0 ||
                relation->GetLastIndexEntry(entry, lastLanguage) == 0 ||
                std::find(tried.begin(), tried.end(), language) != tried.end()) {
                continue;
            }
            tried.push_back(language);
            CAddressStringField processed;
            preprocessor.ContinuePreprocessing(field, {language, kAffixSteps}, processed);
            // An empty word list holds no affix to penalise.
            if (processed.StandardWords().Count() > 0 && processed.StandardWords().AllAffixes()) {
                return penalty;
            }
        }
    }
    return 0;
}

int32_t MergePostcodeWords(WordList& words) {
    const int32_t count = words.Count();
    int32_t found = count;
    for (int32_t i = 0; i < count; ++i) {
        const AddressFieldSet fields = words[i].fields;
        if (!fields.HasPostcode()) {
            continue;
        }
        if (IsShortOrHasDigit(words[i].text) || fields == AddressFieldSet::P()) {
            found = i;
            break;
        }
    }
    if (found == count) {
        return count;
    }
    for (int32_t i = 0; i < found; ++i) {
        words[i].fields.SetPostcode(false);
    }
    WordRecord& joined = words[found];
    joined.fields = AddressFieldSet::P();
    int32_t next = found + 1;
    while (next < count && joined.text.Length() <= 10 && words[next].fields.HasPostcode()) {
        const WordRecord& merged = words[next];
        joined.text.Append(" ");
        joined.text.Append(merged.text);
        joined.affix = joined.affix && merged.affix;
        joined.numeric = joined.numeric && merged.numeric;
        joined.weight = std::max(joined.weight, merged.weight);
        ++next;
    }
    for (int32_t i = next; i < count; ++i) {
        words[i].fields.SetPostcode(false);
    }
    words.Erase(found + 1, next);
    return found;
}

void CLocatingTaskFactory::Bind(SearchInput* input, CSearchSettings* settings, CResultList* list,
                                SearchTimer* timer, const PrioQueue* pending) noexcept {
    m_pPending = pending;
    m_pInput = input;
    m_pSettings = settings;
    m_pResultList = list;
    m_pTimer = timer;
    m_postcodeForms.clear();
    m_postcodeVariants.clear();
}

// A postcode form of the single-line input: the input's postcode field with the form's text,
// and the town-level input the searches over it share once one is made.
struct CLocatingTaskFactory::PostcodeForm {
    CPostcodeField postcode;
    std::shared_ptr<const TownLevelInput> input;
};

void CLocatingTaskFactory::Reset() {
    m_store.Clear();
    m_cache.Clear();
    m_postcodeForms.clear();
    m_postcodeVariants.clear();
    m_nNextTaskId = 0;
}

int32_t CLocatingTaskFactory::CreateFollowUpTasks(CTask& task,
                                                  std::vector<std::unique_ptr<CTask>>& list) {
    list.clear();
    if (m_pInput == nullptr || m_pSettings == nullptr) {
        return locerr::NotInitialized;
    }
    m_pOutput = &list;
    const int32_t code = task.Accept(*this);
    m_pOutput = nullptr;
    return code;
}

template <typename Task, typename... Args>
int32_t CLocatingTaskFactory::Create(CSearchTask& parent, int32_t penalty, int32_t bonus,
                                     Task*& created, Args&&... args) {
    created = nullptr;
    if (penalty == CTask::kInfinite || parent.GetDynamicPenalty() == CTask::kInfinite ||
        m_pOutput == nullptr) {
        return locerr::TaskIgnored;
    }
    auto task = std::make_unique<Task>(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<ResultTask, Task>) {
        // The base is copied from any parent; -4502 only says that the parent, not being a
        // result task, handed on no result address.
        task->CopyResultFrom(parent);
    } else if constexpr (requires { task->CopyFrom(parent); }) {
        task->CopyFrom(parent);
    }
    // Tasks that are no search tasks (the extended postcode search) take nothing over.
    task->SetTaskId(m_nNextTaskId++);
    task->DerivePriority(AddPenalty(parent.GetDynamicPenalty(), penalty), bonus);
    created = task.get();
    m_pOutput->push_back(std::move(task));
    return 0;
}

int32_t CLocatingTaskFactory::CreateGetDataTasksForHits(CSearchTask& task, int32_t detailLevel,
                                                        int32_t penalty) {
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr) {
        return 0;
    }
    for (const IndexHit& hit : *hits) {
        if (hit.HandleId == 0 || ApplyHitForTownTask(Application(), task, hit, penalty) != 0) {
            continue;
        }
        if (ReadsNoMapRecord(task)) {
            continue;
        }
        GetDataTask* data = nullptr;
        if (Create(task, penalty, kGetDataBonus, data, ResultTaskFlag(hit.FieldType)) == 0) {
            data->SetCreationValues(detailLevel, 0, &m_cache);
            data->SetResultFloor(ResultFloorOf(*data));
        }
    }
    return 0;
}

namespace {

// Whether the database's map data set lacks the tile of the chain's house number or street.
bool LacksChainRecord(CAddressDatabase& database, const TemporaryResultAddress& hits) {
    if (hits.HouseNr != nullptr) {
        return database.HNr().LacksMapRecord(hits.HouseNr->HandleId);
    }
    if (hits.Crossing != nullptr || hits.Street == nullptr) {
        return false;
    }
    return database.Street().LacksMapRecord(hits.Street->HandleId);
}

} // namespace

bool CLocatingTaskFactory::ReadsNoMapRecord(const CSearchTask& chain) const {
    // The GetData of the chain reads, as GetDataTask::Execute chooses: a house number from its
    // line record alone, a street from its own line record (name, handle) and then its
    // numbers' lines. Where the database's map data set lacks that record's tile (the index is
    // shared with other data sets, whose databases read it), the read fails: the candidate
    // would carry no name of the number or street it stands for.
    CAddressDatabase* database = chain.GetDatabase();
    if (database == nullptr || !LacksChainRecord(*database, chain.Result())) {
        return false;
    }
    // Another data set's candidate, which its own database answers; none does when that data
    // set was refused at open, and the search must not answer as if it had looked there.
    if (m_pDatabases != nullptr && !m_pDatabases->OpenFailure().empty() &&
        !HeldByAnotherDatabase(chain)) {
        NoteLocFileFailure(m_pDatabases->OpenFailure());
    }
    return true;
}

bool CLocatingTaskFactory::HeldByAnotherDatabase(const CSearchTask& chain) const {
    for (size_t i = m_pDatabases->EntriesBegin(); i < m_pDatabases->EntriesEnd(); ++i) {
        CAddressDatabase& other = m_pDatabases->EntryDatabase(i);
        if (&other != chain.GetDatabase() && !LacksChainRecord(other, chain.Result())) {
            return true;
        }
    }
    return false;
}

int32_t CLocatingTaskFactory::ResultFloorOf(const GetDataTask& data) const {
    return ResultFloorAfterData(data.GetPriority(), data);
}

int32_t CLocatingTaskFactory::ResultFloorAfterData(int32_t dataPriority,
                                                   const CSearchTask& chain) const {
    // The rating follows the data at no penalty (the data task's own is 0 once it ran), the
    // result list entry the rating at the penalty of the total score, which no candidate of the
    // chain can take above its ceiling. The penalty falls as the score rises only for a largest
    // dynamic penalty of at least 1.
    const int32_t maxDynamic = m_pSettings->PenaltyMaxDynamic;
    if (maxDynamic < 1 || dataPriority == CTask::kInfinite) {
        return CTask::kInfinite;
    }
    const int32_t ceiling = rating::ScoreCeiling(chain, *m_pInput, *m_pSettings);
    const int32_t rate = DerivedPriority(dataPriority, 0, kRateResultBonus);
    return DerivedPriority(rate, rating::ScoreToPenalty(ceiling, maxDynamic),
                           kAddToResultListBonus);
}

int32_t CLocatingTaskFactory::HouseNumberResultFloorOf(const HNrSearchTask& search) const {
    // Each house number found becomes a GetData at the search's priority plus its hit's
    // dynamic penalty and the step's penalty. The hit's penalty is never below 0 while the
    // penalties it is made of are infinite or not negative (the fuzzy one, from a largest
    // dynamic penalty of at least 1, is too), so the step's penalty alone gives the lowest
    // GetData priority. The search's hits are house numbers (field type 64: the house-number
    // index's own hits and those of its connection to the HNr level), whose candidates are
    // street-level results like the search itself, and rate as its chain does.
    const CSearchSettings& s = *m_pSettings;
    const auto infiniteOrNotNegative = [](int32_t penalty) {
        return penalty == CTask::kInfinite || penalty >= 0;
    };
    if (s.PenaltyAddHouseNrToResultList < 0 || !infiniteOrNotNegative(s.PenaltyAsteriskResult) ||
        !infiniteOrNotNegative(s.PenaltyStateMismatch) || s.PenaltyMaxDynamic < 1) {
        return CTask::kInfinite;
    }
    return ResultFloorAfterData(
        DerivedPriority(search.GetPriority(), s.PenaltyAddHouseNrToResultList, kGetDataBonus),
        search);
}

template <typename Task>
void CLocatingTaskFactory::CreateLevelSearches(IndexSearchTask& task, CAddressField* field,
                                               int32_t penalty, int32_t method, bool multiword,
                                               int32_t combinationMode,
                                               StreetInputField* streetInput) {
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr || field == nullptr || field->IsEmpty()) {
        return;
    }
    for (const IndexHit& hit : *hits) {
        if (TimedOut(task)) {
            break;
        }
        if (hit.HandleId == 0 || ApplyHitForTownTask(Application(), task, hit, penalty) != 0) {
            continue;
        }
        Task* created = nullptr;
        if (Create(task, penalty, 0, created) != 0) {
            continue;
        }
        created->SetSearchInput(HandleFor(hit, combinationMode, *hits), field, false,
                                task.SwapAndSplitMode(), task.InputVariant(), combinationMode,
                                streetInput, task.TownInput());
        created->SetSearchType(method);
        created->SetUseMultiwordIndex(multiword);
    }
}

void CLocatingTaskFactory::CreateStreetSearches(IndexSearchTask& task, int32_t stepPenalty,
                                                int32_t method, bool multiword) {
    std::vector<StreetInputField*> combinations;
    for (StreetInputField* field = m_pInput->StreetFields.First(); field != nullptr;
         field = m_pInput->StreetFields.Next()) {
        combinations.push_back(field);
    }
    for (StreetInputField* combination : combinations) {
        CreateLevelSearches<StreetSearchTask>(
            task, &combination->Street, AddPenalty(combination->ExtraPenalty, stepPenalty), method,
            multiword, combination->CombinationMode, combination);
    }
}

void CLocatingTaskFactory::CreateHouseNumberSearches(IndexSearchTask& task, CAddressField* field,
                                                     StreetInputField* streetInput,
                                                     int32_t penalty) {
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr || field == nullptr || (field->IsEmpty() && !m_pSettings->ReturnAllHNr)) {
        return;
    }
    const int32_t kind = task.StreetHNrCombinationMode();
    for (const IndexHit& hit : *hits) {
        if (TimedOut(task)) {
            break;
        }
        if (hit.HandleId == 0 || ApplyHitForTownTask(Application(), task, hit, penalty) != 0) {
            continue;
        }
        HNrSearchTask* created = nullptr;
        if (Create(task, penalty, 0, created) != 0) {
            continue;
        }
        if (hit.FieldType == kTownFieldType) {
            created->SetPriority(CTask::kInfinite);
            continue;
        }
        created->SetSearchInput(HandleFor(hit, kind, *hits), field, m_pSettings->ReturnAllHNr,
                                task.SwapAndSplitMode(), task.InputVariant(), kind, streetInput,
                                task.TownInput());
        created->SetSearchType(searchtype::kBinary);
        created->SetUseMultiwordIndex(false);
        created->SetResultFloor(HouseNumberResultFloorOf(*created));
    }
}

int32_t CLocatingTaskFactory::VisitRegionSearch(RegionSearchTask& task) {
    if (!m_pSettings->RegionCheckState) {
        return CreateRegionFollowUps(task, 0);
    }
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr) {
        return 0;
    }
    const auto alternatives =
        BuildStateAlternatives(*m_pInput, task.Words(), m_pSettings->SingleFieldInput);
    bool withoutStateDone = false;
    std::set<uint32_t> handled;
    for (const IndexHit& hit : *hits) {
        if (hit.HandleId == 0 || TimedOut(task) || !handled.insert(hit.HandleId).second) {
            continue;
        }
        for (const StateAlternative& alternative : alternatives) {
            if (alternative.Text.IsEmpty()) {
                // Each such call covers every hit of the task: made once per task.
                if (!withoutStateDone) {
                    withoutStateDone = true;
                    CreateRegionFollowUps(task, kNoStatePenalty);
                }
                continue;
            }
            if (ApplyHit(Application(), task, hit, 0) != 0) {
                continue;
            }
            CheckStateTask* check = nullptr;
            if (Create(task, 0, 0, check) == 0) {
                check->SetStateInput(static_cast<int32_t>(hit.HandleId), alternative.Text,
                                     kStateRegionType, alternative.Words);
            }
            if (TimedOut(task)) {
                break;
            }
        }
    }
    return 0;
}

int32_t CLocatingTaskFactory::CreateStateFollowUps(CheckStateTask& task) {
    return CreateRegionFollowUps(task, 0);
}

int32_t CLocatingTaskFactory::CreateRegionFollowUps(IndexSearchTask& task, int32_t extraPenalty) {
    const CSearchSettings& s = *m_pSettings;
    const auto pen = [extraPenalty](int32_t setting) { return AddPenalty(setting, extraPenalty); };
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr) {
        return 0;
    }
    // An alternative's search names the alternative as its chain's town input, so that its
    // results are compared with the postcode they were found by.
    const auto globalPostcode = [&](CAddressField* field, int32_t penalty,
                                    CAddressField* townInput) {
        if (field == nullptr || field->IsEmpty()) {
            return;
        }
        for (const IndexHit& hit : *hits) {
            if (TimedOut(task)) {
                break;
            }
            if (hit.HandleId == 0 || ApplyHit(Application(), task, hit, penalty) != 0) {
                continue;
            }
            GlobalPostcodeSearchTask* created = nullptr;
            if (Create(task, penalty, 0, created) == 0) {
                created->SetSearchInput(static_cast<int32_t>(hit.HandleId), field, false, 0,
                                        nullptr, 1, nullptr, townInput);
                created->SetSearchType(searchtype::kBinary);
            }
        }
    };
    // Single-line input: the words are first counted in the multi-word frequency index of
    // every region found, so the town searches can leave out words that are too frequent.
    if (s.SingleFieldInput) {
        for (const IndexHit& hit : *hits) {
            DetermineMultiwordFrequencyTask* created = nullptr;
            if (Create(task, 0, kFrequencyBonus, created) == 0) {
                created->SetSourceTask(task);
                created->SetCountryHandle(static_cast<int32_t>(hit.HandleId));
                created->SetSearchInput(m_pInput);
            }
        }
    }
    // The finer postcodes of the extended postcode index, one search per region found.
    if (CAddressDatabase* database = task.GetDatabase();
        database != nullptr && database->ExtendedPostcodes().IsOpen()) {
        for (const IndexHit& hit : *hits) {
            ExtendedPostcodeSearchTask* created = nullptr;
            if (Create(task, extraPenalty, 0, created) == 0) {
                created->SetDatabase(database);
                created->SetWords(&m_pInput->Words);
                created->SetCountryHandle(static_cast<int32_t>(hit.HandleId));
                created->SetSettings(m_pSettings);
            }
        }
    }
    globalPostcode(&m_pInput->Postcode, pen(s.PenaltyBinaryGlobalPostcodeSearch), nullptr);
    // Town-level searches over a postcode with the town field, then over the postcode alone;
    // `extra` is added to every penalty.
    const int32_t townMethods[][2] = {{searchtype::kBinary, s.PenaltyBinarySearch},
                                      {searchtype::kPhonetic, s.PenaltyPhoneticSearch},
                                      {searchtype::kFuzzy, s.PenaltyFuzzySearch}};
    const auto townLevel = [&](const CPostcodeField& postcode, int32_t extra) {
        std::shared_ptr<const TownLevelInput> withTown;
        for (const auto& [bit, setting] : townMethods) {
            if (IsSet(s.SearchMethods, bit)) {
                CreateTownLevelSearchesForHits(m_pInput->Town, postcode, task,
                                               AddPenalty(pen(setting), extra), bit, withTown);
            }
        }
        CTownField postcodeOnly;
        std::shared_ptr<const TownLevelInput> alone;
        CreateTownLevelSearchesForHits(postcodeOnly, postcode, task,
                                       AddPenalty(pen(s.PenaltyPostcodeOnlySearch), extra),
                                       searchtype::kBinary, alone);
    };
    townLevel(m_pInput->Postcode, 0);
    if (s.SingleFieldInput) {
        // The postcode among the words, cut and padded with zeros, each form searched on its
        // own at the town level: a postcode typed without its leading zero still finds its
        // town.
        WordList words = task.Words();
        const int32_t at = MergePostcodeWords(words);
        if (at < words.Count()) {
            // The forms depend on the word's text and the settings, both the search's own.
            auto [forms, made] = m_postcodeVariants.try_emplace(words[at].text);
            if (made) {
                forms->second = PostcodeVariants(words[at].text, s, true);
            }
            for (const PostcodeVariant& variant : forms->second) {
                // The field's preparation depends on the task's preprocessor and the text
                // only (the input's postcode field stays as it is for the whole search).
                // Without a preprocessor each preparation logs its error, so nothing is kept.
                CPreprocessor* preprocessor = task.Preprocessor();
                std::shared_ptr<PostcodeForm> unkept;
                std::shared_ptr<PostcodeForm>& form =
                    preprocessor != nullptr ? m_postcodeForms[{preprocessor, variant.Text}]
                                            : unkept;
                if (!form) {
                    form = std::make_shared<PostcodeForm>();
                    form->postcode = m_pInput->Postcode;
                    form->postcode.SetText(preprocessor, variant.Text);
                }
                CTownField none;
                CreateTownLevelSearchesForHits(
                    none, form->postcode, task,
                    AddPenalty(pen(s.PenaltyBinarySearch), variant.GlobalPostcodePenalty),
                    searchtype::kBinary, form->input);
            }
        }
    } else {
        for (const auto& alternative : m_pInput->PostcodeAlternatives) {
            const int32_t extra = alternative->GlobalPostcodePenalty;
            globalPostcode(&alternative->Postcode,
                           AddPenalty(pen(s.PenaltyBinaryGlobalPostcodeSearch), extra),
                           &alternative->Postcode);
            if (!alternative->Postcode.IsEmpty()) {
                townLevel(alternative->Postcode, extra);
            }
        }
    }
    struct Method {
        int32_t bit;
        int32_t city;
        int32_t city2;
        bool multiword;
    };
    const Method methods[] = {
        {searchtype::kBinary, s.PenaltyBinaryCitySearch, s.PenaltyBinaryGlobalCity2Search,
         s.MultiwordIndexEnable},
        {searchtype::kFuzzy, s.PenaltyFuzzyCitySearch, s.PenaltyFuzzyGlobalCity2Search, false},
        {searchtype::kPhonetic, s.PenaltyPhoneticCitySearch, s.PenaltyPhoneticGlobalCity2Search,
         s.MultiwordIndexEnable},
    };
    for (const Method& method : methods) {
        if (!IsSet(s.SearchMethods, method.bit)) {
            continue;
        }
        for (const auto& variant : m_pInput->TownVariants) {
            const auto create = [&](auto* tag, CAddressStringField& field, int32_t setting,
                                    int32_t inputPenalty) {
                using Task = std::remove_pointer_t<decltype(tag)>;
                if (field.IsEmpty()) {
                    return;
                }
                const int32_t penalty =
                    AddPenalty(AddPenalty(pen(setting), variant->ExtraPenalty), inputPenalty);
                for (const IndexHit& hit : *hits) {
                    if (TimedOut(task)) {
                        break;
                    }
                    if (hit.HandleId == 0 || ApplyHit(Application(), task, hit, penalty) != 0) {
                        continue;
                    }
                    Task* created = nullptr;
                    if (Create(task, penalty, 0, created) == 0) {
                        created->SetSearchInput(static_cast<int32_t>(hit.HandleId), &field, false,
                                                variant->SwapAndSplitMode, variant.get(), 1,
                                                nullptr, nullptr);
                        created->SetSearchType(method.bit);
                        created->SetUseMultiwordIndex(method.multiword);
                    }
                }
            };
            create(static_cast<CitySearchTask*>(nullptr), variant->Town, method.city,
                   TownAffixPenalty(task, *variant, *hits));
            create(static_cast<GlobalCity2SearchTask*>(nullptr), variant->TownPart, method.city2,
                   0);
        }
    }
    return 0;
}

int32_t CLocatingTaskFactory::TownAffixPenalty(IndexSearchTask& task,
                                               const TownInputVariant& variant,
                                               const IndexHitSet& hits) {
    CAddressDatabase* database = task.GetDatabase();
    if (database == nullptr) {
        return 0;
    }
    return SingleAffixPenalty(variant.Town, variant.SwapAndSplitMode,
                              database->FindIndex("Region.City.SN"), database->Preprocessor(), hits,
                              m_pSettings->PenaltySwapAndSplitSingleAffix);
}

void CLocatingTaskFactory::CreateTownLevelSearchesForHits(
    CTownField& town, const CPostcodeField& postcode, IndexSearchTask& task, int32_t penalty,
    int32_t method, std::shared_ptr<const TownLevelInput>& input) {
    const IndexHitSet* hits = HitsOf(task);
    if (penalty == CTask::kInfinite || hits == nullptr) {
        return;
    }
    town.SetMode(CTownField::kModeName);
    const bool singleField = m_pSettings->SingleFieldInput;
    if (singleField ? m_pInput->Words.IsEmpty() : (town.IsEmpty() && postcode.IsEmpty())) {
        return;
    }
    int32_t made = 0;
    for (const IndexHit& hit : *hits) {
        if (TimedOut(task)) {
            break;
        }
        if (hit.HandleId == 0) {
            continue;
        }
        for (int32_t i = singleField ? 1 : 0; i <= 1; ++i) {
            if (i == 1 && m_pSettings->PenaltyUnionSearch == CTask::kInfinite) {
                break;
            }
            const int32_t c =
                i == 0 ? penalty : AddPenalty(m_pSettings->PenaltyUnionSearch, penalty);
            if (ApplyHit(Application(), task, hit, c) != 0) {
                continue;
            }
            MultifieldTownLevelSearchTask* created = nullptr;
            if (Create(task, c, 0, created) != 0) {
                continue;
            }
            if (!input) {
                input = std::make_shared<const TownLevelInput>(town, postcode);
            }
            created->SetParameters(static_cast<int32_t>(hit.HandleId), input, nullptr, i == 1);
            created->SetSearchType(method);
            created->SetPrecomputedWordData(&m_pInput->WordFrequencies);
            created->MarkMembersCounted();
            ++made;
        }
    }
    // The statistics count the members of every search made, in one addition for all.
    if (made != 0) {
        MultifieldTownLevelSearchTask::CountMembers(made);
    }
}

int32_t CLocatingTaskFactory::CreateCityFollowUps(CitySearchTask& task) {
    const CSearchSettings& s = *m_pSettings;
    for (const auto& candidate : m_pInput->PostcodeAlternatives) {
        CreateLevelSearches<PostcodeSearchTask>(
            task, &candidate->Postcode,
            AddPenalty(candidate->PostcodePenalty, s.PenaltyBinaryPostcodeSearch),
            searchtype::kBinary, false, task.StreetHNrCombinationMode(), task.StreetInput());
    }
    const TownInputVariant* pair = task.InputVariant();
    CAddressField* city2 =
        pair != nullptr ? const_cast<CAddressStringField*>(&pair->TownPart) : nullptr;
    struct Method {
        int32_t bit;
        int32_t street;
        int32_t postcode; // -1: no postcode search
        int32_t city2;
        bool multiword;
    };
    const Method methods[] = {
        {searchtype::kBinary, s.PenaltyBinaryStreetSearch, s.PenaltyBinaryPostcodeSearch,
         s.PenaltyBinaryCity2Search, s.MultiwordIndexEnable},
        {searchtype::kFuzzy, s.PenaltyFuzzyStreetSearch, s.PenaltyFuzzyPostcodeSearch,
         s.PenaltyFuzzyCity2Search, false},
        {searchtype::kPhonetic, s.PenaltyPhoneticStreetSearch, CTask::kInfinite,
         s.PenaltyPhoneticCity2Search, s.MultiwordIndexEnable},
    };
    // A split pair whose town part is affixes only costs extra.
    int32_t affix = 0;
    if (CAddressDatabase* database = task.GetDatabase();
        pair != nullptr && database != nullptr && HitsOf(task) != nullptr) {
        affix = SingleAffixPenalty(pair->TownPart, pair->SwapAndSplitMode,
                                   database->FindIndex("City.City2.SN"), database->Preprocessor(),
                                   *HitsOf(task), s.PenaltySwapAndSplitSingleAffix);
    }
    for (const Method& method : methods) {
        if (!IsSet(s.SearchMethods, method.bit)) {
            continue;
        }
        CreateStreetSearches(task, method.street, method.bit, method.multiword);
        if (method.postcode != CTask::kInfinite) {
            CreateLevelSearches<PostcodeSearchTask>(
                task, &m_pInput->Postcode, method.postcode, method.bit, false,
                task.StreetHNrCombinationMode(), task.StreetInput());
        }
        CreateLevelSearches<City2SearchTask>(task, city2, AddPenalty(affix, method.city2),
                                             method.bit, method.multiword,
                                             task.StreetHNrCombinationMode(), task.StreetInput());
    }
    return CreateGetDataTasksForHits(task, dlCity, s.PenaltyAddCityToResultList);
}

int32_t CLocatingTaskFactory::CreateStreetFollowUps(IndexSearchTask& task) {
    const CSearchSettings& s = *m_pSettings;
    const int32_t kind = task.StreetHNrCombinationMode();
    const bool crossingStreet = kind == 4 || kind == 8 || kind == 16;
    if (!(crossingStreet && s.TownMode)) {
        CreateGetDataTasksForHits(task, dlStreet, s.PenaltyAddStreetToResultList);
    }
    if (kind == 1 && m_pInput->HouseNumber.IsEmpty() && task.Result().StreetByUnion) {
        // A street the union of all street words found: the numbers among the words are the
        // house numbers to look for.
        for (CHouseNumberField& number : m_pInput->HouseNumberInputs) {
            CreateHouseNumberSearches(task, &number, task.StreetInput(),
                                      s.PenaltyHouseNumberSearch);
        }
    } else if (kind == 1) {
        CreateHouseNumberSearches(task, &m_pInput->HouseNumber, task.StreetInput(),
                                  s.PenaltyHouseNumberSearch);
    } else if (!(crossingStreet && s.TownMode) && task.StreetInput() != nullptr) {
        CreateHouseNumberSearches(task, &task.StreetInput()->HouseNumber, task.StreetInput(),
                                  s.PenaltyHouseNumberSearch);
    }
    if (s.StreetHoldsIntersection && kind != 8 && kind != 1) {
        CreateCrossingStreetSearches(task);
    }
    return 0;
}

void CLocatingTaskFactory::CreateCrossingStreetSearches(IndexSearchTask& task) {
    const CSearchSettings& s = *m_pSettings;
    StreetInputField* second = m_pInput->StreetFields.Find(8);
    const IndexHitSet* hits = HitsOf(task);
    if (second == nullptr || second->Street.IsEmpty() || hits == nullptr) {
        return;
    }
    const int32_t kind = task.StreetHNrCombinationMode() | 8;
    struct Method {
        int32_t bit;
        int32_t penalty;
        bool multiword;
    };
    const IndexHit* city = task.Result().City;
    const IndexHit* town = task.Result().TownLevel;
    if (city == nullptr && (town == nullptr || task.GetDatabase() == nullptr)) {
        return;
    }
    // The second street is searched in the town of the first: the city hit's handle, or the
    // handle the town level lists the town's streets under.
    const int32_t parent = city != nullptr
                               ? static_cast<int32_t>(city->HandleId)
                               : task.GetDatabase()->Town().GetExtraValue(town->HandleId);
    const Method cityOrder[] = {
        {searchtype::kBinary, s.PenaltyBinaryIntersectionStreetSearch, s.MultiwordIndexEnable},
        {searchtype::kFuzzy, s.PenaltyFuzzyIntersectionStreetSearch, false},
        {searchtype::kPhonetic, s.PenaltyPhoneticIntersectionStreetSearch, s.MultiwordIndexEnable}};
    const Method townOrder[] = {
        {searchtype::kBinary, s.PenaltyBinaryIntersectionStreetSearch, true},
        {searchtype::kPhonetic, s.PenaltyPhoneticIntersectionStreetSearch, true},
        {searchtype::kFuzzy, s.PenaltyFuzzyIntersectionStreetSearch, true}};
    for (const Method& method : city != nullptr ? cityOrder : townOrder) {
        if (!IsSet(s.SearchMethods, method.bit)) {
            continue;
        }
        for (const IndexHit& hit : *hits) {
            if (TimedOut(task)) {
                break;
            }
            if (hit.HandleId == 0 ||
                ApplyHitForTownTask(Application(), task, hit, method.penalty) != 0) {
                continue;
            }
            LevelSearchTask* created = nullptr;
            if (city != nullptr) {
                CrossingStreetSearchTask* search = nullptr;
                Create(task, method.penalty, 0, search);
                created = search;
            } else {
                CrossingStreetCombinerTask* combiner = nullptr;
                Create(task, method.penalty, 0, combiner);
                created = combiner;
            }
            if (created == nullptr) {
                continue;
            }
            created->SetSearchInput(parent, &second->Street, false, task.SwapAndSplitMode(),
                                    task.InputVariant(), kind, second, task.TownInput());
            created->SetSearchType(method.bit);
            created->SetUseMultiwordIndex(method.multiword);
        }
    }
}

int32_t CLocatingTaskFactory::CreateTasks(IndexSearchTask& task) {
    const CSearchSettings& s = *m_pSettings;
    switch (task.GetTaskType()) {
    case ttHNrSearch:
        return CreateGetDataTasksForHits(task, dlHNrLink, s.PenaltyAddHouseNrToResultList);
    case ttPostcodeSearch:
        return CreateGetDataTasksForHits(task, dlPostcode, s.PenaltyAddPostcodeToResultList);
    case ttCity2Search:
        return CreateGetDataTasksForHits(task, dlCity2, s.PenaltyAddCity2ToResultList);
    case ttTownChildrenSearch:
        return CreateGetDataTasksForHits(task, 0, s.PenaltyAddTownToResultList);
    case ttGetCityHandle:
        return CreateGetCityHandleFollowUps(static_cast<GetCityHandleTask&>(task));
    default:
        LogFormat(kChannel, loglevel::Error, "CTaskFactory::CreateTasks task type not supported");
        return locerr::InvalidTaskType;
    }
}

int32_t CLocatingTaskFactory::CreateGlobalFollowUps(IndexSearchTask& task) {
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr) {
        return 0;
    }
    for (const IndexHit& hit : *hits) {
        if (TimedOut(task)) {
            break;
        }
        if (hit.HandleId == 0 || ApplyHit(Application(), task, hit, 0) != 0) {
            continue;
        }
        GetCityHandleTask* created = nullptr;
        if (Create(task, 0, 0, created) == 0) {
            created->SetSource(static_cast<int32_t>(hit.HandleId), task.GetTaskType());
        }
    }
    return 0;
}

int32_t CLocatingTaskFactory::CreateGetCityHandleFollowUps(GetCityHandleTask& task) {
    const CSearchSettings& s = *m_pSettings;
    if (IsSet(s.SearchMethods, searchtype::kBinary)) {
        CreateStreetSearches(task, s.PenaltyBinaryStreetSearch, searchtype::kBinary,
                             s.MultiwordIndexEnable);
    }
    if (IsSet(s.SearchMethods, searchtype::kFuzzy)) {
        CreateStreetSearches(task, s.PenaltyFuzzyStreetSearch, searchtype::kFuzzy, false);
    }
    if (IsSet(s.SearchMethods, searchtype::kPhonetic)) {
        CreateStreetSearches(task, s.PenaltyPhoneticStreetSearch, searchtype::kPhonetic,
                             s.MultiwordIndexEnable);
    }
    switch (task.SourceTaskType()) {
    case ttGlobalCity2Search:
        return CreateGetDataTasksForHits(task, dlCity2, s.PenaltyAddCity2ToResultList);
    case ttGlobalPostcodeSearch:
        return CreateGetDataTasksForHits(task, dlPostcode, s.PenaltyAddPostcodeToResultList);
    default:
        LogFormat(kChannel, loglevel::Error,
                  "CTaskFactory::CreateTasks tasktype %d not allowed as input for "
                  "GetCityHandleTask",
                  static_cast<int>(task.SourceTaskType()));
        return locerr::InvalidTaskType;
    }
}

int32_t CLocatingTaskFactory::CreateGetDataFollowUps(GetDataTask& task) {
    const bool flag = task.IsTownLevel();
    size_t collected = task.ExtraResults().size();
    // Each result refers to the town input variant its chain searched (-1: the input's own
    // town fields), which the filters after the rating judge it against.
    int32_t variant = -1;
    if (m_pInput != nullptr && task.InputVariant() != nullptr) {
        const auto& variants = m_pInput->TownVariants;
        const auto found = std::find_if(variants.begin(), variants.end(), [&](const auto& made) {
            return made.get() == task.InputVariant();
        });
        if (found != variants.end()) {
            variant = static_cast<int32_t>(found - variants.begin());
        }
    }
    // ... and to the postcode alternative it was found by (-1: the input's own postcode).
    int32_t alternative = -1;
    if (m_pInput != nullptr && task.TownInput() != nullptr) {
        const auto& alternatives = m_pInput->PostcodeAlternatives;
        const auto found =
            std::find_if(alternatives.begin(), alternatives.end(),
                         [&](const auto& made) { return &made->Postcode == task.TownInput(); });
        if (found != alternatives.end()) {
            alternative = static_cast<int32_t>(found - alternatives.begin());
        }
    }
    const auto rate = [&] {
        if (ResultAddress* address = task.Address()) {
            address->InputVariantPosition = variant;
            address->PostcodeAlternativePosition = alternative;
        }
        RateResultTask* created = nullptr;
        if (Create(task, 0, kRateResultBonus, created, flag) == 0) {
            created->AttachInput(m_pInput);
            created->SetEntryOutlook(this);
        }
    };
    if (collected == 0) {
        rate();
        return 0;
    }
    while (collected-- > 0) {
        task.TakeLastExtraResult();
        rate();
    }
    return 0;
}

bool CLocatingTaskFactory::EntryPrunedOnArrival(const RateResultTask& rating) const {
    // The entry takes over the rating's priority and adds its dynamic penalty as Create does;
    // where Create would make none, the answer is no all the same. The entry is its own result,
    // so its priority is also its result floor: a result queued below it cuts it.
    if (m_pPending == nullptr || rating.GetDynamicPenalty() == CTask::kInfinite) {
        return false;
    }
    const int32_t priority = DerivedPriority(
        rating.GetPriority(), AddPenalty(rating.GetDynamicPenalty(), 0), kAddToResultListBonus);
    return m_pPending->PrunedOnArrival(priority, priority, rating.IsTownLevel());
}

int32_t CLocatingTaskFactory::VisitRateResult(RateResultTask& task) {
    // An entry the queue would only prune is not made. Its push would move no cut-off (it lies
    // above them all) and it would never run, so the search goes on as with it; it still takes
    // its task id, so that every other task keeps its own.
    if (m_pOutput != nullptr && EntryPrunedOnArrival(task)) {
        ++m_nNextTaskId;
        return 0;
    }
    AddToResultListTask* created = nullptr;
    if (Create(task, 0, kAddToResultListBonus, created, task.IsTownLevel()) != 0) {
        return 0;
    }
    created->SetResultList(m_pResultList);
    const int32_t kind = task.StreetHNrCombinationMode();
    if (kind != 0 && kind != 1) {
        const int32_t withoutSecond = kind & ~8;
        StreetInputField* combination =
            m_pInput->StreetFields.Find(withoutSecond != 0 ? withoutSecond : kind);
        Utf8String start;
        if (combination != nullptr) {
            combination->HouseNumber.GetUnprocessedText(start);
        }
        created->SetHouseNrText(start);
    } else {
        created->SetHouseNrText(task.Text());
    }
    return 0;
}

int32_t CLocatingTaskFactory::CreateExtendedPostcodeFollowUps(ExtendedPostcodeSearchTask& task) {
    if (task.Records().empty() || m_pOutput == nullptr) {
        return 0;
    }
    // One result task for every record found, at the search's own priority.
    auto adding = std::make_unique<ExtendedPostcodeResultTask>();
    adding->SetTaskId(m_nNextTaskId++);
    adding->SetPriority(task.GetPriority());
    adding->SetTimer(task.GetTimer());
    adding->SetDatabase(task.GetDatabase());
    adding->SetSettings(m_pSettings);
    adding->SetResultList(m_pResultList);
    adding->SetCountryHandle(task.CountryHandle());
    adding->SetRecords(task.Records());
    m_pOutput->push_back(std::move(adding));
    return 0;
}

int32_t CLocatingTaskFactory::CreateCrossingFollowUps(CrossingSearchTask& task) {
    const int32_t penalty = m_pSettings->PenaltyAddIntersectionToResultList;
    if (penalty == CTask::kInfinite) {
        return 0;
    }
    for (const CrossingKey& key : task.Crossings().Crossings()) {
        CrossingKey* held = nullptr;
        if (task.Result().setCrossing(held, key) != 0) {
            continue;
        }
        m_store.AddCrossing(held);
        task.SetDynamicPenalty(0);
        GetDataTask* data = nullptr;
        if (Create(task, penalty, kGetDataBonus, data, false) == 0) {
            data->SetCreationValues(dlIntersection, 0, &m_cache);
        }
    }
    return 0;
}

int32_t CLocatingTaskFactory::CreateCrossingSearchFor(IndexSearchTask& task) {
    const IndexHitSet* hits = HitsOf(task);
    if (hits == nullptr || ApplyHitSet(Application(), task, *hits, 0) != 0) {
        return locerr::Unspecified;
    }
    CrossingSearchTask* created = nullptr;
    return Create(task, 0, kGetDataBonus, created) == 0 ? 0 : locerr::Unspecified;
}

int32_t CLocatingTaskFactory::CreateTownCrossingStreetFollowUps(CrossingStreetCombinerTask& task) {
    return CreateCrossingSearchFor(task);
}

int32_t CLocatingTaskFactory::CreateCityCrossingStreetFollowUps(CrossingStreetSearchTask& task) {
    return CreateCrossingSearchFor(task);
}

int32_t
CLocatingTaskFactory::CreateMultifieldTownLevelFollowUps(MultifieldTownLevelSearchTask& task) {
    const CSearchSettings& s = *m_pSettings;
    // Every town found is a result of its own.
    if (const IndexHitSet* hits = HitsOf(task); hits != nullptr) {
        for (const IndexHit& hit : *hits) {
            if (hit.HandleId == 0 ||
                ApplyHitForTownTask(Application(), task, hit, s.PenaltyAddTownToResultList) != 0) {
                continue;
            }
            if (ReadsNoMapRecord(task)) {
                continue;
            }
            GetDataTask* data = nullptr;
            if (Create(task, s.PenaltyAddTownToResultList, kGetDataBonus, data,
                       ResultTaskFlag(hit.FieldType)) == 0) {
                data->SetCreationValues(0, 0, &m_cache);
            }
        }
    }
    if (!s.SingleFieldInput) {
        const int32_t methods[][2] = {{searchtype::kBinary, s.PenaltyBinaryStreetSearch},
                                      {searchtype::kFuzzy, s.PenaltyFuzzyStreetSearch},
                                      {searchtype::kPhonetic, s.PenaltyPhoneticStreetSearch}};
        for (const auto& [bit, penalty] : methods) {
            if (IsSet(s.SearchMethods, bit)) {
                CreateTownStreetSearches(task, penalty, bit);
            }
        }
        return 0;
    }
    if (task.StreetHNrCombinationMode() == 1) {
        // The street filter found the streets already: on to their house numbers, priced as
        // the step from a town result to a street result.
        int32_t penalty = CTask::kInfinite;
        if (s.PenaltyAddTownToResultList != CTask::kInfinite &&
            s.PenaltyAddStreetToResultList != CTask::kInfinite) {
            penalty = std::max(0, s.PenaltyAddTownToResultList - s.PenaltyAddStreetToResultList);
        }
        for (CHouseNumberField& number : m_pInput->HouseNumberInputs) {
            CreateHouseNumberSearches(task, &number, nullptr, penalty);
        }
    }
    return 0;
}

void CLocatingTaskFactory::CreateTownStreetSearches(MultifieldTownLevelSearchTask& task,
                                                    int32_t penalty, int32_t method) {
    std::vector<StreetInputField*> fields;
    for (StreetInputField* field = m_pInput->StreetFields.First(); field != nullptr;
         field = m_pInput->StreetFields.Next()) {
        fields.push_back(field);
    }
    for (StreetInputField* field : fields) {
        CreateTownStreetTasksForField(field->Street, task, AddPenalty(penalty, field->ExtraPenalty),
                                      method, field->CombinationMode, field, true);
    }
    CreateTownStreetTasksForField(m_pInput->Street, task,
                                  AddPenalty(penalty, m_pSettings->PenaltyStreetUnionSearch),
                                  method, 1, nullptr, false);
}

void CLocatingTaskFactory::CreateTownStreetTasksForField(
    CStreetField& field, MultifieldTownLevelSearchTask& task, int32_t penalty, int32_t method,
    int32_t combinationMode, StreetInputField* streetInput, bool intersection) {
    const IndexHitSet* hits = HitsOf(task);
    CAddressDatabase* database = task.GetDatabase();
    if (field.IsEmpty() || hits == nullptr || database == nullptr) {
        return;
    }
    // The towns by the handle their streets are listed under, ascending; each keeps the
    // town-level entries that lead to it and the hit it goes on with.
    struct TownCandidate {
        std::vector<TemporaryEntry> Entries;
        IndexHit Hit;
    };
    std::map<uint32_t, TownCandidate> towns;
    TownPrimaryDataAccess& level = database->Town();
    // The towns of the typed postcode itself, found exactly in the task's country: their
    // streets are searched with the postcode as their only entry.
    if (const Utf8String text = task.GetInputText(); !text.IsEmpty() && !hits->IsEmpty()) {
        if (IndexDatabase* postcodes = database->FindIndex("Region.TownPostcode.SN")) {
            const IndexHit* country = task.Result().Country;
            const int32_t countryHandle =
                country != nullptr ? static_cast<int32_t>(country->HandleId) : task.GetHandle();
            IndexHitSet found;
            postcodes->SearchChildren(
                IndexSearchQuery(text, countryHandle, indexsearch::kBinary, 100, 0), found);
            for (const IndexHit& entry : found) {
                const int32_t parent = entry.HandleId == 0 || entry.Match.Matched == 0
                                           ? 0
                                           : level.GetExtraValue(entry.HandleId);
                if (parent > 0) {
                    TownCandidate& candidate = towns[static_cast<uint32_t>(parent)];
                    candidate.Entries = {TemporaryEntry(text, Utf8String())};
                    candidate.Hit = PerfectTownHit();
                }
            }
        }
    }
    // Every place below each town found: the entries the town's record lists below it (its
    // postcodes and its districts), each by the handle its streets are listed under.
    IndexDatabase* children = database->FindIndex("Town.Town.SN");
    std::vector<IndexEntry> below;
    for (const IndexHit& hit : *hits) {
        if (hit.HandleId == 0 || children == nullptr) {
            continue;
        }
        const int32_t town = level.ResolveTownIndex(hit.HandleId);
        if (town <= 0 || children->ListChildren(town, below) != 0) {
            continue;
        }
        TemporaryEntry entry = ReadTownEntryNames(*database, hit.HandleId);
        entry.Language = static_cast<int16_t>(hit.Language);
        std::set<uint32_t> reached;
        for (const IndexEntry& child : below) {
            const int32_t parent = child.HandleId == 0 ? 0 : level.GetExtraValue(child.HandleId);
            // A town's postcodes lead to the same streets: one entry per street parent.
            if (parent <= 0 || !reached.insert(static_cast<uint32_t>(parent)).second) {
                continue;
            }
            TownCandidate& candidate = towns[static_cast<uint32_t>(parent)];
            candidate.Entries.push_back(entry);
            candidate.Hit = hit;
        }
    }
    for (auto& [handle, candidate] : towns) {
        if (m_pTimer != nullptr && m_pTimer->StreetTimeoutExpired()) {
            break;
        }
        if (ApplyHitForTownTask(Application(), task, candidate.Hit, penalty) != 0) {
            continue;
        }
        TownStreetSearchTask* created = nullptr;
        if (Create(task, penalty, 0, created) != 0) {
            continue;
        }
        created->Result().Entries.swap(candidate.Entries);
        created->SetSearchInput(static_cast<int32_t>(handle), &field, false, 128,
                                task.InputVariant(), combinationMode, streetInput,
                                task.TownInput());
        created->SetSearchType(method);
        created->SetUseMultiwordIndex(true);
        created->SetIntersectionMode(intersection);
    }
}
