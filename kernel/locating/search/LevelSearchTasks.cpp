/*
 * Searches one index level below a parent handle for the text of an input field, or lists
 * everything there, and passes the finished task on for follow-up tasks. A constant kind record
 * gives each task class its index names, its counter and one of two search forms. SetDatabase
 * turns the names into index pointers and SetSearchInput stores handle and field; both must
 * precede Execute, which builds the query and fills the task's hits. Accept then lets each class
 * choose the factory method that continues from those hits.
 */
#include "kernel/locating/search/LevelSearchTasks.h"

#include <utility>
#include <vector>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/DataLevel.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
// Lower case, word separators and trimming of the text steps.
constexpr uint32_t kQuerySteps = ppsLOWERCASE | ppsSEPARATORS | ppsTRIM;
constexpr uint16_t kDefaultLanguage = 48;
constexpr int32_t kFullScore = 100;
// The found flags of multi-word standard and phonetic data in SearchDataFlags.
constexpr size_t kMultiWordFound = 6;
constexpr size_t kMultiWordPhoneticFound = 7;

// House numbers and the two postcode kinds name a standard index only. Their null names bind to
// null pointers, and they run the common form.
constexpr LevelSearchKind kHNr{ttHNrSearch, false,   false,   "Street.HNr.SN",
                               nullptr,     nullptr, nullptr, lcTaskHNrSearch};
constexpr LevelSearchKind kGlobalPostcode{
    ttGlobalPostcodeSearch,    true, false, "Region.Postcode.SN", nullptr, nullptr, nullptr,
    lcTaskGlobalPostcodeSearch};
constexpr LevelSearchKind kGlobalCity2{ttGlobalCity2Search,
                                       true,
                                       true,
                                       "Region.City2.SN",
                                       "Region.City2.SP",
                                       "Region.City2.MN",
                                       "Region.City2.MP",
                                       lcTaskGlobalCity2Search};
constexpr LevelSearchKind kPostcode{ttPostcodeSearch, true,    false,   "City.Postcode.SN",
                                    nullptr,          nullptr, nullptr, lcTaskPostcodeSearch};
constexpr LevelSearchKind kCity{ttCitySearch,
                                true,
                                true,
                                "Region.City.SN",
                                "Region.City.SP",
                                "Region.City.MN",
                                "Region.City.MP",
                                lcTaskCitySearch};
constexpr LevelSearchKind kStreet{ttStreetSearch,
                                  false,
                                  true,
                                  "City.Street.SN",
                                  "City.Street.SP",
                                  "City.Street.MN",
                                  "City.Street.MP",
                                  lcTaskStreetSearchCreated};
// Reads the same indexes as the street kind and shares its creation counter. The task type is what
// tells the two apart.
constexpr LevelSearchKind kCrossingStreet{ttCrossingStreetSearch,
                                          false,
                                          true,
                                          "City.Street.SN",
                                          "City.Street.SP",
                                          "City.Street.MN",
                                          "City.Street.MP",
                                          lcTaskStreetSearchCreated};
constexpr LevelSearchKind kCity2{ttCity2Search,
                                 true,
                                 true,
                                 "City.City2.SN",
                                 "City.City2.SP",
                                 "City.City2.MN",
                                 "City.City2.MP",
                                 lcTaskCity2Search};

// A null result is a normal state here, not an error. It is reported as ConnectorNotInitialized
// only when a search needs that index.
IndexDatabase* Bind(CAddressDatabase* database, const char* name, bool available) {
    if (database == nullptr || name == nullptr || !available) {
        return nullptr;
    }
    return database->FindIndex(name);
}

// The score alone is not enough: a hit with score 100 and a nonzero Exact is a real exact match
// and does not count.
bool IsFullScoreInexact(const IndexHit& hit) {
    return hit.Match.Score == kFullScore && hit.Match.Exact == 0;
}

// True when every house number the index lists under the street has its line record on a tile
// the database's map data set lacks (the index is shared with other data sets, whose databases
// read those). A search of such a street, by its ranges or by the listing of all its numbers,
// can then find only hits that the task factory drops unread (ReadsNoMapRecord): every number
// it can find is one of these, and a hit without a handle is dropped as well. The numbers are
// read one at a time, as the listing of the street's runs reads them (a record that cannot be
// read gives no handle), up to the first one on the map.
bool ListsOnlyNumbersOffTheMap(CAddressDatabase& database, IndexDatabase& index, int32_t street) {
    // A street without list entries has no number to find, so the answer is true and the caller
    // can skip the search.
    const int32_t first = index.GetFirstListEntry(street);
    if (first == 0) {
        return true;
    }
    const int32_t last = index.GetLastListEntry(street);
    std::vector<IndexEntry> number;
    // Counted in 64 bits, as the searches count: a damaged record may end a run at the largest
    // int32. A run ends with the entry index's file.
    for (int64_t entry = first; entry <= last; ++entry) {
        uint16_t language = 0;
        const int32_t from = index.GetFirstIndexEntry(static_cast<int32_t>(entry), language);
        const int32_t to = index.GetLastIndexEntry(static_cast<int32_t>(entry), language);
        // A list entry with no index entries contributes no number, and the next one may still
        // have some.
        if (from == 0) {
            continue;
        }
        for (int64_t at = from; at <= to; ++at) {
            number.clear();
            const auto p = static_cast<int32_t>(at);
            // A failed read proves nothing about the remaining numbers. Answering false lets the
            // normal search run.
            if (index.GetEntryIndex().GetEntries(p, p, number) != locerr::NoError) {
                return false;
            }
            if (number.empty()) {
                break;
            }
            if (number.front().HandleId != 0 &&
                !database.HNr().LacksMapRecord(number.front().HandleId)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

IndexSearchTask::IndexSearchTask() {
    GetLocatingStatistics().Increment(lcTaskLevelSearch);
}

void IndexSearchTask::Dump(int16_t indent) const {
    CSearchTask::Dump(indent);
    LogFormat(kChannel, loglevel::Detail, "%*sSearchType:%d, Handle:%ld", static_cast<int>(indent),
              "", m_nSearchType, static_cast<long>(m_nHandle));
}

LevelSearchTask::LevelSearchTask(const LevelSearchKind& kind) : m_kind(kind) {
    GetLocatingStatistics().Increment(kind.createdCounter);
}

// The postcode searches, global and within a city, are the exceptions; house-number, city and
// street searches all accept it.
bool LevelSearchTask::AcceptsAsteriskPenalty() const {
    return m_kind.taskType != ttPostcodeSearch && m_kind.taskType != ttGlobalPostcodeSearch;
}

// The pointers belong to the database given here, so a change of database needs a new call.
// Passing null clears all four.
void LevelSearchTask::SetDatabase(CAddressDatabase* database) {
    CSearchTask::SetDatabase(database);
    const bool multiWord = database != nullptr && database->SearchDataFlags()[kMultiWordFound] != 0;
    const bool multiWordPhonetic =
        database != nullptr && database->SearchDataFlags()[kMultiWordPhoneticFound] != 0;
    m_pStandardIndex = Bind(database, m_kind.standard, true);
    m_pPhoneticIndex = Bind(database, m_kind.phonetic, true);
    // The multi-word indexes are looked up only when the database's flags report such data.
    // Otherwise the pointer stays null and a multi-word search ends with ConnectorNotInitialized.
    m_pMultiwordIndex = Bind(database, m_kind.multiWord, multiWord);
    m_pMultiwordPhoneticIndex = Bind(database, m_kind.multiWordPhonetic, multiWordPhonetic);
}

// Only the pointer to the field is kept and its text is read when the query is built, so the field
// must live until the search has run.
int32_t LevelSearchTask::SetSearchInput(int32_t handle, CAddressField* field,
                                        bool searchAllFallback, int32_t swapAndSplitMode,
                                        const TownInputVariant* variant, int32_t combinationMode,
                                        StreetInputField* streetInput, CAddressField* townInput) {
    SetHandle(handle);
    m_pInputField = field;
    m_bSearchAllFallback = searchAllFallback;
    SetModes(swapAndSplitMode, variant, combinationMode, streetInput, townInput);
    return 0;
}

// Works with parts missing: without settings the minimum score is 0 and the new fuzzy search is
// off, and without a field the text stays empty, which the run methods treat as nothing to search
// for.
void LevelSearchTask::BuildQuery(IndexSearchQuery& query) const {
    int32_t minimumScore = 0;
    int32_t newFuzzy = 0;
    if (const CSearchSettings* settings = GetSettings()) {
        // The type of the field, not the kind of the task, selects the postcode threshold.
        minimumScore = m_pInputField != nullptr && m_pInputField->FieldType() == aftPOSTCODE
                           ? settings->MinPostcodeScore
                           : settings->MinFieldScore;
        newFuzzy = settings->EnableNewFuzzy ? 1 : 0;
    }
    Utf8String text;
    if (m_pInputField != nullptr) {
        Utf8String raw;
        m_pInputField->GetUnprocessedText(raw);
        if (CPreprocessor* preprocessor = Preprocessor()) {
            // The call has to be given a word list, but the query uses the text alone.
            WordList unused;
            preprocessor->PreprocessText(raw, kQuerySteps, kDefaultLanguage,
                                         m_pInputField->FieldType(), text, unused);
        } else {
            // Fallback without a preprocessor: case and outer blanks are handled as above, but
            // word separators stay as typed.
            text = raw;
            text.MakeLowerUnicode();
            text.Trim();
        }
    }
    query = IndexSearchQuery(text, GetHandle(), GetSearchType(), minimumScore, newFuzzy);
}

int32_t LevelSearchTask::Execute() {
    GetLocatingStatistics().Increment(lcTaskExecutedLevelSearch);
    return RunLevelSearch(Hits().Hits());
}

int32_t LevelSearchTask::RunLevelSearch(IndexHitSet& hits) {
    return m_kind.nameForm ? RunNameForm(hits) : RunCommonForm(hits);
}

// Lists all children of the handle if the search type asks for it, or if the fallback is on and
// there was no text or no hit. The listing always uses the standard index, even after a phonetic
// or multi-word search, and its return code replaces the one passed in. If no listing is due, the
// earlier code goes back unchanged.
int32_t LevelSearchTask::ListAllWhenAsked(bool textEmpty, int32_t result, IndexHitSet& hits) {
    const bool listAll = GetSearchType() == searchtype::kListAll ||
                         (m_bSearchAllFallback && (textEmpty || hits.IsEmpty()));
    if (!listAll || m_pStandardIndex == nullptr) {
        return result;
    }
    // An empty text with minimum score 0 keeps the listing independent of the input and of the
    // score settings.
    const IndexSearchQuery all(Utf8String(), GetHandle(), searchtype::kListAll, 0, 0);
    return m_pStandardIndex->SearchChildren(all, hits);
}

// The form for house numbers and postcodes. Hits are emptied before the time check, so a search
// that runs out of time leaves no results of an earlier run.
int32_t LevelSearchTask::RunCommonForm(IndexHitSet& hits) {
    hits = IndexHitSet();
    if (IsTimedOut()) {
        return locerr::TimeLimitExceeded;
    }
    // These kinds have no phonetic index; a phonetic request searches the standard one.
    IndexDatabase* index = (GetSearchType() & searchtype::kPhonetic) != 0 && m_pPhoneticIndex
                               ? m_pPhoneticIndex
                               : m_pStandardIndex;
    if (index == nullptr) {
        return locerr::ConnectorNotInitialized;
    }
    GetLocatingStatistics().CountLevelSearch(static_cast<uint32_t>(GetSearchType()));
    IndexSearchQuery query;
    BuildQuery(query);
    const bool textEmpty = query.GetText().IsEmpty();
    // A house-number search of another data set's street ends as one that finds nothing: the
    // search of the children below returns no error and the hits stay empty.
    if (m_kind.taskType == ttHNrSearch && index == m_pStandardIndex && GetDatabase() != nullptr &&
        ListsOnlyNumbersOffTheMap(*GetDatabase(), *index, GetHandle())) {
        // Leaves ahead of the listing at the end, so a list-all request or the fallback for such a
        // street gives no hits either.
        return 0;
    }
    int32_t result = 0;
    if (!textEmpty && GetSearchType() != searchtype::kListAll) {
        // Optional shortcut that saves the search when the index counts no exact child. With 0
        // exact and 12 prefix matches the task still ends without hits, because the prefix count
        // is not consulted, and the fallback listing is skipped too.
        if (m_bCountBeforeSearch) {
            int32_t exact = 0;
            int32_t prefix = 0;
            bool counted = true;
            try {
                index->CountChildren(query, exact, prefix);
            } catch (const kx::ErrorCodeException&) {
                // An index that cannot count says nothing about what the search finds: search.
                counted = false;
            }
            if (counted && exact == 0) {
                return 0;
            }
        }
        result = index->SearchChildren(query, hits);
    }
    return ListAllWhenAsked(textEmpty, result, hits);
}

// The form for city, second city and street names. Two choices, phonetic or not and multi-word or
// not, select one of four indexes. Unlike the common form, a missing phonetic index is not
// replaced by the standard one: the search ends with ConnectorNotInitialized.
int32_t LevelSearchTask::RunNameForm(IndexHitSet& hits) {
    if (IsTimedOut()) {
        return locerr::TimeLimitExceeded;
    }
    hits = IndexHitSet();
    const bool phonetic = (GetSearchType() & searchtype::kPhonetic) != 0;
    IndexDatabase* index = nullptr;
    if (phonetic) {
        index = m_bUseMultiwordIndex ? m_pMultiwordPhoneticIndex : m_pPhoneticIndex;
    } else {
        index = m_bUseMultiwordIndex ? m_pMultiwordIndex : m_pStandardIndex;
    }
    if (index == nullptr) {
        return locerr::ConnectorNotInitialized;
    }
    GetLocatingStatistics().CountLevelSearch(static_cast<uint32_t>(GetSearchType()));
    IndexSearchQuery query;
    BuildQuery(query);
    const bool textEmpty = query.GetText().IsEmpty();
    int32_t result = 0;
    if (!textEmpty && GetSearchType() != searchtype::kListAll) {
        // The front stands in for the plain multi-word index only. A phonetic multi-word search
        // goes straight to its own index even when a front is set.
        result = index == m_pMultiwordIndex && m_pMultiwordFront != nullptr
                     ? m_pMultiwordFront->Search(query, hits)
                     : index->SearchChildren(query, hits);
    }
    result = ListAllWhenAsked(textEmpty, result, hits);
    // Comes after the listing so that hits added by the fallback are thinned as well.
    ThinLevelHits(hits);
    return result;
}

void LevelSearchTask::Dump(int16_t indent) const {
    IndexSearchTask::Dump(indent);
    if (m_pInputField != nullptr) {
        m_pInputField->Dump(indent);
    }
}

// Treats neighbouring hits with equal handle and field type as one record, so hits of a record
// must lie next to each other to be compared. If a record has one hit of score 100 with Exact 0
// and another of score 100 with Exact 1, the first is dropped. If all its hits are of the inexact
// kind, they all stay, so no record disappears entirely.
void ThinLevelHits(IndexHitSet& hits) {
    // One pass marks the full-score inexact hits of records that have another kind of hit too;
    // most runs are one hit that stays.
    std::vector<bool> drop;
    drop.reserve(hits.Size());
    for (auto first = hits.begin(); first != hits.end();) {
        auto last = first;
        bool allInexact = true;
        while (last != hits.end() && last->HandleId == first->HandleId &&
               last->FieldType == first->FieldType) {
            allInexact = allInexact && IsFullScoreInexact(*last);
            ++last;
        }
        // Needs a second walk over the run, since whether a hit may go is known only after the
        // whole run has been seen.
        for (auto it = first; it != last; ++it) {
            drop.push_back(!allInexact && IsFullScoreInexact(*it));
        }
        first = last;
    }
    size_t index = 0;
    // The predicate ignores its argument and reads the marks by position. This relies on EraseIf
    // asking once per hit, from front to back, and on one mark having been pushed for every hit.
    hits.EraseIf([&](const IndexHit&) { return drop[index++]; });
}

HNrSearchTask::HNrSearchTask() : LevelSearchTask(kHNr) {}

// Refuses a missing field or one of another type before anything is searched, so such a task is
// not counted as executed and its hits are left as they were.
int32_t HNrSearchTask::Execute() {
    if (m_pInputField == nullptr || m_pInputField->FieldType() != aftHOUSENR) {
        return locerr::InvalidAddressField;
    }
    // Stores the house number as typed in the task. The query gets its own, preprocessed copy of
    // the text later.
    m_pInputField->GetUnprocessedText(Text());
    return LevelSearchTask::Execute();
}

int32_t HNrSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateTasks(*this);
}

GlobalPostcodeSearchTask::GlobalPostcodeSearchTask() : LevelSearchTask(kGlobalPostcode) {}

// Both global kinds continue through the same factory method.
int32_t GlobalPostcodeSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateGlobalFollowUps(*this);
}

GlobalCity2SearchTask::GlobalCity2SearchTask() : LevelSearchTask(kGlobalCity2) {}

int32_t GlobalCity2SearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateGlobalFollowUps(*this);
}

PostcodeSearchTask::PostcodeSearchTask() : LevelSearchTask(kPostcode) {}

int32_t PostcodeSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateTasks(*this);
}

CitySearchTask::CitySearchTask() : LevelSearchTask(kCity) {}

int32_t CitySearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateCityFollowUps(*this);
}

StreetSearchTask::StreetSearchTask() : LevelSearchTask(kStreet) {}

// Lets a derived task keep the street behaviour while running under its own kind record.
StreetSearchTask::StreetSearchTask(const LevelSearchKind& kind) : LevelSearchTask(kind) {}

int32_t StreetSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateStreetFollowUps(*this);
}

City2SearchTask::City2SearchTask() : LevelSearchTask(kCity2) {}

int32_t City2SearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateTasks(*this);
}

// One such task raises three counters: the general one for level searches, the street one named in
// its kind, and its own.
CrossingStreetSearchTask::CrossingStreetSearchTask() : StreetSearchTask(kCrossingStreet) {
    GetLocatingStatistics().Increment(lcTaskCrossingStreetSearch);
}

// Needed because the inherited version would create the follow-ups of an ordinary street search.
int32_t CrossingStreetSearchTask::Accept(CTaskFactory& factory) {
    return factory.CreateCityCrossingStreetFollowUps(*this);
}
