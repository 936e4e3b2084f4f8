/*
 * Runs the country step of a search and the check of the state text that can follow it.
 * CreateRegionSearchTask wires database, timer, settings and text into a task; Execute then fills
 * the task's own hit set, and Accept hands the task to the factory, which makes what comes next.
 * The state check reuses the region fields but never queries the index: it walks the region
 * records and reports its verdict as one hit or an empty set. Database and input have to be set
 * before Execute.
 */
#include "kernel/locating/search/RegionSearchTask.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/SearchSettings.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kFirstPriority = 1;
// Word-list dumps are indented further than the task lines.
constexpr int16_t kWordIndent = 3;
// How a passing state check marks its hit.
constexpr int32_t kPassScore = 100;
constexpr int32_t kPassCompareMethod = 256;
constexpr int32_t kStateFieldType = 2;
// The name forms a region record is read in: standard names, then the second form.
constexpr int32_t kStandardNameForm = 1;
constexpr int32_t kSecondNameForm = 2;
constexpr int32_t kLastPlainCodeType = 4;
constexpr int32_t kFallbackCodeType = 5;

constexpr LevelSearchKind kRegion{ttRegionSearch, true,    true,    nullptr,
                                  nullptr,        nullptr, nullptr, lcTaskRegionSearch};
// Differs from kRegion only in the task type. The statistics entry is the same, so the
// CheckStateTask constructor increments lcTaskCheckState itself.
constexpr LevelSearchKind kCheckState{ttCheckState, true,    true,    nullptr,
                                      nullptr,      nullptr, nullptr, lcTaskRegionSearch};

} // namespace

RegionSearchTask::RegionSearchTask() : RegionSearchTask(kRegion) {}

// State checks come through here too and so also start with priority 1; CreateRegionSearchTask may
// replace it afterwards.
RegionSearchTask::RegionSearchTask(const LevelSearchKind& kind) : LevelSearchTask(kind) {
    SetPriority(kFirstPriority);
}

int32_t RegionSearchTask::Execute() {
    return RunLevelSearch(Hits().Hits());
}

int32_t RegionSearchTask::Accept(CTaskFactory& factory) {
    return factory.VisitRegionSearch(*this);
}

// A null database clears both pointers: RunLevelSearch then returns ConnectorNotInitialized, and
// MatchesStateName finds no name.
void RegionSearchTask::SetDatabase(CAddressDatabase* database) {
    LevelSearchTask::SetDatabase(database);
    m_pRegionIndex = database != nullptr ? &database->RegionTypeIndex() : nullptr;
    m_pRegionLevel = database != nullptr ? &database->Region() : nullptr;
}

int32_t RegionSearchTask::SetRegionInput(const Utf8String& text, int32_t regionType,
                                         int32_t codeType, const WordList& words) {
    m_regionInput = text;
    m_nRegionType = regionType;
    m_nCodeType = codeType;
    Words() = words;
    return 0;
}

int32_t RegionSearchTask::RunLevelSearch(IndexHitSet& hits) {
    if (m_pRegionIndex == nullptr || m_pRegionLevel == nullptr) {
        return locerr::ConnectorNotInitialized;
    }
    // The code type is not part of the query but a setting of the level, which belongs to the
    // database and not to this task. It is therefore set before each search, whatever an earlier
    // user of the level chose.
    m_pRegionLevel->SetNameType(m_nCodeType);
    const IndexSearchQuery query(m_regionInput, m_nRegionType, searchtype::kBinary, 0, 0);
    return m_pRegionIndex->Search(query, hits);
}

void RegionSearchTask::Dump(int16_t indent) const {
    LevelSearchTask::Dump(indent);
    LogFormat(kChannel, loglevel::Detail, "%*sRegionType:%d RegionInput:%s",
              static_cast<int>(indent), "", m_nRegionType, m_regionInput.CStr());
    const CSearchSettings* settings = GetSettings();
    if (settings != nullptr && settings->SingleFieldInput) {
        Words().Dump(static_cast<int16_t>(indent + kWordIndent));
    }
}

std::unique_ptr<RegionSearchTask> CreateRegionSearchTask(CAddressDatabase* database,
                                                         SearchTimer* timer,
                                                         const CSearchSettings* settings,
                                                         const Utf8String& text, int32_t codeType,
                                                         const WordList& words) {
    auto task = std::make_unique<RegionSearchTask>();
    task->SetDatabase(database);
    task->SetTimer(timer);
    task->SetSettings(settings);
    task->SetDynamicPenalty(0);
    task->SetRegionInput(text, RegionSearchTask::kCountryRegionType, codeType, words);
    if (text.IsEmpty()) {
        task->SetPriority(kLastResortPriority);
    }
    return task;
}

CheckStateTask::CheckStateTask() : RegionSearchTask(kCheckState) {
    GetLocatingStatistics().Increment(lcTaskCheckState);
}

int32_t CheckStateTask::Accept(CTaskFactory& factory) {
    return factory.CreateStateFollowUps(*this);
}

// Leaves m_nCodeType alone, because the state check takes its code type from the settings when it
// runs.
void CheckStateTask::SetStateInput(int32_t handle, const Utf8String& state, int32_t regionType,
                                   const WordList& words) {
    SetHandle(handle);
    Words() = words;
    m_regionInput = state;
    m_nRegionType = regionType;
}

// A state that does not match leaves the hit set empty and still returns 0, so a rejected country
// is an ordinary outcome and not an error.
int32_t CheckStateTask::Execute() {
    IndexHitSet& hits = Hits().Hits();
    hits = IndexHitSet();
    IndexHit pass;
    pass.Match.Matched = 1;
    pass.Match.Score = kPassScore;
    pass.Match.InputIsPrefix = 1;
    pass.Match.Exact = 1;
    pass.Match.CandidateIsPrefix = 1;
    pass.Match.FoundBy = kPassCompareMethod;
    // The hit carries the handle given to SetStateInput, not that of the matching state record, so
    // the follow-ups go on from the country.
    pass.HandleId = static_cast<uint32_t>(GetHandle());
    pass.FieldType = kStateFieldType;
    if (m_regionInput.IsEmpty()) {
        hits.Insert(pass);
        return 0;
    }
    const int32_t codeType = GetSettings() != nullptr ? GetSettings()->RegionCodeType : 0;
    bool matched = false;
    if (codeType == kAnyCodeType) {
        for (int32_t type = 0; type <= kLastPlainCodeType && !matched; ++type) {
            matched = MatchesStateName(type);
        }
        // Code type 5 is read only when none of 0 to 4 matched.
        matched = matched || MatchesStateName(kFallbackCodeType);
    } else {
        matched = MatchesStateName(codeType);
    }
    if (!matched) {
        return 0;
    }
    hits.Insert(pass);
    const AddressFieldSet state = AddressFieldSet::State();
    for (int32_t i = 0; i < Words().Count(); ++i) {
        // A word marked as town or state becomes state only, so it can no longer count as the
        // town; a word without the state bit keeps its mask. An empty state text returns earlier
        // and narrows nothing.
        if (Words()[i].fields.Intersects(state)) {
            Words()[i].fields = state;
        }
    }
    return 0;
}

bool CheckStateTask::MatchesStateName(int32_t codeType) {
    if (m_pRegionLevel == nullptr) {
        return false;
    }
    // Only the low byte of the region type reaches the level: 0x103 is looked up as 3.
    const auto regionType = static_cast<uint32_t>(m_nRegionType) & 0xFFU;
    PrimaryDataResult<RegionLevel>* result = nullptr;
    int32_t code = m_pRegionLevel->FirstOfType(result, regionType, codeType);
    while (code == 0 && result != nullptr) {
        // The second form is read only when the standard form cannot be filled. It is no second
        // try for a standard name that merely differs from the input.
        if (m_pRegionLevel->Fill(result->record, result->handle, 0, 0, kStandardNameForm) != 0) {
            m_pRegionLevel->Fill(result->record, result->handle, 0, 0, kSecondNameForm);
        }
        if (result->record.Name == m_regionInput) {
            return true;
        }
        code = m_pRegionLevel->NextOfType(result, regionType, codeType);
    }
    return false;
}
