/*
 * Searches the town level by town words, by postcode and by hierarchy, and reads and compares the
 * town records these searches need. A task gets its database through SetDatabase and its input
 * before it runs; the first two then pass their own field copy to the common level search. The
 * word search changes the combiner's behaviour through AlternativeHandle and AcceptsWordHits,
 * which read records of the bound town level. The children search instead repeats the common
 * listing, changing the task's handle from parent to parent. Databases and levels are borrowed
 * pointers, and binding a null database clears them.
 */
#include "kernel/locating/search/TownLevelTasks.h"

#include <set>

#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr int32_t kStandardNames = 1;
constexpr int32_t kPhoneticNames = 2;
// The field's own comparison of the whole text, prefixes allowed.
constexpr int32_t kWholeTextMethod = 1;

// The four index names stand in the order standard, phonetic, multi-word, multi-word phonetic. The
// two kinds below have a standard index alone and leave the other places null.
constexpr LevelSearchKind kTown{ttTownSearch,
                                true,
                                true,
                                "Region.Town.SN",
                                "Region.Town.SP",
                                "Region.Town.MN",
                                "Region.Town.MP",
                                lcTaskTownSearch};
constexpr LevelSearchKind kTownPostcode{
    ttTownPostcodeSearch,    true, false, "Region.TownPostcode.SN", nullptr, nullptr, nullptr,
    lcTaskTownPostcodeSearch};
// Parent and child are both entries of the Town level, so a handle found here can serve as the
// next parent. The walk in RunLevelSearch depends on that.
constexpr LevelSearchKind kTownChildren{
    ttTownChildrenSearch,    true, false, "Town.Town.SN", nullptr, nullptr, nullptr,
    lcTaskTownChildrenSearch};

} // namespace

// Clears the record first, so a failed read leaves no names of an earlier entry in it. The read
// also leaves the entry's handle in the level's Result, which TownChildrenSearchTask::Accepts
// looks at straight afterwards.
int32_t ReadTownEntry(TownPrimaryDataAccess& level, uint32_t handleId, TownPrimData& record) {
    record = TownPrimData();
    PrimaryDataResult<TownLevel>* result = nullptr;
    if (const int32_t code = level.GetRecord(handleId, 0, result); code != locerr::NoError) {
        return code;
    }
    int32_t code = level.Fill(record, result->handle, 0, 0, kStandardNames);
    // Phonetic names are filled in only after the standard names succeeded; otherwise the first
    // code is returned and not overwritten.
    if (code == locerr::NoError) {
        code = level.Fill(record, result->handle, 0, 0, kPhoneticNames);
    }
    return code;
}

// Compares the field with each entry in turn. The field "Frank" begins "Frankfurt", so that hit is
// accepted; "Frankfurt Main" is itself begun by "Frankfurt", so that hit is rejected and sets the
// stop mark; "Bonn" against "Berlin" goes to other.
bool JudgeTownHits(CPreprocessor* preprocessor, CAddressField& field, TownPrimaryDataAccess* level,
                   const IndexHitSet& hits, IndexHitSet& accepted, IndexHitSet& rejected,
                   IndexHitSet& other) {
    bool stop = false;
    for (const IndexHit& hit : hits) {
        // A hit without an entry has no name to compare. It is rejected without setting the stop
        // mark, so it does not keep a caller from using the other hits.
        if (hit.HandleId == 0 || level == nullptr) {
            rejected.Insert(hit);
            continue;
        }
        TownPrimData record;
        // The code is not looked at: after a failed read the comparison runs on what the cleared
        // record holds, and an empty name counts as unnamed.
        ReadTownEntry(*level, hit.HandleId, record);
        FieldMatch match;
        field.CompareWithSource(preprocessor, record, kWholeTextMethod, 1, 0, &match);
        const bool named = !record.Name.IsEmpty();
        // Tested first, so a hit for which both prefix flags are set is accepted.
        if (match.InputIsPrefix != 0) {
            accepted.Insert(hit);
        } else if (match.CandidateIsPrefix == 0 && named) {
            other.Insert(hit);
        } else {
            rejected.Insert(hit);
            stop = stop || named;
        }
    }
    return stop;
}

// TownSearchTask ------------------------------------------------------------------------------

TownSearchTask::TownSearchTask() : SetCombinerTask(kTown, AddressFieldSet::T()) {}

int32_t TownSearchTask::Execute() {
    // The timer is a named local, so it lives until RunCombiner has returned and covers the whole
    // run.
    const StatisticsTimer timer(lcTimeTownLevelTownSearch);
    return RunCombiner();
}

void TownSearchTask::SetDatabase(CAddressDatabase* database) {
    // Comes first because the choice of the front below depends on m_pMultiwordIndex, which is not
    // set in this method.
    SetCombinerTask::SetDatabase(database);
    m_pMainHandleSource = database != nullptr ? &database->Town() : nullptr;
    // The alias index stands in front of the town-level multi-word index: an alias word is
    // also searched under the town the alias names. Without aliases the index is searched
    // directly.
    m_pMultiwordFront = database != nullptr && m_pMultiwordIndex != nullptr &&
                                database->AliasIndex().AliasCount() != 0
                            ? &database->AliasIndex()
                            : nullptr;
}

uint32_t TownSearchTask::AlternativeHandle(uint32_t handleId) {
    if (m_pMainHandleSource == nullptr || handleId == 0) {
        return 0;
    }
    return static_cast<uint32_t>(m_pMainHandleSource->GetLinkedIndex(handleId));
}

// Reduces the hits to one group. For the field "Frankfurt Main" with hits on Frankfurt and Bonn,
// Frankfurt is rejected with the stop mark, so Bonn is dropped and Frankfurt alone remains. With
// Bonn alone there is no stop mark, and Bonn is kept through the rejected set. Both cases return
// false.
bool TownSearchTask::AcceptsWordHits(IndexHitSet& hits) {
    if (m_field.IsEmpty()) {
        return false;
    }
    IndexHitSet accepted;
    IndexHitSet rejected;
    IndexHitSet other;
    if (!JudgeTownHits(Preprocessor(), m_field, m_pMainHandleSource, hits, accepted, rejected,
                       other)) {
        for (const IndexHit& hit : other) {
            rejected.Insert(hit);
        }
    }
    if (!accepted.IsEmpty()) {
        hits.Swap(accepted);
        return true;
    }
    // With nothing accepted, rejected can be empty only if no hits came in: without the stop mark
    // the others were added to it, and the stop mark itself needs a rejected hit.
    if (!rejected.IsEmpty()) {
        hits.Swap(rejected);
    }
    return false;
}

int32_t TownSearchTask::SetParameters(int32_t handle, const CTownField& field,
                                      bool searchAllFallback, int32_t swapAndSplitMode,
                                      const TownInputVariant* variant, int32_t combinationMode,
                                      StreetInputField* streetInput, CAddressField* townInput) {
    m_field = field;
    m_secondField = field;
    // Points into this object, so the task must stay at its address while the pointer is in use.
    m_pSecondInputField = &m_secondField;
    m_extraHits.Clear();
    return LevelSearchTask::SetSearchInput(handle, &m_field, searchAllFallback, swapAndSplitMode,
                                           variant, combinationMode, streetInput, townInput);
}

// TownPostcodeSearchTask ----------------------------------------------------------------------

TownPostcodeSearchTask::TownPostcodeSearchTask() : LevelSearchTask(kTownPostcode) {
    m_field.SetMode(CTownField::kModePostcode);
}

int32_t TownPostcodeSearchTask::Execute() {
    const StatisticsTimer timer(lcTimeTownLevelPostcodeSearch);
    return LevelSearchTask::Execute();
}

void TownPostcodeSearchTask::BuildQuery(IndexSearchQuery& query) const {
    // The base builds the complete query; the rebuild below takes over its text, selector, mode
    // and fuzzy variant and replaces just the minimum score, which is 0 without settings.
    LevelSearchTask::BuildQuery(query);
    const CSearchSettings* settings = GetSettings();
    const int32_t minimumScore = settings != nullptr ? settings->MinPostcodeScore : 0;
    query = IndexSearchQuery(query.GetText(), query.GetSelector(), query.GetSearchMode(),
                             minimumScore, query.GetFuzzyVariant());
}

int32_t TownPostcodeSearchTask::SetParameters(int32_t handle, const CTownField& field,
                                              bool searchAllFallback, int32_t swapAndSplitMode,
                                              const TownInputVariant* variant,
                                              int32_t combinationMode,
                                              StreetInputField* streetInput,
                                              CAddressField* townInput) {
    m_field = field;
    // The assignment replaced the whole field, so the mode set by the constructor has to be set
    // again.
    m_field.SetMode(CTownField::kModePostcode);
    return LevelSearchTask::SetSearchInput(handle, &m_field, searchAllFallback, swapAndSplitMode,
                                           variant, combinationMode, streetInput, townInput);
}

Utf8String TownPostcodeSearchTask::GetInputText() const {
    Utf8String text;
    m_field.GetUnprocessedText(text);
    return text;
}

void TownPostcodeSearchTask::SetInputText(const Utf8String& text) {
    // The postcode is changed in a local copy and has to be put back for the field to see the new
    // text.
    CPostcodeField postcode = m_field.GetPostcode();
    postcode.SetText(Preprocessor(), text);
    m_field.SetPostcode(postcode);
}

// Searches nothing but still changes the task: a text that is not empty stays in the field
// afterwards, even when there is no index to count it.
void TownPostcodeSearchTask::CountMatches(const Utf8String& text, uint32_t& firstCount,
                                          uint32_t& secondCount) {
    firstCount = 0;
    secondCount = 0;
    if (text.IsEmpty()) {
        return;
    }
    SetInputText(text);
    // A phonetic search without a phonetic index falls back to the standard index.
    IndexDatabase* index = (GetSearchType() & searchtype::kPhonetic) != 0 && m_pPhoneticIndex
                               ? m_pPhoneticIndex
                               : m_pStandardIndex;
    if (index == nullptr) {
        return;
    }
    IndexSearchQuery query;
    BuildQuery(query);
    // The counts go to locals and are handed over after the call succeeded, so an exception leaves
    // both results at 0.
    int32_t first = 0;
    int32_t second = 0;
    try {
        index->CountChildren(query, first, second);
    } catch (const kx::ErrorCodeException&) {
        return; // an index that cannot count counts nothing
    }
    firstCount = static_cast<uint32_t>(first);
    secondCount = static_cast<uint32_t>(second);
}

// TownChildrenSearchTask ----------------------------------------------------------------------

TownChildrenSearchTask::TownChildrenSearchTask() : LevelSearchTask(kTownChildren) {}

void TownChildrenSearchTask::SetDatabase(CAddressDatabase* database) {
    LevelSearchTask::SetDatabase(database);
    m_pLevel = database != nullptr ? &database->Town() : nullptr;
}

// A postcode offset of 0 marks a main entry, which depends on its switch alone. A secondary entry
// is also refused when its postcode equals the parent's name: under a parent named "10115" the
// entry with postcode "10115" is left out. Without a level nothing is accepted.
bool TownChildrenSearchTask::Accepts(uint32_t handleId, const Utf8String& parentName) {
    if (m_pLevel == nullptr) {
        return false;
    }
    TownPrimData record;
    ReadTownEntry(*m_pLevel, handleId, record);
    if (m_pLevel->Result().handle.PostcodeOffset == 0) {
        return m_bAcceptMainEntries;
    }
    return m_bAcceptSecondaryEntries && record.Postcode != parentName;
}

// Takes the smallest waiting handle, lists its children and queues the accepted ones until none
// waits or a listing fails. With 2 and 3 below root 1, and 1 listed again below 3, the second
// sight of 1 is skipped because the root counts as walked.
int32_t TownChildrenSearchTask::RunLevelSearch(IndexHitSet& hits) {
    const int32_t root = GetHandle();
    std::set<uint32_t> work{static_cast<uint32_t>(root)};
    // Every entry is walked once: a damaged index whose levels lead back up would otherwise
    // keep the walk going for ever.
    std::set<uint32_t> walked{static_cast<uint32_t>(root)};
    // The entries the set held before the walk that hits.Find(kEntryKind, handle) finds (it
    // looks from language 0 without alias); those the walk adds are walked. Asking the set after
    // every insert would merge its unsorted new hits each time.
    std::set<uint32_t> present;
    for (const IndexHit& hit : hits) {
        if (hit.FieldType == Candidate::kEntryKind && (hit.Language != 0 || !hit.HasAlias())) {
            present.insert(hit.HandleId);
        }
    }
    int32_t result = 0;
    while (!work.empty() && result == 0) {
        const uint32_t handle = *work.begin();
        work.erase(work.begin());
        // ListLevel takes the parent from the task's handle, so the handle moves with the walk and
        // is set back to the root at the end.
        SetHandle(static_cast<int32_t>(handle));
        IndexHitSet level;
        result = ListLevel(level);
        TownPrimData parent;
        if (m_pLevel != nullptr) {
            ReadTownEntry(*m_pLevel, handle, parent);
        }
        for (const IndexHit& hit : level) {
            // An entry the caller's set already held is neither added nor walked, so what lies
            // below it is not collected through it.
            if (present.count(hit.HandleId) != 0 || walked.count(hit.HandleId) != 0 ||
                !Accepts(hit.HandleId, parent.Name)) {
                continue;
            }
            // Marked when queued, not when listed, so an entry that appears twice in a level or
            // under two parents is taken once.
            walked.insert(hit.HandleId);
            work.insert(hit.HandleId);
            IndexHit taken = hit;
            taken.Language = m_nResultLanguage;
            hits.Insert(taken);
        }
    }
    SetHandle(root);
    return result;
}
