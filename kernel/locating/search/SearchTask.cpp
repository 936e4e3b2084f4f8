/*
 * Orders the tasks of a search by priority and hands a parent's state down to its follow-ups.
 * CopyFrom gives a follow-up the parent's priority, timer, database, modes and findings;
 * DerivePriority then turns that copied priority into the follow-up's own, and ComparePriority
 * ranks the outcome. The value -1 stands for infinite although it is lower than any ordinary
 * priority, so the priority functions test for it apart from the arithmetic.
 */
#include "kernel/locating/search/SearchTask.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/LocatingStatistics.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kBracket = 10;

// A priority computed wider, held to the int32 range: a host's penalty of a few hundred
// million makes a task come last, never wraps it round to the front of the queue.
int32_t SaturatedPriority(int64_t priority) noexcept {
    if (priority > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (priority < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(priority);
}

// The order must follow ETaskType: type 1 is entry 0 and type 20 is entry 19. Types 21 to 23 have
// no entry, so Dump prints their number instead.
constexpr std::array<const char*, 20> kTaskTypeNames = {
    "HNrSearch",
    "RegionSearch",
    "GlobalPostcodeSearch",
    "GlobalCity2Search",
    "PostcodeSearch",
    "CitySearch",
    "StreetSearch",
    "City2Search",
    "AddToResultList",
    "GetCityHandle",
    "GetData",
    "RateResult",
    "CheckState",
    "CrossingStreetSearch",
    "CrossingSearch",
    "TownSearch",
    "TownPostcodeSearch",
    "MultifieldTownLevelSearch",
    "TownStreetSearch",
    "TownChildrenSearch",
};

} // namespace

const char* TaskTypeName(int32_t taskType) noexcept {
    if (taskType < 1 || taskType > static_cast<int32_t>(kTaskTypeNames.size())) {
        return nullptr;
    }
    return kTaskTypeNames[static_cast<size_t>(taskType - 1)];
}

// Integer division drops the last digit and one bracket is added: 23 gives 2 * 10 + 10 = 30, while
// 0 and 30 stay as they are. Near the int32 maximum the added ten would overflow, hence the 64-bit
// sum.
int32_t PriorityBracket(int32_t priority) noexcept {
    if (priority == CTask::kInfinite || priority % kBracket == 0) {
        return priority;
    }
    return SaturatedPriority(static_cast<int64_t>(priority / kBracket) * kBracket + kBracket);
}

void CTask::CopyTaskBase(const CTask& source) {
    m_nPriority = source.m_nPriority;
    m_pTimer = source.m_pTimer;
}

bool CTask::IsTimedOut() const {
    if (m_pTimer == nullptr) {
        return false;
    }
    return IsTownLevel() ? m_pTimer->CityTimeoutExpired() : m_pTimer->StreetTimeoutExpired();
}

// With parent 23, two levels and bonus 5 the bracket is 30, the sum 50 and the result 45; a bonus
// of 60 gives 0.
int32_t DerivedPriority(int32_t parent, int32_t levels, int32_t bonus) noexcept {
    int32_t priority = PriorityBracket(parent);
    if (levels == CTask::kInfinite || priority == CTask::kInfinite) {
        return CTask::kInfinite;
    }
    priority =
        SaturatedPriority(static_cast<int64_t>(priority) + static_cast<int64_t>(kBracket) * levels);
    if (bonus == CTask::kInfinite || priority == CTask::kInfinite) {
        return CTask::kInfinite;
    }
    return priority < bonus ? 0 : priority - bonus;
}

void CTask::DerivePriority(int32_t levels, int32_t bonus) {
    m_nPriority = DerivedPriority(m_nPriority, levels, bonus);
}

bool ComparePriority(const CTask& a, const CTask& b) noexcept {
    // Tested first, because -1 < 0 would otherwise put an infinite task at the front. Two infinite
    // tasks, like two equal ones, compare false both ways, as a strict ordering requires.
    if (a.GetPriority() == CTask::kInfinite) {
        return false;
    }
    return b.GetPriority() == CTask::kInfinite || a.GetPriority() < b.GetPriority();
}

CSearchTask::CSearchTask() {
    GetLocatingStatistics().Increment(lcTaskTotalNumber);
}

void CSearchTask::SetModes(int32_t swapAndSplitMode, const TownInputVariant* variant,
                           int32_t combinationMode, StreetInputField* streetInput,
                           CAddressField* townInput) noexcept {
    m_nSwapAndSplitMode = swapAndSplitMode;
    m_pInputVariant = variant;
    m_nStreetHNrCombinationMode = combinationMode;
    m_pStreetInput = streetInput;
    m_pTownInput = townInput;
}

void CSearchTask::SetDatabase(CAddressDatabase* database) {
    m_pDatabase = database;
    // Cached from the database, so the two pointers must change together; a null database clears
    // both.
    m_pPreprocessor = database != nullptr ? &database->Preprocessor() : nullptr;
}

int32_t CSearchTask::CopyFrom(const CSearchTask& source) {
    // Overwrites the priority with the parent's, so a follow-up's own priority has to be derived
    // or set after the copy.
    CopyTaskBase(source);
    // Through the virtual setter, so kinds that cache parts of the database refresh them.
    SetDatabase(source.m_pDatabase);
    SetModes(source.m_nSwapAndSplitMode, source.m_pInputVariant, source.m_nStreetHNrCombinationMode,
             source.m_pStreetInput, source.m_pTownInput);
    m_text = source.m_text;
    m_pSettings = source.m_pSettings;
    m_result = source.m_result;
    // Not inherited: the source's penalty stays with the source.
    m_nDynamicPenalty = 0;
    m_words = source.m_words;
    return 0;
}

void CSearchTask::Dump(int16_t indent) const {
    const int32_t type = GetTaskType();
    const char* name = TaskTypeName(type);
    if (name != nullptr) {
        LogFormat(kChannel, loglevel::Detail,
                  "%*sTaskId:%d, TaskType:%s, Priority:%d, SwapAndSplitMode:%d, "
                  "StreetHNrCombinationMode:%d",
                  static_cast<int>(indent), "", TaskId(), name, GetPriority(), m_nSwapAndSplitMode,
                  m_nStreetHNrCombinationMode);
    } else {
        LogFormat(kChannel, loglevel::Detail,
                  "%*sTaskId:%d, TaskType:%d, Priority:%d, SwapAndSplitMode:%d, "
                  "StreetHNrCombinationMode:%d",
                  static_cast<int>(indent), "", TaskId(), type, GetPriority(), m_nSwapAndSplitMode,
                  m_nStreetHNrCombinationMode);
    }
    m_result.DumpHandles(indent);
}
